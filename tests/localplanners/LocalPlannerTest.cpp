/*
 * Tests the local-planner family through the RobotsTest fixture. lineRobot gives a one-DOF
 * translation robot, so a configuration's first value is its position on a line. selectPlanner
 * picks a method by name, interpolate's output is reduced to those positions, and the result is
 * compared with expected lists within 1e-5. The step size is changed through the "Step size"
 * parameter, before the interpolate or collidesEdge calls it should affect.
 */
#include "robots/RobotsTestSupport.h"

#include "localplanners/LocalPlannerRotateAtS.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/PointRobot.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

class LocalPlannerTest : public RobotsTest
{
protected:
    /// A robot of one translation DOF, so configurations are positions on a line.
    Robot& lineRobot() { return addRobot(dofsText(dofText("translation", "x"), "translating2d")); }

    // Keeps only entry 0 of each configuration, the position for the one-DOF robot.
    static std::vector<float> firstValues(const std::vector<CVector>& list)
    {
        std::vector<float> values;
        for (const CVector& configuration : list)
            values.push_back(configuration[0]);
        return values;
    }

    static void expectValues(const std::vector<float>& actual, const std::vector<float>& expected,
                             const std::string& what)
    {
        // A size mismatch stops the comparison, so the indexing below never runs past either list.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (std::size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << ", entry " << i;
    }

    void setStepSize(LocalPlanner& planner, const std::string& value)
    {
        planner.getParameters().setParameter("Step size", value);
    }
};

} // namespace

