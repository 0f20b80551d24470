/*
 * A Mersenne Twister generator, plus one process-wide instance used by free functions. Seeding
 * comes from /dev/urandom, from a hash of time and clock, or from one 32-bit value expanded by a
 * linear congruential sequence. Each path ends in reload, which twists the whole state and
 * restarts reading at word 0. randInt tempers one state word per call and reloads after kStateSize
 * calls; rand, randInt(n) and randNorm are built on it. The shared instance is built at library
 * load, from PLANEX_SEED when that holds a valid number.
 */
#include "util/RandomGenerator.h"

#include "util/Messages.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace planex
{

namespace
{

// MT19937 parameters.
constexpr std::size_t kShift = 397;
constexpr uint32_t kMatrix = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

// Linear congruential multiplier of the seeding sequence.
constexpr uint32_t kSeedMultiplier = 69069u;

// Largest 32-bit word; dividing by it instead of 2^32 lets both 0 and 1 occur.
constexpr double kMaxWord = 4294967295.0;

// Mixed into the time/clock hash so that seeds taken within one clock tick differ.
uint32_t hashCounter = 0;

// Takes the upper bit of word and the lower 31 bits of its successor, shifts them right by one and
// XORs the word kShift ahead. kMatrix is added when the successor's low bit is set.
uint32_t twist(uint32_t word, uint32_t successor, uint32_t distant)
{
    const uint32_t mixed = (word & kUpperMask) | (successor & kLowerMask);
    return distant ^ (mixed >> 1) ^ ((successor & 1u) != 0 ? kMatrix : 0u);
}

// Reads one word at a time. A short read gives false, and the caller then seeds from time and
// clock instead.
bool readDeviceWords(RandomGenerator::State& words)
{
    std::FILE* device = std::fopen("/dev/urandom", "rb");
    if (device == nullptr)
    {
        return false;
    }
    std::size_t count = 0;
    while (count < words.size() && std::fread(&words[count], sizeof(uint32_t), 1, device) == 1)
    {
        ++count;
    }
    std::fclose(device);
    return count == words.size();
}

RandomGenerator makeProcessGenerator()
{
    const char* seedText = std::getenv("PLANEX_SEED");
    if (seedText != nullptr)
    {
        if (const std::optional<uint32_t> seedValue = parseSeed(seedText))
        {
            return RandomGenerator(*seedValue);
        }
        // An unparsable value does not end the process: the warning names it and the system seed
        // is used.
        warning(std::string("PLANEX_SEED \"") + seedText +
                "\" is not an unsigned 32-bit number, seeding from the system instead");
    }
    return RandomGenerator();
}

// Creates the process-wide generator while the library loads, so that seeding (and reading
// PLANEX_SEED) happens once at load even when nothing has drawn yet.
[[maybe_unused]] const RandomGenerator& loadTimeGenerator = processRandomGenerator();

} // namespace

RandomGenerator::RandomGenerator()
{
    State words;
    if (readDeviceWords(words))
    {
        seedFromWords(words);
        return;
    }
    seed(timeClockHash(static_cast<int64_t>(std::time(nullptr)),
                       static_cast<uint32_t>(std::clock())));
}

RandomGenerator::RandomGenerator(uint32_t seedValue)
{
    seed(seedValue);
}

RandomGenerator::State RandomGenerator::seedWords(uint32_t seedValue)
{
    State words;
    uint32_t s = seedValue;
    for (uint32_t& word : words)
    {
        // The upper half of each word comes from s and the lower half from the upper half of s *
        // kSeedMultiplier. s then advances two steps of s * kSeedMultiplier + 1 per word.
        word = (s & 0xffff0000u) | ((s * kSeedMultiplier) >> 16);
        s = (s * kSeedMultiplier) * kSeedMultiplier + (kSeedMultiplier + 1u);
    }
    return words;
}

void RandomGenerator::seed(uint32_t seedValue)
{
    seedFromWords(seedWords(seedValue));
}

void RandomGenerator::seedFromWords(const State& words)
{
    state_ = words;
    reload();
}

void RandomGenerator::reload()
{
    // The pass works in place, so near the end (k + 1) and (k + kShift) wrap to words already
    // renewed in this pass.
    for (std::size_t k = 0; k < kStateSize; ++k)
    {
        state_[k] =
            twist(state_[k], state_[(k + 1) % kStateSize], state_[(k + kShift) % kStateSize]);
    }
    next_ = 0;
    left_ = static_cast<int>(kStateSize);
}

uint32_t RandomGenerator::randInt()
{
    if (left_ == 0)
    {
        reload();
    }
    uint32_t y = state_[next_++];
    --left_;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint32_t RandomGenerator::randInt(uint32_t n)
{
    // mask becomes the smallest all-ones value not below n; values above n are redrawn, which
    // keeps the result uniform on [0, n]. Example: n = 5 gives mask 7, and draws of 6 or 7 are
    // redrawn. n = 0 always gives 0.
    uint32_t mask = n;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    uint32_t value;
    do
    {
        value = randInt() & mask;
    } while (value > n);
    return value;
}

double RandomGenerator::rand()
{
    // Dividing by 2^32 - 1 gives the range [0, 1], with both ends reachable.
    return static_cast<double>(randInt()) * (1.0 / kMaxWord);
}

float RandomGenerator::randNorm(float sigma)
{
    float x;
    float y;
    float s;
    do
    {
        // Points are redrawn until they fall inside the unit disc. Only x becomes the normal
        // deviate, scaled by sigma.
        x = static_cast<float>(static_cast<double>(randInt()) * (2.0 / kMaxWord) - 1.0);
        y = static_cast<float>(static_cast<double>(randInt()) * (2.0 / kMaxWord) - 1.0);
        s = x * x + y * y;
    } while (s >= 1.0f);
    return x * std::sqrt(-2.0f * std::log(s) / s) * sigma;
}

uint32_t RandomGenerator::timeClockHash(int64_t time, uint32_t clock)
{
    constexpr uint32_t kByteMultiplier = 257u;
    const auto timeBits = static_cast<uint64_t>(time);
    uint32_t timeHash = 0;
    // Bytes are folded lowest first with multiplier 257. For example, clock = 1 gives clockHash =
    // 257^3 = 16974593.
    for (unsigned byte = 0; byte < sizeof(timeBits); ++byte)
    {
        timeHash =
            timeHash * kByteMultiplier + static_cast<uint32_t>((timeBits >> (8 * byte)) & 0xffu);
    }
    uint32_t clockHash = 0;
    for (unsigned byte = 0; byte < sizeof(clock); ++byte)
    {
        clockHash = clockHash * kByteMultiplier + ((clock >> (8 * byte)) & 0xffu);
    }
    // hashCounter changes on each call, so seeds taken within the same second and clock tick still
    // differ.
    return (timeHash + hashCounter++) ^ clockHash;
}

RandomGenerator& processRandomGenerator()
{
    // A function-local static, built once on first call; every free function below shares it.
    static RandomGenerator generator = makeProcessGenerator();
    return generator;
}

void seedRandom(uint32_t seedValue)
{
    processRandomGenerator().seed(seedValue);
}

std::optional<uint32_t> parseSeed(std::string_view text)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Rejects empty text, trailing characters such as "42x", a leading sign or blank, and values
    // above 4294967295.
    if (error != std::errc() || stop != end || text.empty())
    {
        return std::nullopt;
    }
    return value;
}

uint32_t randInt()
{
    return processRandomGenerator().randInt();
}

uint32_t randInt(uint32_t n)
{
    return processRandomGenerator().randInt(n);
}

double rand()
{
    return processRandomGenerator().rand();
}

double rand(int n)
{
    return processRandomGenerator().rand() * n;
}

float rand(float n)
{
    return static_cast<float>(processRandomGenerator().rand() * n);
}

float randNorm(float sigma)
{
    return processRandomGenerator().randNorm(sigma);
}

} // namespace planex
