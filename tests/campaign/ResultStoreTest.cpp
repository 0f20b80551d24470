// results.db: runs read back as written (measurement columns made as they appear), a store
// reopened keeps them, and shards merge into one store with each run once.

#include "campaign/ResultStore.h"
#include "campaign/Campaign.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using planex::Campaign;
using planex::ResultStore;
using planex::RunRecord;
using planex::RunStatus;

const std::string kCampaignFile = std::string(PLANEX_SOURCE_DIR) + "/tests/campaign/test.toml";

// One problem with two variations and two runs gives four runs: corridor/a/1, corridor/a/2,
// corridor/b/1 and corridor/b/2, at indices 0 to 3.
constexpr const char* kCampaign = R"toml(
name = "store"
root = "../.."
runs = 2
[[problem]]
file = "problems/corridor.xml"
[[variation]]
name = "a"
[[variation]]
name = "b"
Sampling = { method = "Gaussian" }
)toml";

class ResultStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The test name and process id give each test and process a folder of its own.
        directory_ = fs::path(testing::TempDir()) /
                     ("planex_store_" +
                      std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                      "_" + std::to_string(getpid()));
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        std::string error;
        campaign_ = Campaign::parse(kCampaign, kCampaignFile, error);
        ASSERT_TRUE(campaign_) << error;
    }
    void TearDown() override { fs::remove_all(directory_); }

    // EXPECT is used instead of ASSERT because gtest's ASSERT can only return from a void
    // function. On failure it returns null, which each caller asserts against.
    std::unique_ptr<ResultStore> open(const std::string& name)
    {
        std::string error;
        std::unique_ptr<ResultStore> store = ResultStore::open((directory_ / name).string(), error);
        EXPECT_TRUE(store) << error;
        if (store)
        {
            EXPECT_TRUE(store->describe(*campaign_, error)) << error;
        }
        return store;
    }

    // "corridor/" is 9 characters long, so substr(9, 1) is the variation letter, "a" or "b". The
    // measurement named "status" shares its name with a fixed column on purpose.
    static RunRecord record(const planex::PlannedRun& run, RunStatus status)
    {
        RunRecord record;
        record.runId = run.id;
        record.problem = "corridor";
        record.variation = run.id.substr(9, 1);
        record.run = run.run;
        record.seed = run.seed;
        record.status = status;
        record.wallTime = 1.5;
        record.timeLoad = 0.25;
        record.timeRoadmap = 1.0;
        record.peakMemory = 42.0;
        record.host = "here";
        record.message = "a 'quoted' message";
        record.measurements = {{"nr_nodes", "120"}, {"graph_length", "10.500"}, {"status", "x"}};
        return record;
    }

    fs::path directory_;
    std::optional<Campaign> campaign_;
};

