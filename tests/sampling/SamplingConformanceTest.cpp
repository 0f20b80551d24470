// Every sampler, for a point robot in the maze and a free-flying body in the narrow-passage
// scene: each sample is empty or a configuration of the robot's size inside its DOF ranges,
// free whenever the sampler promises free samples, and counted.
#include "SamplingTestSupport.h"
#include "support/ExampleRobots.h"

#include "robots/RobotInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace planex;
using namespace planex::testing;

namespace
{

/// Samples drawn per sampler and robot: enough to reach every branch of the narrow-passage
/// samplers in these scenes, few enough for the sanitizer build.
constexpr int kSamples = 25;
/// Slack for the float rounding of min + (max - min) * u.
constexpr float kRangeSlack = 1e-4f;

class SamplerConformanceTest : public SamplingTest,
                               public ::testing::WithParamInterface<std::string>
{
protected:
    void checkSamples(Robot& robot)
    {
        Sampling& sampling = sampler(GetParam());
        const RobotInfo& info = *robot.getInfo();
        const int before = sampling.getNrSamples();
        int returned = 0;
        for (int n = 0; n < kSamples; ++n)
        {
            const CVector q = sampling.getSample(robot);
            if (q.empty())
                continue;
            ++returned;
            ASSERT_EQ(q.size(), static_cast<std::size_t>(info.getConfigSize()));
            std::size_t i = 0;
            for (const RobotDof& dof : info.getDofs())
            {
                if (dof.getType() == DofType::Quaternion)
                {
                    const float norm = std::sqrt(q[i] * q[i] + q[i + 1] * q[i + 1] +
                                                 q[i + 2] * q[i + 2] + q[i + 3] * q[i + 3]);
                    EXPECT_NEAR(norm, 1.0f, 1e-3f);
                }
                else
                {
                    const float slack = kRangeSlack * (1.0f + std::abs(dof.getMax()));
                    EXPECT_GE(q[i], dof.getMin() - slack) << "value " << i;
                    EXPECT_LE(q[i], dof.getMax() + slack) << "value " << i;
                }
                i += static_cast<std::size_t>(dof.valueCount());
            }
            if (sampling.returnsFreeSamples())
            {
                EXPECT_FALSE(collides(robot, q)) << "sample " << n;
            }
        }
        EXPECT_GE(sampling.getNrSamples() - before, returned);
        EXPECT_TRUE(log_->empty()) << log_->getMessages().front();
    }
};

} // namespace

TEST_P(SamplerConformanceTest, PointRobotInTheMaze)
{
    loadScene("../scenes/maze.xml");
    checkSamples(pointRobot(40.0f, 40.0f, 0.0f));
}

TEST_P(SamplerConformanceTest, RigidBodyInTheNarrowPassage)
{
    loadScene("../scenes/narrow_passage.xml");
    ASSERT_TRUE(robots_->addRobotFile("../robots/rigid_body.xml"));
    robots_->setWorkspaceBounds(CVector{40.0f, 40.0f, 40.0f});
    checkSamples(*robots_->getActiveRobot());
}

INSTANTIATE_TEST_SUITE_P(EverySampler, SamplerConformanceTest,
                         ::testing::ValuesIn(methodNames("Sampling")),
                         [](const ::testing::TestParamInfo<std::string>& info)
                         {
                             std::string name = info.param;
                             for (char& c : name)
                             {
                                 if (c == ' ')
                                     c = '_';
                             }
                             return name;
                         });
