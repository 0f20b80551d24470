#pragma once

#include <atomic>

namespace planex::bench
{

/// Heap allocations of the whole process, counted by replacing the global allocation
/// functions (AllocationCounter.cpp). Under AddressSanitizer the sanitizer owns those
/// functions: nothing is counted and `kCountingAllocations` is false.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kCountingAllocations = false;
#else
inline constexpr bool kCountingAllocations = true;
#endif

extern std::atomic<long long> allocationCount;

} // namespace planex::bench
