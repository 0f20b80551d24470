// The point robot's distance queries measure from its point, wherever the configuration puts
// it, while its collision tests stay exact.

#include "RobotsTestSupport.h"

#include "robots/PointRobot.h"

#include <cmath>

namespace planex::testing
{
namespace
{

class PointRobotClearanceTest : public RobotsTest
{
protected:
    void SetUp() override
    {
        RobotsTest::SetUp();
        // A box spanning x 2..3, y -1..1, z -1..1.
        addObstacle(2.0f, -1.0f, -1.0f, 3.0f, 1.0f, 1.0f);
        point_ = dynamic_cast<PointRobot*>(robots_->getActiveRobot());
        ASSERT_NE(point_, nullptr);
    }

    PointRobot* point_ = nullptr;
};

/// The probe's radius: distances from its surface fall short of the point's by this much.
constexpr float kTolerance = 2e-4f;

TEST_F(PointRobotClearanceTest, ClearanceIsTheDistanceFromThePointToTheScene)
{
    struct Case
    {
        CVector q;
        float distance;
    };
    const Case cases[] = {
        {CVector{0.0f, 0.0f, 0.0f}, 2.0f}, // in front of the face x = 2
        {CVector{5.0f, 0.5f, 0.0f}, 2.0f}, // behind the face x = 3
        {CVector{2.5f, 4.0f, 0.0f}, 3.0f}, // above the face y = 1
        {CVector{6.0f, 5.0f, 0.0f}, 5.0f}, // off the edge (3, 1): a 3-4-5 triangle
        {CVector{1.9f, 0.0f, 0.5f}, 0.1f}, // close to the face
        {CVector{2.5f, 0.0f, 0.0f}, 0.0f}, // inside the box
    };
    for (const Case& c : cases)
        EXPECT_NEAR(point_->clearance(c.q), c.distance, kTolerance) << c.q[0] << ' ' << c.q[1];
    // Moving the point changes the answer: the query follows the configuration.
    EXPECT_NEAR(point_->clearance(CVector{-3.0f, 0.0f, 0.0f}), 5.0f, kTolerance);
}

TEST_F(PointRobotClearanceTest, ProbeFollowsThePointAndLeavesCollisionTestsExact)
{
    const int scene = environment_->getSceneGroup();
    const int probe = point_->placeForDistanceQuery(CVector{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(probe, point_->getProbeGroup());
    EXPECT_NE(probe, point_->getGroup());
    float onProbe[3];
    float onScene[3];
    EXPECT_NEAR(environment_->closestPair(probe, scene, onProbe, onScene), 1.0f, kTolerance);
    EXPECT_NEAR(onScene[0], 2.0f, 1e-5f);
    EXPECT_NEAR(onProbe[0], 1.0f, kTolerance);

    // A point just outside the box is free although the probe sphere would reach it.
    EXPECT_FALSE(point_->collides(CVector{1.99995f, 0.0f, 0.0f}, scene));
    EXPECT_TRUE(point_->collides(CVector{2.0f, 0.0f, 0.0f}, scene));
}

TEST_F(PointRobotClearanceTest, ClearanceWithAnEmptySceneReportsNoPair)
{
    environment_->emptyGroup(environment_->getSceneGroup());
    EXPECT_GE(point_->clearance(CVector{0.0f, 0.0f, 0.0f}), 1e30f);
}

} // namespace
} // namespace planex::testing
