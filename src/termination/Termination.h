#pragma once

#include "core/PRMComponent.h"
#include "core/PRMEvent.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace planex
{

class CConnectedComponents;
class CGraph;
class CVector;
class MessageLog;
class Neighbor;
class Queries;
class Sampling;

/// The "Termination" family (when roadmap construction stops) and the base class of its
/// criteria. The construction loop asks the active criterion after every iteration. Every
/// criterion also has a time limit of its own and a progress percentage for display.
class Termination : public PRMComponent
{
public:
    /// `maxRunningTime` value that means "no time limit".
    static constexpr float kNoTimeLimit = -1.0f;

    /// The family: creates its criteria in catalogue order, "Running time" active. The
    /// objects given are the ones the criteria read (none is owned).
    Termination(MessageLog* log, Neighbor* neighbors, CConnectedComponents* components,
                Queries* queries, CGraph* graph, Sampling* samplings);
    ~Termination() override;

    /// True when construction is to stop. The argument is not read. The family itself has
    /// no rule: it warns and stops.
    virtual bool terminate(int flag);

    /// Planner reset: progress 0 and the time limit not running.
    virtual void reset(PRM_EVENT event);

    /// Whether a sample should be thrown away; no criterion rejects any.
    virtual bool rejectSample(CVector& sample);

    /// True once more than `maxRunningTime` milliseconds have passed since the first test
    /// after a reset (or after the limit was last reached); the timer starts on the first
    /// call. Never true, and the timer never started, with `kNoTimeLimit`.
    bool timeLimitReached();

    /// Percentage for display. Written by the construction thread, read by the host's: the
    /// value is kept atomic so that reading it while construction runs is safe.
    void setProgress(int value) { progress_.store(value, std::memory_order_relaxed); }
    /// The family answers with its active criterion's progress, a criterion with its own.
    int getProgress() const;

    float getMaxRunningTime() const { return maxRunningTime; }

    /// The active criterion, or null.
    Termination* getActiveCriterion() const;

protected:
    /// A criterion of the family.
    explicit Termination(std::string methodName);

    /// Milliseconds since the time limit's timer started (0 when it is not running).
    uint32_t elapsedSinceTimerStart() const;

    float maxRunningTime = kNoTimeLimit;

private:
    std::atomic<int> progress_{0};
    int64_t timerStart_ = 0;
    bool timerStarted_ = false;
};

} // namespace planex
