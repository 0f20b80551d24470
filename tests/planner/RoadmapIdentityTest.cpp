// Roadmaps built with a fixed seed must stay what they were: the spatial index behind the
// neighbor methods and the shortest-path engine behind the cycle test may make construction
// faster, never different. Each case builds a roadmap of an example problem, answers the
// query, and compares the saved graph file (exact configurations, every edge) and the exact
// path with those the implementation before the index saved, through their 64-bit FNV-1a
// digests (tests/data/roadmap_digests.txt; the files themselves would be megabytes).
// PLANEX_RECORD_ROADMAPS=FILE writes the digest lines to FILE instead; a case that differs
// leaves its graph and path in the test's temporary directory for a diff.
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "neighbors/Neighbor.h"
#include "planner/PRM.h"
#include "util/CVector.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace planex;

namespace
{

struct RoadmapCase
{
    const char* problem;
    const char* neighbor;
    const char* sampler; // null: the problem's own
    int vertices;
    const char* dump;
};

std::string sourcePath(const std::string& relative)
{
    return std::string(PLANEX_SOURCE_DIR) + "/" + relative;
}

std::string hexFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

/// The query path as text that shows every bit.
std::string exactPath(const std::vector<CVector>& path)
{
    std::ostringstream out;
    out << "path " << path.size() << '\n';
    for (const CVector& configuration : path)
    {
        for (std::size_t i = 0; i < configuration.size(); ++i)
            out << ' ' << hexFloat(configuration[i]);
        out << '\n';
    }
    return out.str();
}

std::string digest(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::string readText(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Builds the case's roadmap, with or without the spatial index, and answers its query; the
/// graph file and the path.
std::string buildRoadmap(const RoadmapCase& c, bool spatialIndex)
{
    seedRandom(20261213u);
    PRM prm(false);
    EXPECT_TRUE(prm.loadXML(sourcePath(std::string("problems/") + c.problem)));
    prm.createEnvironment();
    EXPECT_TRUE(prm.getComponent("Neighbor")->selectMethod(c.neighbor));
    if (c.sampler != nullptr)
    {
        EXPECT_TRUE(prm.getComponent("Sampling")->selectMethod(c.sampler));
    }
    static_cast<Neighbor*>(prm.getComponent("Neighbor"))->setSpatialIndex(spatialIndex);
    PRMComponent* termination = prm.getComponent("Termination");
    EXPECT_TRUE(termination->selectMethod("Maximal nodes"));
    termination->getActiveMethod()->getParameters().setParameter("Max number of nodes",
                                                                 std::to_string(c.vertices));
    Statistic statistic(true);
    prm.createPRM(&statistic);
    EXPECT_TRUE(prm.getMessages().empty()) << prm.getMessages().front();
    prm.queryPRM(&statistic);

    // Graph files hold the shortest text that reads back as the same float: exact.
    const std::string graphFile = ::testing::TempDir() + "roadmap_identity_" + c.dump + ".xml";
    EXPECT_TRUE(prm.saveGraph(graphFile));
    const std::string graphText = readText(graphFile);
    std::remove(graphFile.c_str());
    return graphText + exactPath(prm.getPath());
}

class RoadmapIdentityTest : public ::testing::TestWithParam<RoadmapCase>
{
};

TEST_P(RoadmapIdentityTest, RoadmapForAFixedSeedIsTheSavedOneWithAndWithoutTheIndex)
{
    const RoadmapCase& c = GetParam();
    if (const char* recordFile = std::getenv("PLANEX_RECORD_ROADMAPS"))
    {
        std::ofstream(recordFile, std::ios::app)
            << c.dump << ' ' << digest(buildRoadmap(c, false)) << '\n';
        return;
    }
    std::istringstream saved(readText(sourcePath("tests/data/roadmap_digests.txt")));
    std::string expected;
    for (std::string entry; std::getline(saved, entry);)
        if (entry.rfind(std::string(c.dump) + ' ', 0) == 0)
            expected = entry.substr(entry.find(' ') + 1);
    ASSERT_FALSE(expected.empty()) << c.dump << " has no saved digest";
    for (const bool spatialIndex : {true, false})
    {
        const std::string dump = buildRoadmap(c, spatialIndex);
        if (digest(dump) != expected)
        {
            const std::string file = ::testing::TempDir() + "roadmap_" + c.dump +
                                     (spatialIndex ? "_indexed" : "_scanned") + ".txt";
            std::ofstream(file) << dump;
            ADD_FAILURE() << c.dump << (spatialIndex ? " with" : " without")
                          << " the index: the roadmap differs from the saved one (see " << file
                          << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Problems, RoadmapIdentityTest,
    ::testing::Values(
        RoadmapCase{"corridor.xml", "Heuristic loop", nullptr, 2000, "corridor_heuristic_loop"},
        RoadmapCase{"corridor.xml", "Nearest-k", nullptr, 2000, "corridor_nearest_k"},
        RoadmapCase{"corridor.xml", "Forest", nullptr, 2000, "corridor_forest"},
        RoadmapCase{"maze_point.xml", "Heuristic loop", nullptr, 2000, "maze_point"},
        RoadmapCase{"maze_point.xml", "Heuristic loop", "Uniform grid", 1500, "maze_point_grid"},
        RoadmapCase{"maze_planar_body.xml", "Heuristic loop", nullptr, 1500, "maze_planar_body"},
        RoadmapCase{"maze_planar_body.xml", "Nearest-k", nullptr, 1500,
                    "maze_planar_body_nearest_k"},
        RoadmapCase{"narrow_passage_rigid_body.xml", "Heuristic loop", "Uniform random", 1000,
                    "narrow_passage_rigid_body"},
        RoadmapCase{"arm.xml", "Heuristic loop", nullptr, 1500, "arm"},
        RoadmapCase{"rope.xml", "Heuristic loop", nullptr, 1000, "rope"}),
    [](const ::testing::TestParamInfo<RoadmapCase>& info) { return std::string(info.param.dump); });

} // namespace
