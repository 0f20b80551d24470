#pragma once

#include <cstdint>

namespace planex
{

/// Monotonic tick count for time budgets and statistics. A tick is one microsecond of the
/// steady clock: fine enough for millisecond budgets, and coarse enough that the elapsed time
/// times 1000 cannot overflow 64 bits before about 292 years have passed.
int64_t counter();

/// Ticks per second of `counter` (one million).
int64_t ticksPerSecond();

/// Milliseconds since `start` (a value of `counter`): ((counter() - start) * 1000) /
/// ticksPerSecond() in 64-bit integers, truncated to 32 bits (wraps after about 49 days).
uint32_t elapsedMilliseconds(int64_t start);

} // namespace planex
