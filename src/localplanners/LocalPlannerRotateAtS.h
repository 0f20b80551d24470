#pragma once

#include "localplanners/LocalPlannerStraightLine.h"

namespace planex
{

/// "Rotate-At-S": the robot translates to the fraction s of the way, turns on the spot into
/// the final orientation, and translates on. Each of the three pieces is tested like
/// "Straight line - resolution".
class LocalPlannerRotateAtS : public LocalPlannerStraightLine
{
public:
    explicit LocalPlannerRotateAtS(Metric* metrics);

    std::vector<CVector> interpolate(Robot& robot, const CVector& a, const CVector& b,
                                     bool forChecking) override;

    float getS() const { return s_; }

private:
    float s_ = 0.5f;
};

} // namespace planex
