/*
 * Stops construction when the visibility method's count of rejected samples implies the requested
 * coverage, or when its own time limit passes.
 */
#include "termination/TerminationVisibility.h"

#include "neighbors/NeighborVisibilitySampling.h"

namespace planex
{

TerminationVisibility::TerminationVisibility(NeighborVisibilitySampling* visibility)
    : Termination("Termination Visibily filtering"), visibility_(visibility)
{
    parameters_.addScalar("Coverage in percents", "99", "0", "100", &coverage_);
    parameters_.addScalar("Maxmimum running time", "-1", "-1", "1000000", &maxRunningTime);
}

bool TerminationVisibility::terminate(int /*flag*/)
{
    if (timeLimitReached())
        return true;
    const int rejected = visibility_ != nullptr ? visibility_->getRejectionCount() : 0;
    // (1 - 1 / (c + 1)) * 100 written as c * 100 / (c + 1), which is exact where it matters
    // (99 rejections give exactly 99).
    const float coverage =
        static_cast<float>(rejected) * 100.0f / (static_cast<float>(rejected) + 1.0f);
    // 99 rejections give exactly 99, so the default stops; 49 give 98 and construction goes on.
    // Without a visibility method the estimate stays 0, which stops only for a required coverage
    // of 0.
    if (coverage >= coverage_)
    {
        setProgress(0);
        // Zeroing the count makes the next run estimate coverage afresh.
        if (visibility_ != nullptr)
            visibility_->setRejectionCount(0);
        return true;
    }
    // Truncated for display: 9 rejections show 90.
    setProgress(static_cast<int>(coverage));
    return false;
}

} // namespace planex
