// The samplers that spread samples over the whole configuration space: grids and Halton.
#include "SamplingTestSupport.h"

#include "sampling/SamplingHalton.h"
#include "sampling/SamplingUniformGrid.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

/// The resolution of the level each sample came from, and how many samples each level gave.
std::map<float, int> samplesPerLevel(SamplingUniformGrid& grid, Robot& robot, int count)
{
    std::map<float, int> levels;
    for (int i = 0; i < count; ++i)
    {
        EXPECT_FALSE(grid.getSample(robot).empty()) << i;
        // The resolution is read after each draw, so the map counts how many samples each grid
        // level produced. The float keys compare exactly because the expected levels are powers of
        // two.
        ++levels[grid.getResolution()];
    }
    return levels;
}

/// The DOFs of a free-flying body: x, y and z in [-2, 6] and a quaternion.
std::string freeFlyingDofs()
{
    // Each range is 8 wide, so the Halton test below expects the value -2 + 8 times the radical
    // inverse.
    const std::string bounds = "min=\"-2\" max=\"6\"";
    return dofsText(dofText("translation", "x", bounds) + dofText("translation", "y", bounds) +
                    dofText("translation", "z", bounds) + dofText("quaternion", "xyz"));
}

} // namespace

TEST_F(SamplingTest, GridLevelsWithOneGriddedDof)
{
    struct Case
    {
        const char* sampler;
        std::map<float, int> levels;
    };
    // With one gridded DOF, "Uniform grid" gives R - 1 samples at resolution R (2, 4, 8 give 1, 3,
    // 7), while "Cell based" gives R samples from resolution 1 upward (1, 2, 4, 8), for totals of
    // 11 and 15.
    const Case cases[] = {
        {"Uniform grid", {{2.0f, 1}, {4.0f, 3}, {8.0f, 7}}},
        {"Cell based", {{1.0f, 1}, {2.0f, 2}, {4.0f, 4}, {8.0f, 8}}},
    };
    Robot& robot = pointRobot(8.0f, 8.0f, 8.0f);
    for (const Case& c : cases)
    {
        auto& grid = static_cast<SamplingUniformGrid&>(sampler(c.sampler));
        setParameter(grid, "Max nr of dofs", "1");
        int total = 0;
        for (const auto& [resolution, count] : c.levels)
            total += count;
        EXPECT_EQ(samplesPerLevel(grid, robot, total), c.levels) << c.sampler;
        EXPECT_EQ(grid.getNrSamples(), total);
        EXPECT_EQ(grid.getTotalGridSamples(), total);
    }
}

TEST_F(SamplingTest, UniformGridUsesDistinctLowerCellCornersOfALevel)
{
    Robot& robot = pointRobot(8.0f, 8.0f, 8.0f); // x in [-4, 4]: cells of 1 at R = 8
    auto& grid = static_cast<SamplingUniformGrid&>(sampler("Uniform grid"));
    setParameter(grid, "Max nr of dofs", "1");
    // Draws the 1 + 3 samples of resolutions 2 and 4, so the next seven draws all come from level
    // 8.
    draw(grid, robot, 1 + 3);
    std::set<float> corners;
    for (int i = 0; i < 7; ++i)
    {
        const CVector q = grid.getSample(robot);
        ASSERT_EQ(grid.getResolution(), 8.0f);
        // At R = 8, x in [-4, 4] is split into cells of width 1, so every sample lies on an
        // integer lower corner. Seven distinct corners are expected.
        EXPECT_FLOAT_EQ(q[0], std::round(q[0])) << q[0];
        corners.insert(q[0]);
    }
    EXPECT_EQ(corners.size(), 7u); // one cell of the eight is never used
}

TEST_F(SamplingTest, MaxResolutionEndsTheGrid)
{
    struct Case
    {
        const char* sampler;
        int samples; // with k = 2
    };
    // With two gridded DOFs the per-level counts are squared. Cell based gives 1 + 4 + 16 up to
    // resolution 4; Uniform grid gives 2² - 1 = 3 plus 4² - 1 = 15.
    const Case cases[] = {{"Cell based", 1 + 4 + 16}, {"Uniform grid", 3 + 15}};
    Robot& robot = pointRobot(8.0f, 8.0f, 8.0f);
    for (const Case& c : cases)
    {
        auto& grid = static_cast<SamplingUniformGrid&>(sampler(c.sampler));
        setParameter(grid, "Max resolution", "4");
        for (int i = 0; i < c.samples; ++i)
            ASSERT_FALSE(grid.getSample(robot).empty()) << c.sampler << " " << i;
        // Once the maximum resolution is used up, draws must come back empty and must not be
        // counted, and the resolution stays at 4.
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(grid.getSample(robot).empty()) << c.sampler;
        EXPECT_EQ(grid.getNrSamples(), c.samples) << c.sampler;
        EXPECT_EQ(grid.getResolution(), 4.0f);

        // An environment reset must restart the exhausted grid, so the next draw returns a sample
        // again.
        grid.reset(PRM_EVENT_ENVIRONMENT);
        EXPECT_FALSE(grid.getSample(robot).empty()) << c.sampler;
    }
    EXPECT_TRUE(log_->empty());
}

