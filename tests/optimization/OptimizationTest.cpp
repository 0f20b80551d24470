/*
 * Checks the Optimization catalogue and the path helpers it exposes, in the disc-and-box scene
 * from the support header. The tests cover method order, the active default, and messages for
 * local planners that do not fit an optimizer. Node removal is checked with and without minimal
 * clearance and with a stop flag, along with smoothing edge cases and redundant-config removal.
 * The remaining tests cover densification, finding a point by fraction of path length, random
 * sub-paths and clearance statistics. Helpers are called directly on `optimizations_`, with an
 * atomic flag in which true means a stop is requested.
 */
#include "OptimizationTestSupport.h"

#include "core/MessageLog.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "robots/Robot.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

// Node-by-node comparison with CVector::equals: order matters, and paths of different sizes never
// match.
bool samePath(const std::vector<CVector>& a, const std::vector<CVector>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!a[i].equals(b[i]))
            return false;
    return true;
}

TEST_F(OptimizationTest, CatalogueOrderAndActiveMethod)
{
    std::vector<std::string> names;
    for (const auto& method : optimizations_->getMethods())
        names.push_back(method->getName());
    // Catalogue order must equal the support header's list of optimizer names.
    EXPECT_EQ(names, optimizerNames());
    ASSERT_NE(optimizations_->getActiveOptimizer(), nullptr);
    EXPECT_EQ(optimizations_->getActiveOptimizer()->getName(), "Smooth all dofs");
}

TEST_F(OptimizationTest, IncompatibleLocalPlannerLeavesMessageAndPath)
{
    addDisc();
    struct Case
    {
        const char* optimizer;
        const char* planner;
        // For incompatible pairs the message is the constant with the planner name appended.
        const char* message; // null: compatible
    };
    const Case cases[] = {
        {"Smooth single dofs", "Rotate-At-S", Optimization::kDoesNotWorkWellMessage},
        {"Remove redundant configs", "Rotate-At-S", Optimization::kDoesNotWorkInCombinationMessage},
        {"Smooth single dofs", "Straight line - incremental", nullptr},
        {"Remove redundant configs", "Straight line - resolution", nullptr},
        {"Smooth all dofs", "Rotate-At-S", nullptr},
    };
    // Gives the compatible Remove redundant configs case a positive tolerance.
    setParameter("Remove redundant configs", "Maximal difference distance", "0.5");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.optimizer) + " / " + c.planner);
        // Cleared per case so that each case sees only its own message.
        log_->clear();
        selectPlanner(c.planner);
        const std::vector<CVector> output = optimize(c.optimizer, zigZag());
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log_->empty());
            continue;
        }
        ASSERT_EQ(log_->getMessages().size(), 1u);
        EXPECT_EQ(log_->getMessages().front(), std::string(c.message) + c.planner);
        // On an incompatible pair the path comes back exactly as given.
        EXPECT_TRUE(samePath(output, zigZag()));
    }
}

TEST_F(OptimizationTest, RemoveUselessNodes)
{
    addDisc();
    // Passed as the stop flag: false lets the removal run, true stops it before any node goes.
    const std::atomic<bool> running{false};
    const std::atomic<bool> stopped{true};

    std::vector<CVector> collinear{{-4.0f, 3.0f}, {0.0f, 3.0f}, {4.0f, 3.0f}};
    // At clearance 0 the collinear middle node is removed.
    optimizations_->removeUselessNodes(collinear, 0.0f, running);
    EXPECT_TRUE(samePath(collinear, {{-4.0f, 3.0f}, {4.0f, 3.0f}}));

    std::vector<CVector> two{{-4.0f, 3.0f}, {4.0f, 3.0f}};
    optimizations_->removeUselessNodes(two, 0.0f, running);
    EXPECT_EQ(two.size(), 2u);

    std::vector<CVector> whenStopped{{-4.0f, 3.0f}, {0.0f, 3.0f}, {4.0f, 3.0f}};
    optimizations_->removeUselessNodes(whenStopped, 1.0f, stopped);
    EXPECT_EQ(whenStopped.size(), 3u);
    // Stopped with a clearance of 1, the robot's clearance setting is still restored to 0.
    EXPECT_EQ(activeRobot().getClearance(), 0.0f);

    // Around the box, a node is needed.
    std::vector<CVector> around = zigZag();
    optimizations_->removeUselessNodes(around, 0.0f, running);
    EXPECT_GE(around.size(), 3u);
    EXPECT_TRUE(pathFree(around));
}

