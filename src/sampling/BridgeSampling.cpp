/*
 * Produces bridge-test samples, with a per-DOF midpoint that interpolates translations and
 * scalings linearly, periodic rotations through the rigid-body interpolator and quaternions by
 * slerp. The sample method takes a plain free uniform sample on every call whose counter is a
 * multiple of the interval. Otherwise it draws a colliding configuration and up to ten Gaussian
 * neighbours until one also collides. It then returns their midpoint when that is free, retracted
 * to the medial axis if asked.
 */
#include "sampling/BridgeSampling.h"

#include "core/MessageLog.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"

namespace planex
{

namespace
{

/// Uniform draws spent on finding a free or a colliding configuration.
constexpr int kUniformLimit = 500;
/// Neighbours tried for the second end of the bridge.
constexpr int kNeighborTries = 10;
/// Precision of the retraction of a bridge midpoint.
constexpr float kRetractPrecision = 0.1f;

/// The configuration halfway between a and b, interpolated as a straight motion is.
CVector midpoint(const RobotInfo& info, const CVector& a, const CVector& b)
{
    CVector middle = a;
    std::size_t i = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const auto count = static_cast<std::size_t>(dof.valueCount());
        // Stops at the first DOF whose values run past either vector; the values after it stay as
        // in a.
        if (i + count > middle.size() || i + count > b.size())
            break;
        switch (dof.getType())
        {
        case DofType::Translation:
        case DofType::Scaling:
            middle[i] = 0.5f * (a[i] + b[i]);
            break;
        case DofType::Rotation:
            middle[i] = dof.isPeriodic()
                            ? RigidBodyInterpolator::interpolatePeriodic(a[i], b[i], 0.5f)
                            : 0.5f * (a[i] + b[i]);
            break;
        case DofType::Quaternion:
            storeQuaternion(slerp(quaternionAt(a.data() + i), quaternionAt(b.data() + i), 0.5f),
                            middle.data() + i);
            break;
        case DofType::Unknown:
            break;
        }
        i += count;
    }
    return middle;
}

} // namespace

BridgeSampling::BridgeSampling(Metric* metrics) : Sampling("Bridge test", metrics)
{
    parameters_.addScalar("Sigma translation", "0.03125", "0", "1000", &sigmaTranslation_);
    parameters_.addScalar("Sigma rotation", "0.03125", "0", "1000", &sigmaRotation_);
    parameters_.addInt("Interval random sample", "2", "2", "1000", &interval_);
    parameters_.addBool("Retract bridge sample", "false", "", "", &retract_);
    addUniformRotationsParameter();
}

void BridgeSampling::reset(PRM_EVENT /*event*/)
{
    bridgeCounter_ = 0;
}

CVector BridgeSampling::sample(Robot& robot)
{
    if (interval_ < 2)
    {
        if (MessageLog* log = getLog())
            log->addMessage("The interval must be at least be 2");
        return {};
    }
    const RobotInfo& info = *robot.getInfo();

    // With interval 3, calls 0, 3, 6 are uniform. When a bridge fails at 617 or 624, the counter
    // returns to its earlier value, so the next call tries a bridge again.
    const int call = bridgeCounter_++;
    if (call % interval_ == 0)
        return drawUniformUntil(robot, kUniformLimit, true, first_) ? first_ : CVector();

    if (!drawUniformUntil(robot, kUniformLimit, false, first_))
        return {};

    int tries = 0;
    bool blocked = false;
    // Each neighbour drawn counts as one sample; the loop stops at the first colliding one.
    while (tries < kNeighborTries && !blocked)
    {
        ++tries;
        gaussianNeighbor(info, first_, sigmaTranslation_, sigmaRotation_, second_);
        blocked = collides(robot, second_);
    }
    addNrSamples(tries);
    if (!blocked)
    {
        --bridgeCounter_;
        return {};
    }

    CVector middle = midpoint(info, first_, second_);
    if (collides(robot, middle))
    {
        --bridgeCounter_;
        return {};
    }
    // The midpoint is free here, so the retraction never needs to resolve a collision; its empty
    // result on failure is passed on.
    if (retract_)
        return retractToMedialAxis(robot, middle, kRetractPrecision, false);
    return middle;
}

} // namespace planex
