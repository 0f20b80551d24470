/*
 * Reads a rigid-body problem from an INI-style file in two passes. First, Reader::parse collects
 * the keys of the problem section with their lines. Then read asks for each needed key through
 * number or mesh, which record the key as used, so warnUnused can report the rest. Planarity is
 * decided before any pose is read, from the absence of every z key, and it fixes how many
 * coordinates poses and bounds need. Errors stop at the first failing key and name the file and,
 * where known, the line; quaternion turns a pose's axis and angle into a unit quaternion.
 */
#include "planner/CfgProblem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>
#include <utility>

namespace planex
{

namespace
{

/// Coordinates in key order: "start.x", "start.y", "start.z".
constexpr const char* kAxes[3] = {"x", "y", "z"};

/// The section whose keys describe the problem; every other section is ignored.
constexpr const char* kProblemSection = "problem";

// A key's raw text and the 1-based line it came from, kept for messages.
struct Value
{
    std::string text;
    int line = 0;
};

// Strips blanks, tabs and carriage returns at both ends; a line of only these becomes empty and is
// skipped as blank.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

/// Reads the "[problem]" keys of a cfg file while keeping the line of each for messages.
class Reader
{
public:
    Reader(std::string file, std::vector<std::string>& warnings)
        : file_(std::move(file)), warnings_(warnings)
    {
    }

    bool parse(std::string& error)
    {
        std::ifstream input(file_);
        if (!input)
        {
            error = file_ + ": cannot be read";
            return false;
        }
        std::string section;
        std::string text;
        int line = 0;
        // line counts every line read, skipped ones included, so it matches the file's own
        // numbering.
        while (std::getline(input, text))
        {
            ++line;
            const std::string content = trimmed(text);
            // Comment lines start with # or ; after trimming; a comment after a value on the same
            // line stays part of the value.
            if (content.empty() || content.front() == '#' || content.front() == ';')
                continue;
            if (content.front() == '[')
            {
                if (content.back() != ']')
                    return fail(line, "a section header needs a closing ']'", error);
                // The brackets are cut and the name trimmed, so "[ problem ]" selects the problem
                // section as well; "[]" gives an empty name, which is warned about and ignored.
                section = trimmed(content.substr(1, content.size() - 2));
                if (section != kProblemSection)
                    warnings_.push_back(at(line) + ": section [" + section + "] ignored");
                continue;
            }
            const std::size_t equals = content.find('=');
            // The '=' check comes before the section check, so a line without '=' fails in any
            // section, ignored ones included.
            if (equals == std::string::npos)
                return fail(line, "expected 'key = value', got '" + content + "'", error);
            // Keys before any header have an empty section and are skipped without a warning.
            if (section != kProblemSection)
                continue;
            // Only the first '=' splits the line, so a value may itself contain '='.
            const std::string key = trimmed(content.substr(0, equals));
            // A repeated key is an error rather than an override.
            if (values_.count(key) != 0)
                return fail(line, key + ": given twice", error);
            values_[key] = Value{trimmed(content.substr(equals + 1)), line};
        }
        return true;
    }

    bool has(const std::string& key) const { return values_.count(key) != 0; }

    /// The number under `key`; `fallback` when it is optional and missing.
    bool number(const std::string& key, double& result, std::string& error,
                std::optional<double> fallback = std::nullopt)
    {
        // The key is recorded as used even when it is missing or bad, so warnUnused never reports
        // it.
        used_.push_back(key);
        const auto found = values_.find(key);
        if (found == values_.end())
        {
            if (fallback)
            {
                result = *fallback;
                return true;
            }
            error = file_ + ": missing key " + key;
            return false;
        }
        const std::string& text = found->second.text;
        const char* end = text.data() + text.size();
        // from_chars must consume the whole text: "1.5" passes, while "1.5m" and "+1" fail, since
        // from_chars accepts no plus sign. "inf" and "nan" parse but are refused by the isfinite
        // check.
        const auto [stop, code] = std::from_chars(text.data(), end, result);
        if (text.empty() || code != std::errc() || stop != end || !std::isfinite(result))
            return fail(found->second.line, key + ": '" + text + "' is not a number", error);
        return true;
    }

    /// The mesh file under `key`, made absolute against the cfg file's directory.
    bool mesh(const std::string& key, std::string& result, std::string& error, bool optional)
    {
        used_.push_back(key);
        const auto found = values_.find(key);
        if (found == values_.end())
        {
            // An optional mesh that is missing leaves result untouched, so worldMesh keeps its
            // empty default.
            if (optional)
                return true;
            error = file_ + ": missing key " + key;
            return false;
        }
        std::filesystem::path path(found->second.text);
        // A relative name resolves against the cfg file's directory, not the working directory. If
        // absolute fails, it yields an empty path, which the file check below refuses.
        if (path.is_relative())
        {
            std::error_code unresolved;
            path = std::filesystem::absolute(std::filesystem::path(file_).parent_path() / path,
                                             unresolved);
        }
        // lexically_normal removes "." and ".." parts without touching the disk, so the message
        // shows a plain path.
        path = path.lexically_normal();
        std::error_code status;
        // The error-code overload of is_regular_file refuses directories and missing paths without
        // throwing.
        if (found->second.text.empty() || !std::filesystem::is_regular_file(path, status))
            return fail(found->second.line,
                        key + ": mesh file '" + path.string() + "' does not exist", error);
        result = path.string();
        return true;
    }

