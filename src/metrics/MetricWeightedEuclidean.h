#pragma once

#include "metrics/Metric.h"

namespace planex
{

/// "Weighted Euclidean": the sum over the robot's DOFs of (weight · difference)², where a
/// periodic angle differs the shorter way round and two quaternions by half the angle of
/// the rotation between them.
class MetricWeightedEuclidean : public Metric
{
public:
    MetricWeightedEuclidean();

    float distance(const CVector& a, const CVector& b, bool rotations) override;

    /// Like `distance`, but scalings do not count, every rotation differs the shorter way
    /// round, and the walk stops with -1 as soon as the sum exceeds `limit`.
    float distanceBounded(const CVector& a, const CVector& b, float limit, bool rotations) override;

    float distanceTranslation(const CVector& a, const CVector& b) override;
};

} // namespace planex
