// Names and texts that stored files, hosts and scripts of others read, pinned so that no
// change renames them by accident (the catalogue itself is pinned by the host test
// host_writes_the_catalogue against tests/data/catalogue.xml).
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <string>

using namespace planex;

namespace
{

// Joins the PLANEX_SOURCE_DIR macro with a relative path, so the shipped problems are found
// whatever the working directory is.
std::string sourcePath(const std::string& relative)
{
    return std::string(PLANEX_SOURCE_DIR) + "/" + relative;
}

} // namespace

TEST(CompatibilityTest, EveryMeasurementKeepsItsName)
{
    // These are the names that stored statistics and host scripts look up. Each must be present
    // once the statistics of construction, query and optimization have been gathered into one
    // record.
    const char* const names[] = {"nr_nodes",
                                 "nr_edges",
                                 "nr_connected_components",
                                 "nr_samples",
                                 "nr_collision_checks",
                                 "nr_local_planner_calls",
                                 "nr_collision_tests",
                                 "time_collision_tests",
                                 "collision_tests_per_second",
                                 "time_construction",
                                 "time_query",
                                 "query_solved",
                                 "graph_length",
                                 "length_query_path",
                                 "length_query_path_translation",
                                 "length_query_path_rotation",
                                 "optimization_time",
                                 "length_smoothed_path",
                                 "length_smoothed_path_translation",
                                 "length_smoothed_path_rotation",
                                 "path_min_clearance",
                                 "path_max_clearance",
                                 "path_avg_clearance",
                                 "path_bad_clearance"};
    // A fixed seed makes the roadmap repeatable, so the corridor query can be required to succeed
    // below.
    seedRandom(1u);
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(sourcePath("problems/corridor.xml")));
    prm.createEnvironment();
    Statistic statistic(true);
    prm.createPRM(&statistic);
    // Statistics are taken right after each stage, with that stage's event, so that the names of
    // all three stages end up in the same Statistic.
    prm.getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
    ASSERT_TRUE(prm.queryPRM(&statistic));
    prm.getStatistics(&statistic, PRM_EVENT_QUERY);
    prm.optimizePath(&statistic);
    prm.getStatistics(&statistic, PRM_EVENT_OPTIMIZATION);
    for (const char* name : names)
        EXPECT_NE(statistic.find(name), nullptr) << name;
}

TEST(CompatibilityTest, AMissingFileIsReportedWithTheBlankBeforeTheQuote)
{
    // The message has always read "Error opening 'NAME '." and hosts match on it.
    PRM prm(false);
    // The file name is never created in the temporary directory, so the load fails when it opens
    // the file.
    const std::string missing = ::testing::TempDir() + "no_such_problem.xml";
    EXPECT_FALSE(prm.loadXML(missing));
    ASSERT_FALSE(prm.getMessages().empty());
    // A blank stays between the name and the closing quote, e.g. "Error opening
    // '/tmp/no_such_problem.xml '.".
    EXPECT_EQ(prm.getMessages().back(), "Error opening '" + missing + " '.");
}
