#pragma once

#include "util/CVector.h"

#include <string>
#include <vector>

namespace planex
{

class Metric;
class Robot;

/// What checking one motion of a path found.
struct MotionCheck
{
    /// The robot's edge test (through the active local planner) found the motion free.
    bool edgeTestFree = false;
    /// The walk found a colliding configuration; `firstCollision` is the first one.
    bool walkCollides = false;
    CVector firstCollision;
    /// Depth of the robot in the obstacles there; negative when the layer reports no
    /// overlap (a collision only through the robot's clearance) or only a touch.
    float penetration = -1.0f;
    /// The smallest distance to the obstacles met on the walk.
    float smallestClearance = 0.0f;
    /// Configurations the walk tested.
    int walkSteps = 0;

    bool free() const { return edgeTestFree && !walkCollides; }
};

/// Checks the motions of a path twice: with the robot's edge test and with a walk that tests
/// configurations at most `step` apart (by the metric) from each motion's start to its end.
class PathChecker
{
public:
    PathChecker(Robot& robot, Metric& metric, int obstacles);

    /// Why `path` cannot be checked (too short, a configuration of the wrong size or with a
    /// value that is not finite); empty when it can.
    std::string invalidity(const std::vector<CVector>& path) const;

    MotionCheck check(const CVector& a, const CVector& b, float step);

private:
    Robot& robot_;
    Metric& metric_;
    int obstacles_;
};

} // namespace planex
