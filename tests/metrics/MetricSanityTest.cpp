// Every metric of the catalogue, for every robot kind of the example problems: the distance
// is zero exactly for equal configurations, symmetric, obeys the triangle inequality, goes
// the short way round periodic angles and treats q and -q as one orientation; the
// interpolation between two configurations starts and ends at them.
#include "support/ExampleRobots.h"

#include "metrics/RigidBodyInterpolator.h"

#include <algorithm>

using namespace planex;
using namespace planex::testing;

namespace
{

/// Equal value for value within rounding, a quaternion up to its sign.
bool sameState(const RobotInfo& info, const CVector& x, const CVector& y)
{
    constexpr float kRounding = 1e-5f;
    std::size_t i = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const std::size_t count = static_cast<std::size_t>(dof.valueCount());
        float same = 0.0f;
        float negated = 0.0f;
        for (std::size_t k = i; k < i + count; ++k)
        {
            same = std::max(same, std::abs(x[k] - y[k]));
            negated = std::max(negated, std::abs(x[k] + y[k]));
        }
        const bool quaternion = dof.getType() == DofType::Quaternion;
        if (same > kRounding && !(quaternion && negated <= kRounding))
            return false;
        i += count;
    }
    return true;
}

class MetricSanityTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(MetricSanityTest, DistanceIsAMetricOnEveryRobotKind)
{
    for (const char* problem : kProblems)
    {
        SCOPED_TRACE(problem);
        Loaded loaded(problem);
        ASSERT_TRUE(loaded.metrics->selectMethod(GetParam()));
        Metric& metric = *loaded.metrics->activeAs<Metric>();
        const RobotInfo& info = *loaded.robot->getInfo();
        for (int n = 0; n < kTriples; ++n)
        {
            const CVector& a = loaded.samples[3 * n];
            const CVector& b = loaded.samples[3 * n + 1];
            const CVector& c = loaded.samples[3 * n + 2];
            for (const bool rotations : {false, true})
            {
                EXPECT_EQ(metric.distance(a, a, rotations), 0.0f);
                EXPECT_EQ(metric.distanceRoot(b, b, rotations), 0.0f);
                const float ab = metric.distanceRoot(a, b, rotations);
                EXPECT_NEAR(ab, metric.distanceRoot(b, a, rotations), slack(ab));
                const float bc = metric.distanceRoot(b, c, rotations);
                const float ac = metric.distanceRoot(a, c, rotations);
                EXPECT_LE(ac, ab + bc + slack(ab + bc)) << "sample " << n;
                EXPECT_NEAR(metric.distance(a, b, rotations), ab * ab, slack(ab * ab));
            }

            // The interpolation between two configurations starts and ends at them (a
            // quaternion may come back as -q, the same orientation).
            const RigidBodyInterpolator between(a, b, metric, 0.1f, false);
            EXPECT_TRUE(sameState(info, between.at(0.0f), a)) << "sample " << n;
            EXPECT_TRUE(sameState(info, between.at(1.0f), b)) << "sample " << n;

            // A periodic angle a full turn on, and a negated quaternion, are the same state.
            std::size_t index = 0;
            for (const RobotDof& dof : info.getDofs())
            {
                CVector same = a;
                if (dof.getType() == DofType::Quaternion)
                {
                    for (int k = 0; k < 4; ++k)
                        same[index + k] = -same[index + k];
                    EXPECT_NEAR(metric.distanceRoot(a, same, false), 0.0f, 1e-3f);
                }
                else if (dof.getType() == DofType::Rotation && dof.isPeriodic())
                {
                    same[index] += kTwoPi;
                    EXPECT_NEAR(metric.distanceRoot(a, same, false), 0.0f, 1e-3f);
                }
                index += static_cast<std::size_t>(dof.valueCount());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMetric, MetricSanityTest, ::testing::ValuesIn(methodNames("Metric")),
                         testName);

} // namespace
