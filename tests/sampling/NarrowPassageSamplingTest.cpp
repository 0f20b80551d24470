// The samplers that look for obstacles: Gaussian, bridge test, OBPRM, medial axis and
// nearest contact, and the retraction and contact search they share with the optimizers.
#include "SamplingTestSupport.h"

#include "sampling/BridgeSampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace planex;
using namespace planex::testing;

namespace
{

/// A planar point robot between two walls: y in [-3, -2] and [2, 3], longer than the
/// workspace (x in [-5, 5]), so the medial axis of the gap is the plane y = 0.
class CorridorTest : public SamplingTest
{
protected:
    void SetUp() override
    {
        // The walls run x from -10 to 10, beyond the workspace, so no sample can pass around them.
        SamplingTest::SetUp();
        addObstacle(-10.0f, -3.0f, -1.0f, 10.0f, -2.0f, 1.0f);
        addObstacle(-10.0f, 2.0f, -1.0f, 10.0f, 3.0f, 1.0f);
    }

    // The extents give the x range [-5, 5] and y range 6 that the tests rely on, with z fixed
    // because the workspace is planar.
    Robot& robot() { return pointRobot(10.0f, 6.0f, 0.0f); }
};

/// Two slabs, x in [-3, -1] and [1, 3], across a planar workspace x, y in [-4, 4]: every
/// free midpoint of two colliding points lies in the gap |x| < 1 between them.
class SlabsTest : public SamplingTest
{
protected:
    void SetUp() override
    {
        SamplingTest::SetUp();
        addObstacle(-3.0f, -10.0f, -1.0f, -1.0f, 10.0f, 1.0f);
        addObstacle(1.0f, -10.0f, -1.0f, 3.0f, 10.0f, 1.0f);
    }

    // Planar workspace with x and y in [-4, 4].
    Robot& robot() { return pointRobot(8.0f, 8.0f, 0.0f); }
};

} // namespace

TEST_F(SamplingTest, GaussianInAnEmptySceneFindsNothing)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    Sampling& gaussian = sampler("Gaussian");
    // Each call draws a pair, so the count grows by 2 per call. With no obstacles no pair
    // straddles a wall, so nothing is returned.
    for (int i = 1; i <= 10; ++i)
    {
        EXPECT_TRUE(gaussian.getSample(robot).empty());
        EXPECT_EQ(gaussian.getNrSamples(), 2 * i);
    }
}

TEST_F(CorridorTest, GaussianSamplesLieNearAWall)
{
    Robot& point = robot();
    Sampling& gaussian = sampler("Gaussian");
    int found = 0;
    // A sample is returned only when its partner collides. Many calls yield nothing, so only the
    // kept samples are checked.
    for (int i = 0; i < 400; ++i)
    {
        const CVector q = gaussian.getSample(point);
        if (q.empty())
            continue;
        ++found;
        EXPECT_FALSE(collides(point, q));
        // Sigma 0.03125 of the y range 6 is 0.1875; the colliding partner lies in a wall,
        // so the sample is within a few sigmas of one, never in the middle of the gap.
        EXPECT_LT(2.0f - std::abs(q[1]), 1.25f) << q[1];
    }
    EXPECT_GT(found, 0);
}

TEST_F(SamplingTest, SigmaOutsideTheUnitIntervalIsReported)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    Sampling& gaussian = sampler("Gaussian");
    setParameter(gaussian, "Sigma translation", "1.5");
    // A sigma of 1.5 refuses the sample and logs one message.
    EXPECT_TRUE(gaussian.getSample(robot).empty());
    ASSERT_EQ(log_->getMessages().size(), 1u);
    EXPECT_EQ(log_->getMessages().front(),
              "In: Gaussian, the parameter sigma should be between 0 and 1");

    CVector neighbor;
    const CVector q{1.0f, 2.0f, 3.0f};
    // With the arguments 0 and -0.1, the neighbour is q copied unchanged, and a second message is
    // logged.
    gaussian.gaussianNeighbor(*robot.getInfo(), q, 0.0f, -0.1f, neighbor);
    EXPECT_TRUE(neighbor.equals(q));
    EXPECT_EQ(log_->getMessages().size(), 2u);
}

