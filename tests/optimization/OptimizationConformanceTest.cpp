// Every optimizer, on the same paths: it keeps the endpoints, never lengthens the path,
// returns only free motions, terminates on degenerate paths and leaves the robot's
// clearance setting as it found it.

#include "OptimizationTestSupport.h"
#include "support/ExampleRobots.h"

#include "environment/CEnvironment.h"
#include "robots/Robot.h"
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

/// Slack for float sums when comparing path lengths.
constexpr float kLengthSlack = 1e-3f;

class OptimizerConformance : public OptimizationTest,
                             public ::testing::WithParamInterface<std::string>
{
protected:
    void SetUp() override
    {
        OptimizationTest::SetUp();
        seedRandom(7);
        // A tolerance that every optimizer honours: without it "Remove redundant configs"
        // would return its input.
        setParameter("Remove redundant configs", "Maximal difference distance", "0.5");
    }

    void expectConforming(const std::vector<CVector>& input, const std::vector<CVector>& output)
    {
        ASSERT_FALSE(output.empty());
        EXPECT_TRUE(output.front().equals(input.front()));
        EXPECT_TRUE(output.back().equals(input.back()));
        if (!raisesClearance(GetParam()))
        {
            EXPECT_LE(method(GetParam()).pathLength(output),
                      method(GetParam()).pathLength(input) + kLengthSlack);
        }
        EXPECT_TRUE(pathFree(output));
    }
};

TEST_P(OptimizerConformance, ZigZagKeepsEndsShortensNeverCollides)
{
    addDisc();
    const std::vector<CVector> input = zigZag();
    ASSERT_TRUE(pathFree(input));
    const std::vector<CVector> output = optimize(GetParam(), input);
    expectConforming(input, output);
    if (GetParam() == "Smooth all dofs" || GetParam() == "Remove useless nodes")
    {
        EXPECT_LT(method(GetParam()).pathLength(output), method(GetParam()).pathLength(input));
    }
}

TEST_P(OptimizerConformance, EmptyPathGivesEmptyResult)
{
    addDisc();
    EXPECT_TRUE(optimize(GetParam(), {}).empty());
}

TEST_P(OptimizerConformance, DegeneratePathsTerminateWithTheirEnds)
{
    addDisc();
    const CVector a{-4.0f, 0.0f};
    const CVector b{-4.0f, -3.0f};
    const std::vector<std::vector<CVector>> paths{
        {a},          // one node
        {a, b},       // two nodes
        {a, a, a},    // no length at all
        {a, b, b, b}, // all of the length on one segment
        {a, a, b},    // the first segment without length
    };
    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.size());
        expectConforming(path, optimize(GetParam(), path));
    }
}

TEST_P(OptimizerConformance, RobotWithoutWeightsTerminates)
{
    // Every distance is 0: there is no length to shorten and no DOF to choose.
    addDisc(translation("x", "0") + translation("y", "0"));
    const std::vector<CVector> input = zigZag();
    const std::vector<CVector> output = optimize(GetParam(), input);
    ASSERT_FALSE(output.empty());
    EXPECT_TRUE(output.front().equals(input.front()));
    EXPECT_TRUE(output.back().equals(input.back()));
}

TEST_P(OptimizerConformance, StopRequestedBeforeTheCallKeepsThePath)
{
    addDisc();
    const std::vector<CVector> input = zigZag();
    const std::vector<CVector> output = optimize(GetParam(), input, true);
    // Only "Remove redundant configs" and the clearance optimizers still densify; nothing is
    // removed or moved.
    if (GetParam() != "Remove redundant configs" && !raisesClearance(GetParam()))
    {
        ASSERT_EQ(output.size(), input.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            EXPECT_TRUE(output[i].equals(input[i])) << i;
    }
    expectConforming(input, output);
}

TEST_P(OptimizerConformance, ClearanceSettingIsRestored)
{
    Robot& disc = addDisc();
    disc.getParameters().setParameter("Clearance", "0.1");
    environment_->setClearance(disc.getGroup(), disc.getClearance());
    // 0.5 from the box: free under 0.1, colliding under a clearance of 0.75.
    const CVector nearBox{kBoxHalf + kDiscRadius + 0.5f, 0.0f};
    ASSERT_FALSE(disc.collides(nearBox, environment_->getSceneGroup()));
    if (method(GetParam()).getParameters().find("Minimal clearance") != nullptr)
        setParameter(GetParam(), "Minimal clearance", "0.75");

    for (const bool stopped : {false, true})
    {
        SCOPED_TRACE(stopped);
        optimize(GetParam(), zigZag(), stopped);
        EXPECT_EQ(disc.getParameters().find("Clearance")->getValue(), "0.1");
        EXPECT_EQ(disc.getClearance(), 0.1f);
        EXPECT_FALSE(disc.collides(nearBox, environment_->getSceneGroup()));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOptimizer, OptimizerConformance,
                         ::testing::ValuesIn(methodNames("Optimization")),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         {
                             std::string name;
                             for (const char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                                 else if (c == '*')
                                     name += "Star";
                             return name;
                         });

} // namespace
