#pragma once

#include "campaign/Campaign.h"
#include "campaign/RunRecord.h"

#include <string>
#include <vector>

namespace planex
{

class PRM;

/// Carries out one run of a campaign in the calling process, as `planex run` would: seeds
/// the random generator with the run's seed, loads the problem, puts the problem's and the
/// variation's overrides on top of it, builds the scene and goes through the campaign's
/// stages with every measurement recorded. The campaign runner starts one process per run
/// for it, so that a crash or a hang loses that run alone.
class RunExecutor
{
public:
    /// The process's part of the run's record: status (solved, not solved, roadmap built or
    /// bad input, with the planner's messages), wall time per stage, measurements.
    static RunRecord execute(const Campaign& campaign, const PlannedRun& run);

    /// Checks the campaign's overrides against the planner's catalogue before any run: every
    /// family and method exists and every parameter takes its value. Robot settings depend
    /// on the problem's robot and are checked when a run loads it. One message per refusal.
    static std::vector<std::string> checkOverrides(const Campaign& campaign);

    /// Applies `overrides` to a loaded planner; false, with the planner's reasons in
    /// `problem`, when one cannot be applied.
    static bool applyOverrides(PRM& prm, const std::vector<MethodOverride>& overrides,
                               std::string& problem);
};

} // namespace planex
