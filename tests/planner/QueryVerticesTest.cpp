// The query vertices in the roadmap: connected once each, and put back into a roadmap that
// replaced the one they were inserted into.
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include "TemporaryDirectoryTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace planex;

namespace
{

std::string problemFile(const std::string& name)
{
    return std::string(PLANEX_SOURCE_DIR) + "/problems/" + name;
}

/// The corridor problem with the given query adding and termination.
void loadCorridor(PRM& prm, const std::string& adding, const std::string& termination)
{
    ASSERT_TRUE(prm.loadXML(problemFile("corridor.xml")));
    ASSERT_TRUE(prm.getComponent("Adding method")->selectMethod(adding));
    ASSERT_TRUE(prm.getComponent("Termination")->selectMethod(termination));
    prm.createEnvironment();
    ASSERT_TRUE(prm.getMessages().empty());
}

class QueryVerticesTest : public planex::testing::TemporaryDirectoryTest
{
protected:
    /// A graph file of `vertices` configurations (x, 0, 0) for x = 17 + i / 2, right of the
    /// corridor's goal, joined in a line.
    std::string lineGraph(int vertices) const
    {
        const std::string file = path("line" + std::to_string(vertices) + ".xml");
        std::ofstream out(file);
        out << "<scene><graph dimension=\"3\" directed=\"0\">\n";
        for (int i = 0; i < vertices; ++i)
        {
            out << "<vertex id=\"" << i << "\"><conf val=\"" << 17.0f + 0.5f * i
                << "\"/><conf val=\"0\"/><conf val=\"0\"/>";
            if (i > 0)
                out << "<succ dist=\"0.5\" id=\"" << i - 1 << "\"/>";
            if (i + 1 < vertices)
                out << "<succ dist=\"0.5\" id=\"" << i + 1 << "\"/>";
            out << "</vertex>\n";
        }
        out << "</graph></scene>\n";
        return file;
    }
};

// A start and goal that see each other: the start joins the goal first, and the goal's own
// candidates then list the start again. Small roadmaps give the same over several seeds.
TEST_F(QueryVerticesTest, QueryPhaseJoinsEachPairOnce)
{
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        seedRandom(seed);
        PRM prm(false);
        loadCorridor(prm, "In query phase", "Maximal nodes");
        ASSERT_TRUE(
            prm.getComponent("Termination")
                ->setMethodParameters("Maximal nodes", {"Max number of nodes"}, {"1"}, true));
        Statistic statistic(true);
        prm.createPRM(&statistic);
        prm.queryPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
        EXPECT_NE(statistic.find("nr_edges"), nullptr) << seed;
    }

    // An empty roadmap from a graph file leaves the two query vertices as each other's only
    // candidates.
    PRM prm(false);
    loadCorridor(prm, "In query phase", "Maximal nodes");
    prm.loadGraph(lineGraph(0));
    Statistic statistic(true);
    EXPECT_TRUE(prm.queryPRM(&statistic));
    EXPECT_EQ(prm.getPath().size(), 2u);
}

// "In construction step" puts the queries in before "Load from file" replaces the roadmap;
// they must be put into the loaded roadmap, never left pointing at its first vertices.
TEST_F(QueryVerticesTest, QueriesFollowARoadmapLoadedFromAFile)
{
    for (const int vertices : {0, 1, 5})
    {
        PRM prm(false);
        loadCorridor(prm, "In construction step", "Path found");
        ASSERT_TRUE(
            prm.getComponent("Graph construction")
                ->setMethodParameters("Load from file", {"Filename"}, {lineGraph(vertices)}, true));
        Statistic statistic(true);
        prm.createPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
        EXPECT_EQ(*statistic.find("nr_nodes"), std::to_string(vertices + 2));

        // Start (-15, 0, 0) and goal (15, 0, 0) see each other along the corridor, so the
        // answer runs from the one to the other, not between the file's first vertices.
        ASSERT_TRUE(prm.queryPRM(&statistic)) << vertices;
        const std::vector<CVector> path = prm.getPath();
        ASSERT_GE(path.size(), 2u);
        EXPECT_FLOAT_EQ(path.front()[0], -15.0f);
        EXPECT_FLOAT_EQ(path.back()[0], 15.0f);
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
        EXPECT_EQ(*statistic.find("query_solved"), "1");
    }
}

// `loadGraph` after the queries went in: statistics and the criteria that look at the
// queries work on the new roadmap.
TEST_F(QueryVerticesTest, LoadGraphAfterConstructionKeepsTheQueriesUsable)
{
    for (const char* termination : {"Path found", "Variance killer"})
    {
        seedRandom(3);
        PRM prm(false);
        loadCorridor(prm, "In construction step", termination);
        Statistic statistic(true);
        prm.createPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
        const std::string built = *statistic.find("nr_nodes");
        // A file that cannot be read leaves the roadmap and its queries as they were.
        ASSERT_FALSE(prm.loadGraph(lineGraph(1) + ".missing"));
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
        EXPECT_EQ(*statistic.find("nr_nodes"), built);

        ASSERT_TRUE(prm.loadGraph(lineGraph(1)));
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
        EXPECT_EQ(*statistic.find("nr_nodes"), "3");
        prm.addToPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_QUERY);
        EXPECT_EQ(*statistic.find("query_solved"), prm.queryPRM(&statistic) ? "1" : "0");
    }
}

} // namespace
