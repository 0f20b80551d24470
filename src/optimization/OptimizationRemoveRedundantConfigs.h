#pragma once

#include "optimization/Optimization.h"

namespace planex
{

class Robot;

/// "Remove redundant configs": densifies the path to the local planner's step, then walks it
/// keeping only the configurations needed: from each kept configuration it jumps to the
/// farthest one that a free straight motion reaches without straying more than "Maximal
/// difference distance" from the path and without losing more than "Maximal decrease of
/// clearance".
class OptimizationRemoveRedundantConfigs : public Optimization
{
public:
    explicit OptimizationRemoveRedundantConfigs(Metric* metrics);

    std::vector<CVector> optimize(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                  const std::atomic<bool>& stop, Statistic* statistic) override;

private:
    /// One call's state: the densified path and the clearances of its nodes, measured once
    /// when first needed.
    struct Walk
    {
        LocalPlanner& localPlanner;
        Robot& robot;
        int obstacles;
        std::vector<CVector> path;
        std::vector<float> clearances;
        std::vector<bool> measured;
    };

    /// The farthest node after `i` that a shortcut from `i` reaches (at least `i` + 1).
    std::size_t furthest(Walk& walk, std::size_t i);
    bool shortcut(Walk& walk, std::size_t i, std::size_t j);
    float nodeClearance(Walk& walk, std::size_t k);

    float maximalDistance_ = -1.0f;
    float maximalClearanceDecrease_ = 0.5f;
};

} // namespace planex
