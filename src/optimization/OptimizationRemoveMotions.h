#pragma once

#include "optimization/Optimization.h"
#include "robots/RobotDof.h"

namespace planex
{

class RobotInfo;

/// "Smooth single dofs": over a random stretch of the path, moves one degree of freedom
/// (chosen with probability proportional to its weight) linearly from its value at the
/// stretch's start to its value at the stretch's end, keeping the other values, and keeps
/// the result when it is free and saves length.
class OptimizationRemoveMotions : public Optimization
{
public:
    /// An attempt is kept only when it saves at least this much length.
    static constexpr float kMinimalGain = 0.05f;
    /// Stretches shorter than this are not worth straightening; they are drawn again.
    static constexpr float kMinimalStretch = 0.001f;
    /// Without a time budget the smoothing ends after this many failed attempts in a row,
    /// and after this many too-short stretches in a row.
    static constexpr int kMaxFailures = 10000;

    explicit OptimizationRemoveMotions(Metric* metrics);

    std::vector<CVector> optimize(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                  const std::atomic<bool>& stop, Statistic* statistic) override;

private:
    /// A DOF that can be chosen: where its values lie and its share of the total weight,
    /// accumulated over the DOFs before it.
    struct DofChoice
    {
        DofType type;
        bool periodic;
        int valueIndex;
        float cumulative;
    };

    /// The choice table of the robot's weighted DOFs; empty when no DOF has weight.
    static std::vector<DofChoice> choiceTable(const RobotInfo& info);

    /// Straightens the chosen DOF on the nodes of `path` strictly between `firstIndex` and
    /// `lastIndex`. False when the stretch gives no fractions (its length, not counting
    /// the DOF, is 0).
    bool straighten(std::vector<CVector>& path, std::size_t firstIndex, std::size_t lastIndex,
                    const DofChoice& dof);

    float timeBudget_ = -1.0f;
    bool removeNodesFirst_ = true;
    float minimalClearance_ = 0.0f;
};

} // namespace planex
