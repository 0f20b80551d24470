/*
 * Checks RandomGenerator, a Mersenne Twister with its own seeding: its reload and tempering match
 * std::mt19937, and its bounded, unit and normal draws, seed parsing and process-wide generator
 * behave as stated. Helpers build raw 624-word states: standardInitialState reproduces
 * std::mt19937's seeding, and generatorWithFirstOutputs plants untempered words so that a test can
 * choose the exact outputs a draw will see. seedFromWords must come before any draw, because every
 * state-based check relies on the first randInt reloading from those words.
 */
#include "util/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <sstream>

namespace planex
{
namespace
{

// The reference initialisation of MT19937 (the one std::mt19937 uses for a seed).
RandomGenerator::State standardInitialState(uint32_t seedValue)
{
    RandomGenerator::State words;
    words[0] = seedValue;
    for (uint32_t i = 1; i < words.size(); ++i)
    {
        // For seed 0 this recurrence gives words[1] = 1, while the class's own seedWords(0) gives
        // 72793. That is why comparing with std::mt19937 needs this helper and cannot use the
        // class's own seeding.
        words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
    }
    return words;
}

// Inverse of the MT19937 output tempering.
uint32_t untemper(uint32_t y)
{
    // The right shift by 18 only changes the low 14 bits and never uses them as input, so a single
    // step undoes it. The same holds for the shift by 15, because the mask clears the low 17 bits.
    y ^= y >> 18;
    y ^= (y << 15) & 0xefc60000u;
    uint32_t x = y;
    // Each pass recovers 7 more low bits, so 5 passes cover all 32.
    for (int i = 0; i < 5; ++i)
    {
        x = y ^ ((x << 7) & 0x9d2c5680u);
    }
    y = x;
    x = y;
    // Each pass recovers 11 more high bits, so 3 passes cover 33 of them.
    for (int i = 0; i < 3; ++i)
    {
        x = y ^ (x >> 11);
    }
    return x;
}

// A generator whose first outputs are `outputs` (at most 200). With the first words zero,
// the reload turns word k into word k + 397 unchanged, so those words carry the outputs.
RandomGenerator generatorWithFirstOutputs(std::initializer_list<uint32_t> outputs)
{
    RandomGenerator::State words{};
    // The outputs sit from word 397 upwards, and the words below stay zero. The word after the
    // last output is also zero, so the next draw is 0, as the helper test expects.
    std::size_t k = 397;
    for (uint32_t output : outputs)
    {
        words[k++] = untemper(output);
    }
    // The seed given here does not matter, because seedFromWords replaces the whole state.
    RandomGenerator generator(0);
    generator.seedFromWords(words);
    return generator;
}

TEST(RandomGeneratorTest, ReloadAndTemperingMatchTheStandardEngine)
{
    for (uint32_t seedValue : {5489u, 42u, 0xdeadbeefu})
    {
        RandomGenerator generator(0);
        generator.seedFromWords(standardInitialState(seedValue));
        std::mt19937 reference(seedValue);
        // 3000 draws span four reloads of 624 words each.
        for (int i = 0; i < 3000; ++i) // several reloads
        {
            ASSERT_EQ(generator.randInt(), reference()) << "seed " << seedValue << " draw " << i;
        }
    }
    // The value the C++ standard fixes for the 10000th draw after seed 5489.
    RandomGenerator generator(0);
    generator.seedFromWords(standardInitialState(5489u));
    for (int i = 0; i < 9999; ++i)
    {
        generator.randInt();
    }
    EXPECT_EQ(generator.randInt(), 4123659995u);
}

TEST(RandomGeneratorTest, SeedFillsTheStateWithItsOwnSequence)
{
    const RandomGenerator::State words = RandomGenerator::seedWords(0);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 72793u);

    RandomGenerator seeded(0);
    RandomGenerator fromWords(1);
    fromWords.seedFromWords(words);
    // Seeding with a value gives the same state as loading seedWords of that value.
    EXPECT_EQ(seeded.state(), fromWords.state());

    // Equal seeds give equal streams, different seeds different ones.
    RandomGenerator again(0);
    RandomGenerator other(1);
    const uint32_t first = seeded.randInt();
    EXPECT_EQ(again.randInt(), first);
    EXPECT_NE(other.randInt(), first);
}

TEST(RandomGeneratorTest, GeneratorWithFirstOutputsHelperWorks)
{
    RandomGenerator generator = generatorWithFirstOutputs({7u, 0xffffffffu, 123456789u});
    EXPECT_EQ(generator.randInt(), 7u);
    EXPECT_EQ(generator.randInt(), 0xffffffffu);
    EXPECT_EQ(generator.randInt(), 123456789u);
    EXPECT_EQ(generator.randInt(), 0u);
}

TEST(RandomGeneratorTest, BoundedDrawsMaskAndReject)
{
    struct Case
    {
        uint32_t n;
        std::initializer_list<uint32_t> outputs;
        uint32_t expected;
        int drawsUsed;
    };
    // randInt(n) draws from 0..n inclusive. It masks a draw to the smallest all-ones mask that is
    // at least n, then redraws while the result exceeds n. For n = 5 the mask is 7: 0xfffffffe & 7
    // = 6 is rejected, and 0xfffffffd & 7 = 5 is accepted after 2 draws.
    const Case cases[] = {
        {0u, {12345u}, 0u, 1},
        {1u, {3u}, 1u, 1},
        {5u, {7u, 6u, 5u}, 5u, 3},               // mask 7 rejects 7 and 6
        {5u, {0xfffffffeu, 0xfffffffdu}, 5u, 2}, // high bits are masked away
        {8u, {9u, 15u, 8u}, 8u, 3},              // mask 15
        {0xffffffffu, {0xffffffffu}, 0xffffffffu, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "n = " << c.n);
        RandomGenerator generator = generatorWithFirstOutputs(c.outputs);
        EXPECT_EQ(generator.randInt(c.n), c.expected);
        // A second generator advanced by exactly drawsUsed raw draws must then agree with the
        // bounded one. This shows that the bounded draw consumed no more and no fewer.
        RandomGenerator counted = generatorWithFirstOutputs(c.outputs);
        for (int i = 0; i < c.drawsUsed; ++i)
        {
            counted.randInt();
        }
        EXPECT_EQ(generator.randInt(), counted.randInt()) << "draws consumed";
    }

    RandomGenerator generator(99);
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_LE(generator.randInt(5), 5u);
        ASSERT_LE(generator.randInt(1), 1u);
    }
}