TEST_F(SlabsTest, BridgeTestAlternatesPlainAndBridgeSamples)
{
    Robot& point = robot();
    auto& bridge = static_cast<BridgeSampling&>(sampler("Bridge test"));
    setParameter(bridge, "Sigma translation", "0.5");
    int successes = 0;
    int plainOutsideGap = 0;
    // The loop stops after 40 returned samples, or after 300 calls as a limit.
    for (int call = 0; call < 300 && successes < 40; ++call)
    {
        const CVector q = bridge.getSample(point);
        if (q.empty())
        {
            EXPECT_EQ(bridge.getBridgeCounter(), successes) << "a failed attempt is taken back";
            continue;
        }
        EXPECT_FALSE(collides(point, q));
        // Returned samples alternate: the second, fourth and later ones are bridge midpoints
        // inside the gap |x| < 1. The others are plain uniform samples, some beyond the slabs at
        // |x| > 3.
        if (successes % 2 == 1)
            EXPECT_LT(std::abs(q[0]), 1.0f) << "bridge midpoint " << successes;
        else if (std::abs(q[0]) > 3.0f)
            ++plainOutsideGap;
        ++successes;
        EXPECT_EQ(bridge.getBridgeCounter(), successes);
    }
    EXPECT_EQ(successes, 40);
    EXPECT_GT(plainOutsideGap, 0) << "the plain samples are uniform over the free space";
}

TEST_F(SamplingTest, BridgeIntervalBelowTwoIsReported)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    Sampling& bridge = sampler("Bridge test");
    setParameter(bridge, "Interval random sample", "1");
    // An interval of 1 is refused on every call, with one message each time.
    EXPECT_TRUE(bridge.getSample(robot).empty());
    EXPECT_TRUE(bridge.getSample(robot).empty());
    EXPECT_EQ(log_->getMessages(),
              (std::vector<std::string>(2, "The interval must be at least be 2")));
}

TEST_F(SamplingTest, ObprmKeepsFreeSamplesOnlyWhenAsked)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    Sampling& obprm = sampler("OBPRM");
    // In an empty scene OBPRM keeps nothing unless free samples are kept, and both phases count
    // toward the 10 samples.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(obprm.getSample(robot).empty());
    setParameter(obprm, "Keep collision free samples", "true");
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(obprm.getSample(robot).empty());
    EXPECT_EQ(obprm.getNrSamples(), 10);
}

TEST_F(SlabsTest, ObprmMovesCollidingSamplesOutOfTheSlabs)
{
    Robot& point = robot();
    Sampling& obprm = sampler("OBPRM");
    int found = 0;
    for (int i = 0; i < 100; ++i)
    {
        const CVector q = obprm.getSample(point);
        if (q.empty())
            continue;
        ++found;
        EXPECT_FALSE(collides(point, q));
        EXPECT_EQ(q[2], 0.0f) << "z has the single value 0 in a planar workspace";
    }
    EXPECT_GT(found, 10);
}

TEST_F(CorridorTest, MedialAxisSamplesLieOnTheMiddlePlane)
{
    Robot& point = robot();
    Sampling& medial = sampler("Medial axis");
    // A precision of 0.05 bounds the distance of the returned samples from the middle plane y = 0.
    setParameter(medial, "Precision", "0.05");
    int found = 0;
    for (int i = 0; i < 60; ++i)
    {
        const CVector q = medial.getSample(point);
        if (q.empty())
            continue;
        ++found;
        EXPECT_LE(std::abs(q[1]), 0.05f) << q[1];
        EXPECT_LE(std::abs(q[0]), 5.0f);
    }
    EXPECT_GT(found, 30) << "two thirds of the workspace are free";
    // Every call counts as a sample, even one that returns nothing.
    EXPECT_EQ(medial.getNrSamples(), 60);
}

