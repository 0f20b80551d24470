#pragma once

#include "localplanners/LocalPlanner.h"

namespace planex
{

/// Base of the straight-line local planners: the motion is tested at the configurations its
/// `interpolate` supplies, after an optional exact test of the segment between the two
/// positions ("Perform line check").
class LocalPlannerStraightLine : public LocalPlanner
{
public:
    /// Counts the call; an edge that cannot be tested (step not positive) collides.
    bool collidesEdge(Robot& robot, int obstacles, const CVector& a, const CVector& b) override;

    /// a, the configurations the interpolator yields by bisection (for checking) or in order
    /// (for drawing), then b unless the last one is already at b.
    std::vector<CVector> interpolate(Robot& robot, const CVector& a, const CVector& b,
                                     bool forChecking) override;

protected:
    LocalPlannerStraightLine(std::string methodName, Metric* metrics);

    /// Counts the edge check; true when the edge collides before any configuration is
    /// tested: the step is not positive, or "Perform line check" is on and the segment
    /// between the two positions hits an obstacle (one collision check of the robot).
    bool rejectedUpFront(Robot& robot, int obstacles, const CVector& a, const CVector& b);

    /// The "Straight line - resolution" list of the motion from `a` to `b`, appended to
    /// `list`.
    void appendResolutionList(std::vector<CVector>& list, const CVector& a, const CVector& b,
                              bool forChecking);
};

} // namespace planex
