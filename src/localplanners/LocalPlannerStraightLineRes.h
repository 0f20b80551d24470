#pragma once

#include "localplanners/LocalPlannerStraightLine.h"

namespace planex
{

/// "Straight line - resolution": tests both ends and the configurations between them at
/// multiples of the step, coarse to fine.
class LocalPlannerStraightLineRes : public LocalPlannerStraightLine
{
public:
    explicit LocalPlannerStraightLineRes(Metric* metrics);
};

} // namespace planex
