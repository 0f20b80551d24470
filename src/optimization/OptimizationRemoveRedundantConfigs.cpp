/*
 * Thins a path that has been densified at the local planner's step, using greedy shortcuts. From
 * each kept node, furthest extends the end node while shortcut accepts the motion, and the walk
 * jumps to the last accepted end. A shortcut must stay within "Maximal difference distance" of the
 * skipped nodes, be collision free, and lose at most "Maximal decrease of clearance" against the
 * nearest node; a negative parameter turns its test off. Node clearances are computed once, on
 * first need.
 */
#include "optimization/OptimizationRemoveRedundantConfigs.h"

#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "robots/Robot.h"

#include <limits>

namespace planex
{

OptimizationRemoveRedundantConfigs::OptimizationRemoveRedundantConfigs(Metric* metrics)
    : Optimization("Remove redundant configs", metrics)
{
    parameters_.addScalar("Maximal difference distance", "-1", "-1", "10000", &maximalDistance_);
    parameters_.addScalar("Maximal decrease of clearance", "0.5", "0", "10000",
                          &maximalClearanceDecrease_);
}

std::vector<CVector> OptimizationRemoveRedundantConfigs::optimize(LocalPlanner& localPlanner,
                                                                  const std::vector<CVector>& path,
                                                                  const std::atomic<bool>& stop,
                                                                  Statistic* /*statistic*/)
{
    if (!requireStraightLine(localPlanner, kDoesNotWorkInCombinationMessage))
        return path;
    if ((maximalDistance_ < 0.0f && maximalClearanceDecrease_ < 0.0f) || path.empty())
        return path;

    Walk walk{localPlanner, robot(), obstacles(), densify(path, localPlanner.getStepSize()),
              {},           {}};
    walk.clearances.assign(walk.path.size(), 0.0f);
    walk.measured.assign(walk.path.size(), false);

    std::vector<CVector> result;
    std::size_t i = 0;
    while (i + 1 < walk.path.size())
    {
        result.push_back(walk.path[i]);
        // After a stop, the remaining nodes are copied one by one.
        i = stop ? i + 1 : furthest(walk, i);
    }
    result.push_back(walk.path.back());
    return result;
}

std::size_t OptimizationRemoveRedundantConfigs::furthest(Walk& walk, std::size_t i)
{
    // Starts two ahead, so a refused first shortcut still returns i + 1. Example: shortcuts to i +
    // 2 and i + 3 are accepted and the one to i + 4 is refused, so it returns i + 3.
    std::size_t j = i + 2;
    while (j < walk.path.size() && shortcut(walk, i, j))
        ++j;
    return j - 1;
}

bool OptimizationRemoveRedundantConfigs::shortcut(Walk& walk, std::size_t i, std::size_t j)
{
    if (maximalDistance_ < 0.0f && maximalClearanceDecrease_ < 0.0f)
        return false;
    Metric& measure = metric();
    const std::vector<CVector>& nodes = walk.path;
    const std::vector<CVector> motion =
        walk.localPlanner.interpolate(walk.robot, nodes[i], nodes[j], false);
    // Leaves out the motion's first and last configurations; with fewer than two there is nothing
    // between them to test.
    const std::size_t innerEnd = motion.size() >= 2 ? motion.size() - 1 : 0;

    if (maximalDistance_ >= 0.0f)
    {
        // The limit is squared to match the distances it is compared with.
        const float limit = maximalDistance_ * maximalDistance_;
        for (std::size_t c = 1; c < innerEnd; ++c)
        {
            bool near = false;
            for (std::size_t k = i; k <= j && !near; ++k)
                near = measure.distance(motion[c], nodes[k], false) < limit;
            if (!near)
                return false;
        }
    }

    // The collision test comes after the cheaper distance test and before the clearance test.
    if (walk.robot.collidesEdge(nodes[i], nodes[j], walk.obstacles))
        return false;

    if (maximalClearanceDecrease_ >= 0.0f)
    {
        for (std::size_t c = 1; c < innerEnd; ++c)
        {
            // Ties keep the lower node index.
            std::size_t nearest = i;
            float nearestDistance = std::numeric_limits<float>::max();
            for (std::size_t k = i; k <= j; ++k)
            {
                const float d = measure.distance(motion[c], nodes[k], false);
                if (d < nearestDistance)
                {
                    nearestDistance = d;
                    nearest = k;
                }
            }
            if (walk.robot.clearance(motion[c]) + maximalClearanceDecrease_ <
                nodeClearance(walk, nearest))
                return false;
        }
    }
    return true;
}

// Measured at most once per densified node; later calls reuse the stored value.
float OptimizationRemoveRedundantConfigs::nodeClearance(Walk& walk, std::size_t k)
{
    if (!walk.measured[k])
    {
        walk.clearances[k] = walk.robot.clearance(walk.path[k]);
        walk.measured[k] = true;
    }
    return walk.clearances[k];
}

} // namespace planex
