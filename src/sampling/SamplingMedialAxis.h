#pragma once

#include "sampling/Sampling.h"

namespace planex
{

/// "Medial axis" (Wilmarth, Amato and Stiller 1999): a uniform sample retracted onto the
/// medial axis of the free workspace, where clearance is locally largest.
class SamplingMedialAxis : public Sampling
{
public:
    explicit SamplingMedialAxis(Metric* metrics);

    CVector sample(Robot& robot) override;
    /// Manipulators are refused: the retraction moves translations only.
    bool canHandleRobot(const Robot& robot) const override;
    bool returnsFreeSamples() const override { return true; }

private:
    float precision_ = 0.1f;
    bool resolveCollision_ = false;

    CVector start_;
};

} // namespace planex
