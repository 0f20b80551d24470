#pragma once

#include "sampling/Sampling.h"

#include <cstdint>
#include <vector>

namespace planex
{

/// "Halton points": the Halton sequence, one prime base per configuration value, with an
/// optional random jitter of translations that shrinks as the sequence fills the space.
/// Quaternions come from Euler angles of the sequence values, or at random.
class SamplingHalton : public Sampling
{
public:
    explicit SamplingHalton(Metric* metrics);

    CVector sample(Robot& robot) override;

    /// Restarts the sequence at "Seed" (a random index when the seed is negative).
    void reset(PRM_EVENT event) override;

    const std::vector<int>& getBases() const { return bases_; }
    std::int64_t getIndex() const { return index_; }

    /// Sum of d_j / b^(j+1) over the base-b digits d_j of n (d_0 least significant).
    static double radicalInverse(std::int64_t n, int base);

private:
    /// Extends the base table with the next primes until it holds `count` bases.
    void growBases(std::size_t count);

    float randomness_ = 0.0f;
    long seed_ = 0;
    bool randomQuaternions_ = false;

    /// The sequence index; 64 bits so that a random start near the top of the int range can
    /// still advance.
    std::int64_t index_ = 0;
    std::vector<int> bases_;
};

} // namespace planex
