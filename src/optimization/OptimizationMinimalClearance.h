#pragma once

#include "optimization/Optimization.h"

#include <atomic>
#include <memory>
#include <vector>

namespace planex
{

class Construction;
class OptimizationSmoothing;
class Sampling;

/// "Clearance": densifies the path, pulls onto the medial axis only the configurations that
/// come closer to the obstacles than "Minimal clearance", then shortens the result with the
/// "Smooth all dofs" procedure while keeping that clearance.
class OptimizationMinimalClearance : public Optimization
{
public:
    OptimizationMinimalClearance(Metric* metrics, Sampling* samplings, Construction* constructions);
    ~OptimizationMinimalClearance() override;

    std::vector<CVector> optimize(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                  const std::atomic<bool>& stop, Statistic* statistic) override;

private:
    Sampling* samplings_;
    Construction* constructions_;
    /// The smoother run at the end, with this optimizer's settings.
    std::unique_ptr<OptimizationSmoothing> smoother_;
    bool removeNodesFirst_ = true;
    float minimalClearance_ = 1.0f;
    float shortcutTime_ = 500.0f;
};

} // namespace planex
