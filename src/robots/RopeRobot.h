#pragma once

#include "robots/Robot.h"

namespace planex
{

/// "Rope": a chain of equal cylindrical links joined by ball joints, built from its
/// parameters. The configuration is the position of the first link's base (x, y, z) and
/// three angles per joint; the rope is rebuilt when an environment is created after a
/// parameter changed.
class RopeRobot : public Robot
{
public:
    /// Builds the rope with the default parameters.
    RopeRobot(LocalPlanner* localPlanners, CEnvironment* environment);

    /// Rebuilds geometry and description on event 1 when a parameter changed since the last
    /// build.
    void reset(PRM_EVENT event) override;

    float getJointMin() const { return jointMin_; }
    float getJointMax() const { return jointMax_; }

private:
    void buildGeometry(int segments, float segmentLength);
    void buildDescription(int segments);

    float length_ = 10.0f;
    int segments_ = 2;
    float radius_ = 0.2f;
    bool adjustAngles_ = false;

    float jointMin_ = -1.0f;
    float jointMax_ = 1.0f;

    /// The parameters of the last build; a negative length and count mark a rope not built.
    float builtLength_ = -1.0f;
    int builtSegments_ = -1;
    float builtRadius_ = 0.0f;
    bool builtAdjustAngles_ = false;
};

} // namespace planex
