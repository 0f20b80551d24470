#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace planex
{

/// Mersenne Twister MT19937 with its own seeding. The process shares one instance (see the
/// free functions below); separate instances exist for tests and for hosts that want a
/// private stream.
class RandomGenerator
{
public:
    static constexpr std::size_t kStateSize = 624;
    using State = std::array<uint32_t, kStateSize>;

    /// Seeds from 624 words of "/dev/urandom", or, when that cannot be read, from a hash of
    /// the calendar time and the processor clock.
    RandomGenerator();
    explicit RandomGenerator(uint32_t seedValue);

    /// Fills the state from `seedValue` (see `seedWords`) and reloads.
    void seed(uint32_t seedValue);

    /// Takes `words` as the raw state and reloads; this is how device entropy is used.
    void seedFromWords(const State& words);

    /// Regenerates all 624 state words (the standard MT19937 twist) and restarts the output
    /// at word 0.
    void reload();

    /// Tempered 32-bit word, uniform over 0 ... 2^32 - 1.
    uint32_t randInt();

    /// Uniform integer in 0 ... n inclusive: draws are masked to the smallest all-ones bit
    /// pattern covering n and rejected while above n.
    uint32_t randInt(uint32_t n);

    /// Uniform on [0, 1], both ends included (divides by 2^32 - 1).
    double rand();

    /// Normal deviate with mean 0 and standard deviation `sigma` (polar method).
    float randNorm(float sigma);

    /// The state words that `seed(seedValue)` produces before its reload.
    static State seedWords(uint32_t seedValue);

    /// Hash of a time value and a clock value for seeding without a device. A process-wide
    /// counter is mixed in and advanced on every call, so two calls with equal arguments
    /// give different results.
    static uint32_t timeClockHash(int64_t time, uint32_t clock);

    const State& state() const { return state_; }

private:
    State state_{};
    std::size_t next_ = 0;
    int left_ = 0;
};

/// The process-wide generator. It is created and seeded on first use and at library load,
/// whichever comes first. When the environment variable "PLANEX_SEED" holds a decimal
/// unsigned 32-bit number, it is seeded with `seed` of that number, so that runs can be
/// repeated; otherwise it is seeded from the device as described above.
RandomGenerator& processRandomGenerator();

/// Reseeds the process-wide generator, for hosts and tests that need a repeatable stream.
void seedRandom(uint32_t seedValue);

/// Strict reading of a seed text: the whole text must be a decimal number in 0 ... 2^32 - 1
/// (no sign, no blanks).
std::optional<uint32_t> parseSeed(std::string_view text);

// Draws from the process-wide generator. Inside namespace planex these hide the C library's
// rand on purpose: every random draw of the library goes through one stream.
uint32_t randInt();
uint32_t randInt(uint32_t n);
double rand();
double rand(int n);  // on [0, n]
float rand(float n); // on [0, n]
float randNorm(float sigma);

} // namespace planex
