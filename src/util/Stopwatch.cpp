/*
 * Counts microsecond ticks of the steady clock; elapsed milliseconds are the tick difference times
 * 1000 over ticks per second.
 */
#include "util/Stopwatch.h"

#include <chrono>

namespace planex
{

namespace
{
using Tick = std::chrono::microseconds;
}

int64_t counter()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<Tick>(now).count();
}

int64_t ticksPerSecond()
{
    return Tick::period::den / Tick::period::num;
}

uint32_t elapsedMilliseconds(int64_t start)
{
    constexpr int64_t kMillisecondsPerSecond = 1000;
    // Example: 2500 elapsed ticks give 2500 * 1000 / 1000000 = 2 ms after integer truncation.
    return static_cast<uint32_t>(((counter() - start) * kMillisecondsPerSecond) / ticksPerSecond());
}

} // namespace planex
