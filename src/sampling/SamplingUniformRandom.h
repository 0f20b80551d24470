#pragma once

#include "sampling/Sampling.h"

namespace planex
{

/// "Uniform random": every translation, rotation and scaling value uniform over its range,
/// quaternions from the random rotation. Never empty.
class SamplingUniformRandom : public Sampling
{
public:
    explicit SamplingUniformRandom(Metric* metrics);

    CVector sample(Robot& robot) override;
};

} // namespace planex
