/*
 * Runs shipped problems through the planner's stages and checks the results against the scene. The
 * stages are called in order: loadXML, createEnvironment, createPRM, queryPRM and then
 * optimizePath. After each stage, getStatistics with that stage's event copies its measurements
 * into a Statistic, where they are read by name as text. Paths are checked motion by motion with
 * the active robot's collidesEdge against the scene group, or with checkPath. A fixed seed is set
 * before each planning run so that roadmaps and paths are repeatable.
 */
#include "core/PRMComponent.h"
#include "core/PRMParameters.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "planner/PRM.h"
#include "robots/Robot.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using namespace planex;

namespace
{

std::string problemFile(const std::string& name)
{
    return std::string(PLANEX_SOURCE_DIR) + "/problems/" + name;
}

class PlanningTest : public testing::TestWithParam<const char*>
{
};

// Runs a shipped problem through every stage with a fixed seed and checks the path against
// the scene: it joins the query's start and goal, and every motion of it is free.
TEST_P(PlanningTest, ShippedProblemIsSolvedWithAFreePath)
{
    // Each problem listed below is expected to be solved with this seed.
    seedRandom(20261212u);
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(problemFile(GetParam())));
    prm.createEnvironment();
    ASSERT_TRUE(prm.getMessages().empty()) << prm.getMessages().front();

    Statistic statistic(true);
    prm.createPRM(&statistic);
    ASSERT_TRUE(prm.getMessages().empty()) << prm.getMessages().front();
    ASSERT_TRUE(prm.queryPRM(&statistic));
    prm.getStatistics(&statistic, PRM_EVENT_QUERY);
    EXPECT_EQ(*statistic.find("query_solved"), "1");

    // The robot's environment supplies the scene group that every motion of both paths is tested
    // against.
    auto* robot = prm.getComponent("Robot")->activeAs<Robot>();
    const int obstacles = robot->getEnvironment()->getSceneGroup();
    const std::vector<CVector> queryPath = prm.getPath();
    ASSERT_GE(queryPath.size(), 2u);
    for (std::size_t i = 1; i < queryPath.size(); ++i)
        EXPECT_FALSE(robot->collidesEdge(queryPath[i - 1], queryPath[i], obstacles)) << i;

    prm.optimizePath(&statistic);
    prm.getStatistics(&statistic, PRM_EVENT_OPTIMIZATION);
    const std::vector<CVector> optimized = prm.getPath();
    ASSERT_GE(optimized.size(), 2u);
    // Optimization keeps the start and goal exactly. The 1e-3 slack on the length comparison only
    // absorbs float rounding.
    EXPECT_TRUE(optimized.front().equals(queryPath.front()));
    EXPECT_TRUE(optimized.back().equals(queryPath.back()));
    for (std::size_t i = 1; i < optimized.size(); ++i)
        EXPECT_FALSE(robot->collidesEdge(optimized[i - 1], optimized[i], obstacles)) << i;
    EXPECT_LE(std::stof(*statistic.find("length_smoothed_path")),
              std::stof(*statistic.find("length_query_path")) + 1e-3f);
    EXPECT_FALSE(prm.isRunning());

    // A second pass starts from the optimized path and never makes it longer.
    const float firstLength = std::stof(*statistic.find("length_smoothed_path"));
    // A second call optimizes the current path, which is now the optimized one rather than the
    // query path.
    prm.optimizePath(&statistic);
    prm.getStatistics(&statistic, PRM_EVENT_OPTIMIZATION);
    const std::vector<CVector> twice = prm.getPath();
    ASSERT_GE(twice.size(), 2u);
    EXPECT_TRUE(twice.front().equals(queryPath.front()));
    EXPECT_TRUE(twice.back().equals(queryPath.back()));
    EXPECT_LE(std::stof(*statistic.find("length_smoothed_path")), firstLength + 1e-3f);
    EXPECT_FALSE(prm.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Problems, PlanningTest,
                         testing::Values("corridor.xml", "maze_point.xml", "arm.xml", "rope.xml"));

TEST(PlanningStagesTest, AnimationNeedsAPathAndMaximalNodesEndsConstruction)
{
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(problemFile("corridor.xml")));
    prm.createEnvironment();
    ASSERT_TRUE(prm.getComponent("Termination")->selectMethod("Maximal nodes"));
    Statistic statistic(true);
    std::string text;
    // With no path, animate only leaves the single message shown and nothing else.
    prm.animate(1.0f, 100.0f, text);
    EXPECT_EQ(prm.getMessages(), std::vector<std::string>{"There's nothing to animate!"});
    prm.clearMessages();
    prm.createPRM(&statistic);
    EXPECT_TRUE(prm.getMessages().empty());
    prm.getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
    // "Maximal nodes" stops when the count is one short of a multiple of its maximum (100).
    EXPECT_EQ(*statistic.find("nr_nodes"), "99");
}

