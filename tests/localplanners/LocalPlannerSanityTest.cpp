// Every local planner of the catalogue, for every robot kind of the example problems: a
// motion goes from its first configuration to its second in steps no longer than the
// motion, never the long way round an angle, and is no detour.
#include "support/ExampleRobots.h"

using namespace planex;
using namespace planex::testing;

namespace
{

class LocalPlannerSanityTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(LocalPlannerSanityTest, EveryMotionCoversTheWayBetweenItsEnds)
{
    for (const char* problem : kProblems)
    {
        SCOPED_TRACE(problem);
        Loaded loaded(problem);
        ASSERT_TRUE(loaded.planners->selectMethod(GetParam()));
        LocalPlanner& planner = *loaded.planners->activeAs<LocalPlanner>();
        Metric& metric = *loaded.metrics->activeAs<Metric>();
        for (int n = 0; n < kTriples; ++n)
        {
            const CVector& a = loaded.samples[2 * n];
            const CVector& b = loaded.samples[2 * n + 1];
            for (const bool forChecking : {false, true})
            {
                const std::vector<CVector> motion =
                    planner.interpolate(*loaded.robot, a, b, forChecking);
                if (forChecking)
                    continue; // the order of tests need not follow the motion
                // Each step, the ones from a and to b included, is no longer than the
                // motion (no step goes the long way round an angle), and the walk is no
                // detour: at most twice the distance (Rotate-At-S moves one kind of DOF
                // at a time).
                const float length = metric.distanceRoot(a, b, true);
                ASSERT_FALSE(motion.empty()) << "sample " << n;
                float walked = 0.0f;
                const CVector* previous = &a;
                for (const CVector& configuration : motion)
                {
                    const float gap = metric.distanceRoot(*previous, configuration, true);
                    EXPECT_LE(gap, length + slack(length)) << "sample " << n;
                    walked += gap;
                    previous = &configuration;
                }
                walked += metric.distanceRoot(*previous, b, true);
                EXPECT_LE(walked, 2.0f * length + slack(length)) << "sample " << n;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLocalPlanner, LocalPlannerSanityTest,
                         ::testing::ValuesIn(methodNames("Local planner")), testName);

} // namespace
