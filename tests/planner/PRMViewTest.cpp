// The view of a run: the playback is sized to the seconds asked for, the current path is left
// as it was, and the files are written only with visualisation and a viewer script.

#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "kinetra/ViewerState.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace planex;

namespace
{

// Absolute path of a shipped problem file under the source tree.
std::string problemFile(const std::string& name)
{
    return std::string(PLANEX_SOURCE_DIR) + "/problems/" + name;
}

// Returns the latest key time over all group keys in the viewer snapshot, which is the length of
// the playback in seconds; it is 0 when there are no keys.
float lastKeyTime()
{
    kinetra::ViewerSnapshot snapshot;
    CEnvironment::takeViewerSnapshot(snapshot);
    float last = 0.0f;
    for (const auto& key : snapshot.groupKeys)
        last = std::max(last, key.time);
    return last;
}

class PRMViewTest : public testing::Test
{
protected:
    // Writes a small viewer script and points PLANEX_VIEWER_SCRIPT at it, so that writeView finds
    // a script whose text can then be looked for in the page.
    void SetUp() override
    {
        std::filesystem::create_directories(directory_);
        std::ofstream(script_) << "/* viewer */";
        setenv("PLANEX_VIEWER_SCRIPT", script_.c_str(), 1);
    }
    void TearDown() override
    {
        // The variable is unset so that later tests in the process do not see it.
        unsetenv("PLANEX_VIEWER_SCRIPT");
        std::filesystem::remove_all(directory_);
    }

    /// Plans `problem` (optimizing when asked) with visualisation on.
    static void plan(PRM& prm, const std::string& problem, bool optimize)
    {
        // ASSERT failures here return only from this helper, so the calling test goes on even
        // after a failed load or query.
        seedRandom(7u);
        ASSERT_TRUE(prm.loadXML(problemFile(problem)));
        prm.createEnvironment();
        Statistic statistic(true);
        prm.createPRM(&statistic);
        ASSERT_TRUE(prm.queryPRM(&statistic));
        if (optimize)
            prm.optimizePath(&statistic);
        ASSERT_TRUE(prm.getMessages().empty()) << prm.getMessages().front();
    }

    // One folder per process: the suite's tests run side by side, and each removes its
    // folder when it ends.
    const std::filesystem::path directory_ = std::filesystem::temp_directory_path() /
                                             ("planex_prm_view_test_" + std::to_string(::getpid()));
    const std::string script_ = (directory_ / "viewer.js").string();
};

TEST_F(PRMViewTest, ThePlaybackLastsAboutTheSecondsAskedFor)
{
    PRM prm(true);
    plan(prm, "maze_point.xml", true);
    prm.animateOver(4.0f);
    // For 4 seconds asked for, the last key must fall strictly between 3.2 and 5 seconds, within a
    // factor of 1.25 either way.
    EXPECT_GT(lastKeyTime(), 4.0f / 1.25f);
    EXPECT_LT(lastKeyTime(), 4.0f * 1.25f);
}

TEST_F(PRMViewTest, AnimatingTheQueryPathLeavesNoCurrentPath)
{
    PRM prm(true);
    plan(prm, "corridor.xml", false);
    const std::vector<CVector> queryPath = prm.getPath();
    prm.animateOver(2.0f);
    EXPECT_GT(lastKeyTime(), 0.0f);
    // Still the query path, read from the shortest-path engine: writeView tells it apart
    // from an optimized one.
    EXPECT_EQ(prm.getPath().size(), queryPath.size());
    std::string problem;
    // writeView returns the files it wrote and puts the reason in problem when it writes none.
    // Without optimization it writes two files, and the page must carry a null optimizedPath and
    // embed the script's text.
    const auto written = prm.writeView((directory_ / "out").string(), "corridor", "", problem);
    ASSERT_EQ(written.size(), 2u) << problem;
    std::ifstream page(written[1]);
    const std::string html((std::istreambuf_iterator<char>(page)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("\"optimizedPath\":null"), std::string::npos);
    EXPECT_NE(html.find("/* viewer */"), std::string::npos);
}

TEST_F(PRMViewTest, PlanarProblemsGetATopView)
{
    PRM prm(true);
    plan(prm, "maze_point.xml", true);
    prm.animateOver(2.0f);
    std::string problem;
    // The planar maze gives a third file, top.svg; each file is expected to be larger than 100
    // bytes.
    const auto written = prm.writeView((directory_ / "maze").string(), "maze", "", problem);
    ASSERT_EQ(written.size(), 3u) << problem;
    EXPECT_EQ(std::filesystem::path(written[0]).filename(), "scene.glb");
    EXPECT_EQ(std::filesystem::path(written[1]).filename(), "view.html");
    EXPECT_EQ(std::filesystem::path(written[2]).filename(), "top.svg");
    for (const std::string& file : written)
        EXPECT_GT(std::filesystem::file_size(file), 100u) << file;
}

TEST_F(PRMViewTest, NothingIsWrittenWithoutVisualisationOrScript)
{
    PRM blind(false);
    std::string problem;
    EXPECT_TRUE(blind.writeView((directory_ / "blind").string(), "x", "", problem).empty());
    EXPECT_NE(problem.find("visualisation"), std::string::npos);

    PRM prm(true);
    setenv("PLANEX_VIEWER_SCRIPT", (directory_ / "missing.js").string().c_str(), 1);
    problem.clear();
    // The missing-script case is checked only when no planex-view.js exists in ../viewer/dist
    // under the base directory.
    if (!std::filesystem::exists(prm.getBaseDirectory() + "../viewer/dist/planex-view.js"))
    {
        EXPECT_TRUE(prm.writeView((directory_ / "none").string(), "x", "", problem).empty());
        EXPECT_NE(problem.find("missing.js"), std::string::npos);
    }
    // The planner without visualisation did not even create its output folder.
    EXPECT_FALSE(std::filesystem::exists(directory_ / "blind"));
}

} // namespace