TEST(RandomGeneratorTest, UnitDrawsReachBothEnds)
{
    // A raw 0 maps to exactly 0.0 and a raw 0xffffffff to exactly 1.0, so the interval is closed
    // at both ends.
    EXPECT_EQ(generatorWithFirstOutputs({0u}).rand(), 0.0);
    EXPECT_EQ(generatorWithFirstOutputs({0xffffffffu}).rand(), 1.0);
    RandomGenerator generator(3);
    for (int i = 0; i < 10000; ++i)
    {
        const double value = generator.rand();
        ASSERT_GE(value, 0.0);
        ASSERT_LE(value, 1.0);
    }
}

TEST(RandomGeneratorTest, NormalDeviatesHaveTheRequestedSpread)
{
    // Fixed seed, so these statistical bounds are checked against one known sequence.
    RandomGenerator generator(2024);
    constexpr int kDraws = 200000;
    constexpr float kSigma = 2.5f;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (int i = 0; i < kDraws; ++i)
    {
        const double value = generator.randNorm(kSigma);
        ASSERT_TRUE(std::isfinite(value));
        sum += value;
        sumOfSquares += value * value;
    }
    const double mean = sum / kDraws;
    // This is the population deviation, E[x²] − mean².
    const double deviation = std::sqrt(sumOfSquares / kDraws - mean * mean);
    // Over 200000 draws the mean's standard error is about 2.5/√200000 ≈ 0.0056, so 0.03 is
    // roughly five of them.
    EXPECT_NEAR(mean, 0.0, 0.03);
    EXPECT_NEAR(deviation, kSigma, 0.03);
}

TEST(RandomGeneratorTest, TimeClockHashDiffersBetweenCalls)
{
    const uint32_t first = RandomGenerator::timeClockHash(1700000000, 1234);
    const uint32_t second = RandomGenerator::timeClockHash(1700000000, 1234);
    // Identical arguments still give different hashes, so each call mixes in something beyond its
    // arguments.
    EXPECT_NE(first, second);
}

TEST(RandomGeneratorTest, DeviceSeededGeneratorsDiffer)
{
    RandomGenerator a;
    RandomGenerator b;
    bool different = false;
    for (int i = 0; i < 4; ++i) // four equal words by chance: probability 2^-128
    {
        different = different || a.randInt() != b.randInt();
    }
    EXPECT_TRUE(different);
}

TEST(RandomGeneratorTest, FreeFunctionsDrawFromTheProcessGenerator)
{
    // Each free function must use the process generator's draws in the same order as a local
    // generator with the same seed. rand(10) scales in double, while rand(0.5f) scales in float.
    seedRandom(77);
    RandomGenerator reference(77);
    EXPECT_EQ(randInt(), reference.randInt());
    EXPECT_EQ(randInt(1000u), reference.randInt(1000u));
    EXPECT_EQ(rand(), reference.rand());
    EXPECT_EQ(rand(10), reference.rand() * 10);
    EXPECT_EQ(rand(0.5f), static_cast<float>(reference.rand() * 0.5f));
    EXPECT_EQ(randNorm(1.5f), reference.randNorm(1.5f));
}

TEST(RandomGeneratorTest, SeedTextIsParsedStrictly)
{
    struct Case
    {
        const char* text;
        std::optional<uint32_t> expected;
    };
    // Only plain decimal digits up to 4294967295 are accepted. Signs, blanks, hex prefixes,
    // trailing text, empty text and overflow all give no value.
    const Case cases[] = {
        {"0", 0u},          {"42", 42u},  {"4294967295", 4294967295u},
        {"4294967296", {}}, {"", {}},     {"-1", {}},
        {"+1", {}},         {" 1", {}},   {"1 ", {}},
        {"12abc", {}},      {"0x10", {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(parseSeed(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(RandomGeneratorDeathTest, SeedFromEnvironmentIsUsedAtLoad)
{
    // The child process re-runs this binary with PLANEX_SEED set, so the process generator
    // is created under the variable; it exits with 0 when its stream is that of seed 4711.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable is set before EXPECT_EXIT so that the re-executed child inherits it.
    ASSERT_EQ(setenv("PLANEX_SEED", "4711", 1), 0);
    EXPECT_EXIT(
        {
            RandomGenerator reference(4711);
            bool same = true;
            for (int i = 0; i < 10; ++i)
            {
                same = same && randInt() == reference.randInt();
            }
            std::exit(same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The variable is removed so that later tests in this process do not see it.
    unsetenv("PLANEX_SEED");
}

} // namespace
} // namespace planex