TEST_F(LocalPlannerTest, ResolutionTestsBothEndsAndBisectsCoarseToFine)
{
    Robot& robot = lineRobot();
    LocalPlanner& planner = selectPlanner("Straight line - resolution");
    // The expected points inside the edge are given as multiples of the step, in the order the
    // method returns them.
    struct Case
    {
        const char* step;
        float length;
        std::vector<float> multiples;
    };
    // The list always has a first, then the inner points, then b. For example, step 0.5 and length
    // 2.5 give 0, 2.0, 1.0, 0.5, 1.5, 2.5. Edges no longer than a step have no inner points.
    const Case cases[] = {
        {"0.4", 4.0f, {8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {"0.5", 4.0f, {4, 2, 6, 1, 3, 5, 7}},
        {"0.5", 2.5f, {4, 2, 1, 3}},
        {"0.4", 0.8f, {1}},
        {"0.5", 0.5f, {}},
        {"0.5", 0.3f, {}},
        // 0.3, 0.8, 1.0 and 5.3 steps: no tested stretch is longer than a step.
        {"0.5", 0.15f, {}},
        {"0.5", 0.4f, {}},
        {"0.5", 0.5f, {}},
        {"0.5", 2.65f, {4, 2, 1, 3, 5}},
    };
    for (const Case& c : cases)
    {
        setStepSize(planner, c.step);
        const float step = std::stof(c.step);
        std::vector<float> expected{0.0f};
        for (float k : c.multiples)
            expected.push_back(k * step);
        expected.push_back(c.length);
        expectValues(
            firstValues(planner.interpolate(robot, CVector{0.0f}, CVector{c.length}, true)),
            expected, std::string("step ") + c.step + ", length " + std::to_string(c.length));
    }
}

TEST_F(LocalPlannerTest, NoTwoConsecutiveTestedConfigurationsAreFartherApartThanAStep)
{
    Robot& robot = lineRobot();
    for (const char* method : {"Straight line - resolution", "Straight line - incremental"})
    {
        LocalPlanner& planner = selectPlanner(method);
        for (const char* stepText : {"0.4", "0.05", "0.3"})
        {
            setStepSize(planner, stepText);
            const float step = std::stof(stepText);
            // Lengths from 0.01 to 7 in steps of 0.037 mostly fall between multiples of each step,
            // which tests the uneven last stretch.
            for (float length = 0.01f; length < 7.0f; length += 0.037f)
            {
                std::vector<float> tested =
                    firstValues(planner.interpolate(robot, CVector{0.0f}, CVector{length}, true));
                // The ends are vertices of the roadmap, tested on their own.
                tested.push_back(0.0f);
                tested.push_back(length);
                // The resolution method returns points coarse to fine, so they must be sorted by
                // position before the gaps between neighbours are measured.
                std::sort(tested.begin(), tested.end());
                // The relative slack of 1e-4 absorbs float rounding in positions built from
                // multiples of the step.
                for (std::size_t i = 1; i < tested.size(); ++i)
                    ASSERT_LE(tested[i] - tested[i - 1], step * (1.0f + 1e-4f))
                        << method << ", step " << stepText << ", length " << length;
            }
        }
    }
}

TEST_F(LocalPlannerTest, IncrementalYieldsStepsInOrderWithoutTheEnds)
{
    Robot& robot = lineRobot();
    LocalPlanner& planner = selectPlanner("Straight line - incremental");
    struct Case
    {
        float length;
        std::vector<float> values;
    };
    // No step is set in this test, yet every expected value is a multiple of 0.4.
    const Case cases[] = {
        {1.0f, {0.4f, 0.8f}},       // the last step lands within half a step of b
        {1.1f, {0.4f, 0.8f, 1.1f}}, // the overshooting step is clamped to b
        {2.0f, {0.4f, 0.8f, 1.2f, 1.6f, 2.0f}},
        {0.3f, {}}, // shorter than a step: nothing is tested
    };
    for (const Case& c : cases)
        expectValues(
            firstValues(planner.interpolate(robot, CVector{0.0f}, CVector{c.length}, true)),
            c.values, "length " + std::to_string(c.length));
}

TEST_F(LocalPlannerTest, DrawingUsesCoarserSteps)
{
    Robot& robot = lineRobot();
    LocalPlanner& planner = selectPlanner("Straight line - resolution");
    // With forChecking false the edge from 0 to 6 comes back in path order, ends included, in four
    // equal steps of 1.5.
    expectValues(firstValues(planner.interpolate(robot, CVector{0.0f}, CVector{6.0f}, false)),
                 {0.0f, 1.5f, 3.0f, 4.5f, 6.0f}, "drawing");
}

TEST_F(LocalPlannerTest, RotateAtSTurnsOnTheSpotAtTheFractionS)
{
    Robot& robot = addRobot(dofsText(dofText("translation", "x") + dofText("translation", "y") +
                                     dofText("rotation", "z")));
    LocalPlanner& planner = selectPlanner("Rotate-At-S");
    const std::vector<CVector> list =
        planner.interpolate(robot, CVector{0.0f, 0.0f, 0.0f}, CVector{2.0f, 0.0f, 1.0f}, true);

    // a, the translation to (1, 0, 0), the turn to (1, 0, 1), the translation to b; the
    // rotation changes only while the position stands still.
    ASSERT_GE(list.size(), 4u);
    EXPECT_TRUE(list.front().equals(CVector{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(list.back().equals(CVector{2.0f, 0.0f, 1.0f}));
    // secondCorner is set only if (1, 0, 1) appears after (1, 0, 0), so the order of the two
    // corners is checked too.
    bool firstCorner = false;
    bool secondCorner = false;
    for (const CVector& q : list)
    {
        firstCorner = firstCorner || q.equals(CVector{1.0f, 0.0f, 0.0f});
        secondCorner = secondCorner || (firstCorner && q.equals(CVector{1.0f, 0.0f, 1.0f}));
        // Exact equality is required: while the angle changes, the position must be exactly 1, not
        // merely close to it.
        if (q[2] > 0.0f && q[2] < 1.0f)
        {
            EXPECT_EQ(q[0], 1.0f);
        }
        if (q[0] < 1.0f)
        {
            EXPECT_EQ(q[2], 0.0f);
        }
        if (q[0] > 1.0f)
        {
            EXPECT_EQ(q[2], 1.0f);
        }
    }
    EXPECT_TRUE(firstCorner);
    EXPECT_TRUE(secondCorner);
}

TEST(RigidBodyInterpolatorTest, PeriodicAnglesTurnTheShorterWayAndWrap)
{
    struct Case
    {
        float from;
        float to;
        float expected;
    };
    // The shorter way from 6.0 to 0.2 has length 0.2 + 2π − 6 ≈ 0.4832, so half-way gives about
    // 6.2416. Going down from 0.2 gives 0.2 − 0.2416 + 2π, the same angle. At 0.75 the value is
    // about 6.3624, above 2π, and wraps to about 0.0792.
    const Case cases[] = {
        {6.0f, 0.2f, 6.0f + 0.5f * (0.2f + kTwoPi - 6.0f)},          // up through 2π
        {0.2f, 6.0f, 0.2f - 0.5f * (0.2f + kTwoPi - 6.0f) + kTwoPi}, // down through 0
        {1.0f, 2.0f, 1.5f},
        {2.0f, 1.0f, 1.5f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(RigidBodyInterpolator::interpolatePeriodic(c.from, c.to, 0.5f), c.expected,
                    1e-5f)
            << c.from << " to " << c.to;
    // Three quarters of the way from 6.0 up to 0.2 lies past 2π and wraps.
    EXPECT_NEAR(RigidBodyInterpolator::interpolatePeriodic(6.0f, 0.2f, 0.75f),
                6.0f + 0.75f * (0.2f + kTwoPi - 6.0f) - kTwoPi, 1e-5f);
}

TEST_F(LocalPlannerTest, QuaternionsAreInterpolatedSpherically)
{
    addRobot(dofsText(dofText("translation", "x") + dofText("translation", "y") +
                      dofText("translation", "z") + dofText("quaternion", "xyz")));
    const Quaternion end = fromEuler(0.0f, 0.0f, 1.0f);
    // The layout is x, y, z, then the quaternion as x, y, z, w. So a's final 1 is the identity,
    // and entries 5 and 6 are the quaternion's z and w.
    const CVector a{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const CVector b{2.0f, 0.0f, 0.0f, end.x, end.y, end.z, end.w};
    Metric& metric = *metrics_->activeAs<Metric>();
    const RigidBodyInterpolator interpolator(a, b, metric, 0.1f, false);
    // Half-way, the spherical interpolation should equal fromEuler with the third angle halved,
    // and the position should be exactly between 0 and 2.
    const CVector middle = interpolator.at(0.5f);
    const Quaternion half = fromEuler(0.0f, 0.0f, 0.5f);
    EXPECT_NEAR(middle[0], 1.0f, 1e-6f);
    EXPECT_NEAR(middle[5], half.z, 1e-5f);
    EXPECT_NEAR(middle[6], half.w, 1e-5f);
}

TEST_F(LocalPlannerTest, ANonPositiveStepMakesEdgesCollideAndIsReportedOnce)
{
    Robot& robot = lineRobot();
    for (const char* name :
         {"Straight line - resolution", "Straight line - incremental", "Rotate-At-S"})
    {
        for (const char* step : {"0", "-1", "nan"})
        {
            // Each planner and step value starts from an empty log, so the single expected message
            // covers both edges checked below.
            log_->clear();
            LocalPlanner& planner = selectPlanner(name);
            setStepSize(planner, step);
            EXPECT_TRUE(
                robot.collidesEdge(CVector{0.0f}, CVector{1.0f}, environment_->getSceneGroup()))
                << name << ", step " << step;
            EXPECT_TRUE(
                robot.collidesEdge(CVector{0.0f}, CVector{2.0f}, environment_->getSceneGroup()));
            EXPECT_EQ(log_->getMessages(),
                      std::vector<std::string>{"In RigidBodyInterpolator: stepSize <= 0!"});
            // Asked directly, each straight piece of the motion has only its ends.
            EXPECT_LE(planner.interpolate(robot, CVector{0.0f}, CVector{1.0f}, true).size(), 7u);
            // The positive step is restored before the next step value or method is tried.
            setStepSize(planner, "0.4");
        }
    }
}

TEST_F(LocalPlannerTest, EdgeChecksAreCountedPerMethodAndReset)
{
    Robot& robot = lineRobot();
    selectPlanner("Straight line - incremental");
    robot.collidesEdge(CVector{0.0f}, CVector{1.0f}, environment_->getSceneGroup());
    selectPlanner("Rotate-At-S");
    robot.collidesEdge(CVector{0.0f}, CVector{1.0f}, environment_->getSceneGroup());
    robot.collidesEdge(CVector{0.0f}, CVector{1.0f}, environment_->getSceneGroup());
    // One check was made with the incremental method and two with Rotate-At-S. The active method
    // counts only its own two, while the family total is 3 until resetCounters.
    EXPECT_EQ(planners_->getActivePlanner()->getEdgeChecks(), 2);
    EXPECT_EQ(planners_->getTotalEdgeChecks(), 3);
    planners_->resetCounters();
    EXPECT_EQ(planners_->getTotalEdgeChecks(), 0);
}

TEST_F(LocalPlannerTest, EdgesAreTestedAgainstTheScene)
{
    // A box robot of side 1 moving along x through a wall at x = 5.
    const int body = environment_->createGroup("body", environment_->getRobotsGroup(), 1);
    // The body spans x from −0.5 to 0.5 around its configuration, and the wall spans 4.9 to 5.1.
    environment_->createBox(body, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
    Robot& robot =
        addRobot(dofsText("<DOF name=\"body\" type=\"translation\" axis=\"x\"/>"), "body");
    addObstacle(4.9f, -5.0f, -5.0f, 5.1f, 5.0f, 5.0f);
    const int scene = environment_->getSceneGroup();
    for (const char* name :
         {"Straight line - resolution", "Straight line - incremental", "Rotate-At-S"})
    {
        selectPlanner(name);
        EXPECT_TRUE(robot.collidesEdge(CVector{0.0f}, CVector{10.0f}, scene)) << name;
        // At x = 4 the body's face reaches 4.5, short of the wall at 4.9. So the edge from 0 to 4
        // is free for every method, while the edge from 0 to 10 crosses the wall.
        EXPECT_FALSE(robot.collidesEdge(CVector{0.0f}, CVector{4.0f}, scene)) << name;
    }
}

TEST_F(LocalPlannerTest, LineCheckRejectsASegmentThroughAnObstacle)
{
    // The point robot's own group never collides, so only the line check can see the wall.
    addObstacle(-0.05f, -5.0f, -5.0f, 0.05f, 5.0f, 5.0f);
    Robot& point = *robots_->getActiveRobot();
    ASSERT_EQ(point.getName(), "Point");
    LocalPlanner& planner = selectPlanner("Straight line - resolution");
    const int scene = environment_->getSceneGroup();
    const CVector a{-1.0f, 0.0f, 0.0f};
    const CVector b{1.0f, 0.0f, 0.0f};
    // Both ends at x = ±1 are clear of the thin wall, so without the line check the edge is called
    // free.
    EXPECT_FALSE(planner.collidesEdge(point, scene, a, b));
    planner.getParameters().setParameter("Perform line check", "1");
    const int checksBefore = point.getCollisionChecks();
    EXPECT_TRUE(planner.collidesEdge(point, scene, a, b));
    // Turning the line check on adds exactly one collision check and finds the wall.
    EXPECT_EQ(point.getCollisionChecks(), checksBefore + 1);
}

TEST_F(LocalPlannerTest, TheFamilyItselfTestsNoEdge)
{
    Robot& robot = lineRobot();
    // The family has no collidesEdge of its own and aborts with this message, while its
    // interpolate returns an empty list.
    EXPECT_DEATH(planners_->collidesEdge(robot, 0, CVector{0.0f}, CVector{1.0f}),
                 "Method LocalPlanner::collidesEdge must be implemented!");
    EXPECT_TRUE(planners_->interpolate(robot, CVector{0.0f}, CVector{1.0f}, true).empty());
}
