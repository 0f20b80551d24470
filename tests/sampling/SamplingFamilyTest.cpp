// The sampling family: catalogue, counters, reset, and the robot-type refusal.
#include "SamplingTestSupport.h"

#include "sampling/BridgeSampling.h"
#include "sampling/SamplingUniformGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

TEST_F(SamplingTest, CatalogueInOrderWithUniformRandomActive)
{
    const std::vector<std::string> expected = {"Uniform random", "Uniform grid", "Cell based",
                                               "Halton points",  "OBPRM",        "Gaussian",
                                               "Bridge test",    "Medial axis",  "Nearest contact"};
    std::vector<std::string> names;
    std::vector<bool> free;
    for (const auto& method : samplings_->getMethods())
    {
        names.push_back(method->getName());
        free.push_back(static_cast<const Sampling&>(*method).returnsFreeSamples());
        EXPECT_EQ(method->getLog(), log_.get());
    }
    EXPECT_EQ(names, expected);
    // The first four samplers may return colliding configurations; the last five promise free
    // samples, which the conformance test checks with a collision query on every returned sample.
    EXPECT_EQ(free, (std::vector<bool>{false, false, false, false, true, true, true, true, true}));
    EXPECT_EQ(samplings_->getActiveSampler()->getName(), "Uniform random");
    EXPECT_EQ(samplings_->getName(), "Sampling");
}

TEST_F(SamplingTest, TotalIsTheSumMinusOneAndClearingZeroesEveryCounter)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    EXPECT_EQ(samplings_->getTotalNrSamples(), 0);
    // A first draw leaves the total at 0, because the total is expected to be the sum of all
    // per-sampler counters minus one. After three more uniform draws (4 in all) and two Halton
    // draws it is 4 + 2 - 1 = 5.
    sampler("Uniform random").getSample(robot);
    EXPECT_EQ(samplings_->getTotalNrSamples(), 0);
    draw(sampler("Uniform random"), robot, 3);
    draw(sampler("Halton points"), robot, 2);
    EXPECT_EQ(sampler("Uniform random").getNrSamples(), 4);
    EXPECT_EQ(samplings_->getTotalNrSamples(), 4 + 2 - 1);

    samplings_->clearNrSamples();
    // The loop walks every method, so a clear that zeroed only the active sampler's counter would
    // fail here.
    for (const auto& method : samplings_->getMethods())
        EXPECT_EQ(static_cast<const Sampling&>(*method).getNrSamples(), 0) << method->getName();
    EXPECT_EQ(samplings_->getTotalNrSamples(), 0);
}

TEST_F(SamplingTest, ResetReachesEverySampler)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    // Five grid draws must lift the resolution above its starting value of 1, and one bridge draw
    // must set its counter to 1, so that the reset below has something visible to undo.
    auto& grid = static_cast<SamplingUniformGrid&>(sampler("Uniform grid"));
    draw(grid, robot, 5);
    ASSERT_GT(grid.getResolution(), 1.0f);
    auto& bridge = static_cast<BridgeSampling&>(sampler("Bridge test"));
    bridge.getSample(robot); // a plain free sample in the empty scene
    ASSERT_EQ(bridge.getBridgeCounter(), 1);

    // At this point Bridge test is the active sampler, so the grid's return to resolution 1, not
    // started, with no grid samples, shows that the family reset reaches inactive samplers too.
    samplings_->resetMethods(PRM_EVENT_LOAD);
    EXPECT_EQ(grid.getResolution(), 1.0f);
    EXPECT_FALSE(grid.isStarted());
    EXPECT_EQ(grid.getTotalGridSamples(), 0);
    EXPECT_EQ(bridge.getBridgeCounter(), 0);
}

TEST_F(SamplingTest, ManipulatorsAreRefusedByTheWorkspaceSamplers)
{
    // Two rotation DOFs of robot type "manipulator". The three workspace samplers must return an
    // empty sample and log exactly one refusal naming the sampler.
    Robot& arm = addRobot(dofsText(dofText("rotation", "z", "min=\"0\" max=\"1\"") +
                                       dofText("rotation", "x", "min=\"0\" max=\"1\""),
                                   "manipulator"),
                          "Arm");
    for (const std::string name : {"OBPRM", "Medial axis", "Nearest contact"})
    {
        // The log is cleared for each name so that the size check counts only this sampler's
        // message.
        log_->clear();
        EXPECT_TRUE(sampler(name).getSample(arm).empty()) << name;
        ASSERT_EQ(log_->getMessages().size(), 1u) << name;
        EXPECT_EQ(log_->getMessages().front(), "The selected sampling method (" + name +
                                                   ") cannot handle the current robot type "
                                                   "(manipulator).");
    }
    log_->clear();
    // These samplers must accept the arm and log nothing. Their samples are not inspected, only
    // the log afterwards.
    for (const std::string name : {"Uniform random", "Halton points", "Gaussian", "Bridge test"})
    {
        EXPECT_TRUE(sampler(name).canHandleRobot(arm)) << name;
        sampler(name).getSample(arm);
    }
    EXPECT_TRUE(log_->empty());
}

TEST_F(SamplingTest, RangeCheckIgnoresUnsetBounds)
{
    // y has no bounds at all, z only a maximum: negative values are within range for both.
    Robot& robot =
        addRobot(dofsText(dofText("translation", "x", "min=\"-1\" max=\"1\"") +
                          dofText("translation", "y") + dofText("rotation", "z", "max=\"0.5\"")));
    const RobotInfo& info = *robot.getInfo();
    struct Case
    {
        CVector configuration;
        bool within;
    };
    // A value of -1e-30 is just below zero, yet y has no minimum and z only a maximum, so it is
    // within range. A value of -1.5 falls below x's minimum of -1, and 0.6 lies above z's maximum
    // of 0.5.
    const Case cases[] = {
        {CVector(0.0f, -25.0f, -3.0f), true},    {CVector(-1.0f, 1e6f, 0.5f), true},
        {CVector(-1.5f, 0.0f, 0.0f), false},     {CVector(0.0f, 0.0f, 0.6f), false},
        {CVector(0.0f, -1e-30f, -1e-30f), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sampling::withinRanges(info, c.configuration), c.within)
            << c.configuration[0] << " " << c.configuration[1] << " " << c.configuration[2];
}
