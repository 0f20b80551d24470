#pragma once

#include <cstddef>
#include <vector>

namespace planex
{

/// A planar occupancy grid over [xmin, xmax] x [ymin, ymax]: nx rows of ny cells, a non-zero
/// cell is blocked. Local planners read it instead of asking the collision layer.
struct OccupancyGrid2D
{
    int nx = 0;
    int ny = 0;
    std::vector<unsigned char> cells;
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;

    bool blocked(int i, int j) const
    {
        return cells[static_cast<std::size_t>(i) * static_cast<std::size_t>(ny) +
                     static_cast<std::size_t>(j)] != 0;
    }
};

} // namespace planex
