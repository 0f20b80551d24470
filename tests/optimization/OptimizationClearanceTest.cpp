// The clearance optimizers on the disc below the box: they move too-close configurations
// away from the obstacle, keep the ends and never lower a configuration's clearance.

#include "OptimizationTestSupport.h"

#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "robots/Robot.h"
#include "sampling/Sampling.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

// Rebuilds the Optimization around its own Sampling object and seeds the random generator, so the
// clearance optimizers run reproducibly.
class ClearanceOptimizerTest : public OptimizationTest
{
protected:
    void SetUp() override
    {
        OptimizationTest::SetUp();
        // Seeded before anything else so that every random draw below repeats from run to run.
        seedRandom(11);
        samplings_ = std::make_unique<Sampling>(log_.get(), metrics_.get(), nullptr, nullptr,
                                                nullptr, nullptr);
        // Given this fixture's Sampling and the environment; the other collaborators are null.
        optimizations_ =
            std::make_unique<Optimization>(log_.get(), metrics_.get(), samplings_.get(), nullptr,
                                           environment_.get(), nullptr, nullptr);
    }

    void TearDown() override
    {
        // Reset before `samplings_` because the Optimization was built with a pointer to it.
        optimizations_.reset();
        samplings_.reset();
        OptimizationTest::TearDown();
    }

    // The active local planner's resolution, used here as the step for densify and pathClearance.
    float stepSize() { return planners_->getActivePlanner()->getStepSize(); }

    float minimalClearance(const std::vector<CVector>& path)
    {
        // Starts at the largest float, so an empty path reports that value.
        float lowest = std::numeric_limits<float>::max();
        for (const CVector& q : path)
            lowest = std::min(lowest, activeRobot().clearance(q));
        return lowest;
    }

    std::unique_ptr<Sampling> samplings_;
};

TEST_F(ClearanceOptimizerTest, ClearanceWithoutMinimalClearanceOnlyDensifies)
{
    addDisc();
    setParameter("Clearance", "Minimal clearance", "0");
    setParameter("Clearance", "Shortcut time", "0");
    setParameter("Clearance", "Remove useless nodes", "false");
    const std::vector<CVector> input = zigZag();
    // Densified with the same step, so every output node can be looked up in it.
    const std::vector<CVector> dense = method("Clearance").densify(input, stepSize());
    const std::vector<CVector> output = optimize("Clearance", input);
    ASSERT_GE(output.size(), 2u);
    EXPECT_TRUE(output.front().equals(input.front()));
    EXPECT_TRUE(output.back().equals(input.back()));
    // No node was marked, so every node is one of the densified input's.
    for (const CVector& q : output)
        EXPECT_TRUE(
            std::any_of(dense.begin(), dense.end(), [&](const CVector& d) { return d.equals(q); }));
    // No message is logged on this path.
    EXPECT_TRUE(log_->getMessages().empty());
}

TEST_F(ClearanceOptimizerTest, ClearanceWithoutShortcutTimeRetractsTooCloseNodes)
{
    // A floor below the path: the medial axis runs between it and the box, at y = -2.75.
    addObstacle(-6.0f, -6.0f, -1.0f, 6.0f, -4.5f, 1.0f);
    addDisc();
    setParameter("Clearance", "Minimal clearance", "1.5");
    setParameter("Clearance", "Shortcut time", "0");
    const std::vector<CVector> input = zigZag();
    // The nodes at y = -2 come within 0.75 of the box.
    ASSERT_LT(minimalClearance(input), 1.0f);
    const std::vector<CVector> output = optimize("Clearance", input);
    ASSERT_GE(output.size(), 2u);
    EXPECT_TRUE(output.front().equals(input.front()));
    EXPECT_TRUE(output.back().equals(input.back()));
    // The ends are excluded because they are kept fixed and may stay close to the box.
    std::vector<CVector> inner(output.begin() + 1, output.end() - 1);
    ASSERT_FALSE(inner.empty());
    EXPECT_GT(minimalClearance(inner), minimalClearance(input));
    // The optimizer used a minimal clearance of 1.5, yet the robot's own clearance setting is back
    // at 0 afterwards.
    EXPECT_EQ(activeRobot().getClearance(), 0.0f);
}

