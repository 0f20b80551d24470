/*
 * Draws a counted uniform random configuration and retracts its translation onto the medial axis
 * of the free workspace with the base class's retraction, using the "Precision" and "Resolve
 * collision" parameters; a failed retraction yields no sample.
 */
#include "sampling/SamplingMedialAxis.h"

#include "robots/Robot.h"
#include "robots/RobotInfo.h"

namespace planex
{

SamplingMedialAxis::SamplingMedialAxis(Metric* metrics) : Sampling("Medial axis", metrics)
{
    parameters_.addScalar("Precision", "0.1", "0.0001", "100", &precision_);
    parameters_.addBool("Resolve collision", "false", "", "", &resolveCollision_);
    addUniformRotationsParameter();
}

bool SamplingMedialAxis::canHandleRobot(const Robot& robot) const
{
    return robot.getInfo()->getRobotType() != RobotType::Manipulator;
}

CVector SamplingMedialAxis::sample(Robot& robot)
{
    drawUniformRandom(*robot.getInfo(), start_);
    addNrSamples(1);
    return retractToMedialAxis(robot, start_, precision_, resolveCollision_);
}

} // namespace planex
