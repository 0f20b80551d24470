#pragma once

#include "optimization/Optimization.h"

#include <atomic>
#include <vector>

namespace planex
{

class CEnvironment;
class RobotInfo;

/// "Clearance*": raises the clearance of every inner configuration of the densified path by
/// random moves that are kept only when they do not bring the configuration closer to the
/// obstacles. It moves every DOF, so it suits manipulators too. The fast variant shrinks
/// its moves when they stop paying off; the slow one keeps them at the local planner's step.
class OptimizationRaiseClearance : public Optimization
{
public:
    /// Moves shrink after this many iterations in a row without progress.
    static constexpr int kIdleIterations = 10;
    /// A configuration is left alone after this many refused moves in a row.
    static constexpr int kMaxRecordFailures = 15;
    /// "Retraction steps" below 0 means this many iterations in the fast variant.
    static constexpr int kDefaultIterations = 1000;

    /// Creates the "directions" drawing group in `environment` (when given).
    OptimizationRaiseClearance(Metric* metrics, CEnvironment* environment);

    std::vector<CVector> optimize(LocalPlanner& localPlanner, const std::vector<CVector>& path,
                                  const std::atomic<bool>& stop, Statistic* statistic) override;

private:
    /// A configuration of the path with its clearance and its refused moves in a row.
    struct Record
    {
        CVector configuration;
        float clearance = 0.0f;
        int failures = 0;
    };

    /// One call's state.
    struct Run
    {
        Robot& robot;
        const RobotInfo& info;
        float step;
        std::vector<Record> records;
        /// The displacement drawn last and the configuration it is tried at.
        CVector displacement;
        CVector trial;
    };

    void fast(Run& run, const std::atomic<bool>& stop);
    void slow(Run& run, const std::atomic<bool>& stop);

    /// Fills `run.displacement` with a random move of size `size` (see `applyDisplacement`).
    static void drawDisplacement(Run& run, float size);
    /// `run.trial` = `q` moved by `run.displacement`.
    static void applyDisplacement(Run& run, const CVector& q);
    /// Tries the displacement on every inner record; returns the number of accepted moves.
    int moveRecords(Run& run, bool countFailures, const std::atomic<bool>& stop);
    /// Cuts out excursions and fills the gaps longer than a step with halfway configurations.
    void tidy(Run& run, const std::atomic<bool>& stop);
    static float averageClearance(const std::vector<Record>& records);
    void drawMove(const Run& run, const CVector& from, const CVector& to);

    CEnvironment* environment_;
    int directions_ = -1;
    int retractionSteps_ = 1000;
    bool visualize_ = false;
    bool fastAlgorithm_ = true;
};

} // namespace planex
