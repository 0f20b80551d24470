/*
 * Maps each run status to and from its text name through one table, and writes and reads the JSON
 * report that a run's process leaves in its result file. processReportJson writes the run id, the
 * status name, the message, the four stage times and the measurements. readProcessReport parses
 * that text back into the record, but only when the status name is known and the run id matches
 * this record's. A UTC timestamp and a check for plain column names sit beside them.
 */
#include "campaign/RunRecord.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace planex
{

namespace
{

struct StatusName
{
    RunStatus status;
    const char* name;
};

// The one table that both lookups and allRunStatuses use; listed in the order of the enumeration,
// which is the order allRunStatuses returns.
constexpr StatusName kStatusNames[] = {
    {RunStatus::Solved, "solved"},      {RunStatus::NotSolved, "not solved"},
    {RunStatus::Timeout, "timeout"},    {RunStatus::Crashed, "crashed"},
    {RunStatus::BadInput, "bad input"}, {RunStatus::MemoryLimit, "memory limit"},
    {RunStatus::Built, "roadmap built"}};

} // namespace

std::string utcTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // gmtime_r fills the caller's struct instead of a shared static one.
    gmtime_r(&now, &utc);
    char text[32];
    // The result is 19 characters plus the terminator, which fits in 32.
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}

bool isPlainIdentifier(const std::string& name)
{
    // For example, "time_load" passes, while "2nd", "a-b" and "" fail.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    return true;
}

const char* runStatusName(RunStatus status)
{
    for (const StatusName& entry : kStatusNames)
        if (entry.status == status)
            return entry.name;
    // A status missing from the table is reported as "crashed".
    return "crashed";
}

std::optional<RunStatus> runStatusFromName(const std::string& name)
{
    for (const StatusName& entry : kStatusNames)
        if (name == entry.name)
            return entry.status;
    // The match is exact and case-sensitive, so "Solved" gives nothing.
    return std::nullopt;
}

const std::vector<RunStatus>& allRunStatuses()
{
    // Built once, on the first call.
    static const std::vector<RunStatus> statuses = []
    {
        std::vector<RunStatus> list;
        for (const StatusName& entry : kStatusNames)
            list.push_back(entry.status);
        return list;
    }();
    return statuses;
}

std::string RunRecord::processReportJson() const
{
    // Written as an array of [name, value] pairs rather than an object, so the order and any
    // repeated names survive; for example, ("nodes", "120") becomes ["nodes","120"].
    nlohmann::ordered_json measured = nlohmann::ordered_json::array();
    for (const auto& [name, value] : measurements)
        measured.push_back({name, value});
    const nlohmann::ordered_json report = {{"run", runId},
                                           {"status", runStatusName(status)},
                                           {"message", message},
                                           {"time_load", timeLoad},
                                           {"time_roadmap", timeRoadmap},
                                           {"time_query", timeQuery},
                                           {"time_optimization", timeOptimization},
                                           {"measurements", std::move(measured)}};
    // One space of indent per level, with a closing newline.
    return report.dump(1) + "\n";
}

bool RunRecord::readProcessReport(const std::string& json)
{
    // With exceptions turned off, malformed text yields a discarded value instead of throwing.
    const nlohmann::json report = nlohmann::json::parse(json, nullptr, false);
    if (report.is_discarded() || !report.is_object())
        return false;
    try
    {
        const std::optional<RunStatus> reported =
            runStatusFromName(report.at("status").get<std::string>());
        // Checked before any field is written, so a report with an unknown status or another run's
        // id leaves the record as it was.
        if (!reported || report.at("run").get<std::string>() != runId)
            return false;
        // From here on, a missing or mistyped field ends in false with the fields before it
        // already overwritten.
        status = *reported;
        message = report.at("message").get<std::string>();
        timeLoad = report.at("time_load").get<double>();
        timeRoadmap = report.at("time_roadmap").get<double>();
        timeQuery = report.at("time_query").get<double>();
        timeOptimization = report.at("time_optimization").get<double>();
        measurements.clear();
        for (const auto& entry : report.at("measurements"))
            measurements.emplace_back(entry.at(0).get<std::string>(),
                                      entry.at(1).get<std::string>());
    }
    catch (const nlohmann::json::exception&)
    {
        return false;
    }
    return true;
}

} // namespace planex
