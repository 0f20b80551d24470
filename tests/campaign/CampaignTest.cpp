// Campaign files: what a campaign expands to (runs, seeds, IDs, variations per problem), the
// shares --shard makes, and the refusals of files that cannot be used.

#include "campaign/Campaign.h"
#include "campaign/Shard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{

using planex::Campaign;
using planex::PlannedRun;
using planex::Shard;

/// Campaign text read as if it were a file in tests/campaign/ of the source tree, whose
/// root ("../..") is the source tree.
const std::string kCampaignFile = std::string(PLANEX_SOURCE_DIR) + "/tests/campaign/test.toml";

// Corridor lists no variations, so it takes both; maze takes only gaussian. With runs = 3 that is
// 2 × 3 + 1 × 3 = 9 runs. Corridor alone carries a Termination override, and stages end at
// "query", so the last stage is Query.
constexpr const char* kValid = R"toml(
name = "valid"
root = "../.."
runs = 3
first_seed = 10
time_limit = 5.5
memory_limit = 512
stages = ["roadmap", "query"]

[[problem]]
file = "problems/corridor.xml"
Termination = { method = "Maximal nodes", "Max number of nodes" = 50 }

[[problem]]
name = "maze"
file = "problems/maze_point.xml"
variations = ["gaussian"]

[[variation]]
name = "uniform"

[[variation]]
name = "gaussian"
Sampling = { method = "Gaussian", "Sigma translation" = 0.25 }
Local_planner = { "Step size" = 0.5 }
)toml";

// Passes kCampaignFile as the file's path, so problem paths resolve through root "../.." to the
// source tree, and refusals begin with that path. On a refusal it returns an empty optional and
// fills error.
std::optional<Campaign> parsed(const std::string& text, std::string& error)
{
    return Campaign::parse(text, kCampaignFile, error);
}

TEST(CampaignTest, ExpandsProblemsVariationsAndRuns)
{
    std::string error;
    const std::optional<Campaign> campaign = parsed(kValid, error);
    ASSERT_TRUE(campaign) << error;
    EXPECT_EQ(campaign->name(), "valid");
    EXPECT_EQ(campaign->runsPerVariation(), 3);
    EXPECT_DOUBLE_EQ(campaign->timeLimit(), 5.5);
    EXPECT_DOUBLE_EQ(campaign->memoryLimit(), 512.0);
    EXPECT_EQ(campaign->lastStage(), planex::CampaignStage::Query);
    // A problem with no name takes its file's stem, "problems/corridor.xml" giving "corridor", and
    // its file comes back joined to the source directory.
    ASSERT_EQ(campaign->problems().size(), 2u);
    EXPECT_EQ(campaign->problems()[0].name, "corridor");
    EXPECT_EQ(campaign->problems()[0].file,
              std::string(PLANEX_SOURCE_DIR) + "/problems/corridor.xml");

    // Runs are ordered by problem, then variation in file order, then run number. Indices 0–2 are
    // corridor/uniform/1–3, 3–5 are corridor/gaussian/1–3, and 6–8 are maze/gaussian/1–3.
    const std::vector<PlannedRun> runs = campaign->runs();
    // corridor: both variations, maze: the one it lists; three runs each.
    ASSERT_EQ(runs.size(), 9u);
    EXPECT_EQ(runs[0].id, "corridor/uniform/1");
    EXPECT_EQ(runs[3].id, "corridor/gaussian/1");
    EXPECT_EQ(runs[8].id, "maze/gaussian/3");
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        EXPECT_EQ(runs[i].index, i);
        // Run k has seed first_seed + k - 1 whatever the variation: common random numbers.
        EXPECT_EQ(runs[i].seed, 10u + static_cast<uint32_t>(runs[i].run) - 1u);
    }
    // findRun knows only expanded runs, so maze/uniform/1 is absent because maze lists only
    // gaussian. Run 2 of maze/gaussian gets seed 10 + 2 − 1 = 11.
    ASSERT_TRUE(campaign->findRun("maze/gaussian/2"));
    EXPECT_EQ(campaign->findRun("maze/gaussian/2")->seed, 11u);
    EXPECT_FALSE(campaign->findRun("maze/uniform/1"));

    // Index 1 is gaussian because variations keep their file order. Its overrides are Sampling and
    // Local_planner, the second of which is stored as "Local planner". Local_planner has no method
    // key, so its method stays empty.
    const planex::CampaignVariation& gaussian = campaign->variations()[1];
    ASSERT_EQ(gaussian.overrides.size(), 2u);
    // Families are written as problem files name their elements, or with spaces.
    std::map<std::string, const planex::MethodOverride*> byFamily;
    for (const planex::MethodOverride& override : gaussian.overrides)
        byFamily[override.family] = &override;
    ASSERT_TRUE(byFamily.count("Local planner"));
    EXPECT_EQ(byFamily["Local planner"]->method, "");
    EXPECT_EQ(byFamily["Sampling"]->method, "Gaussian");
    ASSERT_EQ(byFamily["Sampling"]->parameters.size(), 1u);
    // Parameter values are kept as text, so 0.25 comes back as "0.25".
    EXPECT_EQ(byFamily["Sampling"]->parameters[0].second, "0.25");
    // Three lines match corridor's one Termination override plus gaussian's two overrides.
    EXPECT_EQ(campaign->settingsLines(campaign->problems()[0], gaussian).size(), 3u);
}

