/*
 * Implements the local-planner family and the shared base of its methods. The family constructor
 * registers three methods, the straight-line resolution one active, and each method constructor
 * adds a step-size parameter. The base supplies a single-configuration collision test, step sizes
 * for checking and drawing, and edge-check counters. The collision test reads an occupancy grid
 * when one is set and asks the collision layer otherwise. The counters are kept per method and
 * summed over the family, while edge tests and interpolation are left to the methods.
 */
#include "robots/LocalPlanner.h"

#include "components/MessageLog.h"
#include "environment/CEnvironment.h"
#include "robots/LocalPlannerRotateAtS.h"
#include "robots/LocalPlannerStraightLineInc.h"
#include "robots/LocalPlannerStraightLineRes.h"
#include "robots/Metric.h"
#include "robots/OccupancyGrid2D.h"
#include "robots/OccupancyGrid3D.h"
#include "robots/Robot.h"
#include "util/CVector.h"
#include "util/Messages.h"

#include <algorithm>

namespace planex
{

namespace
{

/// Drawing an edge uses steps at least this long: drawn copies closer than that only
/// clutter the view.
constexpr float kMinimumDrawingStep = 1.5f;

/// The grid cell of coordinate `value` in [low, high] divided into `cells`, or -1 outside.
int cellIndex(float value, float low, float high, int cells)
{
    // Scales the offset into cells and rounds to the nearest index. For example, 0.5 in [0, 1]
    // over 10 cells gives 5, but 1.0 gives 10, which is out of range, so the high end itself
    // counts as outside.
    const int index = round((value - low) / (high - low) * static_cast<float>(cells));
    return index >= 0 && index < cells ? index : -1;
}

} // namespace

LocalPlanner::LocalPlanner(MessageLog* log, Metric* metrics)
    : PRMComponent("Local planner"), metrics_(metrics)
{
    setLog(log);
    addMethod(std::make_unique<LocalPlannerStraightLineRes>(metrics), log, true);
    addMethod(std::make_unique<LocalPlannerStraightLineInc>(metrics), log);
    addMethod(std::make_unique<LocalPlannerRotateAtS>(metrics), log);
}

LocalPlanner::LocalPlanner(std::string methodName, Metric* metrics)
    : PRMComponent(std::move(methodName)), metrics_(metrics)
{
    // Default 0.4 within 0 ... 2; stepFor reads it.
    parameters_.addScalar("Step size", "0.4", "0", "2", &stepSize_);
}

LocalPlanner::~LocalPlanner() = default;

bool LocalPlanner::collidesEdge(Robot& /*robot*/, int /*obstacles*/, const CVector& /*a*/,
                                const CVector& /*b*/)
{
    fatalError("Method LocalPlanner::collidesEdge must be implemented!");
}

void LocalPlanner::drawEdge(Robot& robot, const CVector& a, const CVector& b, int group)
{
    // Interpolated with forChecking false, so the drawing step applies. The base interpolate
    // returns nothing, so only a method that overrides it draws anything.
    for (const CVector& configuration : interpolate(robot, a, b, false))
        robot.drawConfiguration(configuration, group);
}

std::vector<CVector> LocalPlanner::interpolate(Robot& /*robot*/, const CVector& /*a*/,
                                               const CVector& /*b*/, bool /*forChecking*/)
{
    return {};
}

bool LocalPlanner::collidesConfiguration(Robot& robot, const CVector& configuration)
{
    // The 2D grid is used when both are set. A configuration with too few values, or one off the
    // grid, counts as colliding.
    if (grid2D_ != nullptr)
    {
        const OccupancyGrid2D& grid = *grid2D_;
        if (configuration.size() < 2)
            return true;
        const int i = cellIndex(configuration[0], grid.xmin, grid.xmax, grid.nx);
        const int j = cellIndex(configuration[1], grid.ymin, grid.ymax, grid.ny);
        return i < 0 || j < 0 || grid.blocked(i, j);
    }
    if (grid3D_ != nullptr)
    {
        const OccupancyGrid3D& grid = *grid3D_;
        if (configuration.size() < 3)
            return true;
        const int i = cellIndex(configuration[0], grid.xmin, grid.xmax, grid.nx);
        const int j = cellIndex(configuration[1], grid.ymin, grid.ymax, grid.ny);
        const int k = cellIndex(configuration[2], grid.zmin, grid.zmax, grid.nz);
        return i < 0 || j < 0 || k < 0 || grid.blocked(i, j, k);
    }
    // Without a grid, a robot without a description never collides. Otherwise its group is placed
    // and tested against the scene group.
    const RobotInfo* info = robot.getInfo();
    if (info == nullptr)
        return false;
    robot.placeAt(configuration, *info);
    CEnvironment& environment = *robot.getEnvironment();
    return environment.checkGroupCollision(robot.getGroup(), environment.getSceneGroup()) > 0;
}

Metric* LocalPlanner::getMetric() const
{
    if (metrics_ == nullptr)
        fatalError("LocalPlanner::getMetric, no metric family");
    // The family's active method is the metric in use.
    return static_cast<Metric*>(metrics_->getActiveMethod());
}

void LocalPlanner::clearGrids()
{
    grid2D_ = nullptr;
    grid3D_ = nullptr;
}

LocalPlanner* LocalPlanner::getActivePlanner() const
{
    return static_cast<LocalPlanner*>(getActiveMethod());
}

void LocalPlanner::resetCounters()
{
    edgeChecks_ = 0;
    for (const auto& method : getMethods())
        static_cast<LocalPlanner&>(*method).edgeChecks_ = 0;
}

int LocalPlanner::getTotalEdgeChecks() const
{
    int total = 0;
    // Only the methods' counters are summed; the family object's own counter is not included.
    for (const auto& method : getMethods())
        total += static_cast<const LocalPlanner&>(*method).edgeChecks_;
    return total;
}

float LocalPlanner::stepFor(bool forChecking)
{
    float step = stepSize_;
    // Drawing never steps below 1.5: with step size 0.4 a drawn edge uses 1.5, a checked edge 0.4.
    if (!forChecking && step < kMinimumDrawingStep)
        step = kMinimumDrawingStep;
    // The negated test also catches NaN. It can only fire for checking, since drawing raises the
    // step, and the message is added once per log, not once per call.
    if (!(step > 0.0f))
    {
        MessageLog* log = getLog();
        if (log != nullptr && std::find(log->getMessages().begin(), log->getMessages().end(),
                                        kBadStepMessage) == log->getMessages().end())
            log->addMessage(kBadStepMessage);
    }
    return step;
}

} // namespace planex
