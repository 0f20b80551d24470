#include "localplanners/LocalPlannerStraightLine.h"

#include "environment/CEnvironment.h"
#include "metrics/Metric.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/Robot.h"
#include "util/CVector.h"

#include <algorithm>

namespace planex
{

namespace
{

/// b is added after the interpolated configurations unless the last one is this close to
/// it (a squared distance) and closer than one step.
constexpr float kEndpointSquaredDistance = 0.01f;

} // namespace

LocalPlannerStraightLine::LocalPlannerStraightLine(std::string methodName, Metric* metrics)
    : LocalPlanner(std::move(methodName), metrics)
{
    parameters_.addInt("Perform line check", "0", "0", "1", &lineCheck_);
}

bool LocalPlannerStraightLine::collidesEdge(Robot& robot, int obstacles, const CVector& a,
                                            const CVector& b)
{
    if (rejectedUpFront(robot, obstacles, a, b))
        return true;
    for (const CVector& configuration : interpolate(robot, a, b, true))
        if (collidesConfiguration(robot, configuration))
            return true;
    return false;
}

bool LocalPlannerStraightLine::rejectedUpFront(Robot& robot, int obstacles, const CVector& a,
                                               const CVector& b)
{
    addEdgeChecks(1);
    if (!(stepFor(true) > 0.0f))
        return true;
    if (!lineCheckOn() || robot.getInfo() == nullptr)
        return false;
    const auto from = robot.getInfo()->point(a);
    const auto to = robot.getInfo()->point(b);
    robot.addCollisionChecks(1);
    return robot.getEnvironment()->checkLineCollision(obstacles, from[0], from[1], from[2], to[0],
                                                      to[1], to[2]) > 0;
}

void LocalPlannerStraightLine::appendResolutionList(std::vector<CVector>& list, const CVector& a,
                                                    const CVector& b, bool forChecking)
{
    Metric& metric = *getMetric();
    const float step = stepFor(forChecking);
    RigidBodyInterpolator interpolator(a, b, metric, step, forChecking);
    list.push_back(a);
    while (!interpolator.finished())
        list.push_back(interpolator.next());
    // With a step below the endpoint distance b must still be tested, or the stretch before
    // it would go untested.
    if (metric.distance(list.back(), b, false) > std::min(kEndpointSquaredDistance, step * step))
        list.push_back(b);
}

std::vector<CVector> LocalPlannerStraightLine::interpolate(Robot& /*robot*/, const CVector& a,
                                                           const CVector& b, bool forChecking)
{
    std::vector<CVector> list;
    appendResolutionList(list, a, b, forChecking);
    return list;
}

} // namespace planex