    /// Warns about every key that no `number` or `mesh` call asked for.
    void warnUnused() const
    {
        // values_ is a std::map, so the warnings come in key order, not file order.
        for (const auto& [key, value] : values_)
            if (std::find(used_.begin(), used_.end(), key) == used_.end())
                warnings_.push_back(at(value.line) + ": unknown key " + key + " ignored");
    }

private:
    std::string at(int line) const { return file_ + ":" + std::to_string(line); }

    bool fail(int line, const std::string& message, std::string& error) const
    {
        error = at(line) + ": " + message;
        return false;
    }

    std::string file_;
    std::vector<std::string>& warnings_;
    std::map<std::string, Value> values_;
    std::vector<std::string> used_;
};

bool readPose(Reader& reader, const std::string& prefix, bool planar, CfgProblem::Pose& pose,
              std::string& error)
{
    // Planar poses read x and y only. theta defaults to 0, and the axis, read only for 3D poses,
    // defaults to (0, 0, 1) key by key: "start.axis.x = 1" alone gives (1, 0, 1).
    const int coordinates = planar ? 2 : 3;
    for (int i = 0; i < coordinates; ++i)
        if (!reader.number(prefix + kAxes[i], pose.position[i], error))
            return false;
    if (!reader.number(prefix + "theta", pose.theta, error, 0.0))
        return false;
    if (planar)
        return true;
    for (int i = 0; i < 3; ++i)
        if (!reader.number(prefix + "axis." + kAxes[i], pose.axis[i], error, i == 2 ? 1.0 : 0.0))
            return false;
    const double length = std::hypot(pose.axis[0], pose.axis[1], pose.axis[2]);
    // A zero axis is accepted when theta is 0, since then there is no turn; quaternion then gives
    // the identity.
    if (length == 0.0 && pose.theta != 0.0)
    {
        error = prefix + "axis: a turn needs an axis that is not zero";
        return false;
    }
    return true;
}

} // namespace

std::optional<CfgProblem> CfgProblem::read(const std::string& file, std::string& error,
                                           std::vector<std::string>& warnings)
{
    Reader reader(file, warnings);
    if (!reader.parse(error))
        return std::nullopt;

    CfgProblem problem;
    // Any single z key makes the problem 3D, and then every z key of the poses and bounds is
    // required.
    problem.planar = !reader.has("start.z") && !reader.has("goal.z") &&
                     !reader.has("volume.min.z") && !reader.has("volume.max.z");
    if (!reader.mesh("robot", problem.robotMesh, error, false) ||
        !reader.mesh("world", problem.worldMesh, error, true) ||
        !readPose(reader, "start.", problem.planar, problem.start, error) ||
        !readPose(reader, "goal.", problem.planar, problem.goal, error))
    {
        // readPose's own axis error carries no file name, while Reader's errors start with it;
        // rfind(file, 0) tests for that prefix so the file is not named twice.
        if (error.rfind(file, 0) != 0)
            error = file + ": " + error;
        return std::nullopt;
    }
    const int coordinates = problem.planar ? 2 : 3;
    for (int i = 0; i < coordinates; ++i)
    {
        const std::string min = std::string("volume.min.") + kAxes[i];
        const std::string max = std::string("volume.max.") + kAxes[i];
        if (!reader.number(min, problem.volumeMin[i], error) ||
            !reader.number(max, problem.volumeMax[i], error))
            return std::nullopt;
        // Equal bounds are allowed; only a minimum above its maximum is refused.
        if (problem.volumeMin[i] > problem.volumeMax[i])
        {
            error = file + ": " + min + " is greater than " + max;
            return std::nullopt;
        }
    }
    // Unused keys are reported only on success, since every error returns before this point.
    reader.warnUnused();
    return problem;
}

std::array<double, 4> CfgProblem::quaternion(const Pose& pose) const
{
    const double half = 0.5 * pose.theta;
    if (planar)
        return {0.0, 0.0, std::sin(half), std::cos(half)};
    const double length = std::hypot(pose.axis[0], pose.axis[1], pose.axis[2]);
    if (length == 0.0)
        return {0.0, 0.0, 0.0, 1.0};
    // Dividing by the axis length normalises the axis, so (0, 0, 2) gives the same quaternion as
    // (0, 0, 1).
    const double s = std::sin(half) / length;
    return {pose.axis[0] * s, pose.axis[1] * s, pose.axis[2] * s, std::cos(half)};
}

} // namespace planex
