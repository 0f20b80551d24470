/*
 * Shortens a path by straightening one degree of freedom at a time over random stretches. optimize
 * works on a copy: it may first drop useless nodes, then repeatedly draws a sub-path, inserts its
 * two end points into a candidate, picks a weighted DOF and lets straighten rewrite that DOF
 * between them. The candidate replaces the path only when it is at least kMinimalGain shorter and
 * every motion and node of the rewritten span is collision free. The loop ends on time, stop,
 * fewer than three nodes, no sub-path or too many failures.
 */
#include "optimization/OptimizationRemoveMotions.h"

#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"
#include "util/RandomGenerator.h"
#include "util/Stopwatch.h"

#include <algorithm>

namespace planex
{

namespace
{

/// `distanceExceptDof` leaves out four values from the index on when given this flag.
constexpr int kQuaternionFlag = 1;
// Passed for every DOF that is not a quaternion.
constexpr int kNotQuaternion = -1;

} // namespace

OptimizationRemoveMotions::OptimizationRemoveMotions(Metric* metrics)
    : Optimization("Smooth single dofs", metrics)
{
    // A negative time means no budget: the loop then ends after kMaxFailures refused attempts in a
    // row.
    parameters_.addScalar("Time", "-1", "-1", "2000", &timeBudget_);
    parameters_.addBool("Remove useless nodes", "true", "", "", &removeNodesFirst_);
    parameters_.addScalar("Minimal clearance", "0", "0", "10000", &minimalClearance_);
}

// Negative weights count as 0 and DOFs without values are skipped, but valueIndex still advances
// past every DOF's values. Example: weights 2 (translation), 0 (rotation) and 1 (quaternion) give
// a total of 3 and the rows {translation, index 0, 0.667} and {quaternion, index 2, 1.0}.
std::vector<OptimizationRemoveMotions::DofChoice>
OptimizationRemoveMotions::choiceTable(const RobotInfo& info)
{
    float total = 0.0f;
    for (const RobotDof& dof : info.getDofs())
        if (dof.valueCount() > 0)
            total += std::max(dof.getWeight(), 0.0f);
    std::vector<DofChoice> table;
    if (!(total > 0.0f))
        return table;
    float cumulative = 0.0f;
    int valueIndex = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const float weight = std::max(dof.getWeight(), 0.0f);
        if (dof.valueCount() > 0 && weight > 0.0f)
        {
            cumulative += weight / total;
            table.push_back(DofChoice{dof.getType(), dof.isPeriodic(), valueIndex, cumulative});
        }
        valueIndex += dof.valueCount();
    }
    return table;
}

// Each inner node's fraction is the length walked from firstIndex, leaving out the chosen DOF,
// divided by the whole such length, so the DOF advances in step with the other values. Example:
// segment lengths 1 and 3 without the DOF give stretch 4, and the one inner node gets f = 0.25.
bool OptimizationRemoveMotions::straighten(std::vector<CVector>& path, std::size_t firstIndex,
                                           std::size_t lastIndex, const DofChoice& dof)
{
    Metric& measure = metric();
    const int quaternion = dof.type == DofType::Quaternion ? kQuaternionFlag : kNotQuaternion;
    float stretch = 0.0f;
    for (std::size_t k = firstIndex; k < lastIndex; ++k)
        stretch += measure.distanceExceptDofRoot(path[k], path[k + 1], dof.valueIndex, quaternion);
    if (!(stretch > 0.0f))
        return false;

    const auto v = static_cast<std::size_t>(dof.valueIndex);
    // Only nodes strictly between first and last are written and the vector never resizes, so
    // these references stay valid.
    const CVector& first = path[firstIndex];
    const CVector& last = path[lastIndex];
    // A quaternion spans four values; every other DOF spans one.
    const std::size_t needed = v + (dof.type == DofType::Quaternion ? 4 : 1);
    if (first.size() < needed || last.size() < needed)
        return false;
    float walked = 0.0f;
    for (std::size_t k = firstIndex + 1; k < lastIndex; ++k)
    {
        walked += measure.distanceExceptDofRoot(path[k - 1], path[k], dof.valueIndex, quaternion);
        // Clamped so that rounding in the sums cannot push the value past the last node's.
        const float f = std::min(walked / stretch, 1.0f);
        CVector& node = path[k];
        // A false here can leave earlier nodes changed; the caller then never uses the candidate.
        if (node.size() < needed)
            return false;
        switch (dof.type)
        {
        case DofType::Translation:
            node[v] = first[v] + f * (last[v] - first[v]);
            break;
        case DofType::Rotation:
            // Non-periodic joints move linearly, as the local planner moves them.
            node[v] = dof.periodic
                          ? RigidBodyInterpolator::interpolatePeriodic(first[v], last[v], f)
                          : first[v] + f * (last[v] - first[v]);
            break;
        case DofType::Quaternion:
            storeQuaternion(slerp(quaternionAt(first.data() + v), quaternionAt(last.data() + v), f),
                            node.data() + v);
            break;
        case DofType::Scaling:
        case DofType::Unknown:
            // Scalings stay; the attempt then saves no length and fails.
            break;
        }
    }
    return true;
}

