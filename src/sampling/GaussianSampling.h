#pragma once

#include "sampling/Sampling.h"

namespace planex
{

/// "Gaussian" (Boor, Overmars and van der Stappen 1999): a uniform sample and a normally
/// distributed neighbour of it; when exactly one of the two collides, the free one lies near
/// an obstacle surface and is the sample.
class GaussianSampling : public Sampling
{
public:
    explicit GaussianSampling(Metric* metrics);

    CVector sample(Robot& robot) override;
    bool returnsFreeSamples() const override { return true; }

private:
    float sigmaTranslation_ = 0.03125f;
    float sigmaRotation_ = 0.03125f;

    CVector first_;
    CVector second_;
};

} // namespace planex
