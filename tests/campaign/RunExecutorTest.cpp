// One run carried out in the test's process: a run is repeatable from its seed, overrides
// reach the planner, refused settings make a bad-input run, and the catalogue check finds
// refusals before any run.

#include "campaign/RunExecutor.h"
#include "campaign/Campaign.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

using planex::Campaign;
using planex::RunExecutor;
using planex::RunRecord;
using planex::RunStatus;

const std::string kCampaignFile = std::string(PLANEX_SOURCE_DIR) + "/tests/campaign/test.toml";

/// The point robot in the corridor, stopped at a fixed roadmap size so that two runs with a
/// seed build the same roadmap whatever the machine's speed.
constexpr const char* kCampaign = R"toml(
name = "executor"
root = "../.."
runs = 2
first_seed = 7
[[problem]]
file = "problems/corridor.xml"
Termination = { method = "Maximal nodes", "Max number of nodes" = 60 }
[[variation]]
name = "plain"
[[variation]]
name = "gaussian"
Sampling = { method = "Gaussian" }
Local_planner = { "Step size" = 0.5 }
[[variation]]
name = "robot_refused"
Robot = { "Clearance" = -3 }
)toml";

// A linear search that returns "" for a missing name. An empty result therefore also means the
// measurement was not recorded.
std::string measurement(const RunRecord& record, const std::string& name)
{
    for (const auto& [key, value] : record.measurements)
        if (key == name)
            return value;
    return "";
}

TEST(RunExecutorTest, ARunIsRepeatableFromItsSeed)
{
    std::string error;
    const std::optional<Campaign> campaign = Campaign::parse(kCampaign, kCampaignFile, error);
    ASSERT_TRUE(campaign) << error;
    // first and again repeat run 1 with seed 7; other is run 2 with seed 8.
    const RunRecord first = RunExecutor::execute(*campaign, *campaign->findRun("corridor/plain/1"));
    const RunRecord again = RunExecutor::execute(*campaign, *campaign->findRun("corridor/plain/1"));
    const RunRecord other = RunExecutor::execute(*campaign, *campaign->findRun("corridor/plain/2"));
    // Checked first because two bad-input records both have empty measurements, which would make
    // the equalities below pass trivially.
    ASSERT_NE(first.status, RunStatus::BadInput) << first.message;
    EXPECT_GE(std::atoi(measurement(first, "nr_nodes").c_str()), 50);
    EXPECT_EQ(measurement(first, "nr_nodes"), measurement(again, "nr_nodes"));
    EXPECT_EQ(measurement(first, "nr_edges"), measurement(again, "nr_edges"));
    EXPECT_EQ(measurement(first, "nr_samples"), measurement(again, "nr_samples"));
    EXPECT_EQ(measurement(first, "graph_length"), measurement(again, "graph_length"));
    EXPECT_NE(measurement(first, "graph_length"), measurement(other, "graph_length"))
        << "another seed builds another roadmap";
    EXPECT_GE(first.timeLoad, 0.0);
    EXPECT_GE(first.timeRoadmap, 0.0);
    EXPECT_GE(first.timeQuery, 0.0);
    // Every measurement is recorded, whatever the user's settings.
    EXPECT_FALSE(measurement(first, "nr_collision_checks").empty());
    EXPECT_FALSE(measurement(first, "time_construction").empty());
}

TEST(RunExecutorTest, OverridesReachThePlanner)
{
    std::string error;
    const std::optional<Campaign> campaign = Campaign::parse(kCampaign, kCampaignFile, error);
    ASSERT_TRUE(campaign) << error;
    const RunRecord plain = RunExecutor::execute(*campaign, *campaign->findRun("corridor/plain/1"));
    const RunRecord gaussian =
        RunExecutor::execute(*campaign, *campaign->findRun("corridor/gaussian/1"));
    ASSERT_NE(gaussian.status, RunStatus::BadInput) << gaussian.message;
    // The same seed and roadmap size with another sampler: other samples.
    EXPECT_NE(measurement(plain, "nr_samples") + measurement(plain, "graph_length"),
              measurement(gaussian, "nr_samples") + measurement(gaussian, "graph_length"));
}

TEST(RunExecutorTest, ARefusedSettingIsBadInput)
{
    std::string error;
    const std::optional<Campaign> campaign = Campaign::parse(kCampaign, kCampaignFile, error);
    ASSERT_TRUE(campaign) << error;
    // Clearance −3 is refused when the run starts. The run becomes BadInput, and its message names
    // the parameter.
    const RunRecord record =
        RunExecutor::execute(*campaign, *campaign->findRun("corridor/robot_refused/1"));
    EXPECT_EQ(record.status, RunStatus::BadInput);
    EXPECT_NE(record.message.find("Clearance"), std::string::npos) << record.message;
    EXPECT_TRUE(record.measurements.empty());
}

TEST(RunExecutorTest, TheCatalogueCheckFindsRefusalsBeforeAnyRun)
{
    std::string error;
    const std::optional<Campaign> good = Campaign::parse(kCampaign, kCampaignFile, error);
    ASSERT_TRUE(good) << error;
    // The good campaign holds robot_refused, yet this check finds nothing. Clearance −3 is only
    // refused when the run is executed.
    EXPECT_TRUE(RunExecutor::checkOverrides(*good).empty());

    const std::optional<Campaign> bad = Campaign::parse(R"toml(
name = "bad"
root = "../.."
[[problem]]
file = "problems/corridor.xml"
[[variation]]
name = "no_such_method"
Sampling = { method = "Telepathy" }
[[variation]]
name = "out_of_range"
Neighbor = { method = "Nearest-k", "Max neighbors" = "many" }
[[variation]]
name = "no_such_parameter"
Optimization = { "Speed" = 3 }
)toml",
                                                        kCampaignFile, error);
    // Parsing accepts unknown methods, parameters and values inside known families; only
    // checkOverrides refuses them.
    ASSERT_TRUE(bad) << error;
    const std::vector<std::string> refusals = RunExecutor::checkOverrides(*bad);
    // There is one refusal per bad override, in variation order, each naming the variation, the
    // family and the offending name or value.
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_NE(refusals[0].find("variation no_such_method: Sampling has no method 'Telepathy'"),
              std::string::npos)
        << refusals[0];
    EXPECT_NE(refusals[1].find("Max neighbors"), std::string::npos) << refusals[1];
    EXPECT_NE(refusals[2].find("Speed"), std::string::npos) << refusals[2];
}

} // namespace
