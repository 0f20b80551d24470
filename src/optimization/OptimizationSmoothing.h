#pragma once

#include "optimization/Optimization.h"

namespace planex
{

/// "Smooth all dofs": replaces random stretches of the path by straight shortcuts while
/// they are free and save length, then drops the nodes that became useless.
class OptimizationSmoothing : public Optimization
{
public:
    /// A shortcut is taken only when it saves more than this much length: smaller gains
    /// are not worth the extra nodes.
    static constexpr float kMinimalGain = 0.05f;
    /// Without a time budget the smoothing ends after this many failed attempts in a row.
    static constexpr int kMaxFailures = 10000;

    explicit OptimizationSmoothing(Metric* metrics);

    std::vector<CVector> optimize(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                  const std::atomic<bool>& stop, Statistic* statistic) override;

    /// The smoothing with explicit settings: `timeBudget` in milliseconds (negative: until
    /// `kMaxFailures` failures in a row), whether useless nodes are removed first, and the
    /// clearance kept from the obstacles while smoothing.
    std::vector<CVector> smooth(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                const std::atomic<bool>& stop, float timeBudget,
                                bool removeNodesFirst, float minimalClearance);

private:
    float timeBudget_ = -1.0f;
    bool removeNodesFirst_ = true;
    float minimalClearance_ = 0.0f;
};

} // namespace planex
