/*
 * Pulls a path onto the medial axis of the free workspace. optimize may first drop useless nodes,
 * then densifies the path to the local planner's step and cuts short excursions. It then offers
 * each inner node's retraction to a TestedChain, so a replacement joins only through a motion
 * tested free; otherwise the chain falls back to the densified path. Where a retraction lands more
 * than one step from the chain's end, the straight gap to it is densified and each of its points
 * is retracted too. A final pass cuts excursions shorter than kBranchSteps steps.
 */
#include "optimization/OptimizationRetractToMedialAxis.h"

#include "core/MessageLog.h"
#include "localplanners/LocalPlanner.h"
#include "optimization/TestedChain.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "sampling/Sampling.h"

#include <algorithm>
#include <cmath>

namespace planex
{

OptimizationRetractToMedialAxis::OptimizationRetractToMedialAxis(Metric* metrics,
                                                                 Sampling* samplings,
                                                                 Construction* constructions)
    : Optimization("Retract to MA", metrics), samplings_(samplings), constructions_(constructions)
{
    parameters_.addBool("Remove useless nodes", "true", "", "", &removeNodesFirst_);
    parameters_.addBool("Remove useless branches", "true", "", "", &removeBranches_);
    parameters_.addScalar("Precision", "0.1", "0.01", "1000", &precision_);
}

float OptimizationRetractToMedialAxis::translationalDistance(const CVector& a, const CVector& b)
{
    // Uses three coordinates only when both vectors have three, otherwise at most two, and fewer
    // when a vector is shorter: sizes 3 and 2 give 2, sizes 1 and 5 give 1, and an empty vector
    // gives 0 and a distance of 0.
    const std::size_t count =
        a.size() >= 3 && b.size() >= 3 ? 3 : std::min<std::size_t>(2, std::min(a.size(), b.size()));
    float sum = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

CVector OptimizationRetractToMedialAxis::retract(const CVector& q)
{
    // With no sampler nothing can be retracted, and the empty result makes optimize offer the
    // densified node unchanged.
    if (samplings_ == nullptr)
        return {};
    return samplings_->retractToMedialAxis(robot(), q, precision_, true);
}

std::vector<CVector> OptimizationRetractToMedialAxis::optimize(LocalPlanner& localPlanner,
                                                               const std::vector<CVector>& path,
                                                               const std::atomic<bool>& stop,
                                                               Statistic* /*statistic*/)
{
    if (!requireStraightLine(localPlanner, kDoesNotWorkInCombinationMessage))
        return path;
    const RobotInfo* info = robot().getInfo();
    // Manipulators are refused with a message, when a log is linked, and the path comes back
    // unchanged.
    if (info != nullptr && info->getRobotType() == RobotType::Manipulator)
    {
        if (MessageLog* log = getLog())
            log->addMessage(kManipulatorMessage);
        return path;
    }
    if (path.empty())
        return path;

    const float step = localPlanner.getStepSize();
    // removeUselessBranches drops a node only when this test finds the motion that would replace
    // it free.
    const auto joinable = [this](const CVector& a, const CVector& b) { return motionFree(a, b); };
    std::vector<CVector> input = path;
    if (removeNodesFirst_)
        removeUselessNodes(input, 0.0f, stop);
    std::vector<CVector> dense = densify(input, step);
    // Excursions no longer than one step are cut before retraction, so detours are not retracted
    // and then cut again.
    removeUselessBranches(dense, metric(), step, stop, joinable);

    // Every retracted configuration joins the path only through a motion that tests free;
    // where none does, the path keeps to the densified input.
    TestedChain chain(dense, robot(), obstacles());
    // Only inner nodes are offered: the chain's construction brings the first node and finish the
    // last, so both ends of the path stay fixed.
    for (std::size_t i = 1; i + 1 < dense.size(); ++i)
    {
        // A stop request offers the remaining nodes unchanged rather than breaking off, so the
        // chain still reaches the end of the path.
        if (stop)
        {
            chain.offer(dense[i], i);
            continue;
        }
        CVector retracted = retract(dense[i]);
        if (retracted.empty())
        {
            chain.offer(dense[i], i);
        }
        else if (translationalDistance(chain.back(), retracted) <= step)
        {
            chain.offer(std::move(retracted), i);
        }
        else
        {
            // The retraction jumped: retract the motion that fills the gap as well, so that
            // the result stays a chain of short steps.
            const std::vector<CVector> gap = densify({chain.back(), retracted}, step);
            // Starts at 1 because gap[0] is the chain's end itself. Each filled point is offered
            // for index i, so a motion that tests blocked returns the chain to dense[i]. Points
            // whose retraction fails are skipped.
            for (std::size_t k = 1; k < gap.size(); ++k)
            {
                CVector filled = retract(gap[k]);
                if (!filled.empty())
                    chain.offer(std::move(filled), i);
            }
        }
    }
    // finish returns the chain to the last dense node, which stays the path's end.
    std::vector<CVector> result = chain.finish();

    if (removeBranches_)
        removeUselessBranches(result, metric(), kBranchSteps * step, stop, joinable);
    return result;
}

} // namespace planex
