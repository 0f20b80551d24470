/*
 * Shortens a path by random shortcuts. smooth draws a stretch between two points on the path and
 * tests the straight motion between them. When that motion is free and saves more than
 * kMinimalGain, it splices the motion in place of the nodes in between. The loop ends when the
 * time budget is spent, fewer than three nodes remain, a stop is requested, or no stretch can be
 * drawn. Without a budget, it also ends after kMaxFailures attempts in a row bring no gain.
 * Useless nodes are removed after the loop and, optionally, before it; optimize passes in the
 * parameter fields.
 */
#include "optimization/OptimizationSmoothing.h"

#include "localplanners/LocalPlanner.h"
#include "robots/Robot.h"
#include "util/Stopwatch.h"

namespace planex
{

OptimizationSmoothing::OptimizationSmoothing(Metric* metrics)
    : Optimization("Smooth all dofs", metrics)
{
    parameters_.addScalar("Time in ms", "-1", "-1", "10000", &timeBudget_);
    parameters_.addBool("Remove useless nodes", "true", "", "", &removeNodesFirst_);
    parameters_.addScalar("Minimal clearance", "0", "0", "10000", &minimalClearance_);
}

std::vector<CVector> OptimizationSmoothing::optimize(LocalPlanner& localPlanner,
                                                     const std::vector<CVector>& path,
                                                     const std::atomic<bool>& stop,
                                                     Statistic* /*statistic*/)
{
    return smooth(localPlanner, path, stop, timeBudget_, removeNodesFirst_, minimalClearance_);
}

std::vector<CVector> OptimizationSmoothing::smooth(LocalPlanner& localPlanner,
                                                   const std::vector<CVector>& path,
                                                   const std::atomic<bool>& stop, float timeBudget,
                                                   bool removeNodesFirst, float minimalClearance)
{
    if (path.size() <= 2)
        return path;
    // The start time is taken before the first node removal.
    const int64_t start = counter();
    Robot& mover = robot();
    const int scene = obstacles();
    // The override lives until smooth returns, so it covers every collision test below.
    const ClearanceOverride clearance(mover, minimalClearance);

    std::vector<CVector> result = path;
    if (removeNodesFirst)
        removeUselessNodes(result, minimalClearance, stop);

    // Other local planners may not move straight from a node to a point on its segment, so
    // the two pieces left of the cut segments are tested as well.
    const bool checkEnds = !isStraightLine(localPlanner);
    // Counts attempts since the last accepted shortcut: it rises at the top of each attempt and
    // drops to 0 on success.
    int failures = 0;
    std::vector<CVector> candidate;
    while (!outOfTime(start, timeBudget) && result.size() >= 3 && !stop)
    {
        ++failures;
        const std::optional<SubPath> stretch = randomSubPath(result);
        // No stretch can be drawn when all of the length lies on one segment: nothing left
        // to shortcut.
        if (!stretch)
            break;
        const CVector& q1 = stretch->first.configuration;
        const CVector& q2 = stretch->second.configuration;
        const std::size_t s1 = stretch->first.segment;
        const std::size_t s2 = stretch->second.segment;

        // With the straight-line planner, the cut pieces from result[s1] to q1 and from q2 to
        // result[s2 + 1] lie on segments of the path itself, so only the motion from q1 to q2 and
        // the two points are tested.
        const bool endsFree = !checkEnds || (!mover.collidesEdge(result[s1], q1, scene) &&
                                             !mover.collidesEdge(q2, result[s2 + 1], scene));
        if (endsFree && !mover.collidesEdge(q1, q2, scene) && !mover.collides(q1, scene) &&
            !mover.collides(q2, scene))
        {
            // The candidate keeps nodes 0 to s1, then q1 and q2, then nodes s2 + 1 to the end. For
            // s1 = 1 and s2 = 3 in a 6-node path it holds 0, 1, q1, q2, 4, 5, dropping nodes 2 and
            // 3.
            candidate.assign(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(s1 + 1));
            candidate.push_back(q1);
            candidate.push_back(q2);
            candidate.insert(candidate.end(), result.begin() + static_cast<std::ptrdiff_t>(s2 + 1),
                             result.end());
            // Comparing whole lengths means a stretch within one segment, which saves nothing, is
            // never taken. The candidate buffer is reused across attempts, and swap avoids a copy.
            if (pathLength(result) - pathLength(candidate) > kMinimalGain)
            {
                result.swap(candidate);
                failures = 0;
            }
        }
        // Failures end the loop only without a budget; with a budget, only time, a stop or the
        // lack of a stretch end it.
        if (timeBudget < 0.0f && failures >= kMaxFailures)
            break;
    }

    // Drops nodes that the accepted shortcuts made useless, keeping the same clearance.
    removeUselessNodes(result, minimalClearance, stop);
    return result;
}

} // namespace planex
