/*
 * Converts rotation formats to and from their attribute names; names must match exactly, letter
 * case included.
 */
#include "util/RotationFormat.h"

namespace planex
{

const char* rotationFormatName(RotationFormat format)
{
    // Every value other than Euler maps to "quaternion".
    return format == RotationFormat::Euler ? "euler" : "quaternion";
}

std::optional<RotationFormat> rotationFormatFromName(std::string_view name)
{
    if (name == "quaternion")
        return RotationFormat::Quaternion;
    if (name == "euler")
        return RotationFormat::Euler;
    return std::nullopt;
}

} // namespace planex