TEST_F(SamplingTest, GrowFactorOneStaysUniformRandom)
{
    Robot& robot = pointRobot(8.0f, 8.0f, 8.0f);
    for (const char* name : {"Uniform grid", "Cell based"})
    {
        auto& grid = static_cast<SamplingUniformGrid&>(sampler(name));
        // A grow factor of 1 never refines the grid, so the resolution must stay at 1. The twenty
        // x values must still all differ, as with uniform random sampling, while isStarted shows
        // the grid ran.
        setParameter(grid, "Grow factor", "1");
        std::set<float> xs;
        for (int i = 0; i < 20; ++i)
        {
            const CVector q = grid.getSample(robot);
            ASSERT_FALSE(q.empty()) << name;
            xs.insert(q[0]);
        }
        EXPECT_EQ(grid.getResolution(), 1.0f) << name;
        EXPECT_TRUE(grid.isStarted()) << name;
        EXPECT_EQ(xs.size(), 20u) << name;
    }
}

// Problem files cannot give such factors, but a host can set them: the grid must never
// turn an unbounded resolution into an integer (undefined behaviour), whatever it samples.
TEST_F(SamplingTest, GrowFactorsBeyondTheRangeStayDefined)
{
    Robot& robot = pointRobot(8.0f, 8.0f, 8.0f);
    for (const char* name : {"Uniform grid", "Cell based"})
    {
        for (const char* factor : {"nan", "inf", "-inf", "1e30", "-1e30", "-3", "0"})
        {
            auto& grid = static_cast<SamplingUniformGrid&>(sampler(name));
            // Each factor starts from a freshly reset grid rather than from the previous factor's
            // state. Only the shape of each sample is checked: empty or three values.
            grid.reset(PRM_EVENT_CONSTRUCTION);
            setParameter(grid, "Grow factor", factor);
            for (int i = 0; i < 20; ++i)
            {
                const CVector q = grid.getSample(robot);
                EXPECT_TRUE(q.empty() || q.size() == 3u) << name << " " << factor;
            }
        }
    }
}

TEST_F(SamplingTest, GridsReportAnImpossibleNumberOfDofs)
{
    // The line robot has one DOF, so only 1 is a valid maximum. Both 2 and 0 must give an empty
    // sample and the same single message, and neither may count a sample.
    Robot& line = addRobot(
        dofsText(dofText("translation", "x", "min=\"0\" max=\"1\""), "translating2d"), "Line");
    for (const char* name : {"Uniform grid", "Cell based"})
    {
        Sampling& grid = sampler(name);
        for (const char* k : {"2", "0"})
        {
            log_->clear();
            setParameter(grid, "Max nr of dofs", k);
            EXPECT_TRUE(grid.getSample(line).empty());
            ASSERT_EQ(log_->getMessages().size(), 1u);
            EXPECT_EQ(log_->getMessages().front(),
                      "The maximum number of dofs should be between 1 and 1!");
        }
        EXPECT_EQ(grid.getNrSamples(), 0);
    }
}

TEST_F(SamplingTest, HaltonStartsAtTheLowerEndsAndFollowsTheSequence)
{
    Robot& body = addRobot(freeFlyingDofs(), "Body");
    auto& halton = static_cast<SamplingHalton&>(sampler("Halton points"));
    // Six bases are expected before any draw; after the first sample on this body, a seventh base,
    // 17, is expected in the list.
    EXPECT_EQ(halton.getBases(), (std::vector<int>{2, 3, 5, 7, 11, 13}));

    const CVector first = halton.getSample(body);
    // Index 0 has radical inverse 0 in every base, so each translation is at its minimum of -2 and
    // the rotation is the identity quaternion (0, 0, 0, 1).
    EXPECT_TRUE(first.equals(CVector({-2.0f, -2.0f, -2.0f, 0.0f, 0.0f, 0.0f, 1.0f})));
    EXPECT_EQ(halton.getBases(), (std::vector<int>{2, 3, 5, 7, 11, 13, 17}));

    // n = 1: the radical inverse is 1 / base.
    const CVector second = halton.getSample(body);
    EXPECT_FLOAT_EQ(second[0], -2.0f + 8.0f / 2.0f);
    EXPECT_FLOAT_EQ(second[1], -2.0f + 8.0f / 3.0f);
    EXPECT_FLOAT_EQ(second[2], -2.0f + 8.0f / 5.0f);
    // The rotation values are Euler angles of 2π times the radical inverses 1/7, 1/11 and 1/13,
    // compared with the quaternion built from them.
    const Quaternion expected = fromEuler(kTwoPi / 7.0f, kTwoPi / 11.0f, kTwoPi / 13.0f);
    EXPECT_FLOAT_EQ(second[3], expected.x);
    EXPECT_FLOAT_EQ(second[6], expected.w);
    EXPECT_EQ(halton.getNrSamples(), 2);

    halton.reset(PRM_EVENT_ENVIRONMENT);
    // After an environment reset the sequence must restart at index 0 and repeat the first sample.
    EXPECT_TRUE(halton.getSample(body).equals(first));
}

