#pragma once

#include <cstddef>
#include <vector>

namespace planex
{

/// A spatial occupancy grid over [xmin, xmax] x [ymin, ymax] x [zmin, zmax]: nx x ny x nz
/// cells (x slowest, z fastest), a non-zero cell is blocked.
struct OccupancyGrid3D
{
    int nx = 0;
    int ny = 0;
    int nz = 0;
    std::vector<unsigned char> cells;
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
    float zmin = 0.0f;
    float zmax = 0.0f;

    bool blocked(int i, int j, int k) const
    {
        const auto row = static_cast<std::size_t>(i) * static_cast<std::size_t>(ny) +
                         static_cast<std::size_t>(j);
        return cells[row * static_cast<std::size_t>(nz) + static_cast<std::size_t>(k)] != 0;
    }
};

} // namespace planex