TEST_F(OptimizationTest, MinimalClearanceHoldsWhileRemovingNodes)
{
    addDisc();
    // The shortcut between the ends passes 0.75 above the box.
    const std::vector<CVector> arch{{-3.0f, 2.0f}, {0.0f, 3.0f}, {3.0f, 2.0f}};
    setParameter("Remove useless nodes", "Minimal clearance", "0");
    // At clearance 0 the shortcut that passes 0.75 above the box is allowed, giving two nodes.
    // Requiring 1 forbids it and keeps all three.
    EXPECT_EQ(optimize("Remove useless nodes", arch).size(), 2u);
    setParameter("Remove useless nodes", "Minimal clearance", "1");
    EXPECT_EQ(optimize("Remove useless nodes", arch).size(), 3u);
    EXPECT_EQ(activeRobot().getClearance(), 0.0f);
}

TEST_F(OptimizationTest, SmoothAllDofsWithoutTimeOnlyRemovesNodes)
{
    addDisc();
    const std::atomic<bool> running{false};
    // The reference is zigZag after node removal at clearance 0. With no smoothing time, both
    // settings of the remove-first flag must produce exactly this.
    std::vector<CVector> expected = zigZag();
    optimizations_->removeUselessNodes(expected, 0.0f, running);
    setParameter("Smooth all dofs", "Time in ms", "0");
    for (const char* removeFirst : {"true", "false"})
    {
        SCOPED_TRACE(removeFirst);
        setParameter("Smooth all dofs", "Remove useless nodes", removeFirst);
        EXPECT_TRUE(samePath(optimize("Smooth all dofs", zigZag()), expected));
    }
}

TEST_F(OptimizationTest, SmoothSingleDofsWithoutFractionsTerminatesUnchanged)
{
    // One DOF only: the length outside the chosen DOF, which gives the fractions, is 0.
    addDisc(translation("x"));
    setParameter("Smooth single dofs", "Remove useless nodes", "false");
    const std::vector<CVector> backAndForth{{-4.0f}, {-2.0f}, {-3.0f}, {-1.5f}, {-2.5f}};
    EXPECT_TRUE(samePath(optimize("Smooth single dofs", backAndForth), backAndForth));
}

TEST_F(OptimizationTest, SmoothSingleDofsStraightensOneDof)
{
    addDisc();
    // Fixed seed so the random stretches chosen for smoothing repeat.
    seedRandom(3);
    setParameter("Smooth single dofs", "Remove useless nodes", "false");
    // A wave above the box: every y can be straightened to 3 without coming near it.
    const std::vector<CVector> wave{
        {-4.0f, 3.0f}, {-2.0f, 4.0f}, {0.0f, 2.5f}, {2.0f, 4.0f}, {4.0f, 3.0f}};
    const std::vector<CVector> output = optimize("Smooth single dofs", wave);
    Optimization& smoother = method("Smooth single dofs");
    // The smoothed path must be shorter by more than 0.05, not merely no longer.
    EXPECT_LT(smoother.pathLength(output), smoother.pathLength(wave) - 0.05f);
    EXPECT_TRUE(pathFree(output));
}

TEST_F(OptimizationTest, RemoveRedundantConfigs)
{
    addDisc();
    const std::vector<CVector> straight{{-4.0f, 3.0f}, {0.0f, 3.0f}, {4.0f, 3.0f}};

    setParameter("Remove redundant configs", "Maximal difference distance", "-1");
    setParameter("Remove redundant configs", "Maximal decrease of clearance", "-1");
    // With both limits at −1 the straight path is returned exactly, without added nodes.
    EXPECT_TRUE(samePath(optimize("Remove redundant configs", straight), straight));

    setParameter("Remove redundant configs", "Maximal difference distance", "0.5");
    // With a tolerance of 0.5 the straight line collapses to its two ends.
    EXPECT_TRUE(samePath(optimize("Remove redundant configs", straight),
                         {straight.front(), straight.back()}));

    // Stopped, every densified configuration stays.
    const std::vector<CVector> stopped = optimize("Remove redundant configs", straight, true);
    // A stopped run still returns the configurations densified at 0.4.
    EXPECT_TRUE(samePath(stopped, optimizations_->densify(straight, 0.4f)));
}

TEST_F(OptimizationTest, DensifyKeepsEveryNodeAndFillsLongMotions)
{
    addDisc();
    const std::vector<CVector> path{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.1f}, {1.0f, 1.05f}};
    for (const float step : {0.3f, 0.35f, 0.4f, 0.5f})
    {
        SCOPED_TRACE(step);
        const std::vector<CVector> dense = optimizations_->densify(path, step);
        // Walks the dense path once, matching the original nodes in order, so they must appear as
        // an ordered subsequence.
        std::size_t next = 0;
        for (const CVector& node : dense)
            if (next < path.size() && node.equals(path[next]))
                ++next;
        EXPECT_EQ(next, path.size()) << "an original node is missing";
        for (std::size_t i = 0; i + 1 < dense.size(); ++i)
            EXPECT_LE(optimizations_->pathLength(dense, i, i + 1), step + 1e-5f);
        // Filling in points must not change the total length.
        EXPECT_NEAR(optimizations_->pathLength(dense), optimizations_->pathLength(path), 1e-4f);
    }
    // A single node has no motion to fill.
    EXPECT_EQ(optimizations_->densify({path.front()}, 0.1f).size(), 1u);
}