std::vector<CVector> OptimizationRemoveMotions::optimize(LocalPlanner& localPlanner,
                                                         const std::vector<CVector>& path,
                                                         const std::atomic<bool>& stop,
                                                         Statistic* /*statistic*/)
{
    // Any other local planner gets the path back unchanged.
    if (!requireStraightLine(localPlanner, kDoesNotWorkWellMessage))
        return path;
    Robot& mover = robot();
    const int scene = obstacles();
    const ClearanceOverride clearance(mover, minimalClearance_);
    const int64_t start = counter();

    const std::vector<DofChoice> table =
        mover.getInfo() != nullptr ? choiceTable(*mover.getInfo()) : std::vector<DofChoice>{};

    std::vector<CVector> result = path;
    if (removeNodesFirst_)
        removeUselessNodes(result, minimalClearance_, stop);
    // Without weighted DOFs there is nothing to choose and nothing to straighten.
    if (table.empty())
        return result;

    int failures = 0;
    int shortStretches = 0;
    std::vector<CVector> candidate;
    // With fewer than three nodes there is no inner node left to move.
    while (!outOfTime(start, timeBudget_) && result.size() >= 3 && !stop)
    {
        const std::optional<SubPath> stretch = randomSubPath(result);
        if (!stretch)
            break;
        const std::size_t s1 = stretch->first.segment;
        const std::size_t s2 = stretch->second.segment;
        if (pathLength(result, s1, s2) < kMinimalStretch)
        {
            // Not counted as an attempt, but bounded: a path made of such stretches only
            // would draw them forever.
            if (++shortStretches >= kMaxFailures)
                break;
            continue;
        }
        shortStretches = 0;
        // Counted before the attempt and reset only when one is kept, so it counts refused
        // attempts in a row.
        ++failures;
        const float oldLength = pathLength(result);

        // The candidate is the result with the stretch's two end points inserted. Example: s1 = 1
        // and s2 = 3 give n0 n1 P n2 n3 Q n4 and so on, with firstIndex 2 at P and lastIndex 5 at
        // Q, so n2 and n3 get straightened.
        candidate.assign(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(s1 + 1));
        candidate.push_back(stretch->first.configuration);
        candidate.insert(candidate.end(), result.begin() + static_cast<std::ptrdiff_t>(s1 + 1),
                         result.begin() + static_cast<std::ptrdiff_t>(s2 + 1));
        candidate.push_back(stretch->second.configuration);
        candidate.insert(candidate.end(), result.begin() + static_cast<std::ptrdiff_t>(s2 + 1),
                         result.end());
        const std::size_t firstIndex = s1 + 1;
        const std::size_t lastIndex = s2 + 2;

        // The first row whose cumulative share exceeds the draw is chosen, so each DOF is picked
        // with its weight's share.
        const auto r = static_cast<float>(rand());
        const auto chosen = std::find_if(table.begin(), table.end(),
                                         [r](const DofChoice& dof) { return dof.cumulative > r; });
        // Rounding may leave the last cumulative share just below a draw of 1.
        const DofChoice& dof = chosen != table.end() ? *chosen : table.back();

        // The length gain is tested first; only then are the span's motions and nodes tested for
        // collisions.
        if (straighten(candidate, firstIndex, lastIndex, dof) &&
            oldLength - pathLength(candidate) >= kMinimalGain)
        {
            bool free = true;
            for (std::size_t k = firstIndex; k < lastIndex && free; ++k)
                free = !mover.collidesEdge(candidate[k], candidate[k + 1], scene) &&
                       !mover.collides(candidate[k], scene) &&
                       !mover.collides(candidate[k + 1], scene);
            if (free)
            {
                result.swap(candidate);
                failures = 0;
            }
        }
        if (timeBudget_ < 0.0f && failures >= kMaxFailures)
            break;
    }
    return result;
}

} // namespace planex
