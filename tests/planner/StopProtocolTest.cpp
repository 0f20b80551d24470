// The stop protocol: a host runs a long stage on a worker thread and stops it, or destroys the
// planner, from its own thread. These tests also run under ThreadSanitizer (scripts/tsan).
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

using namespace planex;

namespace
{

/// How long a stage is let run before it is stopped; long enough to be well inside it.
constexpr std::chrono::milliseconds kLetItRun{100};

class StopProtocolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        seedRandom(7u);
        pathFile_ = (std::filesystem::temp_directory_path() /
                     ("planex_stop_" + std::to_string(::getpid()) + ".xml"))
                        .string();
        // Through the corridor: start, corridor entrance and exit, goal.
        std::ofstream(pathFile_) << "<Path><Node value=\"-15 0 0\"/><Node value=\"-9 0 0\"/>"
                                    "<Node value=\"9 0 0\"/><Node value=\"15 0 0\"/></Path>\n";
    }
    void TearDown() override { std::filesystem::remove(pathFile_); }

    /// The corridor problem with a construction that ends only when it is stopped.
    static std::unique_ptr<PRM> endlessConstruction()
    {
        auto prm = std::make_unique<PRM>(false);
        EXPECT_TRUE(prm->loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/corridor.xml"));
        EXPECT_TRUE(prm->getComponent("Termination")
                        ->setMethodParameters("Maximal nodes",
                                              {"Max number of nodes", "Maximum running time"},
                                              {"10000000", "-1"}, true));
        prm->createEnvironment();
        return prm;
    }

    /// Runs `stage` on a worker thread and, once it runs (or has ended already), does
    /// `interrupt` from this thread; returns after the worker has ended.
    template <typename Stage, typename Interrupt>
    static void interruptOnWorker(const PRM& prm, Stage stage, Interrupt interrupt,
                                  std::chrono::milliseconds letItRun = kLetItRun)
    {
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                stage();
                done = true;
            });
        while (!prm.isRunning() && !done)
            std::this_thread::yield();
        std::this_thread::sleep_for(letItRun);
        interrupt();
        worker.join();
    }

    std::string pathFile_;
};

TEST_F(StopProtocolTest, AConstructionStopsWhenAsked)
{
    const std::unique_ptr<PRM> prm = endlessConstruction();
    Statistic statistic(true);
    interruptOnWorker(
        *prm, [&] { prm->createPRM(&statistic); }, [&] { prm->requestStop(); });
    EXPECT_FALSE(prm->isRunning());
    EXPECT_FALSE(prm->isStopRequested());
    prm->getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
    EXPECT_GT(std::stoi(*statistic.find("nr_nodes")), 0);
}

// "Clearance*" without its fast variant can run for minutes on a long path; a stop ends it
// within a pass over the path, and the path it returns still joins start and goal.
TEST_F(StopProtocolTest, AnOptimizationStopsWhenAsked)
{
    const std::unique_ptr<PRM> prm = endlessConstruction();
    ASSERT_TRUE(prm->loadPath(pathFile_));
    ASSERT_TRUE(prm->getComponent("Optimization")
                    ->setMethodParameters("Clearance*", {"Fast algorithm", "Retraction steps"},
                                          {"0", "10000"}, true));
    Statistic statistic(true);
    interruptOnWorker(
        *prm, [&] { prm->optimizePath(&statistic); }, [&] { prm->requestStop(); });
    EXPECT_FALSE(prm->isRunning());
    const std::vector<CVector> path = prm->getPath();
    ASSERT_GE(path.size(), 2u);
    EXPECT_FLOAT_EQ(path.front()[0], -15.0f);
    EXPECT_FLOAT_EQ(path.back()[0], 15.0f);
}

TEST_F(StopProtocolTest, AnAnimationStopsWhenAsked)
{
    const std::unique_ptr<PRM> prm = endlessConstruction();
    ASSERT_TRUE(prm->loadPath(pathFile_));
    std::string text;
    // A tiny step makes hundreds of thousands of key states; an optimized build makes them
    // in well under the usual wait, so the stop comes soon after the animation started.
    interruptOnWorker(
        *prm, [&] { prm->animate(1e-4f, 1.0f, text); }, [&] { prm->requestStop(); },
        std::chrono::milliseconds(2));
    EXPECT_FALSE(prm->isRunning());
    EXPECT_FALSE(prm->isStopRequested());
}

// The destructor stops the construction and waits for it before the components go.
TEST_F(StopProtocolTest, APlannerIsDestroyedWhileItsConstructionRuns)
{
    std::unique_ptr<PRM> prm = endlessConstruction();
    Statistic statistic(true);
    PRM* planner = prm.get();
    interruptOnWorker(
        *planner, [&] { planner->createPRM(&statistic); }, [&] { prm.reset(); });
    EXPECT_EQ(prm, nullptr);
}

} // namespace
