// report.html as a page: one plot element per plot of each problem, the runs as data for the
// plotting script, a table of medians, text escaped; the median itself.

#include "campaign/Report.h"
#include "campaign/Campaign.h"
#include "campaign/ResultStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using planex::Report;
using planex::RunRecord;
using planex::RunStatus;

TEST(ReportTest, MedianOfOddEvenAndNoValues)
{
    // The input is unsorted, so median must order it. An even count averages the middle two, (2 +
    // 3) / 2 = 2.5, and no values give NaN.
    EXPECT_DOUBLE_EQ(Report::median({3.0, 1.0, 2.0}), 2.0);
    EXPECT_DOUBLE_EQ(Report::median({4.0, 1.0, 3.0, 2.0}), 2.5);
    EXPECT_TRUE(std::isnan(Report::median({})));
}

TEST(ReportTest, ThePageHoldsEveryPlotTheDataAndTheMedians)
{
    // The process id keeps concurrent test processes from sharing one folder.
    const fs::path directory =
        fs::path(testing::TempDir()) / ("planex_report_" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    std::string error;
    const std::optional<planex::Campaign> campaign =
        planex::Campaign::parse(R"toml(
name = "report"  # a comment with </script> in it
root = "../.."
runs = 3
[[problem]]
file = "problems/corridor.xml"
[[problem]]
file = "problems/maze_point.xml"
[[variation]]
name = "a"
Sampling = { method = "Gaussian" }
)toml",
                                std::string(PLANEX_SOURCE_DIR) + "/tests/campaign/r.toml", error);
    ASSERT_TRUE(campaign) << error;
    std::unique_ptr<planex::ResultStore> store =
        planex::ResultStore::open((directory / "results.db").string(), error);
    // The campaign is described in the store before any run is added, as in every test of the
    // store.
    ASSERT_TRUE(store && store->describe(*campaign, error)) << error;
    double time = 1.0;
    for (const planex::PlannedRun& run : campaign->runs())
    {
        RunRecord record;
        record.runId = run.id;
        record.problem = campaign->problems()[run.problem].name;
        record.variation = "a";
        record.run = run.run;
        // Run 3 of each problem times out, so each problem has 2 of 3 solved, shown as 67 %. Time
        // climbs by 1 per run, so corridor's roadmap times are 1, 2 and 3, and maze's are 4, 5 and
        // 6.
        record.status = run.run == 3 ? RunStatus::Timeout : RunStatus::Solved;
        record.timeRoadmap = time;
        record.timeQuery = 0.5;
        record.peakMemory = 10.0;
        record.measurements = {{"nr_nodes", std::to_string(100 * run.run)},
                               {"length_query_path", "20.0"}};
        time += 1.0;
        ASSERT_TRUE(store->addRun(record, error)) << error;
    }
    // The script text is passed in and must appear in the page verbatim.
    const std::string page = Report::html(*store, "/* the script */");
    fs::remove_all(directory);

    // Plot ids are "plot-<problem index>-<kind>", with problems numbered from 0 in campaign order.
    for (const char* plot : {"success", "time", "length", "nodes"})
        for (const char* problem : {"0", "1"})
            EXPECT_NE(page.find("id=\"plot-" + std::string(problem) + "-" + plot + "\""),
                      std::string::npos)
                << plot;
    EXPECT_NE(page.find("<h2>corridor</h2>"), std::string::npos);
    EXPECT_NE(page.find("<h2>maze_point</h2>"), std::string::npos);
    EXPECT_NE(page.find("/* the script */"), std::string::npos);
    EXPECT_NE(page.find("id=\"planex-data\""), std::string::npos);
    // Corridor: runs 1 and 2 solved in 1.5 s and 2.5 s; the median is 2 s. 2 of 3 solved.
    EXPECT_NE(page.find("<td>2 (67 %)</td><td>2.000</td>"), std::string::npos) << page;
    EXPECT_NE(page.find("1 timeout"), std::string::npos);
    // Text from the campaign file is escaped.
    EXPECT_NE(page.find("with &lt;/script&gt; in it"), std::string::npos);
    // An unescaped "</script>" would end the page's script block early.
    EXPECT_EQ(page.find("with </script>"), std::string::npos);
}

} // namespace