TEST(SamplingHaltonTest, RadicalInverse)
{
    struct Case
    {
        int n;
        int base;
        double value;
    };
    // The digits of n in base b are mirrored about the radix point. For example, 5 is 12 in base
    // 3, which gives 0.21 in base 3, that is 2/3 + 1/9; 13 is 10 in base 13, which gives 1/169.
    const Case cases[] = {{0, 2, 0.0},
                          {1, 2, 0.5},
                          {2, 2, 0.25},
                          {3, 2, 0.75},
                          {5, 3, 2.0 / 3 + 1.0 / 9},
                          {1, 13, 1.0 / 13},
                          {13, 13, 1.0 / 169}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SamplingHalton::radicalInverse(c.n, c.base), c.value) << c.n;
}

TEST_F(SamplingTest, HaltonSeedsAndJitter)
{
    Robot& robot = pointRobot(10.0f, 10.0f, 10.0f);
    auto& halton = static_cast<SamplingHalton&>(sampler("Halton points"));
    setParameter(halton, "Seed", "5");
    halton.reset(PRM_EVENT_INIT);
    // Seed 5 sets the starting index to 5, while seed -1 must choose an index in [0, 2147483647]
    // and still sample.
    EXPECT_EQ(halton.getIndex(), 5);
    setParameter(halton, "Seed", "-1");
    halton.reset(PRM_EVENT_INIT);
    EXPECT_GE(halton.getIndex(), 0);
    EXPECT_LE(halton.getIndex(), 2147483647);
    EXPECT_FALSE(halton.getSample(robot).empty());

    // Full jitter leaves every value inside its range and moves it off the sequence.
    setParameter(halton, "Seed", "0");
    setParameter(halton, "Add randomness", "1");
    halton.reset(PRM_EVENT_INIT);
    // The first sample is skipped. With seed 0 and no jitter, the second sample's x would be -5 +
    // 10 / 2 = 0, so a non-zero value shows that the jitter moved it, and the loop checks it
    // stayed inside [-5, 5].
    halton.getSample(robot);
    const CVector jittered = halton.getSample(robot);
    EXPECT_NE(jittered[0], 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GE(jittered[i], -5.0f);
        EXPECT_LE(jittered[i], 5.0f);
    }
}

// "Uniform rotations" (off by default, as stored problems were planned) draws a free-flying
// body's rotations uniformly over all rotations: a share of (θ - sin θ) / π = 0.0075 turned
// less than 30 degrees from the identity, against more than ten times that without it.
TEST_F(SamplingTest, UniformRotationsSpreadTurnsOverAllRotations)
{
    Robot& body = addRobot(freeFlyingDofs(), "Body");
    Sampling& uniform = sampler("Uniform random");
    ASSERT_NE(uniform.getParameters().find("Uniform rotations"), nullptr);
    EXPECT_EQ(uniform.getParameters().find("Uniform rotations")->getValue(), "false");
    constexpr int kSamples = 20000;
    const float limit = kPi / 6.0f;
    // With θ = π/6 the expected count is about 0.0075 × 20000 = 150, and the tolerance of five
    // square roots is about 61.
    const double expected = (limit - std::sin(limit)) / kPi * kSamples;
    const Quaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    // "true" runs first; "false" then restores the default before the second check.
    for (const char* setting : {"true", "false"})
    {
        setParameter(uniform, "Uniform rotations", setting);
        int small = 0;
        for (int i = 0; i < kSamples; ++i)
        {
            const CVector q = uniform.getSample(body);
            ASSERT_EQ(q.size(), 7u);
            ASSERT_TRUE(Sampling::withinRanges(*body.getInfo(), q));
            // The quaternion starts at value 3, after the three translations.
            small += angleBetween(identity, quaternionAt(q.data() + 3)) < limit;
        }
        if (std::string(setting) == "true")
            EXPECT_NEAR(small, expected, 5.0 * std::sqrt(expected));
        else
            EXPECT_GT(small, 10.0 * expected);
    }
}
