#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace planex
{

/// A rigid-body problem in the INI ".cfg" form other planners use: the "[problem]" section
/// names a robot mesh and an environment mesh and gives the start and goal poses and the
/// position bounds. A problem is planar (x, y and a turn `theta` about z) when it gives no z
/// value at all; otherwise every pose has x, y, z and a rotation of `theta` radians about
/// `axis`.
class CfgProblem
{
public:
    struct Pose
    {
        std::array<double, 3> position{0.0, 0.0, 0.0};
        std::array<double, 3> axis{0.0, 0.0, 1.0};
        double theta = 0.0;
    };

    /// Reads `file`. Mesh names are taken relative to the file's directory and must name
    /// existing files. On an error the result is empty and `error` holds one line that names
    /// the file, the line where there is one, and the key. Keys of "[problem]" that are not
    /// used and other sections are reported in `warnings` and otherwise ignored.
    static std::optional<CfgProblem> read(const std::string& file, std::string& error,
                                          std::vector<std::string>& warnings);

    /// The rotation of a pose as a unit quaternion x, y, z, w (about z for a planar problem).
    std::array<double, 4> quaternion(const Pose& pose) const;

    bool planar = false;
    std::string robotMesh; // absolute
    std::string worldMesh; // absolute; empty when the problem has no obstacles
    Pose start;
    Pose goal;
    std::array<double, 3> volumeMin{0.0, 0.0, 0.0};
    std::array<double, 3> volumeMax{0.0, 0.0, 0.0};
};

} // namespace planex
