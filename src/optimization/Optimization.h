#pragma once

#include "core/PRMComponent.h"
#include "util/CVector.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace planex
{

class CConnectedComponents;
class CEnvironment;
class CGraph;
class Construction;
class LocalPlanner;
class MessageLog;
class Metric;
class Robot;
class Sampling;
class Statistic;

/// A configuration on a path and the segment it lies on (segment i joins node i and i + 1).
struct PathPoint
{
    CVector configuration;
    std::size_t segment = 0;
};

/// Two points of a path, the first on an earlier segment than the second.
struct SubPath
{
    PathPoint first;
    PathPoint second;
};

/// How far a path keeps from the obstacles, measured along a densified copy of it.
struct PathClearance
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    /// Clearance averaged over the path length.
    float average = 0.0f;
    /// Length-weighted shortfall below the bad-clearance threshold, in steps.
    float bad = 0.0f;
};

/// The "Optimization" family (path optimizers) and the base class of its methods. An
/// optimizer receives a path (start to goal) and returns an improved one; the base offers
/// the path operations the optimizers share. Every optimizer works on the active robot
/// through the active metric, leaves the robot's clearance setting as it found it, and reads
/// the stop flag once per step of its loops.
class Optimization : public PRMComponent
{
public:
    static constexpr const char* kDoesNotWorkWellMessage =
        "This optimizer does not work well with the following local planner: ";
    static constexpr const char* kDoesNotWorkInCombinationMessage =
        "This optimizer does not work in combination with the following local planner: ";
    static constexpr const char* kManipulatorMessage =
        "This optimizer does not work in combination with manipulator robots. Use Clearance* "
        "instead.";

    /// Names under which the clearance statistics are recorded, in recording order.
    static constexpr const char* kMinClearanceStatistic = "path_min_clearance";
    static constexpr const char* kMaxClearanceStatistic = "path_max_clearance";
    static constexpr const char* kAvgClearanceStatistic = "path_avg_clearance";
    static constexpr const char* kBadClearanceStatistic = "path_bad_clearance";

    /// The family: creates its methods in catalogue order; "Smooth all dofs" is active.
    Optimization(MessageLog* log, Metric* metrics, Sampling* samplings, Construction* constructions,
                 CEnvironment* environment, CGraph* graph,
                 CConnectedComponents* connectedComponents);
    ~Optimization() override;

    /// The improved path. `localPlanner` is the active local-planner method; `path` is not
    /// changed; `stop` is polled once per step and ends the work early with the path as
    /// improved so far; `statistic` is the record of the call (may be null). The base
    /// returns a copy of `path`.
    virtual std::vector<CVector> optimize(LocalPlanner& localPlanner,
                                          const std::vector<CVector>& path,
                                          const std::atomic<bool>& stop, Statistic* statistic);

    /// The active method, or null.
    Optimization* getActiveOptimizer() const;

    // ---- Path operations ------------------------------------------------------------------

    /// Sum of the metric's root distances over the segments from node `first` to node
    /// `last`; 0 when `first` >= `last`.
    float pathLength(const std::vector<CVector>& path, std::size_t first, std::size_t last);
    float pathLength(const std::vector<CVector>& path);

    /// The configuration at fraction `t` in [0, 1] of the path's length and its segment. A
    /// path of length 0 gives its first node on segment 0.
    PathPoint pointAt(const std::vector<CVector>& path, float t);

    /// A random stretch of the path, between 1 % and 100 % of its length. None when the path
    /// has fewer than three nodes, has length 0, or no two points on different segments were
    /// found within a bounded number of draws (all length on one segment).
    std::optional<SubPath> randomSubPath(const std::vector<CVector>& path);

    /// Drops every inner node whose neighbours are joined by a free motion, in repeated
    /// passes, testing with the robot's clearance temporarily set to `minimalClearance`.
    void removeUselessNodes(std::vector<CVector>& path, float minimalClearance,
                            const std::atomic<bool>& stop);

    /// The nodes `from` to `to` (negative: first and last node) with the motion between
    /// neighbours farther apart than `step` filled in at that step. Every non-empty node is
    /// kept; empty nodes are dropped. A path of fewer than two nodes is returned unchanged.
    std::vector<CVector> densify(const std::vector<CVector>& path, float step, int from = -1,
                                 int to = -1);

    /// Clearance along the path densified to a third of `step`; `badClearance` is the
    /// threshold below which the shortfall is measured. An empty path gives zeros.
    PathClearance pathClearance(const std::vector<CVector>& path, float step, float badClearance);

    /// Records `pathClearance` in `statistic` (when not null) under the four clearance names.
    void addClearanceStatistics(const std::vector<CVector>& path, float step, float badClearance,
                                Statistic* statistic);

    /// Draws the path into the environment's optimized-path group (emptied first).
    void drawPath(const std::vector<CVector>& path);

protected:
    /// A method of the family.
    Optimization(std::string methodName, Metric* metrics);

    /// Sets the active robot's clearance (its "Clearance" parameter and its group's
    /// clearance) for as long as the object lives, so that collision tests treat
    /// configurations closer than that to an obstacle as colliding. Puts the old setting
    /// back on every exit. A negative value, or the current one, changes nothing.
    class ClearanceOverride
    {
    public:
        ClearanceOverride(Robot& robot, float clearance);
        ~ClearanceOverride();
        ClearanceOverride(const ClearanceOverride&) = delete;
        ClearanceOverride& operator=(const ClearanceOverride&) = delete;

    private:
        Robot& robot_;
        std::optional<std::string> previousText_;
    };

    /// The active metric and, through it, the active robot.
    Metric& metric() const;
    Robot& robot() const;
    /// The group whose objects are the obstacles of every collision test.
    int obstacles() const;
    /// True when the active local planner finds the motion from `a` to `b` free. Every
    /// motion an optimizer puts into a path passes this test (or is part of one that did).
    bool motionFree(const CVector& a, const CVector& b) const;

    static bool isStraightLine(const LocalPlanner& localPlanner);
    /// True when `localPlanner` is a straight-line planner; otherwise appends `message`
    /// followed by the planner's name to the log.
    bool requireStraightLine(const LocalPlanner& localPlanner, const char* message);

    /// True when the elapsed milliseconds since `start` reached a non-negative `budget`.
    static bool outOfTime(int64_t start, float budget);

private:
    Metric* metrics_;
    Sampling* samplings_ = nullptr;
    Construction* constructions_ = nullptr;
    CEnvironment* environment_ = nullptr;
    CGraph* graph_ = nullptr;
    CConnectedComponents* connectedComponents_ = nullptr;
};

} // namespace planex
