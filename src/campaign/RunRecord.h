#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace planex
{

/// How a run ended.
enum class RunStatus
{
    /// The query was answered with a path.
    Solved,
    /// The stages ran to their end without a path.
    NotSolved,
    /// The run passed the campaign's time limit and was killed.
    Timeout,
    /// The run's process ended by a signal, or without a result.
    Crashed,
    /// The problem, a file it names or a campaign setting could not be used.
    BadInput,
    /// The run passed the campaign's memory limit and was killed.
    MemoryLimit,
    /// A campaign without the query stage: the roadmap was built.
    Built
};

const char* runStatusName(RunStatus status);
std::optional<RunStatus> runStatusFromName(const std::string& name);
/// Every status, in the order of the enumeration.
const std::vector<RunStatus>& allRunStatuses();

/// The current time, UTC, "YYYY-MM-DD HH:MM:SS" (the form of `RunRecord::started`).
std::string utcTimestamp();

/// True for a name usable as a column of results.db and of OMPL's database without quoting
/// rules of its own: letters, digits and '_', not starting with a digit.
bool isPlainIdentifier(const std::string& name);

/// What is known of one finished run: what its process reported (status, stage times,
/// measurements) and what the campaign runner saw from outside (limits, signal, memory).
struct RunRecord
{
    std::string runId;
    std::string problem;
    std::string variation;
    int run = 0;
    uint32_t seed = 0;
    RunStatus status = RunStatus::Crashed;
    /// The signal that ended the process (0: none) and its exit status.
    int signal = 0;
    int exitCode = 0;
    /// Wall-clock seconds of the whole process, and of each stage it finished (negative:
    /// not reached).
    double wallTime = 0.0;
    double timeLoad = -1.0;
    double timeRoadmap = -1.0;
    double timeQuery = -1.0;
    double timeOptimization = -1.0;
    /// Peak resident memory of the process, MiB.
    double peakMemory = 0.0;
    std::string host;
    /// When the run started, UTC, "YYYY-MM-DD HH:MM:SS".
    std::string started;
    /// The shard that ran it ("1/3"), empty for a whole campaign.
    std::string shard;
    /// Why a run could not be used, or what ended it.
    std::string message;
    /// Every measurement of the planner's statistics record, by name, as text.
    std::vector<std::pair<std::string, std::string>> measurements;

    /// The part a run's process reports, as the JSON text of its result file.
    std::string processReportJson() const;
    /// Reads a result file's text into the process's part of this record; false when it
    /// is not such a report.
    bool readProcessReport(const std::string& json);
};

} // namespace planex
