#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace planex
{

/// Settings of one planner family that a campaign puts on top of a problem file: the method
/// to make active and values of its parameters, by the names problem files use.
struct MethodOverride
{
    /// The family as the planner names it ("Local planner"); campaign files may write it as
    /// the problem file's element ("Local_planner").
    std::string family;
    /// The method to make active; empty keeps the problem's.
    std::string method;
    /// Parameter name and value, in the order the campaign gives them. Values are text as in
    /// problem files; a "Filename" value is already an absolute path the campaign checked.
    std::vector<std::pair<std::string, std::string>> parameters;
};

struct CampaignProblem
{
    /// A name of letters, digits, '_' and '-': it names the run IDs, the OMPL log and the
    /// report's section.
    std::string name;
    /// The problem file, absolute, and as the campaign file wrote it.
    std::string file;
    std::string fileAsWritten;
    /// Applied to every run of this problem, before the variation's.
    std::vector<MethodOverride> overrides;
    /// Indices of the variations run on this problem, in the campaign's order.
    std::vector<std::size_t> variations;
};

struct CampaignVariation
{
    std::string name;
    std::vector<MethodOverride> overrides;
};

/// One run of a campaign: a problem, a variation and a repetition with its seed.
struct PlannedRun
{
    /// "PROBLEM/VARIATION/RUN", e.g. "maze/nearest_k/3".
    std::string id;
    std::size_t problem = 0;
    std::size_t variation = 0;
    /// 1 to the campaign's runs.
    int run = 1;
    uint32_t seed = 0;
    /// The run's place in the campaign's order (problems, then variations, then runs).
    std::size_t index = 0;
};

/// The stages a run goes through, in order; a campaign runs a prefix of them.
enum class CampaignStage
{
    Roadmap = 1,
    Query = 2,
    Optimization = 3
};

/// A benchmark campaign: problems × variations × runs, with the limits each run gets. Read
/// from a TOML file (see campaigns/README.md for the format):
///
///     name = "samplers"          runs = 10            first_seed = 1
///     time_limit = 60            memory_limit = 2048   stages = ["roadmap", "query"]
///     root = ".."                # problem files are named from, and lie under, this folder
///     [[problem]]   name = "maze"   file = "problems/maze_point.xml"   variations = [...]
///     [[variation]] name = "gaussian"   Sampling = { method = "Gaussian" }
///
/// Reading is strict: an unknown key, a value of the wrong type or out of range, a name
/// that could not name a file, a problem file outside the root folder or missing is refused
/// with one message naming the file and the key. Run k of a problem and variation is seeded
/// with first_seed + k - 1, the same seeds for every variation.
class Campaign
{
public:
    /// Reads and checks `file`; nothing, with the reason in `error`, when it cannot be used.
    static std::optional<Campaign> read(const std::string& file, std::string& error);
    /// Reads campaign text as if it were the file `file` (whose folder relative names are
    /// taken from).
    static std::optional<Campaign> parse(const std::string& text, const std::string& file,
                                         std::string& error);

    const std::string& name() const { return name_; }
    /// The campaign file, absolute, and its text.
    const std::string& file() const { return file_; }
    const std::string& text() const { return text_; }
    /// A digest of the text (FNV-1a, 16 hex digits): results belong to the campaign text
    /// that made them.
    std::string digest() const;

    const std::vector<CampaignProblem>& problems() const { return problems_; }
    const std::vector<CampaignVariation>& variations() const { return variations_; }
    int runsPerVariation() const { return runs_; }
    uint32_t firstSeed() const { return firstSeed_; }
    /// Wall-clock seconds a run may take, and the resident memory it may use (MiB).
    double timeLimit() const { return timeLimit_; }
    double memoryLimit() const { return memoryLimit_; }
    CampaignStage lastStage() const { return lastStage_; }

    /// Every run, in the campaign's order.
    std::vector<PlannedRun> runs() const;
    /// The run named `id`, or nothing.
    std::optional<PlannedRun> findRun(const std::string& id) const;

    /// The overrides of `variation` on `problem` as "Family: method; parameter = value"
    /// lines, the problem's first.
    std::vector<std::string> settingsLines(const CampaignProblem& problem,
                                           const CampaignVariation& variation) const;

    /// True for a name that can name a problem, a variation or a file: 1 to 64 letters,
    /// digits, '_' and '-'.
    static bool isValidName(const std::string& name);

    static constexpr const char* kStageNames[] = {"roadmap", "query", "optimization"};

private:
    std::string file_;
    std::string text_;
    std::string name_;
    std::vector<CampaignProblem> problems_;
    std::vector<CampaignVariation> variations_;
    int runs_ = 1;
    uint32_t firstSeed_ = 1;
    double timeLimit_ = 60.0;
    double memoryLimit_ = 4096.0;
    CampaignStage lastStage_ = CampaignStage::Optimization;
};

} // namespace planex
