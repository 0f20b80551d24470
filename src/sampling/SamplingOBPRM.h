#pragma once

#include "sampling/Sampling.h"

namespace planex
{

/// "OBPRM" (obstacle-based sampling, Amato et al. 1998): a colliding uniform sample is moved
/// along random directions, in steps growing by "Growfactor", until it comes out free; the
/// result lies near the surface of the obstacle it started in.
class SamplingOBPRM : public Sampling
{
public:
    explicit SamplingOBPRM(Metric* metrics);

    CVector sample(Robot& robot) override;
    /// Manipulators are refused: their joints have no workspace direction to move along.
    bool canHandleRobot(const Robot& robot) const override;
    bool returnsFreeSamples() const override { return true; }

private:
    bool keepFreeSamples_ = false;
    float growFactor_ = 2.0f;
    int maxTrials_ = 3;

    CVector start_;
    CVector candidate_;
    CVector direction_;
};

} // namespace planex
