/*
 * Builds affine placements, composes them and applies them to points and directions. Each
 * placement is stored as a row-major 3 × 3 linear part plus a translation. fromParts builds the
 * linear part from a quaternion and per-axis scaling, using rotate on each axis, and
 * fromColumnMajor copies it from a 4 × 4 matrix. operator* composes two placements so the right
 * operand acts first, and apply adds the translation after applyLinear.
 */
#include "view/Placement.h"

namespace planex
{

Placement Placement::fromParts(const std::array<float, 3>& translation, const Quaternion& rotation,
                               const std::array<float, 3>& scaling)
{
    Placement placement;
    // Column j of the rotation is the image of axis j; the scaling stretches that column.
    for (int column = 0; column < 3; ++column)
    {
        // Each unit axis is turned and then stretched by its own factor, so the linear part is
        // R·S; with the identity rotation and scaling (2, 3, 4), the diagonal becomes 2, 3, 4.
        Point axis{0, 0, 0};
        axis[column] = 1.0;
        const Point image = rotate(rotation, axis);
        for (int row = 0; row < 3; ++row)
            placement.linear_[row * 3 + column] = image[row] * scaling[column];
    }
    // The translation is copied unscaled, so it acts after rotation and scaling.
    for (int row = 0; row < 3; ++row)
        placement.translation_[row] = translation[row];
    return placement;
}

Placement Placement::fromColumnMajor(const std::array<float, 16>& matrix)
{
    Placement placement;
    // Entry (row, column) of a column-major 4 × 4 matrix sits at column*4 + row; the fourth row is
    // never read.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            placement.linear_[row * 3 + column] = matrix[column * 4 + row];
    // Entries 12 to 14 are the fourth column, the translation.
    for (int row = 0; row < 3; ++row)
        placement.translation_[row] = matrix[12 + row];
    return placement;
}

Placement Placement::operator*(const Placement& inner) const
{
    Placement result;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // Product of the linear parts in the order this · inner.
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += linear_[row * 3 + k] * inner.linear_[k * 3 + column];
            result.linear_[row * 3 + column] = sum;
        }
    }
    // The combined translation is L·t_inner + t, which is where inner's origin ends up.
    result.translation_ = apply(inner.translation_);
    return result;
}

Placement::Point Placement::apply(const Point& point) const
{
    Point result = applyLinear(point);
    for (int row = 0; row < 3; ++row)
        result[row] += translation_[row];
    return result;
}

Placement::Point Placement::applyLinear(const Point& direction) const
{
    Point result{0, 0, 0};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            result[row] += linear_[row * 3 + k] * direction[k];
    return result;
}

std::array<double, 3> rotate(const Quaternion& q, const std::array<double, 3>& v)
{
    // v' = v + 2 w (u × v) + 2 u × (u × v), with u the vector part.
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    // cx, cy and cz are the components of u × v.
    const double cx = y * v[2] - z * v[1];
    const double cy = z * v[0] - x * v[2];
    const double cz = x * v[1] - y * v[0];
    // Each component adds 2(w (u × v) + u × (u × v)); this is a pure rotation only for a unit
    // quaternion, which is why SnapshotPose normalises before calling fromParts.
    return {v[0] + 2.0 * (w * cx + y * cz - z * cy), v[1] + 2.0 * (w * cy + z * cx - x * cz),
            v[2] + 2.0 * (w * cz + x * cy - y * cx)};
}

} // namespace planex