TEST_F(ResultStoreTest, RunsReadBackAsWrittenInTheCampaignsOrder)
{
    const std::vector<planex::PlannedRun> runs = campaign_->runs();
    {
        // The block destroys the store before it is reopened below, so the reads test what
        // persisted, not what is in memory.
        std::unique_ptr<ResultStore> store = open("results.db");
        ASSERT_TRUE(store);
        std::string error;
        // Written out of order, as parallel runs end.
        for (std::size_t i : {3u, 0u, 2u})
            ASSERT_TRUE(store->addRun(record(runs[i], RunStatus::Solved), error)) << error;
        // A timed-out run with no measurements checks that a run may add no measurement columns.
        RunRecord timeout = record(runs[1], RunStatus::Timeout);
        timeout.measurements.clear();
        ASSERT_TRUE(store->addRun(timeout, error)) << error;
    }
    std::string error;
    std::unique_ptr<ResultStore> store =
        ResultStore::open((directory_ / "results.db").string(), error);
    ASSERT_TRUE(store) << error;
    // These values come from describe. total_runs is "4", the campaign's whole expansion, not the
    // count written so far.
    EXPECT_EQ(store->campaignValue("name").value_or(""), "store");
    EXPECT_EQ(store->campaignValue("digest").value_or(""), campaign_->digest());
    EXPECT_EQ(store->campaignValue("total_runs").value_or(""), "4");
    ASSERT_EQ(store->variations().size(), 2u);
    // Variation a overrides nothing; b's settings text lists its one override.
    EXPECT_EQ(store->variations()[1].settings, "Sampling: Gaussian\n");

    // Although the runs were written in the order 3, 0, 2, 1, runs() returns them in the
    // campaign's run order.
    const std::vector<RunRecord> read = store->runs();
    ASSERT_EQ(read.size(), 4u);
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].runId, runs[i].id);
    const RunRecord& first = read[0];
    EXPECT_EQ(first.status, RunStatus::Solved);
    EXPECT_EQ(first.seed, runs[0].seed);
    EXPECT_DOUBLE_EQ(first.wallTime, 1.5);
    // record() never sets timeQuery, and it reads back as −1.0. Meanwhile "10.500" comes back as
    // "10.5", so measurement text is not kept verbatim.
    EXPECT_DOUBLE_EQ(first.timeQuery, -1.0) << "a stage not reached stays unmeasured";
    EXPECT_EQ(first.message, "a 'quoted' message");
    // A measurement named like a fixed column keeps its name.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"nr_nodes", "120"}, {"graph_length", "10.5"}, {"status", "x"}};
    EXPECT_EQ(first.measurements, expected);
    EXPECT_EQ(read[1].status, RunStatus::Timeout);
    EXPECT_TRUE(read[1].measurements.empty());
}

TEST_F(ResultStoreTest, ShardsMergeWithEveryRunOnce)
{
    const std::vector<planex::PlannedRun> runs = campaign_->runs();
    // All three stores are described with the same campaign, which merging relies on.
    std::unique_ptr<ResultStore> one = open("one.db");
    std::unique_ptr<ResultStore> two = open("two.db");
    std::unique_ptr<ResultStore> merged = open("merged.db");
    ASSERT_TRUE(one && two && merged);
    std::string error;
    ASSERT_TRUE(one->addRun(record(runs[0], RunStatus::Solved), error));
    ASSERT_TRUE(one->addRun(record(runs[2], RunStatus::Solved), error));
    ASSERT_TRUE(two->addRun(record(runs[1], RunStatus::NotSolved), error));
    ASSERT_TRUE(two->addRun(record(runs[3], RunStatus::Crashed), error));
    // A run a shard ran twice (a requeued task) is kept once.
    ASSERT_TRUE(two->addRun(record(runs[0], RunStatus::Timeout), error));

    std::vector<std::string> duplicates;
    // one is merged first, so run 0 keeps its Solved record. two's Timeout copy is only reported
    // in duplicates, which read[0] confirms.
    ASSERT_TRUE(merged->merge(*one, duplicates, error)) << error;
    ASSERT_TRUE(merged->merge(*two, duplicates, error)) << error;
    EXPECT_EQ(duplicates, std::vector<std::string>{runs[0].id});
    const std::vector<RunRecord> read = merged->runs();
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0].status, RunStatus::Solved);
    EXPECT_EQ(read[3].status, RunStatus::Crashed);

    // Results of another campaign text do not mix.
    std::optional<Campaign> other =
        Campaign::parse(std::string(kCampaign) + "# other\n", kCampaignFile, error);
    ASSERT_TRUE(other);
    // The text differs only by a comment, yet that changes the digest, so the merge is refused.
    std::unique_ptr<ResultStore> foreign =
        ResultStore::open((directory_ / "foreign.db").string(), error);
    ASSERT_TRUE(foreign && foreign->describe(*other, error));
    EXPECT_FALSE(merged->merge(*foreign, duplicates, error));
    EXPECT_NE(error.find("another campaign"), std::string::npos) << error;
}

TEST_F(ResultStoreTest, AFileThatIsNoDatabaseIsRefused)
{
    const fs::path file = directory_ / "results.db";
    // The file is written as plain text, so open finds something other than a database and must
    // say which file.
    std::FILE* stream = std::fopen(file.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("this is not a database, but long enough to be read as a header\n", stream);
    std::fclose(stream);
    std::string error;
    EXPECT_FALSE(ResultStore::open(file.string(), error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
}

} // namespace
