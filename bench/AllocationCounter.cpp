/*
 * Counts calls to plain and array operator new by replacing them with malloc-backed versions that
 * bump allocationCount, while the matching deletes release blocks with std::free. Under
 * AddressSanitizer only the counter is defined.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace planex::bench
{
std::atomic<long long> allocationCount{0};
} // namespace planex::bench

#if !defined(__SANITIZE_ADDRESS__)
namespace
{

void* countedAllocate(std::size_t size)
{
    ++planex::bench::allocationCount;
    // malloc(0) may return null, which the next line would take as failure; asking for one byte
    // still yields a distinct block.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(std::size_t size)
{
    return countedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocate(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
#endif