// The digest follows the raw text, not the parsed content. A trailing comment changes nothing the
// campaign means, yet it gives another digest. The digest is 16 characters long.
TEST(CampaignTest, DigestFollowsTheText)
{
    std::string error;
    const std::optional<Campaign> one = parsed(kValid, error);
    const std::optional<Campaign> same = parsed(kValid, error);
    const std::optional<Campaign> other = parsed(std::string(kValid) + "\n# changed\n", error);
    ASSERT_TRUE(one && same && other);
    EXPECT_EQ(one->digest(), same->digest());
    EXPECT_NE(one->digest(), other->digest());
    EXPECT_EQ(one->digest().size(), 16u);
}

// what labels the case in failure output, text is the campaign file, and message is a fragment the
// error must contain.
struct Refusal
{
    const char* what;
    std::string text;
    const char* message;
};

// Keys in top are written before any table header, so TOML keeps them at the top level. Lines in
// problemEntry follow [[problem]] and belong to that one problem. For example, withProblem("file =
// \"problems/corridor.xml\"", "runs = 0") sets runs for the whole campaign.
std::string withProblem(const std::string& problemEntry, const std::string& top = "")
{
    return "name = \"c\"\nroot = \"../..\"\n" + top +
           "\n[[variation]]\nname = \"v\"\n[[problem]]\n" + problemEntry + "\n";
}

class CampaignRefusalTest : public testing::TestWithParam<Refusal>
{
};

TEST_P(CampaignRefusalTest, IsRefusedWithTheReason)
{
    std::string error;
    EXPECT_FALSE(parsed(GetParam().text, error)) << GetParam().what;
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the campaign file's path.
    EXPECT_EQ(error.rfind(kCampaignFile, 0), 0u) << "the message names the file: " << error;
}

