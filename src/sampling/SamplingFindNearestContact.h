#pragma once

#include "sampling/Sampling.h"

namespace planex
{

/// "Nearest contact": a colliding uniform sample pushed out of the obstacle along the
/// penetration direction to just beyond its surface.
class SamplingFindNearestContact : public Sampling
{
public:
    explicit SamplingFindNearestContact(Metric* metrics);

    CVector sample(Robot& robot) override;
    /// Manipulators are refused: the search moves translations only.
    bool canHandleRobot(const Robot& robot) const override;
    bool returnsFreeSamples() const override { return true; }

private:
    bool keepFreeSamples_ = false;
    float threshold_ = 2.0f;
    int maxTrials_ = 1;

    CVector start_;
};

} // namespace planex
