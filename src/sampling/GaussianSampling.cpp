/*
 * Draws a uniform configuration and a Gaussian neighbour, counts both as samples and returns the
 * free one only when exactly one collides; both free or both colliding give an empty vector.
 */
#include "sampling/GaussianSampling.h"

#include "robots/Robot.h"

namespace planex
{

GaussianSampling::GaussianSampling(Metric* metrics) : Sampling("Gaussian", metrics)
{
    parameters_.addScalar("Sigma translation", "0.03125", "0", "1000", &sigmaTranslation_);
    parameters_.addScalar("Sigma rotation", "0.03125", "0", "1000", &sigmaRotation_);
    addUniformRotationsParameter();
}

CVector GaussianSampling::sample(Robot& robot)
{
    const RobotInfo& info = *robot.getInfo();
    drawUniformRandom(info, first_);
    gaussianNeighbor(info, first_, sigmaTranslation_, sigmaRotation_, second_);
    addNrSamples(2);
    const bool firstCollides = collides(robot, first_);
    const bool secondCollides = collides(robot, second_);
    if (firstCollides == secondCollides)
        return {};
    return firstCollides ? second_ : first_;
}

} // namespace planex
