/*
 * Builds a campaign's HTML report from a result store as one self-contained page. html first
 * writes a header with the outcome counts and limits. For each problem it then writes a section
 * with empty plot placeholders, a table of medians per variation and the variations' settings,
 * while collecting every run's status, time, length and vertices into a JSON document. That
 * document and the script text, which findScript loads from one of a few places, are embedded at
 * the end, and the placeholder ids carry the same problem index as the JSON data. median and
 * formatted turn missing or non-finite values into a dash.
 */
#include "campaign/Report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace planex
{

namespace
{

// The whole file, byte for byte; empty when it cannot be opened or read, which findScript treats
// the same as an empty file.
std::string readFile(const std::string& file)
{
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return stream ? text.str() : std::string();
}

// Escapes the characters that could start markup or end a double-quoted attribute; names, settings
// and campaign values from the store pass through here before they enter the page.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    return out;
}

/// JSON inside a <script> element must not close it: "</" is written "<\\/", which JSON
/// reads the same.
std::string jsonInScript(std::string text)
{
    // The search resumes past the three inserted characters, e.g. "a</b" becomes "a<\/b", and the
    // new text is not matched again.
    for (std::size_t at = text.find("</"); at != std::string::npos; at = text.find("</", at + 3))
        text.replace(at, 2, "<\\/");
    return text;
}

/// Code inside a <script> element: only a closing tag would end it early (none of the
/// bundled libraries holds one; should one, "<\\/script" means the same in a string).
std::string codeInScript(std::string text)
{
    // Same stepping as jsonInScript, but only "</script" is touched, so any other "</" in the code
    // stays as written.
    for (std::size_t at = text.find("</script"); at != std::string::npos;
         at = text.find("</script", at + 3))
        text.replace(at, 2, "<\\/");
    return text;
}

// The first entry with this name that reads wholly as a finite number; text, "inf" and "nan"
// values are passed over.
std::optional<double> measuredNumber(const RunRecord& record, const std::string& name)
{
    for (const auto& [key, value] : record.measurements)
        if (key == name)
        {
            double number = 0.0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            if (error == std::errc() && end == value.data() + value.size() && std::isfinite(number))
                return number;
        }
    return std::nullopt;
}

/// Seconds to a solution: the roadmap and the query stages of a solved run.
std::optional<double> solveTime(const RunRecord& record)
{
    // Unsolved runs and runs without a roadmap time have no solve time; a negative query time
    // counts as zero, e.g. 2.5 and -1 give 2.5.
    if (record.status != RunStatus::Solved || record.timeRoadmap < 0.0)
        return std::nullopt;
    return record.timeRoadmap + std::max(record.timeQuery, 0.0);
}

std::string formatted(double value, int digits)
{
    // NaN from an empty median or from a zero run count is shown as an en dash.
    if (!std::isfinite(value))
        return "–";
    char text[64];
    // Fixed decimals, e.g. 1.23456 with 3 digits gives "1.235".
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

nlohmann::json jsonNumber(std::optional<double> value)
{
    // Missing values become JSON null, so they stay apart from zero in the data.
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Styles for the page's own markup, inserted inside <style> as they stand.
constexpr const char* kStyle = R"css(
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; margin: 24px 32px;
       color: #222; background: #fff; }
h1 { font-size: 22px; margin-bottom: 4px; }
h2 { font-size: 18px; margin-top: 36px; border-bottom: 1px solid #ccc; padding-bottom: 4px; }
p.meta { color: #555; font-size: 13px; margin: 2px 0; }
div.plots { display: flex; flex-wrap: wrap; gap: 16px; margin: 12px 0; }
div.plot { min-width: 280px; min-height: 200px; }
table { border-collapse: collapse; font-size: 13px; margin-top: 8px; }
th, td { border: 1px solid #ddd; padding: 4px 8px; text-align: right; white-space: nowrap; }
th { background: #f3f3f3; white-space: normal; max-width: 110px; }
td.name, th.name { text-align: left; }
details { font-size: 12px; color: #444; margin-top: 8px; }
pre { background: #f7f7f7; padding: 8px; overflow-x: auto; }
)css";

} // namespace

std::string Report::findScript(const std::string& baseDirectory, std::string& problem)
{
    std::vector<std::string> places;
    // Tried in order: the PLANEX_REPORT_SCRIPT variable when it is set and not empty, then the two
    // places under baseDirectory, which is joined without a separator and so must end with one.
    if (const char* variable = std::getenv("PLANEX_REPORT_SCRIPT"); variable && *variable)
        places.emplace_back(variable);
    places.push_back(baseDirectory + "../report/dist/" + kScriptName);
    places.push_back(baseDirectory + "share/planex/" + kScriptName);
    for (const std::string& place : places)
    {
        // The first place that gives a non-empty file wins.
        std::string script = readFile(place);
        if (!script.empty())
            return script;
    }
    problem = "the report script is not at";
    // Joins the places as a list, e.g. "A, B or C" with three places and "A or B" with two.
    for (std::size_t i = 0; i < places.size(); ++i)
        problem += (i == 0 ? " " : i + 1 == places.size() ? " or " : ", ") + places[i];
    problem += " (scripts/install-report builds it)";
    return {};
}

// Takes the values by copy and sorts them; an odd count gives the middle value and an even count
// the mean of the two middle ones, e.g. {3, 1, 2, 5} gives (2 + 3) / 2 = 2.5. An empty list gives
// NaN, which shows as a dash.
double Report::median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::string Report::html(const ResultStore& store, const std::string& script)
{
    const std::vector<RunRecord> runs = store.runs();
    const std::vector<ResultStore::Variation> variations = store.variations();
    const std::string name = store.campaignValue("name").value_or("campaign");
    // The optimization stage counts as run when the stored stages value is "3" or missing; this
    // decides whether the optimized length column appears and which length goes into the data.
    const bool optimized = store.campaignValue("stages").value_or("3") == "3";

    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>planex campaign " << escaped(name) << "</title>\n<style>" << kStyle
         << "</style>\n</head>\n<body>\n";
    // The map is keyed by status, so the summary lists outcomes in the enumeration's order and
    // names only those that occurred.
    std::map<RunStatus, int> outcomes;
    for (const RunRecord& record : runs)
        ++outcomes[record.status];
    page << "<h1>Campaign " << escaped(name) << "</h1>\n";
    // The runs held in the store against the total the campaign planned, e.g. "37 of 40 runs:"
    // followed by a count for each outcome.
    page << "<p class=\"meta\">" << runs.size() << " of "
         << escaped(store.campaignValue("total_runs").value_or("?")) << " runs:";
    const char* separator = " ";
    for (const auto& [status, count] : outcomes)
    {
        page << separator << count << " " << runStatusName(status);
        separator = ", ";
    }
    page << ".</p>\n<p class=\"meta\">" << escaped(store.campaignValue("runs").value_or("?"))
         << " runs per variation, seeds from "
         << escaped(store.campaignValue("first_seed").value_or("?")) << "; at most "
         << escaped(store.campaignValue("time_limit").value_or("?")) << " s and "
         << escaped(store.campaignValue("memory_limit").value_or("?")) << " MiB per run; started "
         << escaped(store.campaignValue("created").value_or("?")) << " UTC; planex "
         << escaped(store.campaignValue("planex_version").value_or("?")) << ".</p>\n";

    // Data handed to the script: the campaign's name, a title for the length plot that depends on
    // the stage, and for each problem its variation order and one row per run.
    nlohmann::json data = {
        {"campaign", name},
        {"lengthTitle", optimized ? "optimized path length" : "query path length"},
        {"problems", nlohmann::json::array()}};
    std::size_t problemIndex = 0;
    for (const ResultStore::Problem& problem : store.problems())
    {
        nlohmann::json order = nlohmann::json::array();
        nlohmann::json rows = nlohmann::json::array();
        page << "<section class=\"problem\">\n<h2>" << escaped(problem.name) << "</h2>\n"
             << "<p class=\"meta\">problem file " << escaped(problem.file) << "</p>\n"
             << "<div class=\"plots\">\n";
        // Four empty placeholders per problem with ids such as "plot-0-time"; the number is
        // problemIndex, which the problem's JSON entry also holds as "index".
        for (const char* plot : {"success", "time", "length", "nodes"})
            page << "<div class=\"plot\" id=\"plot-" << problemIndex << "-" << plot
                 << "\"></div>\n";
        page << "</div>\n<table>\n<tr><th class=\"name\">variation</th><th>runs</th>"
             << "<th>solved</th><th>median time to a solution (s)</th>"
             << "<th>median query path length</th>"
             << (optimized ? "<th>median optimized path length</th>" : "")
             << "<th>median roadmap vertices</th><th>median roadmap edges</th>"
             << "<th>median collision checks</th><th>median peak memory (MiB)</th>"
             << "<th class=\"name\">other outcomes</th></tr>\n";
        // Variations follow the store's order, filtered to this problem; that same order goes to
        // the data as "variations".
        for (const ResultStore::Variation& variation : variations)
        {
            if (variation.problem != problem.name)
                continue;
            order.push_back(variation.name);
            std::vector<double> times, queryLengths, optimizedLengths, vertices, edges, checks,
                memory;
            int count = 0;
            int solved = 0;
            std::map<RunStatus, int> other;
            for (const RunRecord& record : runs)
            {
                // Runs are matched by problem and variation name, so each pass over all the runs
                // picks out this row's runs.
                if (record.problem != problem.name || record.variation != variation.name)
                    continue;
                ++count;
                const std::optional<double> time = solveTime(record);
                const bool success = record.status == RunStatus::Solved;
                solved += success;
                if (!success)
                    ++other[record.status];
                // Path lengths are taken from solved runs only, while vertices, edges, collision
                // checks and peak memory come from every run that recorded them.
                const std::optional<double> queryLength =
                    success ? measuredNumber(record, "length_query_path") : std::nullopt;
                const std::optional<double> optimizedLength =
                    success ? measuredNumber(record, "length_smoothed_path") : std::nullopt;
                const std::optional<double> nodes = measuredNumber(record, "nr_nodes");
                if (time)
                    times.push_back(*time);
                if (queryLength)
                    queryLengths.push_back(*queryLength);
                if (optimizedLength)
                    optimizedLengths.push_back(*optimizedLength);
                if (nodes)
                    vertices.push_back(*nodes);
                if (const auto value = measuredNumber(record, "nr_edges"))
                    edges.push_back(*value);
                if (const auto value = measuredNumber(record, "nr_collision_checks"))
                    checks.push_back(*value);
                memory.push_back(record.peakMemory);
                // One data row per run, solved or not; its length is the optimized one when the
                // optimization stage ran and the query one otherwise, and null when the run is
                // unsolved or the length was not recorded.
                rows.push_back({{"variation", variation.name},
                                {"run", record.run},
                                {"status", runStatusName(record.status)},
                                {"solved", success},
                                {"time", jsonNumber(time)},
                                {"length", jsonNumber(optimized ? optimizedLength : queryLength)},
                                {"nodes", jsonNumber(nodes)}});
            }
            page << "<tr><td class=\"name\">" << escaped(variation.name) << "</td><td>" << count
                 << "</td><td>" << solved << " ("
                 << formatted(count ? 100.0 * solved / count : std::nan(""), 0) << " %)</td><td>"
                 << formatted(median(times), 3) << "</td><td>" << formatted(median(queryLengths), 2)
                 << "</td>";
            if (optimized)
                page << "<td>" << formatted(median(optimizedLengths), 2) << "</td>";
            page << "<td>" << formatted(median(vertices), 0) << "</td><td>"
                 << formatted(median(edges), 0) << "</td><td>" << formatted(median(checks), 0)
                 << "</td><td>" << formatted(median(memory), 1) << "</td><td class=\"name\">";
            // Lists only the outcomes other than solved, in status order and separated by commas;
            // the cell is empty when every run was solved.
            separator = "";
            for (const auto& [status, number] : other)
            {
                page << separator << number << " " << runStatusName(status);
                separator = ", ";
            }
            page << "</td></tr>\n";
        }
        page << "</table>\n<details><summary>settings of the variations</summary><pre>";
        // An empty settings text means the variation changes nothing and is shown as the problem
        // as it is.
        for (const ResultStore::Variation& variation : variations)
            if (variation.problem == problem.name)
                page << escaped(variation.name) << ":\n"
                     << escaped(variation.settings.empty() ? "  (the problem as it is)\n"
                                                           : variation.settings);
        page << "</pre></details>\n</section>\n";
        // The problem's entry pairs its name and index with the order and rows gathered above;
        // both are moved out, since they are rebuilt for the next problem.
        data["problems"].push_back({{"name", problem.name},
                                    {"index", problemIndex},
                                    {"variations", std::move(order)},
                                    {"runs", std::move(rows)}});
        ++problemIndex;
    }
    page << "<details><summary>campaign file</summary><pre>"
         << escaped(store.campaignValue("text").value_or("")) << "</pre></details>\n";
    // The data goes in a non-executing JSON script element and the code in a plain script element
    // after it, each made unable to close its element early.
    page << "<script type=\"application/json\" id=\"planex-data\">" << jsonInScript(data.dump())
         << "</script>\n<script>" << codeInScript(script) << "</script>\n</body>\n</html>\n";
    return page.str();
}

} // namespace planex
