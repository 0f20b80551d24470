#pragma once

#include "metrics/Metric.h"
#include "robots/RobotDof.h"

#include <cstdint>
#include <vector>

namespace planex
{

class RobotInfo;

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

private:
    /// What a DOF's term needs, copied from the robot's description when it changes, so
    /// that an evaluation reads one compact array instead of the DOFs themselves.
    struct Term
    {
        int valueCount;
        DofType type;
        bool periodic;
        float weight;
    };
    const std::vector<Term>& termsOf(const RobotInfo& info);

    std::vector<Term> terms_;
    std::uint64_t termsStamp_ = 0; // the description's DOF stamp the terms were taken from
};

} // namespace planex