// The "outside the root" case has no root key, so "../../problems/corridor.xml" climbs above the
// root and is refused, although that file exists. first_seed 4294967295 with runs = 2 would give
// run 2 the seed 4294967296, one past what a uint32_t seed holds. The last case names no problems,
// but both derive the name "corridor". "Sampler" is refused as an unknown key, while the method
// and parameter names inside known families are not checked here.
INSTANTIATE_TEST_SUITE_P(
    Files, CampaignRefusalTest,
    testing::Values(
        Refusal{"not TOML", "name = ", "line 1"},
        Refusal{"unknown key", withProblem("file = \"problems/corridor.xml\"", "speed = 1"),
                "unknown key 'speed'"},
        Refusal{"no name", "runs = 1", "no 'name'"},
        Refusal{"a name that is a path",
                withProblem("file = \"problems/corridor.xml\"\nname = \"../x\""),
                "letters, digits"},
        Refusal{"problem outside the root",
                "name = \"c\"\n[[variation]]\nname = \"v\"\n[[problem]]\nfile = "
                "\"../../problems/corridor.xml\"\n",
                "outside the campaign's root folder"},
        Refusal{"absolute problem file", withProblem("file = \"/etc/passwd\""),
                "relative to the campaign's root folder"},
        Refusal{"missing problem file", withProblem("file = \"problems/none.xml\""),
                "is not a file"},
        Refusal{"runs of 0", withProblem("file = \"problems/corridor.xml\"", "runs = 0"),
                "'runs' must be a whole number from 1"},
        Refusal{"a time limit of 0",
                withProblem("file = \"problems/corridor.xml\"", "time_limit = 0"),
                "'time_limit' must be above 0"},
        Refusal{"stages out of order",
                withProblem("file = \"problems/corridor.xml\"", "stages = [\"query\"]"),
                "'stages'"},
        Refusal{
            "seeds past 2^32",
            withProblem("file = \"problems/corridor.xml\"", "first_seed = 4294967295\nruns = 2"),
            "first_seed"},
        Refusal{"unknown family", withProblem("file = \"problems/corridor.xml\"\nSampler = {}"),
                "unknown key 'Sampler'"},
        Refusal{"unknown variation",
                withProblem("file = \"problems/corridor.xml\"\nvariations = [\"w\"]"),
                "no variation named 'w'"},
        Refusal{"a file parameter outside the root",
                withProblem("file = \"problems/corridor.xml\"\nGraph_construction = { method = "
                            "\"Load from file\", Filename = \"../../../etc/passwd\" }"),
                "outside the campaign's root folder"},
        Refusal{"two problems of one name",
                withProblem("file = \"problems/corridor.xml\"\n[[problem]]\nfile = "
                            "\"problems/corridor.xml\""),
                "a second problem named 'corridor'"}));

// Only "i/n" with digits only and 1 ≤ i ≤ n is read. A zero or overlarge index, a zero count, a
// missing part, a sign, letters, and a leading space or trailing text are all refused.
TEST(ShardTest, ReadsOnlyIndexOverCount)
{
    EXPECT_TRUE(Shard::parse("1/1"));
    EXPECT_TRUE(Shard::parse("3/3"));
    for (const char* text : {"0/3", "4/3", "1/0", "1", "/3", "1/", "a/3", "1/3x", "-1/3", " 1/3"})
        EXPECT_FALSE(Shard::parse(text)) << text;
}

TEST(ShardTest, EveryRunIsInExactlyOneShardAndSharesAreEven)
{
    std::string error;
    const std::optional<Campaign> campaign = parsed(kValid, error);
    ASSERT_TRUE(campaign) << error;
    const std::vector<PlannedRun> runs = campaign->runs();
    // These are the 9 runs of kValid, split for counts 1 to 5. With 4 shards, sizes that differ by
    // at most one and sum to 9 must be 3, 2, 2, 2.
    for (std::size_t count = 1; count <= 5; ++count)
    {
        std::map<std::string, int> seen;
        std::vector<std::size_t> sizes;
        for (std::size_t index = 1; index <= count; ++index)
        {
            const Shard shard = *Shard::parse(std::to_string(index) + "/" + std::to_string(count));
            std::size_t size = 0;
            for (const PlannedRun& run : runs)
                if (shard.holds(run.index))
                {
                    ++seen[run.id];
                    ++size;
                }
            sizes.push_back(size);
        }
        // Every id landing in some shard and no id in two means the shards partition the runs.
        EXPECT_EQ(seen.size(), runs.size());
        for (const auto& [id, times] : seen)
            EXPECT_EQ(times, 1) << id;
        const auto [smallest, largest] = std::minmax_element(sizes.begin(), sizes.end());
        EXPECT_LE(*largest - *smallest, 1u);
    }
}

} // namespace
