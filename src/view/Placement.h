#pragma once

#include "util/Quaternion.h"

#include <array>

namespace planex
{

/// An affine placement p' = L p + t, where L holds rotation and scaling; the form the
/// visualisation layer gives a group relative to its parent (translation · rotation ·
/// scaling) and its world placement.
class Placement
{
public:
    using Point = std::array<double, 3>;

    /// The identity.
    Placement() = default;

    /// translation · rotation · scaling, the scaling applied first in the own axes.
    static Placement fromParts(const std::array<float, 3>& translation, const Quaternion& rotation,
                               const std::array<float, 3>& scaling);
    /// From a column-major 4 x 4 matrix whose last row is 0 0 0 1.
    static Placement fromColumnMajor(const std::array<float, 16>& matrix);

    /// This placement after `inner`: (*this * inner)(p) = this(inner(p)).
    Placement operator*(const Placement& inner) const;

    Point apply(const Point& point) const;
    /// The linear part alone (for directions).
    Point applyLinear(const Point& direction) const;

private:
    std::array<double, 9> linear_{1, 0, 0, 0, 1, 0, 0, 0, 1}; // row-major
    Point translation_{0, 0, 0};
};

/// `q` turning `v`.
std::array<double, 3> rotate(const Quaternion& q, const std::array<double, 3>& v);

} // namespace planex
