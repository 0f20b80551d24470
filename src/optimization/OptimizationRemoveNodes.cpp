/*
 * Copies the path and runs the base class's removeUselessNodes on it with "Minimal clearance" and
 * the stop flag; the local planner is not used.
 */
#include "optimization/OptimizationRemoveNodes.h"

namespace planex
{

OptimizationRemoveNodes::OptimizationRemoveNodes(Metric* metrics)
    : Optimization("Remove useless nodes", metrics)
{
    parameters_.addScalar("Minimal clearance", "0", "0", "10000", &minimalClearance_);
}

std::vector<CVector> OptimizationRemoveNodes::optimize(LocalPlanner& /*localPlanner*/,
                                                       const std::vector<CVector>& path,
                                                       const std::atomic<bool>& stop,
                                                       Statistic* /*statistic*/)
{
    std::vector<CVector> result = path;
    removeUselessNodes(result, minimalClearance_, stop);
    return result;
}

} // namespace planex