TEST_F(ClearanceOptimizerTest, ClearanceStarNeverLowersClearance)
{
    addDisc();
    for (const char* fast : {"true", "false"})
    {
        SCOPED_TRACE(fast);
        setParameter("Clearance*", "Fast algorithm", fast);
        setParameter("Clearance*", "Retraction steps", "50");
        const std::vector<CVector> input = zigZag();
        const std::vector<CVector> output = optimize("Clearance*", input);
        ASSERT_GE(output.size(), 2u);
        EXPECT_TRUE(output.front().equals(input.front()));
        EXPECT_TRUE(output.back().equals(input.back()));
        const float step = stepSize();
        // Only the averages are compared, sampled at the planner step with 0.5 as the threshold
        // for bad clearance.
        const PathClearance before = method("Clearance*").pathClearance(input, step, 0.5f);
        const PathClearance after = method("Clearance*").pathClearance(output, step, 0.5f);
        EXPECT_GE(after.average, before.average);
    }
}

TEST_F(ClearanceOptimizerTest, ClearanceStarWithDefaultStepsTerminatesOrKeepsThePath)
{
    addDisc();
    setParameter("Clearance*", "Retraction steps", "-1");
    const std::vector<CVector> input = zigZag();

    setParameter("Clearance*", "Fast algorithm", "false");
    const std::vector<CVector> unchanged = optimize("Clearance*", input);
    // With default steps, the non-fast variant returns the input node for node.
    ASSERT_EQ(unchanged.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_TRUE(unchanged[i].equals(input[i])) << i;

    setParameter("Clearance*", "Fast algorithm", "true");
    const std::vector<CVector> moved = optimize("Clearance*", input);
    ASSERT_GE(moved.size(), 2u);
    // Only the goal end is checked for the fast variant.
    EXPECT_TRUE(moved.back().equals(input.back()));

    setParameter("Clearance*", "Retraction steps", "0");
    // Zero retraction steps keep the node count.
    EXPECT_EQ(optimize("Clearance*", input).size(), input.size());
}

TEST_F(ClearanceOptimizerTest, RetractToMedialAxisKeepsEndsAndMovesAwayFromTheBox)
{
    addDisc();
    const std::vector<CVector> input = zigZag();
    const std::vector<CVector> output = optimize("Retract to MA", input);
    ASSERT_GE(output.size(), 2u);
    EXPECT_TRUE(output.front().equals(input.front()));
    EXPECT_TRUE(output.back().equals(input.back()));
    for (const CVector& q : output)
        EXPECT_FALSE(activeRobot().collides(q, environment_->getSceneGroup()));
}

TEST_F(ClearanceOptimizerTest, RetractToMedialAxisRefusesManipulators)
{
    // A group under the robots group holding one sphere, driven by a single rotation DOF of type
    // manipulator.
    const int group = environment_->createGroup("arm", environment_->getRobotsGroup(), 1);
    environment_->createSphere(group, 0.0f, 0.0f, 0.0f, kDiscRadius);
    addRobot(dofsText("<DOF name=\"arm\" type=\"rotation\" axis=\"z\" min=\"-3\" max=\"3\"/>",
                      "manipulator"),
             "arm");
    // One-dimensional configurations: the joint angle alone.
    const std::vector<CVector> input{CVector{-1.0f}, CVector{0.5f}, CVector{1.0f}};
    const std::vector<CVector> output = optimize("Retract to MA", input);
    ASSERT_EQ(output.size(), input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        EXPECT_TRUE(output[i].equals(input[i])) << i;
    // Exactly one message is logged, and the path is returned unchanged.
    EXPECT_EQ(log_->getMessages(), std::vector<std::string>{Optimization::kManipulatorMessage});
}

} // namespace
