#pragma once

#include "campaign/ResultStore.h"

#include <string>

namespace planex
{

/// The page report.html: a campaign's results, self-contained and readable offline. Per
/// problem: the share of solved runs per variation, box plots of the time to a solution,
/// the path length and the roadmap's size, and a table of medians with the other outcomes
/// (timeouts, crashes ...). The plots are drawn by Vega-Lite (with vega and vega-embed)
/// and the page's own code, bundled by `scripts/install-report` from `report/` and inlined.
class Report
{
public:
    static constexpr const char* kScriptName = "planex-report.js";
    static constexpr const char* kFileName = "report.html";

    /// The report script's text, read from the first of: the file named by the environment
    /// variable PLANEX_REPORT_SCRIPT; BASE/../report/dist/planex-report.js (a host in a
    /// build directory at the root of the source tree); BASE/share/planex/planex-report.js
    /// (an installed host). Empty, with the places looked at in `problem`, when none can be
    /// read.
    static std::string findScript(const std::string& baseDirectory, std::string& problem);

    /// The page for the runs of `store`.
    static std::string html(const ResultStore& store, const std::string& script);

    /// The median of `values` (the mean of the middle two for an even count); NaN when empty.
    static double median(std::vector<double> values);
};

} // namespace planex
