#pragma once

#include "localplanners/LocalPlannerStraightLine.h"

namespace planex
{

/// "Straight line - incremental": tests the configurations at multiples of the step in
/// order from a, ending at b; neither end is tested on its own.
class LocalPlannerStraightLineInc : public LocalPlannerStraightLine
{
public:
    explicit LocalPlannerStraightLineInc(Metric* metrics);

    std::vector<CVector> interpolate(Robot& robot, const CVector& a, const CVector& b,
                                     bool forChecking) override;
};

} // namespace planex
