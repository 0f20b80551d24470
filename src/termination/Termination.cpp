/*
 * Builds the termination family and holds what all its criteria share: a time limit whose timer
 * starts lazily, and an atomic progress value. The family constructor creates five criteria, hands
 * each the planner objects it reads, and gives every one the same log. A criterion calls
 * timeLimitReached inside its terminate. Reaching the limit clears the timer, so the next call
 * starts a new window. getProgress on the family forwards to the active criterion.
 */
#include "termination/Termination.h"

#include "neighbors/Neighbor.h"
#include "neighbors/NeighborVisibilitySampling.h"
#include "termination/TerminationMaxNodes.h"
#include "termination/TerminationQueryConnected.h"
#include "termination/TerminationRunningTime.h"
#include "termination/TerminationVarianceKiller.h"
#include "termination/TerminationVisibility.h"
#include "util/Messages.h"
#include "util/Stopwatch.h"

#include <utility>

namespace planex
{

Termination::Termination(MessageLog* log, Neighbor* neighbors, CConnectedComponents* components,
                         Queries* queries, CGraph* graph, Sampling* samplings)
    : PRMComponent("Termination")
{
    setLog(log);
    // Null when there is no neighbor family, no method of that name, or a method of another type;
    // the visibility criterion then sees no rejections.
    auto* visibility = neighbors != nullptr ? dynamic_cast<NeighborVisibilitySampling*>(
                                                  neighbors->findMethod("Visibility filtering"))
                                            : nullptr;
    addMethod(std::make_unique<TerminationRunningTime>(), log);
    addMethod(std::make_unique<TerminationMaxNodes>(graph), log);
    addMethod(std::make_unique<TerminationVisibility>(visibility), log);
    addMethod(std::make_unique<TerminationQueryConnected>(components, queries), log);
    addMethod(std::make_unique<TerminationVarianceKiller>(components, queries, graph, neighbors,
                                                          samplings),
              log);
    setProgress(0);
}

Termination::Termination(std::string methodName) : PRMComponent(std::move(methodName)) {}

Termination::~Termination() = default;

bool Termination::terminate(int /*flag*/)
{
    warning("Component Termination::" + getName() + "::terminate(...) has not been implemented");
    return true;
}

void Termination::reset(PRM_EVENT /*event*/)
{
    setProgress(0);
    timerStarted_ = false;
}

bool Termination::rejectSample(CVector& /*sample*/)
{
    return false;
}

bool Termination::timeLimitReached()
{
    if (maxRunningTime == kNoTimeLimit)
        return false;
    // The timer starts on the first test, not at construction or reset, so time spent before
    // construction begins is not counted.
    if (!timerStarted_)
    {
        timerStart_ = counter();
        timerStarted_ = true;
    }
    // Strictly greater: with a limit of 500, a test at 500 ms continues and one at 501 ms stops.
    if (static_cast<float>(elapsedMilliseconds(timerStart_)) > maxRunningTime)
    {
        // Clearing the timer here means the next test, in a later run, starts a fresh window.
        timerStarted_ = false;
        setProgress(0);
        return true;
    }
    return false;
}

uint32_t Termination::elapsedSinceTimerStart() const
{
    return timerStarted_ ? elapsedMilliseconds(timerStart_) : 0;
}

int Termination::getProgress() const
{
    const Termination* active = getActiveCriterion();
    // The active != this check keeps the family from asking itself again.
    if (active != nullptr && active != this)
        return active->getProgress();
    return progress_.load(std::memory_order_relaxed);
}

Termination* Termination::getActiveCriterion() const
{
    return activeAs<Termination>();
}

} // namespace planex