TEST_F(OptimizationTest, PointAtOnAShortSegmentKeepsItsFormerFraction)
{
    // The fraction inside a segment shorter than the resolution is |end - start / 2|, not
    // half the segment: stored optimizer runs depend on where these points fall.
    addDisc();
    const std::vector<CVector> path{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 5e-5f}, {2.0f, 5e-5f}};
    const PathPoint point = optimizations_->pointAt(path, 0.5f);
    EXPECT_EQ(point.segment, 1u);
    // end = 0.5, start just below: u = 0.25, a quarter of the way up the short segment.
    EXPECT_NEAR(point.configuration[1], 1.25e-5f, 2e-6f);
}

TEST_F(OptimizationTest, PointAtAndRandomSubPath)
{
    addDisc();
    // Total length 4. A fraction of 0.25 is length 1, inside segment 0 at x = 1. A fraction of
    // 0.75 is length 3, inside segment 1 at y = 1.
    const std::vector<CVector> path{{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}};
    const PathPoint quarter = optimizations_->pointAt(path, 0.25f);
    EXPECT_EQ(quarter.segment, 0u);
    EXPECT_NEAR(quarter.configuration[0], 1.0f, 1e-5f);
    const PathPoint threeQuarters = optimizations_->pointAt(path, 0.75f);
    EXPECT_EQ(threeQuarters.segment, 1u);
    EXPECT_NEAR(threeQuarters.configuration[1], 1.0f, 1e-5f);

    // No length: the first node, no division by zero.
    const std::vector<CVector> still{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    const PathPoint none = optimizations_->pointAt(still, 0.5f);
    // With zero total length the first node is returned.
    EXPECT_TRUE(none.configuration.equals(still.front()));

    seedRandom(11);
    for (int draw = 0; draw < 200; ++draw)
    {
        const std::optional<SubPath> stretch = optimizations_->randomSubPath(path);
        ASSERT_TRUE(stretch);
        // Each drawn stretch starts on an earlier segment than it ends.
        EXPECT_LT(stretch->first.segment, stretch->second.segment);
    }
    // None is returned for a single segment, for a path without length, or when the only other
    // segment has no length.
    EXPECT_FALSE(optimizations_->randomSubPath({path[0], path[1]}));
    EXPECT_FALSE(optimizations_->randomSubPath(still));
    EXPECT_FALSE(optimizations_->randomSubPath({path[0], path[1], path[1]}));
}

TEST_F(OptimizationTest, ClearanceStatistics)
{
    addDisc();
    // The disc's surface is 1 from the box.
    const CVector node{kBoxHalf + kDiscRadius + 1.0f, 0.0f};
    const PathClearance single = optimizations_->pathClearance({node}, 0.4f, 0.5f);
    EXPECT_NEAR(single.minimum, 1.0f, 1e-3f);
    EXPECT_EQ(single.maximum, single.minimum);
    EXPECT_EQ(single.average, single.minimum);
    EXPECT_EQ(single.bad, 0.0f);

    // Without a step the single node still averages to its own clearance.
    EXPECT_EQ(optimizations_->pathClearance({node}, 0.0f, 2.0f).average, single.minimum);
    EXPECT_FALSE(std::isnan(optimizations_->pathClearance({node}, 0.0f, 2.0f).bad));

    // Moving away from the box: clearance from 1 to 3, below 1.5 over a quarter.
    const PathClearance away =
        optimizations_->pathClearance({node, CVector{node[0] + 2.0f, 0.0f}}, 0.3f, 1.5f);
    EXPECT_NEAR(away.minimum, 1.0f, 1e-3f);
    EXPECT_NEAR(away.maximum, 3.0f, 1e-3f);
    // Clearance grows linearly from 1 to 3 along the motion, so the sampled average is about 2.
    EXPECT_NEAR(away.average, 2.0f, 0.05f);
    EXPECT_GT(away.bad, 0.0f);

    Statistic statistic(true);
    optimizations_->addClearanceStatistics({node}, 0.4f, 0.5f, &statistic);
    // The four statistics are added in this order, each formatted with three decimals.
    EXPECT_EQ(statistic.statisticNames,
              (std::vector<std::string>{"path_min_clearance", "path_max_clearance",
                                        "path_avg_clearance", "path_bad_clearance"}));
    ASSERT_NE(statistic.find("path_min_clearance"), nullptr);
    EXPECT_EQ(*statistic.find("path_min_clearance"), "1.000");
}

} // namespace
