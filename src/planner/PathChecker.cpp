/*
 * Checks a robot's path against one obstacle group. invalidity refuses a path with fewer than two
 * configurations, a configuration whose size differs from the robot's, or a non-finite value.
 * check tests a single motion in two ways: by the robot's edge test, and by walking it with a
 * rigid-body interpolator at the given step. The walk keeps the step count, the smallest clearance
 * and, for the first colliding configuration, that configuration and the penetration the
 * environment reports.
 */
#include "planner/PathChecker.h"

#include "environment/CEnvironment.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace planex
{

PathChecker::PathChecker(Robot& robot, Metric& metric, int obstacles)
    : robot_(robot), metric_(metric), obstacles_(obstacles)
{
}

std::string PathChecker::invalidity(const std::vector<CVector>& path) const
{
    if (path.size() < 2)
        return "the path has " + std::to_string(path.size()) +
               " configurations; a path needs at least 2";
    const RobotInfo* info = robot_.getInfo();
    // Without robot info the expected size is 0, so any non-empty configuration is refused.
    const auto size = info != nullptr ? static_cast<std::size_t>(info->getConfigSize()) : 0;
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        if (path[i].size() != size)
            return "configuration " + std::to_string(i) + " has " + std::to_string(path[i].size()) +
                   " values; robot " + robot_.getName() + " has " + std::to_string(size);
        if (!std::all_of(path[i].begin(), path[i].end(),
                         [](float value) { return std::isfinite(value); }))
            return "configuration " + std::to_string(i) + " has a value that is not a number";
    }
    return {};
}

MotionCheck PathChecker::check(const CVector& a, const CVector& b, float step)
{
    MotionCheck result;
    result.edgeTestFree = !robot_.collidesEdge(a, b, obstacles_);
    // The clearance starts at the largest float so that the first visited configuration replaces
    // it.
    result.smallestClearance = std::numeric_limits<float>::max();
    CEnvironment& environment = *robot_.getEnvironment();

    const auto visit = [&](const CVector& configuration)
    {
        ++result.walkSteps;
        result.smallestClearance =
            std::min(result.smallestClearance, robot_.clearance(configuration));
        // Only the first collision is recorded; later configurations still add to the step count
        // and the smallest clearance.
        if (result.walkCollides || !robot_.collides(configuration, obstacles_))
            return;
        result.walkCollides = true;
        result.firstCollision = configuration;
        float onRobot[3];
        float onObstacle[3];
        const int group = robot_.placeForDistanceQuery(configuration);
        result.penetration = environment.penetration(group, obstacles_, onRobot, onObstacle);
    };

    visit(a);
    RigidBodyInterpolator interpolator(a, b, metric_, step, false);
    while (!interpolator.finished())
        visit(interpolator.next());
    // The end configuration is visited only when the interpolator stopped short of it, so it is
    // not counted twice.
    if (interpolator.getFraction() < 1.0f)
        visit(b);
    return result;
}

} // namespace planex
