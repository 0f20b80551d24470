#include "optimization/OptimizationMinimalClearance.h"

#include "localplanners/LocalPlanner.h"
#include "optimization/OptimizationRetractToMedialAxis.h"
#include "optimization/OptimizationSmoothing.h"
#include "optimization/TestedChain.h"
#include "robots/Robot.h"
#include "sampling/Sampling.h"

namespace planex
{

namespace
{

/// Precision of the medial-axis retraction of a configuration that is too close.
constexpr float kRetractionPrecision = 0.1f;

} // namespace

OptimizationMinimalClearance::OptimizationMinimalClearance(Metric* metrics, Sampling* samplings,
                                                           Construction* constructions)
    : Optimization("Clearance", metrics), samplings_(samplings), constructions_(constructions),
      smoother_(std::make_unique<OptimizationSmoothing>(metrics))
{
    parameters_.addBool("Remove useless nodes", "true", "", "", &removeNodesFirst_);
    parameters_.addScalar("Minimal clearance", "1", "0", "10000", &minimalClearance_);
    parameters_.addScalar("Shortcut time", "500", "0", "10000", &shortcutTime_);
}

OptimizationMinimalClearance::~OptimizationMinimalClearance() = default;

std::vector<CVector> OptimizationMinimalClearance::optimize(LocalPlanner& localPlanner,
                                                            const std::vector<CVector>& path,
                                                            const std::atomic<bool>& stop,
                                                            Statistic* /*statistic*/)
{
    if (!requireStraightLine(localPlanner, kDoesNotWorkWellMessage))
        return path;
    if (path.empty())
        return path;

    const float step = localPlanner.getStepSize();
    Robot& mover = robot();
    const int scene = obstacles();
    std::vector<CVector> input = path;
    if (removeNodesFirst_)
        removeUselessNodes(input, 0.0f, stop);

    std::vector<CVector> work;
    std::vector<bool> tooClose;
    {
        // Under the override a configuration collides exactly when it is closer than the
        // minimal clearance; the old setting is back when the block ends, stop or not.
        const ClearanceOverride clearance(mover, minimalClearance_);
        work = densify(input, step);
        tooClose.assign(work.size(), false);
        for (std::size_t i = 0; i < work.size(); ++i)
        {
            if (stop)
                return work;
            tooClose[i] = mover.collides(work[i], scene);
        }
    }

    // A retracted configuration joins the path only through motions that test free; where
    // none does, the path keeps to the densified input.
    TestedChain chain(work, mover, scene);
    for (std::size_t i = 1; i + 1 < work.size(); ++i)
    {
        CVector retracted;
        if (tooClose[i] && samplings_ != nullptr && !stop)
            retracted = samplings_->retractToMedialAxis(mover, work[i], kRetractionPrecision, true);
        chain.offer(retracted.empty() ? work[i] : std::move(retracted), i);
    }
    work = chain.finish();

    // The ends go in once more, as when the retraction may have moved their neighbours.
    work.insert(work.begin(), input.front());
    work.push_back(input.back());
    OptimizationRetractToMedialAxis::removeUselessBranches(
        work, metric(), OptimizationRetractToMedialAxis::kBranchSteps * step, stop,
        [this](const CVector& a, const CVector& b) { return motionFree(a, b); });

    if (shortcutTime_ > 0.0f)
        return smoother_->smooth(localPlanner, work, stop, shortcutTime_, removeNodesFirst_,
                                 minimalClearance_);
    if (removeNodesFirst_)
        removeUselessNodes(work, minimalClearance_, stop);
    return work;
}

} // namespace planex
