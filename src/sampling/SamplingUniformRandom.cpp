/*
 * Draws one uniform random configuration from the robot's info per call, counting each call as one
 * sample.
 */
#include "sampling/SamplingUniformRandom.h"

#include "robots/Robot.h"

namespace planex
{

SamplingUniformRandom::SamplingUniformRandom(Metric* metrics) : Sampling("Uniform random", metrics)
{
    addUniformRotationsParameter();
}

CVector SamplingUniformRandom::sample(Robot& robot)
{
    addNrSamples(1);
    return uniformRandomConfiguration(*robot.getInfo());
}

} // namespace planex
