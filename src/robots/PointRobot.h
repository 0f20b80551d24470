#pragma once

#include "robots/Robot.h"

namespace planex
{

/// "Point": a point in the plane or in space. Configurations and edges are tested exactly
/// with the collision layer's point and segment queries; the robot's own group (a small
/// sphere at the origin that takes part in no test) is never moved. Distance and
/// penetration queries measure from a tiny hidden probe sphere moved to the point.
class PointRobot : public Robot
{
public:
    /// Reads the "point" entry of the lookup table (the last one wins). Without one the
    /// robot has no description: a warning is issued and the family refuses the robot.
    PointRobot(LocalPlanner* localPlanners, CEnvironment* environment);

    bool collides(const CVector& configuration, int obstacles) override;
    /// Exact: true when the segment between the two points touches an obstacle.
    bool collidesEdge(const CVector& a, const CVector& b, int obstacles) override;
    /// A sphere at the point; no copy is made.
    std::unique_ptr<RobotInfo> drawConfiguration(const CVector& configuration, int group) override;
    /// A segment between the two points.
    void drawEdge(const CVector& a, const CVector& b, int group) override;
    /// Nothing to move.
    void placeAt(const CVector& configuration, const RobotInfo& info) override;
    /// Moves the probe to the point of `configuration` and returns the probe's group.
    int placeForDistanceQuery(const CVector& configuration) override;

    /// The marker sphere moves in the animation: the point has no group of its own.
    int animationStandIn() const override { return group_; }

    /// The hidden collision-capable group holding the probe sphere.
    int getProbeGroup() const { return probeGroup_; }

private:
    int probeGroup_ = -1;
};

} // namespace planex
