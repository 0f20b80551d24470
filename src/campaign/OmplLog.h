#pragma once

#include "campaign/ResultStore.h"

#include <string>
#include <vector>

namespace planex
{

/// Writes a campaign's results in OMPL's benchmark log format, one log per problem (the
/// problem is OMPL's experiment, each variation a planner), so that OMPL's
/// `ompl_benchmark_statistics` turns them into its database for Planner Arena. Per run:
/// OMPL's own properties (time to answer the query, solved, status, memory, roadmap
/// vertices and edges as graph states and motions, query and optimized path lengths as
/// solution and simplified solution length, optimization time as simplification time), the
/// run's seed, signal and planex status (an enumeration of its own, "planex_status") and
/// every numeric measurement under its own name.
class OmplLog
{
public:
    /// The log of `problem` for the runs of `store`.
    static std::string text(const ResultStore& store, const std::string& problem);
    /// Writes DIRECTORY/PROBLEM.log for every problem of `store`; the files written, or
    /// nothing with the reason in `problem` when one cannot be written.
    static std::vector<std::string> write(const ResultStore& store, const std::string& directory,
                                          std::string& problem);
};

} // namespace planex
