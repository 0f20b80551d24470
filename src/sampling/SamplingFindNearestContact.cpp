/*
 * Draws a uniform random configuration, counts it, and passes it to the base class's
 * nearest-contact search, which pushes a colliding start just past the obstacle surface.
 */
#include "sampling/SamplingFindNearestContact.h"

#include "robots/Robot.h"
#include "robots/RobotInfo.h"

namespace planex
{

SamplingFindNearestContact::SamplingFindNearestContact(Metric* metrics)
    : Sampling("Nearest contact", metrics)
{
    parameters_.addBool("Keep collision free samples", "false", "", "", &keepFreeSamples_);
    parameters_.addScalar("Threshold", "2", "0", "1000", &threshold_);
    parameters_.addInt("Max trials", "1", "1", "100", &maxTrials_);
    addUniformRotationsParameter();
}

bool SamplingFindNearestContact::canHandleRobot(const Robot& robot) const
{
    return robot.getInfo()->getRobotType() != RobotType::Manipulator;
}

CVector SamplingFindNearestContact::sample(Robot& robot)
{
    drawUniformRandom(*robot.getInfo(), start_);
    addNrSamples(1);
    CVector result = findNearestContact(robot, start_, threshold_, maxTrials_);
    // The search returns the start itself when it was already free, so an unchanged result means a
    // free start, which is dropped unless "Keep collision free samples" is set.
    if (keepFreeSamples_ || !result.equals(start_))
        return result;
    return {};
}

} // namespace planex
