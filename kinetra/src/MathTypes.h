#pragma once

// Small geometric value types shared by the layer's internals (double precision throughout;
// the public functions take floats).

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kinetra::detail
{

using Vec3 = Eigen::Vector3d;
using Mat3 = Eigen::Matrix3d;
using Quat = Eigen::Quaterniond;

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Axis-aligned box; the default box is empty (min above max).
struct Aabb
{
    Vec3 min = Vec3::Constant(kInfinity);
    Vec3 max = Vec3::Constant(-kInfinity);

    bool empty() const { return min.x() > max.x(); }
    void extend(const Vec3& p)
    {
        min = min.cwiseMin(p);
        max = max.cwiseMax(p);
    }
    void extend(const Aabb& other)
    {
        min = min.cwiseMin(other.min);
        max = max.cwiseMax(other.max);
    }
    // The distance between the two boxes (0 when they overlap).
    double gap(const Aabb& other) const
    {
        return (min - other.max).cwiseMax(other.min - max).cwiseMax(0.0).norm();
    }
    bool overlaps(const Aabb& other) const
    {
        return (min.array() <= other.max.array()).all() && (other.min.array() <= max.array()).all();
    }
    bool contains(const Vec3& p) const
    {
        return (min.array() <= p.array()).all() && (p.array() <= max.array()).all();
    }
    bool contains(const Aabb& other) const
    {
        return (min.array() <= other.min.array()).all() && (other.max.array() <= max.array()).all();
    }
    Aabb inflated(double margin) const
    {
        return Aabb{(min.array() - margin).matrix(), (max.array() + margin).matrix()};
    }
    // Squared distance from a point (0 inside).
    double squaredDistance(const Vec3& p) const
    {
        const Vec3 below = (min - p).cwiseMax(0.0);
        const Vec3 above = (p - max).cwiseMax(0.0);
        return (below + above).squaredNorm();
    }
    Vec3 centre() const { return 0.5 * (min + max); }
};

// The rotation Rz(yaw) * Ry(pitch) * Rx(roll).
inline Quat quaternionFromEuler(double roll, double pitch, double yaw)
{
    const double c1 = std::cos(roll / 2), s1 = std::sin(roll / 2);
    const double c2 = std::cos(pitch / 2), s2 = std::sin(pitch / 2);
    const double c3 = std::cos(yaw / 2), s3 = std::sin(yaw / 2);
    return Quat(c1 * c2 * c3 + s1 * s2 * s3, s1 * c2 * c3 - c1 * s2 * s3,
                c1 * s2 * c3 + s1 * c2 * s3, c1 * c2 * s3 - s1 * s2 * c3);
}

// Segment a + t (b - a), t in [t0, t1], clipped to the box; false when nothing is left.
inline bool clipSegmentToBox(const Vec3& a, const Vec3& direction, const Vec3& boxMin,
                             const Vec3& boxMax, double& t0, double& t1)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        const double d = direction[axis];
        if (d == 0.0)
        {
            if (a[axis] < boxMin[axis] || a[axis] > boxMax[axis])
                return false;
            continue;
        }
        double near = (boxMin[axis] - a[axis]) / d;
        double far = (boxMax[axis] - a[axis]) / d;
        if (near > far)
            std::swap(near, far);
        t0 = std::max(t0, near);
        t1 = std::min(t1, far);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace kinetra::detail
