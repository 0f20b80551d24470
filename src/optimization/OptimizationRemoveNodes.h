#pragma once

#include "optimization/Optimization.h"

namespace planex
{

/// "Remove useless nodes": drops every node whose neighbours can be joined directly,
/// keeping "Minimal clearance" from the obstacles on the new motions.
class OptimizationRemoveNodes : public Optimization
{
public:
    explicit OptimizationRemoveNodes(Metric* metrics);

    std::vector<CVector> optimize(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                  const std::atomic<bool>& stop, Statistic* statistic) override;

private:
    float minimalClearance_ = 0.0f;
};

} // namespace planex
