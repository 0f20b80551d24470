#pragma once

#include "termination/Termination.h"

namespace planex
{

/// "Running time": stops once "Maximum running time" milliseconds have passed since the
/// first test of the run; progress is the share of that time used.
class TerminationRunningTime : public Termination
{
public:
    TerminationRunningTime();

    bool terminate(int flag) override;
};

} // namespace planex
