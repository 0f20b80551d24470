/*
 * Turns a result store's runs of one problem into the text of an OMPL benchmark log, and writes
 * one such log per problem. text gathers the problem's runs and builds a list of properties, each
 * a declaration paired with a function that renders its value for a run. It then appends every
 * numeric measurement as a further property whose column does not clash with an existing one. The
 * header gives the campaign's values, hosts, setup text, CPU model, limits and the two
 * enumerations; each variation follows with its settings, the property declarations and one line
 * per run. write calls text for every problem in the store's order.
 */
#include "campaign/OmplLog.h"

#include "util/File.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace planex
{

namespace
{

/// OMPL's planner statuses (ompl::base::PlannerStatus), in its order: the "status" column
/// means the same in planex's logs as in OMPL's.
constexpr const char* kOmplStatuses[] = {
    "Unknown status",         "Invalid start", "Invalid goal",
    "Unrecognized goal type", "Timeout",       "Approximate solution",
    "Exact solution",         "Crash",         "Abort"};
// Indices into kOmplStatuses, which keeps OMPL's order, so these numbers are what the log's status
// column holds.
constexpr int kOmplUnknown = 0;
constexpr int kOmplTimeout = 4;
constexpr int kOmplExactSolution = 6;
constexpr int kOmplCrash = 7;
constexpr int kOmplAbort = 8;

// Maps planex's outcome to the nearest OMPL status: a run that ended without a solution counts as
// OMPL's timeout, bad input and the memory limit count as an abort, and a run that was only built
// counts as unknown.
int omplStatus(RunStatus status)
{
    switch (status)
    {
    case RunStatus::Solved:
        return kOmplExactSolution;
    case RunStatus::NotSolved:
    case RunStatus::Timeout:
        return kOmplTimeout;
    case RunStatus::Crashed:
        return kOmplCrash;
    case RunStatus::BadInput:
    case RunStatus::MemoryLimit:
        return kOmplAbort;
    case RunStatus::Built:
        return kOmplUnknown;
    }
    return kOmplUnknown;
}

// The position of status in allRunStatuses, which is also the order of the planex_status
// enumeration written in the header; 0 when the status is not listed.
int statusIndex(RunStatus status)
{
    const std::vector<RunStatus>& all = allRunStatuses();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == status)
            return static_cast<int>(i);
    return 0;
}

// The shortest text that reads back as the same double, e.g. 0.1 as "0.1"; to_chars uses no
// locale.
std::string numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Whole only when the entire text parses as a long long: "12" is whole, while "12.0", "1e3" and ""
// are not.
bool isWhole(const std::string& text)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// A number only when the entire text parses as a double, so "1e3" and "inf" count but " 1" and ""
// do not.
bool isNumber(const std::string& text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

/// The value of measurement `name`; nothing when it was not recorded or is not finite
/// (OMPL's script reads an empty value as NULL).
std::optional<std::string> measurement(const RunRecord& record, const std::string& name)
{
    // The first entry with the name decides; a value that is not a number at all is passed on as
    // it is.
    for (const auto& [key, value] : record.measurements)
        if (key == name)
        {
            double number = 0.0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            if (error == std::errc() && end == value.data() + value.size() &&
                !std::isfinite(number))
                return std::nullopt;
            return value;
        }
    return std::nullopt;
}

// A negative time is written as an empty value, which OMPL's script reads as NULL.
std::string measured(double seconds)
{
    return seconds < 0.0 ? "" : numberText(seconds);
}

/// One property of every run: its name and type as the log declares it and its value.
struct Property
{
    std::string declaration;
    std::function<std::string(const RunRecord&)> value;
};

// The first "model name" line of /proc/cpuinfo with its newline, used as the log's second block;
// empty where the file or the line is absent.
std::string cpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0)
            return line + "\n";
    return "";
}

} // namespace

