/*
 * Reads a TOML campaign file into checked problems and variations, and expands them into planned
 * runs. read makes sure the path is a regular file and passes its bytes to parse. parse walks the
 * top-level keys and sets the [[problem]] and [[variation]] arrays aside. It then reads variations
 * before problems, so that a problem's 'variations' list can refer to them by name. Each check
 * throws CampaignError through fail, with a line number, and parse turns that error, or a TOML
 * parse error, into the error text and returns no campaign. runs expands each problem by its
 * variations and each variation by the run count, and digest hashes the exact text kept in text_.
 */
#include "campaign/Campaign.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

namespace planex
{

namespace
{

namespace fs = std::filesystem;

/// Limits that keep a campaign file's numbers meaningful: a campaign of more runs than this is
/// a typo rather than a plan (and would not fit in memory as a list of runs), a time limit
/// beyond this (about 11 days) would never be reached.
constexpr int64_t kMaxRuns = 1000000;
constexpr double kMaxTimeLimit = 1.0e6;
/// 1 TiB of resident memory per run.
constexpr double kMaxMemoryLimit = 1024.0 * 1024.0;
// Matches the 64 stated in requireName's message; names become parts of run ids.
constexpr std::size_t kMaxNameLength = 64;

/// The parameter whose value names a file: the campaign resolves and checks it.
constexpr const char* kFileParameter = "Filename";

/// Families by the names the planner gives them; a campaign writes them like a problem
/// file's elements (spaces as '_'), or with the spaces.
constexpr std::array<const char*, 10> kFamilies = {
    "Construction",  "Robot",         "Sampling",     "Neighbor",    "Metric",
    "Local planner", "Adding method", "Optimization", "Termination", "Graph construction"};

// Not derived from std::exception, so only parse's own catch clause handles it; parse prefixes its
// message with the file name.
class CampaignError
{
public:
    explicit CampaignError(std::string what) : what_(std::move(what)) {}
    const std::string& what() const { return what_; }

private:
    std::string what_;
};

std::string where(const toml::node& node)
{
    const toml::source_region& source = node.source();
    return "line " + std::to_string(source.begin.line);
}

// Never returns, so callers can end a value-returning function with it, as valueText does.
[[noreturn]] void fail(const toml::node& node, const std::string& what)
{
    throw CampaignError(where(node) + ": " + what);
}

// std::to_chars with no format gives the shortest text that reads back to the same double, e.g.
// 0.5 gives "0.5"; 64 bytes is more than any double needs.
std::string numberText(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

/// A parameter value as problem files write it: numbers in their shortest form, booleans
/// as true/false, arrays as their values separated by spaces.
std::string valueText(const toml::node& node, const std::string& key)
{
    if (const auto* text = node.as_string())
        return text->get();
    if (const auto* integer = node.as_integer())
        return std::to_string(integer->get());
    if (const auto* number = node.as_floating_point())
    {
        // TOML accepts nan and inf as floats; both are refused here.
        if (!std::isfinite(number->get()))
            fail(node, "'" + key + "' must be a finite number");
        return numberText(number->get());
    }
    if (const auto* flag = node.as_boolean())
        return flag->get() ? "true" : "false";
    // Each element is converted by the same rules and joined with single spaces, e.g. [1, 2.5,
    // "x"] gives "1 2.5 x"; nested arrays and tables are refused.
    if (const auto* array = node.as_array())
    {
        std::string text;
        for (const toml::node& element : *array)
        {
            if (element.is_array() || element.is_table())
                fail(element, "'" + key + "' must be a list of numbers or words");
            if (!text.empty())
                text += ' ';
            text += valueText(element, key);
        }
        return text;
    }
    // Any other node kind, such as a TOML date or time, is refused.
    fail(node, "'" + key + "' must be a number, a word or a list of them");
}

std::string requireString(const toml::node& node, const std::string& key)
{
    const auto* text = node.as_string();
    if (text == nullptr)
        fail(node, "'" + key + "' must be a quoted text");
    return text->get();
}

int64_t requireInteger(const toml::node& node, const std::string& key, int64_t minimum,
                       int64_t maximum)
{
    const auto* integer = node.as_integer();
    // Both bounds are inclusive; a float such as 3.0 is not an integer node and is refused.
    if (integer == nullptr || integer->get() < minimum || integer->get() > maximum)
        fail(node, "'" + key + "' must be a whole number from " + std::to_string(minimum) + " to " +
                       std::to_string(maximum));
    return integer->get();
}

double requirePositive(const toml::node& node, const std::string& key, double maximum)
{
    double value = 0.0;
    if (const auto* integer = node.as_integer())
        value = static_cast<double>(integer->get());
    else if (const auto* number = node.as_floating_point())
        value = number->get();
    else
        fail(node, "'" + key + "' must be a number");
    // Written as negations so that NaN, which fails every comparison, is refused too; an integer
    // such as 2 is accepted as 2.0.
    if (!(value > 0.0) || !(value <= maximum))
        fail(node, "'" + key + "' must be above 0 and at most " + numberText(maximum));
    return value;
}

std::string requireName(const toml::node& node, const std::string& key)
{
    std::string name = requireString(node, key);
    if (!Campaign::isValidName(name))
        fail(node, "'" + key + "' must be 1 to 64 letters, digits, '_' or '-' (it names files)");
    return name;
}

// Compares the paths component by component: root /a/b holds /a/b/c.obj and /a/b itself, but not
// /a/bc/x, which a plain string prefix test would accept; both arguments come from
// weakly_canonical here, so '..' is already resolved.
bool isInside(const fs::path& path, const fs::path& folder)
{
    const auto [end, at] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

/// Where campaign files name files: relative to the campaign's root folder (by default the
/// campaign file's), and what they name must exist under it.
struct Places
{
    // The campaign file's folder, taken from the weakly canonical file path.
    fs::path folder;
    // The folder that named files are resolved against and must stay inside; parse sets it to
    // folder unless a 'root' key moves it.
    fs::path root;

    // Turns a path as written into its canonical form. weakly_canonical resolves '..' and the
    // symbolic links of parts that exist, so "../x.xml" climbing out of root fails isInside. A
    // path that resolves inside root but is not a regular file is refused next.
    std::string file(const toml::node& node, const std::string& text, const std::string& key) const
    {
        if (text.empty())
            fail(node, "'" + key + "' names no file");
        const fs::path written(text);
        if (written.is_absolute())
            fail(node, "'" + key + "' must be relative to the campaign's root folder");
        std::error_code error;
        const fs::path resolved = fs::weakly_canonical(root / written, error);
        if (error || !isInside(resolved, root))
            fail(node, "'" + key + "' = '" + text + "' lies outside the campaign's root folder " +
                           root.string());
        if (!fs::is_regular_file(resolved, error))
            fail(node, "'" + key + "' = '" + text + "' is not a file");
        return resolved.string();
    }
};

std::string familyName(const toml::node& node, const std::string& key)
{
    // A family may be written with '_' or with spaces: "Local_planner" and "Local planner" both
    // become "Local planner". For an unknown key, the message lists every family in the '_' form.
    std::string family = key;
    std::replace(family.begin(), family.end(), '_', ' ');
    if (std::find_if(kFamilies.begin(), kFamilies.end(),
                     [&](const char* known) { return family == known; }) == kFamilies.end())
    {
        std::string known;
        for (const char* name : kFamilies)
        {
            std::string written = name;
            std::replace(written.begin(), written.end(), ' ', '_');
            known += (known.empty() ? "" : ", ") + written;
        }
        fail(node, "unknown key '" + key + "' (a family is one of " + known + ")");
    }
    return family;
}

/// The family tables of a [[problem]] or [[variation]] entry; `plain` lists its other keys.
std::vector<MethodOverride> readOverrides(const toml::table& entry,
                                          const std::set<std::string>& plain, const Places& places)
{
    // Every key not listed in plain must be a known family holding a table, and each such table
    // becomes one MethodOverride.
    std::vector<MethodOverride> overrides;
    for (const auto& [key, node] : entry)
    {
        const std::string name(key.str());
        if (plain.count(name) != 0)
            continue;
        const std::string family = familyName(node, name);
        const auto* table = node.as_table();
        if (table == nullptr)
            fail(node,
                 "'" + name + "' must be a table: { method = \"...\", \"Parameter\" = value }");
        MethodOverride override;
        override.family = family;
        for (const auto& [parameterKey, value] : *table)
        {
            const std::string parameter(parameterKey.str());
            // 'method' is kept apart from the parameters; an override without it leaves method
            // empty, which settingsLines prints as the problem's method.
            if (parameter == "method")
            {
                override.method = requireString(value, name + ".method");
                if (override.method.empty())
                    fail(value, "'" + name + ".method' names no method");
                continue;
            }
            const std::string key = name + "." + parameter;
            std::string text = valueText(value, key);
            // The Filename parameter is replaced by its resolved path under root, so the stored
            // value is the canonical path rather than the text as written.
            if (parameter == kFileParameter)
                text = places.file(value, text, key);
            override.parameters.emplace_back(parameter, text);
        }
        overrides.push_back(std::move(override));
    }
    return overrides;
}

const toml::array& requireTables(const toml::node& node, const std::string& key)
{
    // Only an array whose elements are all tables, as [[key]] entries produce, is accepted; parse
    // relies on this when it calls as_table() on each element.
    const auto* array = node.as_array();
    if (array == nullptr || !array->is_array_of_tables())
        fail(node, "'" + key + "' must be written as [[" + key + "]] entries");
    return *array;
}

// 64-bit FNV-1a with the standard offset basis and prime: each byte is XORed in before the
// multiply.
uint64_t fnv1a(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

bool Campaign::isValidName(const std::string& name)
{
    // Allows 1 to 64 ASCII letters, digits, '_' and '-'; e.g. "maze-1" passes and "my maze" fails
    // on the space.
    return !name.empty() && name.size() <= kMaxNameLength &&
           std::all_of(name.begin(), name.end(),
                       [](char c)
                       {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '_' || c == '-';
                       });
}

std::optional<Campaign> Campaign::read(const std::string& file, std::string& error)
{
    // A FIFO or a device would block or never end: only a regular file is read.
    std::error_code status;
    // The error-code overload keeps a missing or unreadable path from throwing; such a path is
    // reported like any file that is not regular.
    if (!fs::is_regular_file(file, status))
    {
        error = file + ": cannot read the campaign file (not a regular file)";
        return std::nullopt;
    }
    // Binary mode keeps the bytes exactly as on disk, so text_ and the digest do not depend on
    // line-ending translation.
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
    {
        error = file + ": cannot read the campaign file";
        return std::nullopt;
    }
    std::ostringstream text;
    text << stream.rdbuf();
    return parse(text.str(), file, error);
}

std::optional<Campaign> Campaign::parse(const std::string& text, const std::string& file,
                                        std::string& error)
{
    Campaign campaign;
    std::error_code status;
    // file_ holds the absolute, weakly canonical path, and its parent folder becomes the default
    // root.
    campaign.file_ = fs::weakly_canonical(fs::absolute(file, status), status).string();
    campaign.text_ = text;
    try
    {
        // toml::parse throws toml::parse_error on malformed text; the file name is passed along
        // for its source regions.
        const toml::table document = toml::parse(text, file);
        Places places;
        places.folder = fs::path(campaign.file_).parent_path();
        places.root = places.folder;

        // The two arrays are only remembered while the keys are walked and are read after the
        // loop, so 'root' applies to every named file whatever the key order.
        const toml::array* problems = nullptr;
        const toml::array* variations = nullptr;
        bool named = false;
        for (const auto& [key, node] : document)
        {
            const std::string name(key.str());
            if (name == "name")
            {
                campaign.name_ = requireName(node, name);
                named = true;
            }
            else if (name == "runs")
                campaign.runs_ = static_cast<int>(requireInteger(node, name, 1, kMaxRuns));
            else if (name == "first_seed")
                campaign.firstSeed_ = static_cast<uint32_t>(
                    requireInteger(node, name, 0, std::numeric_limits<uint32_t>::max()));
            else if (name == "time_limit")
                campaign.timeLimit_ = requirePositive(node, name, kMaxTimeLimit);
            else if (name == "memory_limit")
                campaign.memoryLimit_ = requirePositive(node, name, kMaxMemoryLimit);
            else if (name == "root")
            {
                const std::string root = requireString(node, name);
                const fs::path written(root);
                // 'root' is taken relative to the campaign file's folder and must name an existing
                // directory after weakly_canonical.
                if (root.empty() || written.is_absolute())
                    fail(node, "'root' must be a folder relative to the campaign file's folder");
                places.root = fs::weakly_canonical(places.folder / written, status);
                if (status || !fs::is_directory(places.root, status))
                    fail(node, "'root' = '" + root + "' is not a folder");
            }
            else if (name == "stages")
            {
                const auto* list = node.as_array();
                const std::size_t count = list ? list->size() : 0;
                // The list must equal the first count names of kStageNames, in order, with at
                // least one; lastStage_ takes the count, so ["roadmap", "query"] gives stage value
                // 2.
                bool prefix = count >= 1 && count <= std::size(kStageNames);
                for (std::size_t i = 0; prefix && i < count; ++i)
                {
                    const auto* stage = (*list)[i].as_string();
                    prefix = stage != nullptr && stage->get() == kStageNames[i];
                }
                if (!prefix)
                    fail(node, "'stages' must be [\"roadmap\"], [\"roadmap\", \"query\"] or "
                               "[\"roadmap\", \"query\", \"optimization\"]");
                campaign.lastStage_ = static_cast<CampaignStage>(count);
            }
            else if (name == "problem")
                problems = &requireTables(node, name);
            else if (name == "variation")
                variations = &requireTables(node, name);
            else
                fail(node, "unknown key '" + name + "'");
        }
        if (!named)
            throw CampaignError("the campaign has no 'name'");
        // Seeds run from first_seed to first_seed + runs - 1; the sum is taken in 64 bits so it
        // cannot wrap, e.g. first_seed 4294967295 allows only runs = 1.
        if (campaign.firstSeed_ + static_cast<uint64_t>(campaign.runs_) - 1 >
            std::numeric_limits<uint32_t>::max())
            throw CampaignError("'first_seed' + 'runs' - 1 must be at most 4294967295");

        // Maps each variation name to its position in variations_, which problems use for lookup.
        std::map<std::string, std::size_t> variationIndex;
        if (variations == nullptr)
            throw CampaignError("the campaign has no [[variation]]");
        for (const toml::node& node : *variations)
        {
            // requireTables has checked that every element is a table, so as_table() is not null
            // here.
            const toml::table& entry = *node.as_table();
            const toml::node* name = entry.get("name");
            if (name == nullptr)
                fail(node, "a [[variation]] needs a 'name'");
            CampaignVariation variation;
            variation.name = requireName(*name, "name");
            // emplace fails on a repeated name, which is then reported at that name's line.
            if (!variationIndex.emplace(variation.name, campaign.variations_.size()).second)
                fail(*name, "a second variation named '" + variation.name + "'");
            variation.overrides = readOverrides(entry, {"name"}, places);
            campaign.variations_.push_back(std::move(variation));
        }

        if (problems == nullptr)
            throw CampaignError("the campaign has no [[problem]]");
        std::set<std::string> problemNames;
        for (const toml::node& node : *problems)
        {
            const toml::table& entry = *node.as_table();
            CampaignProblem problem;
            const toml::node* file = entry.get("file");
            if (file == nullptr)
                fail(node, "a [[problem]] needs a 'file'");
            problem.fileAsWritten = requireString(*file, "file");
            // fileAsWritten keeps the text for naming, while file holds the resolved path under
            // root.
            problem.file = places.file(*file, problem.fileAsWritten, "file");
            if (const toml::node* name = entry.get("name"))
                problem.name = requireName(*name, "name");
            else
            {
                // Without a 'name', the file's stem names the problem: "maps/maze-1.xml" gives
                // "maze-1"; a stem holding a space or a dot fails isValidName.
                problem.name = fs::path(problem.fileAsWritten).stem().string();
                if (!isValidName(problem.name))
                    fail(*file, "the file's name cannot name the problem: give it a 'name'");
            }
            if (!problemNames.insert(problem.name).second)
                fail(node, "a second problem named '" + problem.name + "'");
            // An explicit list picks variations by name, in the order written, each at most once;
            // without the key the problem gets every variation in file order.
            if (const toml::node* chosen = entry.get("variations"))
            {
                const auto* list = chosen->as_array();
                if (list == nullptr || list->empty())
                    fail(*chosen, "'variations' must be a list of variation names");
                for (const toml::node& element : *list)
                {
                    const std::string name = requireString(element, "variations");
                    const auto found = variationIndex.find(name);
                    if (found == variationIndex.end())
                        fail(element, "no variation named '" + name + "'");
                    if (std::find(problem.variations.begin(), problem.variations.end(),
                                  found->second) != problem.variations.end())
                        fail(element, "'" + name + "' is listed twice");
                    problem.variations.push_back(found->second);
                }
            }
            else
                for (std::size_t i = 0; i < campaign.variations_.size(); ++i)
                    problem.variations.push_back(i);
            problem.overrides = readOverrides(entry, {"name", "file", "variations"}, places);
            campaign.problems_.push_back(std::move(problem));
        }
        // Counts every planned run: e.g. 3 problems with 2 variations each and runs = 200 give
        // 1200; a total above kMaxRuns is refused.
        std::size_t total = 0;
        for (const CampaignProblem& problem : campaign.problems_)
            total += problem.variations.size() * static_cast<std::size_t>(campaign.runs_);
        if (total > static_cast<std::size_t>(kMaxRuns))
            throw CampaignError("the campaign has " + std::to_string(total) + " runs, more than " +
                                std::to_string(kMaxRuns));
    }
    catch (const toml::parse_error& parseError)
    {
        // Both kinds of error end up as one text starting with the file name, and no campaign is
        // returned.
        error = file + ": line " + std::to_string(parseError.source().begin.line) + ": " +
                std::string(parseError.description());
        return std::nullopt;
    }
    catch (const CampaignError& campaignError)
    {
        error = file + ": " + campaignError.what();
        return std::nullopt;
    }
    return campaign;
}

std::string Campaign::digest() const
{
    // 16 hex digits plus the terminator; %016llx pads with zeros, so every digest has the same
    // length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(fnv1a(text_)));
    return text;
}

std::vector<PlannedRun> Campaign::runs() const
{
    // Runs are ordered by problem as listed, then by each problem's variations in list order, then
    // by run number from 1 to runs_; index is the position in this order.
    std::vector<PlannedRun> runs;
    for (std::size_t p = 0; p < problems_.size(); ++p)
        for (std::size_t v : problems_[p].variations)
            for (int k = 1; k <= runs_; ++k)
            {
                PlannedRun run;
                run.problem = p;
                run.variation = v;
                run.run = k;
                // Each problem and variation pair uses the same seeds: first_seed 7 with runs = 3
                // gives seeds 7, 8 and 9 for every pair.
                run.seed = firstSeed_ + static_cast<uint32_t>(k - 1);
                // The id reads like "maze-1/fast/3"; names cannot hold '/', so the three parts can
                // always be told apart.
                run.id = problems_[p].name + "/" + variations_[v].name + "/" + std::to_string(k);
                run.index = runs.size();
                runs.push_back(std::move(run));
            }
    return runs;
}

std::optional<PlannedRun> Campaign::findRun(const std::string& id) const
{
    // Rebuilds the whole run list on each call and searches it in order, returning a copy of the
    // match.
    for (PlannedRun& run : runs())
        if (run.id == id)
            return run;
    return std::nullopt;
}

std::vector<std::string> Campaign::settingsLines(const CampaignProblem& problem,
                                                 const CampaignVariation& variation) const
{
    std::vector<std::string> lines;
    // The problem's overrides come before the variation's, one line each, such as "Metric: (the
    // problem's method); weight = 2".
    for (const auto* overrides : {&problem.overrides, &variation.overrides})
        for (const MethodOverride& override : *overrides)
        {
            std::string line =
                override.family + ": " +
                (override.method.empty() ? "(the problem's method)" : override.method);
            for (const auto& [name, value] : override.parameters)
                line.append("; ").append(name).append(" = ").append(value);
            lines.push_back(std::move(line));
        }
    return lines;
}

} // namespace planex
