/*
 * Only names the resolution straight-line planner; its testing is all inherited.
 */
#include "localplanners/LocalPlannerStraightLineRes.h"

namespace planex
{

LocalPlannerStraightLineRes::LocalPlannerStraightLineRes(Metric* metrics)
    : LocalPlannerStraightLine("Straight line - resolution", metrics)
{
}

} // namespace planex
