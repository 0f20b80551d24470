#pragma once

#include <optional>
#include <string_view>

namespace planex
{

/// How a configuration file writes the rotation of a quaternion DOF. `Quaternion` is the
/// robot's own form (x, y, z, w) and what path files hold unless they say otherwise; `Euler`
/// is roll, pitch and yaw in radians (the rotation Rz(yaw)·Ry(pitch)·Rx(roll)), the form
/// queries in problem files are written in unless they say otherwise. Other DOFs are written
/// the same way in both.
enum class RotationFormat
{
    Quaternion,
    Euler
};

/// "quaternion" or "euler": the value of the "rotation" attribute that names the format in
/// path and problem files.
const char* rotationFormatName(RotationFormat format);

/// The format named exactly `name`, or nothing.
std::optional<RotationFormat> rotationFormatFromName(std::string_view name);

} // namespace planex
