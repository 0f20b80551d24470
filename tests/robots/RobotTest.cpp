/*
 * Covers single robots: how placeAt moves a robot's group from a configuration, collision and
 * clearance tests with their counters, cloning a robot's info into another group, the animation
 * copy, and the point robot's exact tests. The placement fixture makes a group "body" under the
 * robots group. It adds a sphere of radius 0.25 to that group, builds a text-described robot on
 * the group, and probes the sphere's position with point-collision queries.
 */
#include "RobotsTestSupport.h"

#include "robots/PointRobot.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

/// A robot group "body" holding a sphere of radius 0.25 at `offset` in the body's frame.
class RobotPlacementTest : public RobotsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because it creates the environment the group is made in.
        RobotsTest::SetUp();
        body_ = environment_->createGroup("body", environment_->getRobotsGroup(), 1);
    }

    // Each call adds another sphere to "body" before the robot is built, so a test that calls it
    // twice would place two spheres.
    Robot& bodyRobot(const std::string& dofs, std::array<float, 3> offset = {0.0f, 0.0f, 0.0f})
    {
        environment_->createSphere(body_, offset[0], offset[1], offset[2], 0.25f);
        return addRobot(dofsText(dofs), "body");
    }

    static std::string bodyDof(const char* type, const char* axis)
    {
        return std::string("<DOF name=\"body\" type=\"") + type + "\" axis=\"" + axis + "\"/>";
    }

    /// True when the body's sphere covers the point.
    bool bodyAt(float x, float y, float z)
    {
        return environment_->checkPointCollision(body_, x, y, z) > 0;
    }

    // -1 until SetUp creates the group. The clone test compares against it.
    int body_ = -1;
};

} // namespace

