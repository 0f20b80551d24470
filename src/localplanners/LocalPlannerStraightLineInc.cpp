/*
 * Lists a straight motion's configurations in order from a towards b, walking a rigid-body
 * interpolation in its in-order mode.
 */
#include "localplanners/LocalPlannerStraightLineInc.h"

#include "metrics/RigidBodyInterpolator.h"
#include "util/CVector.h"

namespace planex
{

LocalPlannerStraightLineInc::LocalPlannerStraightLineInc(Metric* metrics)
    : LocalPlannerStraightLine("Straight line - incremental", metrics)
{
}

std::vector<CVector> LocalPlannerStraightLineInc::interpolate(Robot& /*robot*/, const CVector& a,
                                                              const CVector& b, bool forChecking)
{
    // false selects in-order mode; nothing is listed when the step is not positive or exceeds the
    // motion's length.
    RigidBodyInterpolator interpolator(a, b, *getMetric(), stepFor(forChecking), false);
    std::vector<CVector> list;
    while (!interpolator.finished())
        list.push_back(interpolator.next());
    return list;
}

} // namespace planex