std::string OmplLog::text(const ResultStore& store, const std::string& problem)
{
    // Only this problem's runs, in the store's order; the rest of the function works on this list.
    std::vector<RunRecord> runs;
    for (RunRecord& record : store.runs())
        if (record.problem == problem)
            runs.push_back(std::move(record));

    std::vector<Property> properties = {
        // OMPL's "time": what it took to answer the query (roadmap and query stages); a run
        // killed at the limit took the whole limit.
        {"time REAL",
         [](const RunRecord& r)
         {
             // E.g. a run killed at a 60 s limit shows its wall time whatever its stages recorded;
             // otherwise a roadmap of 2.5 s and an unmeasured (negative) query give 2.5.
             if (r.status == RunStatus::Timeout)
                 return numberText(r.wallTime);
             if (r.timeRoadmap < 0.0)
                 return std::string();
             return numberText(r.timeRoadmap + std::max(r.timeQuery, 0.0));
         }},
        {"solved BOOLEAN",
         [](const RunRecord& r) { return std::string(r.status == RunStatus::Solved ? "1" : "0"); }},
        {"status ENUM", [](const RunRecord& r) { return std::to_string(omplStatus(r.status)); }},
        {"planex_status ENUM",
         [](const RunRecord& r) { return std::to_string(statusIndex(r.status)); }},
        {"memory REAL", [](const RunRecord& r) { return numberText(r.peakMemory); }},
        {"seed INTEGER", [](const RunRecord& r) { return std::to_string(r.seed); }},
        {"signal INTEGER", [](const RunRecord& r) { return std::to_string(r.signal); }},
        {"graph states INTEGER",
         [](const RunRecord& r) { return measurement(r, "nr_nodes").value_or(""); }},
        {"graph motions INTEGER",
         [](const RunRecord& r) { return measurement(r, "nr_edges").value_or(""); }},
        {"solution length REAL",
         [](const RunRecord& r) { return measurement(r, "length_query_path").value_or(""); }},
        {"simplified solution length REAL",
         [](const RunRecord& r) { return measurement(r, "length_smoothed_path").value_or(""); }},
        {"simplification time REAL",
         [](const RunRecord& r) { return measured(r.timeOptimization); }},
        {"process time REAL", [](const RunRecord& r) { return numberText(r.wallTime); }},
        {"load time REAL", [](const RunRecord& r) { return measured(r.timeLoad); }},
        {"roadmap time REAL", [](const RunRecord& r) { return measured(r.timeRoadmap); }},
        {"query stage time REAL", [](const RunRecord& r) { return measured(r.timeQuery); }},
    };
    // Column names as OMPL's script makes them, with spaces turned into underscores ("graph
    // states" becomes "graph_states"), so that a measurement cannot add a second column of the
    // same name.
    std::set<std::string> columns;
    for (const Property& property : properties)
    {
        std::string column = property.declaration.substr(0, property.declaration.rfind(' '));
        for (char& c : column)
            if (c == ' ')
                c = '_';
        columns.insert(column);
    }
    // Every numeric measurement, in the order the runs first give them.
    std::vector<std::string> names;
    // whole starts true for each new name and turns false at the name's first non-whole number;
    // textual collects names with any value that is not a number, and such names get no column.
    std::map<std::string, bool> whole;
    std::set<std::string> textual;
    for (const RunRecord& record : runs)
        for (const auto& [name, value] : record.measurements)
        {
            if (!whole.count(name) && !textual.count(name))
            {
                names.push_back(name);
                whole[name] = true;
            }
            if (!isNumber(value))
                textual.insert(name);
            else if (!isWhole(value))
                whole[name] = false;
        }
    for (const std::string& name : names)
    {
        // A measurement is skipped when any run gave it as text, when its name is not a plain
        // identifier, or when its name is already a column, e.g. a measurement named "time";
        // insert also reserves the name against later measurements.
        if (textual.count(name) || !isPlainIdentifier(name) || !columns.insert(name).second)
            continue;
        // E.g. nr_nodes with values 12 and 40 becomes "nr_nodes INTEGER", while a measurement with
        // values 12 and 12.5 becomes REAL.
        properties.push_back({name + (whole[name] ? " INTEGER" : " REAL"),
                              [name](const RunRecord& r)
                              { return measurement(r, name).value_or(""); }});
    }

    // Hosts come out sorted and without repeats, e.g. "a,b"; runs without a host add no host, but
    // every run's wall time counts towards the total.
    std::set<std::string> hosts;
    double totalTime = 0.0;
    for (const RunRecord& record : runs)
    {
        if (!record.host.empty())
            hosts.insert(record.host);
        totalTime += record.wallTime;
    }
    std::string hostText;
    for (const std::string& host : hosts)
        hostText += (hostText.empty() ? "" : ",") + host;

    std::ostringstream log;
    log << "planex version " << store.campaignValue("planex_version").value_or("0.0.0") << "\n";
    log << "Experiment " << problem << "\n";
    log << "2 experiment properties\n";
    log << "campaign TEXT = " << store.campaignValue("name").value_or("") << "\n";
    // The last store entry with this name gives the file; it stays empty when there is none.
    std::string file;
    for (const ResultStore::Problem& entry : store.problems())
        if (entry.name == problem)
            file = entry.file;
    log << "problem_file TEXT = " << file << "\n";
    log << "Running on " << (hostText.empty() ? "UNKNOWN" : hostText) << "\n";
    log << "Starting at " << store.campaignValue("created").value_or("") << "\n";
    // The campaign text is the setup; a line that would end the block is indented.
    log << "<<<|\n";
    std::istringstream setup(store.campaignValue("text").value_or(""));
    std::string line;
    // A setup line starting with "|>>>" gets a leading space, so only the closing line below ends
    // the block.
    while (std::getline(setup, line))
        log << (line.rfind("|>>>", 0) == 0 ? " " : "") << line << "\n";
    log << "|>>>\n";
    log << "<<<|\n" << cpuModel() << "|>>>\n";
    log << store.campaignValue("first_seed").value_or("0") << " is the random seed\n";
    log << store.campaignValue("time_limit").value_or("0") << " seconds per run\n";
    log << store.campaignValue("memory_limit").value_or("0") << " MB per run\n";
    log << store.campaignValue("runs").value_or("0") << " runs per planner\n";
    log << numberText(totalTime) << " seconds spent to collect the data\n";
    // Two enumerations, OMPL's statuses and planex's own, each written as a name followed by its
    // values separated by '|'; a value's position is the number the status columns hold.
    log << "2 enum types\n";
    log << "status";
    for (const char* status : kOmplStatuses)
        log << "|" << status;
    log << "\nplanex_status";
    for (RunStatus status : allRunStatuses())
        log << "|" << runStatusName(status);
    log << "\n";

    std::vector<ResultStore::Variation> variations;
    for (const ResultStore::Variation& variation : store.variations())
        if (variation.problem == problem)
            variations.push_back(variation);
    log << variations.size() << " planners\n";
    for (const ResultStore::Variation& variation : variations)
    {
        log << variation.name << "\n";
        std::vector<std::string> settings;
        // Each settings line becomes one common property, e.g. "Sampling: Gaussian; k = 5" becomes
        // "Sampling = Gaussian; k = 5"; a line without ": " is kept as it is.
        std::istringstream lines(variation.settings);
        while (std::getline(lines, line))
        {
            // "Family: method; ..." as OMPL's "name = value".
            const std::size_t colon = line.find(": ");
            settings.push_back(colon == std::string::npos
                                   ? line
                                   : line.substr(0, colon) + " = " + line.substr(colon + 2));
        }
        log << settings.size() << " common properties\n";
        for (const std::string& setting : settings)
            log << setting << "\n";
        // Every variation declares the same properties, including the measurement columns found
        // across all of the problem's runs, so a run lacking one of them writes an empty value.
        log << properties.size() << " properties for each run\n";
        for (const Property& property : properties)
            log << property.declaration << "\n";
        std::size_t count = 0;
        for (const RunRecord& record : runs)
            count += record.variation == variation.name;
        log << count << " runs\n";
        for (const RunRecord& record : runs)
        {
            if (record.variation != variation.name)
                continue;
            // Each value is followed by "; ", an empty one included, so every row has as many
            // fields as there are declarations; "." closes the variation.
            for (const Property& property : properties)
                log << property.value(record) << "; ";
            log << "\n";
        }
        log << ".\n";
    }
    return log.str();
}

std::vector<std::string> OmplLog::write(const ResultStore& store, const std::string& directory,
                                        std::string& problem)
{
    std::error_code error;
    // An error here is not reported on its own; a folder that could not be made shows up as the
    // first file that cannot be written.
    std::filesystem::create_directories(directory, error);
    std::vector<std::string> written;
    for (const ResultStore::Problem& entry : store.problems())
    {
        const std::string file = directory + "/" + entry.name + ".log";
        // On the first failure the reason names the file and the list comes back empty, though
        // logs written before it stay on disk.
        if (!File::write(file, text(store, entry.name)))
        {
            problem = "cannot write " + file;
            return {};
        }
        written.push_back(file);
    }
    return written;
}

} // namespace planex