TEST_F(RobotPlacementTest, TranslationsOfOneGroupArePlacedTogether)
{
    Robot& robot = bodyRobot(bodyDof("translation", "x") + bodyDof("translation", "y") +
                             bodyDof("translation", "z"));
    robot.placeAt(CVector{1.0f, 2.0f, 3.0f}, *robot.getInfo());
    EXPECT_TRUE(bodyAt(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(bodyAt(0.0f, 0.0f, 0.0f));
}

TEST_F(RobotPlacementTest, MissingAxesAreZero)
{
    Robot& robot = bodyRobot(bodyDof("translation", "x") + bodyDof("translation", "z"));
    robot.placeAt(CVector{3.0f, 5.0f}, *robot.getInfo());
    EXPECT_TRUE(bodyAt(3.0f, 0.0f, 5.0f));
}

TEST_F(RobotPlacementTest, DofsOfOneGroupThatAreNotAdjacentArePlacedSeparately)
{
    // x and y are split by a rotation: the y call comes last and sets x back to 0.
    Robot& robot = bodyRobot(bodyDof("translation", "x") + bodyDof("rotation", "z") +
                             bodyDof("translation", "y"));
    // The x DOF takes 4 and the y DOF takes 7. Because the later y placement resets x, the sphere
    // ends at (0, 7, 0).
    robot.placeAt(CVector{4.0f, 0.0f, 7.0f}, *robot.getInfo());
    EXPECT_TRUE(bodyAt(0.0f, 7.0f, 0.0f));
    EXPECT_FALSE(bodyAt(4.0f, 7.0f, 0.0f));
}

TEST_F(RobotPlacementTest, QuaternionsAndRotationsTurnTheGroup)
{
    Robot& robot = bodyRobot(bodyDof("translation", "x") + bodyDof("translation", "y") +
                                 bodyDof("translation", "z") + bodyDof("quaternion", "xyz"),
                             {2.0f, 0.0f, 0.0f});
    const Quaternion quarter = fromEuler(0.0f, 0.0f, kPi / 2.0f);
    // The sphere sits 2 along the body's x. A quarter turn about z moves it to (0, 2), and the x
    // translation of 1 then gives (1, 2, 0).
    robot.placeAt(CVector{1.0f, 0.0f, 0.0f, quarter.x, quarter.y, quarter.z, quarter.w},
                  *robot.getInfo());
    EXPECT_TRUE(bodyAt(1.0f, 2.0f, 0.0f));

    // A negative angle is the same turn as its positive counterpart; the position stays.
    Robot& turning = addRobot(dofsText(bodyDof("rotation", "z")), "body");
    // The second robot shares the body group and has only a z rotation. The translation of 1 set
    // above stays, and -π/2 sends the offset to (0, -2).
    turning.placeAt(CVector{-kPi / 2.0f}, *turning.getInfo());
    EXPECT_TRUE(bodyAt(1.0f, -2.0f, 0.0f));
}

TEST_F(RobotPlacementTest, PlacingDoesNotReadPastAShortConfiguration)
{
    Robot& robot = bodyRobot(bodyDof("translation", "x") + bodyDof("translation", "y") +
                             bodyDof("translation", "z"));
    robot.placeAt(CVector{1.0f, 1.0f, 1.0f}, *robot.getInfo());
    // A one-value configuration for three translations leaves the group where it was.
    robot.placeAt(CVector{5.0f}, *robot.getInfo());
    EXPECT_TRUE(bodyAt(1.0f, 1.0f, 1.0f));
}

TEST_F(RobotPlacementTest, CollisionTestsPlaceTheRobotAndAreCounted)
{
    Robot& robot = bodyRobot(bodyDof("translation", "x") + bodyDof("translation", "y"));
    addObstacle(2.0f, -1.0f, -1.0f, 3.0f, 1.0f, 1.0f);
    const int scene = environment_->getSceneGroup();
    EXPECT_FALSE(robot.collides(CVector{0.0f, 0.0f}, scene));
    EXPECT_TRUE(robot.collides(CVector{2.5f, 0.0f}, scene));
    // At x = 1.8 the sphere reaches 1.8 + 0.25 = 2.05, past the obstacle face at x = 2.
    EXPECT_TRUE(robot.collides(CVector{1.8f, 0.0f}, scene));
    // Each collides call counts one check, so three calls give 3.
    EXPECT_EQ(robot.getCollisionChecks(), 3);

    // At the origin the sphere surface is 0.25 from centre, and the box face is at x = 2, giving a
    // clearance of 2 - 0.25 = 1.75.
    EXPECT_NEAR(robot.clearance(CVector{0.0f, 0.0f}), 1.75f, 1e-4f);

    // The reset must zero the counter of every member, not only the active one.
    robots_->resetCounters();
    for (const auto& method : robots_->getMethods())
        EXPECT_EQ(static_cast<Robot&>(*method).getCollisionChecks(), 0);
}

TEST_F(RobotPlacementTest, ACloneMovesIndependentlyOfTheRobot)
{
    Robot& robot = bodyRobot(bodyDof("translation", "x") + bodyDof("translation", "y") +
                             bodyDof("translation", "z"));
    const int copies = environment_->createGroup("copies", 0, 1);
    // The copy gets a new root group under "copies", and its DOFs refer to that copy rather than
    // to body_.
    const std::unique_ptr<RobotInfo> copy = robot.getInfo()->cloneInto(copies);
    ASSERT_GE(copy->getRootGroup(), 0);
    EXPECT_NE(copy->getRootGroup(), body_);
    EXPECT_EQ(copy->getDof(0).getGroup(), copy->getRootGroup());
    EXPECT_EQ(copy->getConfigSize(), 3);
    EXPECT_EQ(copy->getName(), "body");

    // Placing through the copy's info moves only the copy, so the original sphere stays at the
    // origin.
    robot.placeAt(CVector{5.0f, 0.0f, 0.0f}, *copy);
    EXPECT_GT(environment_->checkPointCollision(copies, 5.0f, 0.0f, 0.0f), 0);
    EXPECT_TRUE(bodyAt(0.0f, 0.0f, 0.0f));
    // The label keeps naming the original.
    EXPECT_EQ(environment_->getID("body"), body_);
}

TEST_F(RobotPlacementTest, AnimationCopyLivesInTheAnimationGroup)
{
    Robot& robot = bodyRobot(bodyDof("translation", "x"));
    robot.placeAnimationCopy();
    ASSERT_NE(robot.getAnimationCopy(), nullptr);
    const int first = robot.getAnimationCopy()->getRootGroup();
    EXPECT_GE(first, 0);
    // Each call builds a fresh copy with a new root group.
    robot.placeAnimationCopy();
    EXPECT_NE(robot.getAnimationCopy()->getRootGroup(), first);
}

TEST_F(RobotsTest, PointRobotTestsPointsAndSegmentsExactly)
{
    // A wall far thinner than any step between the two free ends.
    addObstacle(-0.001f, -5.0f, -5.0f, 0.001f, 5.0f, 5.0f);
    // The plain fixture's active robot is the lookup table's point robot.
    Robot& point = *robots_->getActiveRobot();
    ASSERT_EQ(point.getName(), "Point");
    const int scene = environment_->getSceneGroup();
    const CVector a{-3.0f, 0.0f, 0.0f};
    const CVector b{3.0f, 0.0f, 0.0f};
    EXPECT_FALSE(point.collides(a, scene));
    EXPECT_FALSE(point.collides(b, scene));
    EXPECT_TRUE(point.collides(CVector{0.0f, 1.0f, 2.0f}, scene));
    EXPECT_EQ(point.getCollisionChecks(), 3);
    // Even steps far coarser than the wall's 0.002 thickness find the crossing. The second edge
    // from (-3, 0, 0) to (-1, 4, 0) stays on the free side.
    for (const char* step : {"0.4", "2"})
    {
        planners_->getActivePlanner()->getParameters().setParameter("Step size", step);
        EXPECT_TRUE(point.collidesEdge(a, b, scene)) << step;
        EXPECT_FALSE(point.collidesEdge(a, CVector{-1.0f, 4.0f, 0.0f}, scene)) << step;
    }
    EXPECT_EQ(planners_->getTotalEdgeChecks(), 0); // the local planner is not asked
}
