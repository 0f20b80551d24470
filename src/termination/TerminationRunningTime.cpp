#include "termination/TerminationRunningTime.h"

#include <algorithm>

namespace planex
{

namespace
{

constexpr int kFullProgress = 100;

} // namespace

TerminationRunningTime::TerminationRunningTime() : Termination("Running time")
{
    parameters_.addScalar("Maximum running time", "500", "0", "1000000", &maxRunningTime);
}

bool TerminationRunningTime::terminate(int /*flag*/)
{
    const bool reached = timeLimitReached();
    if (reached)
    {
        setProgress(kFullProgress);
    }
    else if (maxRunningTime > 0.0f)
    {
        // Clamped so that a limit smaller than one timer step never shows more than full.
        const float share =
            static_cast<float>(elapsedSinceTimerStart()) / maxRunningTime * kFullProgress;
        setProgress(std::clamp(static_cast<int>(share), 0, kFullProgress));
    }
    else
    {
        setProgress(0);
    }
    return reached;
}

} // namespace planex