TEST_F(CorridorTest, RetractionOfSingleConfigurations)
{
    Robot& point = robot();
    const CVector free{1.0f, 1.5f, 0.0f};
    const CVector inWall{-2.0f, 2.3f, 0.0f}; // nearest wall face: y = 2

    // The free point keeps its x and moves along y to within 0.01 of the medial plane.
    const CVector retracted = samplings_->retractToMedialAxis(point, free, 0.01f, false);
    ASSERT_EQ(retracted.size(), 3u);
    EXPECT_FLOAT_EQ(retracted[0], 1.0f);
    EXPECT_LE(std::abs(retracted[1]), 0.01f);

    // A point inside a wall gives nothing unless the last argument is true. With true, the point
    // is resolved and retracted to the middle as well.
    EXPECT_TRUE(samplings_->retractToMedialAxis(point, inWall, 0.01f, false).empty());
    const CVector resolved = samplings_->retractToMedialAxis(point, inWall, 0.01f, true);
    ASSERT_EQ(resolved.size(), 3u);
    EXPECT_LE(std::abs(resolved[1]), 0.01f);
}

TEST_F(SamplingTest, RetractionNeedsObstacles)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    // With no obstacles there is no medial axis, so the result is empty even with colliding starts
    // allowed.
    EXPECT_TRUE(
        samplings_->retractToMedialAxis(robot, CVector{0.0f, 0.0f, 0.0f}, 0.1f, true).empty());
}

TEST_F(SamplingTest, NearestContactOnFreePlanarSamples)
{
    const std::string bounds = "min=\"-5\" max=\"5\"";
    Robot& disc = sphereRobot(
        "disc", dof("disc", "translation", "x", bounds) + dof("disc", "translation", "y", bounds),
        "translating2d", 0.25f);
    Sampling& contact = sampler("Nearest contact");
    // The disc starts free, so nothing comes back until free samples are kept. Then each sample
    // has the disc's two values.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(contact.getSample(disc).empty());
    setParameter(contact, "Keep collision free samples", "true");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(contact.getSample(disc).size(), 2u);
    EXPECT_EQ(contact.getNrSamples(), 10);
}

TEST_F(SamplingTest, NearestContactPushesAPointOutOfABox)
{
    Robot& robot = pointRobot(20.0f, 20.0f, 20.0f);
    addObstacle(-2.0f, -2.0f, -2.0f, 2.0f, 2.0f, 2.0f);
    const CVector inside{1.5f, 0.0f, 0.0f}; // nearest face: x = 2
    // The box face is at x = 2, and stepping 0.5 out from x = 1.5 gives about 2.5 with y
    // unchanged.
    const CVector out = samplings_->findNearestContact(robot, inside, 0.5f, 5);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_FALSE(collides(robot, out));
    EXPECT_NEAR(out[0], 2.5f, 0.01f);
    EXPECT_NEAR(out[1], 0.0f, 0.01f);

    const CVector free{5.0f, 0.0f, 0.0f};
    // A free start is returned unchanged, and so is any start when the count is -1.
    EXPECT_TRUE(samplings_->findNearestContact(robot, free, 0.5f, 5).equals(free));
    EXPECT_TRUE(samplings_->findNearestContact(robot, inside, 0.5f, -1).equals(inside));
}

TEST_F(SamplingTest, NearestContactStaysInsideTheRanges)
{
    // The box fills the workspace: every way out leaves the DOF ranges.
    Robot& robot = pointRobot(4.0f, 4.0f, 4.0f);
    addObstacle(-3.0f, -3.0f, -3.0f, 3.0f, 3.0f, 3.0f);
    // The ±3 box covers every configuration the DOF ranges allow, so no contact is found. The
    // sampler also returns nothing on each call.
    EXPECT_TRUE(samplings_->findNearestContact(robot, CVector{1.0f, 0.5f, 0.0f}, 0.5f, 5).empty());
    Sampling& contact = sampler("Nearest contact");
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(contact.getSample(robot).empty());
}
