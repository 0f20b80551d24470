#include "util/Messages.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace planex
{

namespace
{

// Atomic so that a host flipping the switch from its UI thread is not a data race; the
// order of warnings relative to the switch does not matter.
std::atomic<bool> messageBoxModeEnabled{false};
std::atomic<bool> warningsToStandardError{false};

void writeLine(std::FILE* stream, const char* prefix, const std::string& text)
{
    std::fputs(prefix, stream);
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void setMessageBoxMode(bool enabled)
{
    messageBoxModeEnabled.store(enabled, std::memory_order_relaxed);
}

void setWarningsToStandardError(bool enabled)
{
    warningsToStandardError.store(enabled, std::memory_order_relaxed);
}

bool messageBoxMode()
{
    return messageBoxModeEnabled.load(std::memory_order_relaxed);
}

void warning(const std::string& text)
{
    const bool toError =
        messageBoxMode() || warningsToStandardError.load(std::memory_order_relaxed);
    writeLine(toError ? stderr : stdout, "Warning: ", text);
}

void fatalError(const std::string& text)
{
    writeLine(stderr, "Error: ", text);
    std::fflush(stdout);
    std::exit(EXIT_FAILURE);
}

int round(float value)
{
    // Converting a float outside the range of int is undefined, so clamp first. The bounds
    // are the floats nearest to the limits that still convert exactly.
    constexpr float kLowest = static_cast<float>(std::numeric_limits<int>::min());
    constexpr float kAboveHighest = -kLowest; // 2^31, one past the largest int
    if (std::isnan(value))
    {
        return 0;
    }
    if (value <= kLowest)
    {
        return std::numeric_limits<int>::min();
    }
    if (value >= kAboveHighest)
    {
        return std::numeric_limits<int>::max();
    }
    const int truncated = static_cast<int>(value);
    return value - static_cast<float>(truncated) > 0.5f ? truncated + 1 : truncated;
}

} // namespace planex
