#pragma once

#include "sampling/Sampling.h"

namespace planex
{

/// "Bridge test" (Hsu et al. 2003): two colliding configurations close to each other whose
/// midpoint is free span a narrow passage; the midpoint is the sample. Every k-th successful
/// call ("Interval random sample") is a plain free uniform sample instead, so that open
/// regions are covered too.
class BridgeSampling : public Sampling
{
public:
    explicit BridgeSampling(Metric* metrics);

    CVector sample(Robot& robot) override;
    bool returnsFreeSamples() const override { return true; }
    /// Restarts the plain-sample pattern.
    void reset(PRM_EVENT event) override;

    int getBridgeCounter() const { return bridgeCounter_; }

private:
    float sigmaTranslation_ = 0.03125f;
    float sigmaRotation_ = 0.03125f;
    int interval_ = 2;
    bool retract_ = false;

    /// Successful calls so far; a failed bridge attempt takes its increment back.
    int bridgeCounter_ = 0;

    CVector first_;
    CVector second_;
};

} // namespace planex