// The robot's collision checks leave out the configurations a resolution walk tests; the
// collision tests count every query the collision layer answers, with the time they took,
// and come after the older measurements in a new record.
TEST(PlanningStagesTest, CollisionTestsCountEveryLocalPlannersQueries)
{
    // The resolution planner also tests configurations along each motion that are not counted as
    // checks, so its tests must strictly exceed its checks; the certified planner needs only to
    // match them.
    for (const char* planner : {"Straight line - resolution", "Straight line - certified"})
    {
        SCOPED_TRACE(planner);
        seedRandom(7u);
        PRM prm(false);
        ASSERT_TRUE(prm.loadXML(problemFile("maze_planar_body.xml")));
        prm.createEnvironment();
        ASSERT_TRUE(prm.getComponent("Termination")->selectMethod("Maximal nodes"));
        ASSERT_TRUE(prm.getComponent("Local planner")->selectMethod(planner));
        Statistic statistic(true);
        prm.createPRM(&statistic);
        prm.getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);

        // The three collision-test names must come last, right after nr_collision_checks, in that
        // order.
        const std::vector<std::string>& names = statistic.statisticNames;
        const auto checks = std::find(names.begin(), names.end(), "nr_collision_checks");
        ASSERT_NE(checks, names.end());
        EXPECT_EQ(std::vector<std::string>(checks + 1, names.end()),
                  (std::vector<std::string>{"nr_collision_tests", "time_collision_tests",
                                            "collision_tests_per_second"}));
        const long long checkCount = std::stoll(*statistic.find("nr_collision_checks"));
        const long long testCount = std::stoll(*statistic.find("nr_collision_tests"));
        EXPECT_GT(std::stoi(*statistic.find("nr_local_planner_calls")), 0);
        if (std::string(planner) == "Straight line - resolution")
            EXPECT_GT(testCount, checkCount);
        else
            EXPECT_GE(testCount, checkCount);
        EXPECT_GT(std::stof(*statistic.find("time_collision_tests")), 0.0f);
        EXPECT_GT(std::stoll(*statistic.find("collision_tests_per_second")), 0);
    }
}

TEST(PlanningStagesTest, OptimizingAfterAFailedQueryChangesNothing)
{
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(problemFile("corridor.xml")));
    prm.createEnvironment();
    Statistic statistic(true);
    // No roadmap was built, so the query finds no path.
    ASSERT_FALSE(prm.queryPRM(&statistic));
    // Optimizing with no path changes nothing: the path stays empty, no optimization_time is
    // recorded, and the planner is left neither running nor with a stop pending.
    prm.optimizePath(&statistic);
    EXPECT_TRUE(prm.getPath().empty());
    EXPECT_EQ(statistic.find("optimization_time"), nullptr);
    EXPECT_FALSE(prm.isRunning());
    EXPECT_FALSE(prm.isStopRequested());
}

struct OptimizerCase
{
    const char* problem;
    const char* optimizer;
    bool slow = false; // "Clearance*" with "Fast algorithm" 0, for 50 steps
};

class OptimizedPathCheckTest : public testing::TestWithParam<OptimizerCase>
{
};

// The optimizers that move configurations (retraction, random moves) and cut branches put
// only tested motions into the path: every motion passes the certified test and a walk.
TEST_P(OptimizedPathCheckTest, EveryMotionOfTheOptimizedPathIsFree)
{
    const OptimizerCase& c = GetParam();
    // Two seeds give two different roadmaps and paths for each optimizer.
    for (uint32_t seed = 1; seed <= 2; ++seed)
    {
        seedRandom(seed);
        PRM prm(false);
        ASSERT_TRUE(prm.loadXML(problemFile(c.problem)));
        PRMComponent* optimization = prm.getComponent("Optimization");
        ASSERT_TRUE(optimization->selectMethod(c.optimizer));
        // The slow case turns off the fast algorithm and sets 50 retraction steps.
        if (c.slow)
        {
            PRMParameters& parameters = optimization->getActiveMethod()->getParameters();
            parameters.setParameter("Fast algorithm", "0");
            parameters.setParameter("Retraction steps", "50");
        }
        // Long steps space the optimizers' configurations widely, so that a motion between
        // two of them that nothing tested would often collide.
        prm.getComponent("Local planner")
            ->getActiveMethod()
            ->getParameters()
            .setParameter("Step size", "2");
        prm.createEnvironment();
        Statistic statistic(false);
        prm.createPRM(&statistic);
        ASSERT_TRUE(prm.queryPRM(&statistic));
        prm.optimizePath(&statistic);
        ASSERT_TRUE(prm.getMessages().empty()) << prm.getMessages().front();

        std::string problem;
        // checkPath returns one MotionCheck per motion, and a non-empty problem means the check
        // could not run. A motion that fails free() is reported as colliding when its walk hit
        // something, and as unproven otherwise.
        const std::vector<MotionCheck> checks = prm.checkPath(prm.getPath(), 0.01f, problem);
        ASSERT_TRUE(problem.empty()) << problem;
        for (std::size_t i = 0; i < checks.size(); ++i)
            EXPECT_TRUE(checks[i].free()) << c.optimizer << ", seed " << seed << ", motion " << i
                                          << (checks[i].walkCollides ? ": collides" : ": unproven");
    }
}

INSTANTIATE_TEST_SUITE_P(Optimizers, OptimizedPathCheckTest,
                         testing::Values(OptimizerCase{"maze_planar_body.xml", "Retract to MA"},
                                         OptimizerCase{"maze_planar_body.xml", "Clearance"},
                                         OptimizerCase{"maze_planar_body.xml", "Clearance*"},
                                         OptimizerCase{"rope.xml", "Clearance*", true},
                                         OptimizerCase{"arm.xml", "Clearance*"}),
                         [](const auto& info)
                         {
                             // The test name joins problem, optimizer and an optional "_slow",
                             // then turns every character that is not alphanumeric into an
                             // underscore, as gtest requires. For example,
                             // "rope.xml_Clearance*_slow" becomes "rope_xml_Clearance__slow".
                             std::string name = std::string(info.param.problem) + "_" +
                                                info.param.optimizer +
                                                (info.param.slow ? "_slow" : "");
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

} // namespace
