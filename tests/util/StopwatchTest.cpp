#include "util/Stopwatch.h"

#include <gtest/gtest.h>

namespace planex
{
namespace
{

TEST(StopwatchTest, CounterTicksInMicrosecondsAndNeverGoesBack)
{
    EXPECT_EQ(ticksPerSecond(), 1000000);
    int64_t previous = counter();
    for (int i = 0; i < 1000; ++i)
    {
        const int64_t now = counter();
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(StopwatchTest, ElapsedMillisecondsConvertsTicks)
{
    // Start points placed in the past; only lower bounds and generous upper bounds, so
    // a slow machine cannot make the test fail.
    struct Case
    {
        int64_t secondsAgo;
        uint32_t atLeast;
    };
    const Case cases[] = {
        {0, 0u},
        {5, 5000u},
        {40LL * 24 * 3600, 3456000000u}, // 40 days: the product with 1000 needs 64 bits
    };
    for (const Case& c : cases)
    {
        const uint32_t elapsed = elapsedMilliseconds(counter() - c.secondsAgo * ticksPerSecond());
        EXPECT_GE(elapsed, c.atLeast);
        EXPECT_LT(elapsed, c.atLeast + 60000u);
    }
}

} // namespace
} // namespace planex
