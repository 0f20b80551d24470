#pragma once

#include "util/CVector.h"

namespace planex
{

class Metric;
class RobotInfo;

/// Yields the configurations between two configurations at multiples of a step along the
/// straight motion, either in order (incremental mode) or coarse to fine by bisection, so
/// that a blocked motion is usually found after few tests: for 10 steps the multiples come
/// as 8, 4, 2, 6, 1, 3, 5, 7, 9. Translations and scalings move linearly, periodic angles
/// the shorter way round, quaternions by spherical interpolation. Neither end is yielded.
class RigidBodyInterpolator
{
public:
    /// `metric` measures the motion and supplies the robot's description. A step that is
    /// not positive yields nothing.
    RigidBodyInterpolator(const CVector& a, const CVector& b, Metric& metric, float step,
                          bool bisection);

    bool finished() const;
    /// The next configuration; call only while not `finished`.
    CVector next();

    /// The configuration at fraction `t` of the motion (0 gives a, 1 gives b).
    CVector at(float t) const;
    /// The same, written into `out` (which keeps its storage when it has the size already).
    void at(float t, CVector& out) const;

    /// The fraction of the motion of the configuration yielded last.
    float getFraction() const { return t_; }
    float getTotal() const { return total_; }

    /// The angle reached after fraction `t` of the motion from `from` to `to` on the circle,
    /// the shorter way round, in [0, 2π].
    static float interpolatePeriodic(float from, float to, float t);

private:
    CVector a_;
    CVector b_;
    const RobotInfo* info_;
    float step_;
    float total_;
    float t_ = 0.0f;
    bool bisection_;
    int interval_ = 0;
    int offset_ = 0;
    int count_ = 0;
};

} // namespace planex
