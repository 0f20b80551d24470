#pragma once

#include "core/PRMComponent.h"

#include <atomic>

#include <string>
#include <vector>

namespace planex
{

class CVector;
class MessageLog;
class Metric;
class Robot;
struct OccupancyGrid2D;
struct OccupancyGrid3D;

/// The "Local planner" family and the base class of its methods. A local planner decides
/// whether the straight motion between two configurations is free and produces the
/// intermediate configurations of that motion for drawing.
class LocalPlanner : public PRMComponent
{
public:
    /// Reported (once while it stays in the message log) when an edge cannot be tested
    /// because "Step size" is not positive; such edges count as colliding.
    static constexpr const char* kBadStepMessage = "In RigidBodyInterpolator: stepSize <= 0!";

    /// The family: creates its methods in catalogue order, the first one active.
    LocalPlanner(MessageLog* log, Metric* metrics);
    ~LocalPlanner() override;

    /// True when the motion from `a` to `b` of `robot` collides. Every method implements it;
    /// calling the base is a caller error.
    virtual bool collidesEdge(Robot& robot, int obstacles, const CVector& a, const CVector& b);

    /// Draws the robot at each configuration of the motion (coarser steps than checking).
    virtual void drawEdge(Robot& robot, const CVector& a, const CVector& b, int group);

    /// The configurations of the motion from `a` to `b`, in the order they are tested; the
    /// base has none.
    virtual std::vector<CVector> interpolate(Robot& robot, const CVector& a, const CVector& b,
                                             bool forChecking);

    /// Builds the key states that play `path` back with the robot's animation copy: the path
    /// expanded into this planner's motions, made dense with a rigid-body interpolator of
    /// `stepSize`, keyed every `timeStep` milliseconds (doubled). With `camera` the view
    /// follows the robot. Ends early when `stop` is set; a path of fewer than two
    /// configurations builds nothing.
    void animate(const std::vector<CVector>& path, Robot& robot, const std::atomic<bool>& stop,
                 float stepSize, float timeStep, std::string& text, bool camera);

    /// True when `robot` at `configuration` is blocked: in the occupancy grid when one is
    /// set, else against the environment's scene. Not counted as a collision check.
    bool collidesConfiguration(Robot& robot, const CVector& configuration);

    float getStepSize() const { return stepSize_; }
    /// The active metric.
    Metric* getMetric() const;
    void addEdgeChecks(int count) { edgeChecks_ += count; }
    int getEdgeChecks() const { return edgeChecks_; }
    bool lineCheckOn() const { return lineCheck_ > 0; }

    void setGrid2D(const OccupancyGrid2D* grid) { grid2D_ = grid; }
    void setGrid3D(const OccupancyGrid3D* grid) { grid3D_ = grid; }
    void clearGrids();
    /// True while an occupancy grid stands in for the collision layer.
    bool usesGrid() const { return grid2D_ != nullptr || grid3D_ != nullptr; }

    // ---- The family ----------------------------------------------------------------------

    /// The active method, or null.
    LocalPlanner* getActivePlanner() const;
    /// Zeroes the edge-check counter of the family and of every method.
    void resetCounters();
    /// The edge checks of every method, summed.
    int getTotalEdgeChecks() const;

protected:
    /// A method of the family, with its "Step size".
    LocalPlanner(std::string methodName, Metric* metrics);

    /// The step between tested configurations, or the coarser one used for drawing. A step
    /// that is not positive is reported to the message log (once while the message stays).
    float stepFor(bool forChecking);

    int lineCheck_ = 0;

private:
    int edgeChecks_ = 0;
    Metric* metrics_;
    float stepSize_ = 0.4f;
    const OccupancyGrid2D* grid2D_ = nullptr;
    const OccupancyGrid3D* grid3D_ = nullptr;
};

} // namespace planex
