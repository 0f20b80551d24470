/*
 * Generates Halton points: index n gives each configuration value the radical inverse of n in its
 * own prime base, so successive samples spread evenly over the unit cube before being mapped onto
 * the DOF ranges. The base table grows lazily to the configuration size, and reset restarts the
 * index from the seed. Freely moving bodies may get a translation jitter that shrinks as the index
 * grows.
 */
#include "sampling/SamplingHalton.h"

#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"
#include "util/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace planex
{

namespace
{

/// Bases prepared before the robot is known: enough for a free-flying body's translations
/// and more than most robots need.
constexpr std::size_t kInitialBases = 6;
/// The largest start index drawn for a negative seed.
constexpr uint32_t kMaxRandomStart = 2147483647u;

// Called only with odd candidates and tested against odd divisors up to half the candidate; for
// example, 7 is tested only against 3.
bool isOddPrime(int candidate)
{
    for (int divisor = 3; divisor <= candidate / 2; divisor += 2)
    {
        if (candidate % divisor == 0)
            return false;
    }
    return true;
}

/// Jitter is meant for bodies that move freely in space; joints are never jittered.
bool jitterApplies(RobotType type)
{
    return type == RobotType::Translating2D || type == RobotType::Carlike ||
           type == RobotType::Translating3D || type == RobotType::Freeflying;
}

} // namespace

SamplingHalton::SamplingHalton(Metric* metrics) : Sampling("Halton points", metrics)
{
    parameters_.addScalar("Add randomness", "0", "0", "1", &randomness_);
    parameters_.addLong("Seed", "0", "-1", "2147483647", &seed_);
    parameters_.addBool("Use random quaternions", "false", "", "", &randomQuaternions_);
    bases_.reserve(kInitialBases);
    SamplingHalton::reset(PRM_EVENT_INIT);
}

void SamplingHalton::growBases(std::size_t count)
{
    // 2 is added explicitly because the search below finds only odd primes; for example, growing
    // to four bases gives 2, 3, 5, 7.
    if (bases_.empty() && count > 0)
        bases_.push_back(2);
    while (bases_.size() < count)
    {
        int candidate = bases_.back() + 1;
        while (candidate % 2 == 0 || !isOddPrime(candidate))
            ++candidate;
        bases_.push_back(candidate);
    }
}

void SamplingHalton::reset(PRM_EVENT /*event*/)
{
    growBases(kInitialBases);
    // A negative seed draws a random start index, so runs differ.
    index_ = seed_ < 0 ? static_cast<std::int64_t>(randInt(kMaxRandomStart))
                       : static_cast<std::int64_t>(seed_);
}

double SamplingHalton::radicalInverse(std::int64_t n, int base)
{
    double result = 0.0;
    double scale = 1.0 / base;
    while (n > 0)
    {
        // Example: n = 6 in base 2 (110) gives 0*0.5 + 1*0.25 + 1*0.125 = 0.375.
        result += static_cast<double>(n % base) * scale;
        n /= base;
        scale /= base;
    }
    return result;
}

CVector SamplingHalton::sample(Robot& robot)
{
    const RobotInfo& info = *robot.getInfo();
    const auto size = static_cast<std::size_t>(info.getConfigSize());
    growBases(size);

    float jitter = 1.0f;
    const bool jittered = jitterApplies(info.getRobotType()) && randomness_ > 0.0f;
    if (jittered)
    {
        // The reach is randomness times fill^(1/d), where d is 2 for two translations and 3
        // otherwise; for example, randomness 0.5 at index 3 in 2D gives 0.5 * sqrt(0.25) = 0.25.
        const double fill = 1.0 / static_cast<double>(index_ + 1);
        jitter = static_cast<float>(info.getNumTranslations() == 2 ? randomness_ * std::sqrt(fill)
                                                                   : randomness_ * std::cbrt(fill));
    }

    CVector configuration(size);
    float* values = configuration.data();
    for (std::size_t i = 0; i < size; ++i)
        values[i] = static_cast<float>(radicalInverse(index_, bases_[i]));

    std::size_t i = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        if (dof.getType() == DofType::Translation && jittered)
        {
            // Never further than to the nearer end, so the value stays in [0, 1].
            const float reach = std::min({jitter, values[i], 1.0f - values[i]});
            values[i] += rand(reach);
        }
        else if (dof.getType() == DofType::Quaternion)
        {
            // Three sequence values at the quaternion's slots, each scaled by kTwoPi, serve as
            // Euler angles, and the quaternion then overwrites those slots.
            const Quaternion rotation =
                randomQuaternions_
                    ? randomRotation()
                    : fromEuler(kTwoPi * values[i], kTwoPi * values[i + 1], kTwoPi * values[i + 2]);
            storeQuaternion(rotation, values + i);
        }
        // Advancing by the value count keeps i at each DOF's first value.
        i += static_cast<std::size_t>(dof.valueCount());
    }

    // The index advances once per sample, so every dimension of one sample uses the same n.
    ++index_;
    addNrSamples(1);
    mapUnitConfiguration(info, configuration);
    return configuration;
}

} // namespace planex
