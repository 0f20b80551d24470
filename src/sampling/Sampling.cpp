#include "sampling/Sampling.h"

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "sampling/BridgeSampling.h"
#include "sampling/GaussianSampling.h"
#include "sampling/SamplingFindNearestContact.h"
#include "sampling/SamplingHalton.h"
#include "sampling/SamplingMedialAxis.h"
#include "sampling/SamplingOBPRM.h"
#include "sampling/SamplingUniformGrid.h"
#include "sampling/SamplingUniformRandom.h"
#include "sampling/SamplingUniformRandomGrid.h"
#include "util/Quaternion.h"
#include "util/RandomGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace planex
{

namespace
{

/// A robot closer than this to an obstacle already lies on the obstacle's surface, where the
/// retraction has no direction to move in.
constexpr float kTouchingDistance = 0.001f;
/// The nearest obstacle point has changed (the robot crossed the medial axis) when it moves
/// by more than this.
constexpr float kObstaclePointJump = 0.01f;
/// Pushes away from the nearest obstacle before the retraction gives up.
constexpr int kMaxPushSteps = 30;
/// Bisection steps are bounded even for a precision that floats cannot reach.
constexpr int kMaxBisectionSteps = 64;
/// How a colliding configuration is pushed out before being retracted.
constexpr float kResolveThreshold = 0.1f;
constexpr int kResolveTrials = 40;

using Point = std::array<float, 3>;

/// Where the workspace x, y and z of a configuration live: the value index of the first
/// translation DOF along each axis, or -1 when the robot cannot move along it. A translation
/// whose range is a single value (z of a robot in a planar workspace) cannot move either.
using TranslationSlots = std::array<int, 3>;

TranslationSlots translationSlots(const RobotInfo& info)
{
    TranslationSlots slots{-1, -1, -1};
    int index = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const auto axis = static_cast<int>(dof.getAxis());
        if (dof.getType() == DofType::Translation && axis < 3 && slots[axis] < 0 &&
            dof.getMin() < dof.getMax())
            slots[axis] = index;
        index += dof.valueCount();
    }
    return slots;
}

Point readTranslation(const CVector& q, const TranslationSlots& slots)
{
    Point x{0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis)
    {
        if (slots[axis] >= 0)
            x[axis] = q[slots[axis]];
    }
    return x;
}

void writeTranslation(CVector& q, const TranslationSlots& slots, const Point& x)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (slots[axis] >= 0)
            q[slots[axis]] = x[axis];
    }
}

/// `v` with the axes the robot cannot move along set to 0.
Point movable(const Point& v, const TranslationSlots& slots)
{
    Point result = v;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (slots[axis] < 0)
            result[axis] = 0.0f;
    }
    return result;
}

float distance(const Point& a, const Point& b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/// Distance from the robot at `q` to the scene with the closest points; negative when there
/// is no pair to measure (an empty scene, a robot without geometry).
float closestObstacle(Robot& robot, const CVector& q, Point& robotPoint, Point& obstaclePoint)
{
    const int group = robot.placeForDistanceQuery(q);
    CEnvironment& environment = *robot.getEnvironment();
    const float d = environment.closestPair(group, environment.getSceneGroup(), robotPoint.data(),
                                            obstaclePoint.data());
    if (!std::isfinite(d) || d >= std::numeric_limits<float>::max())
        return -1.0f;
    return d;
}

float penetrationAt(Robot& robot, const CVector& q, Point& robotPoint, Point& obstaclePoint)
{
    const int group = robot.placeForDistanceQuery(q);
    CEnvironment& environment = *robot.getEnvironment();
    return environment.penetration(group, environment.getSceneGroup(), robotPoint.data(),
                                   obstaclePoint.data());
}

/// Adds a normal deviate to an angle and brings it back by one turn when it left [0, 2 pi].
float wrappedAngle(float angle, float sigma)
{
    float value = angle + randNorm(sigma);
    if (value > kTwoPi)
        value -= kTwoPi;
    if (value < 0.0f)
        value += kTwoPi;
    return value;
}

} // namespace

// ---- The family --------------------------------------------------------------------------

Sampling::Sampling(MessageLog* log, Metric* metrics, CGraph* graph,
                   CConnectedComponents* components, Neighbor* neighbors,
                   Construction* constructions)
    : PRMComponent("Sampling"), metrics_(metrics), graph_(graph), components_(components),
      neighbors_(neighbors), constructions_(constructions)
{
    setLog(log);
    addMethod(std::make_unique<SamplingUniformRandom>(metrics), log, true);
    addMethod(std::make_unique<SamplingUniformGrid>(metrics), log);
    addMethod(std::make_unique<SamplingUniformRandomGrid>(metrics), log);
    addMethod(std::make_unique<SamplingHalton>(metrics), log);
    addMethod(std::make_unique<SamplingOBPRM>(metrics), log);
    addMethod(std::make_unique<GaussianSampling>(metrics), log);
    addMethod(std::make_unique<BridgeSampling>(metrics), log);
    addMethod(std::make_unique<SamplingMedialAxis>(metrics), log);
    addMethod(std::make_unique<SamplingFindNearestContact>(metrics), log);
}

Sampling::Sampling(std::string methodName, Metric* metrics)
    : PRMComponent(std::move(methodName)), metrics_(metrics)
{
}

Sampling* Sampling::getActiveSampler() const
{
    return activeAs<Sampling>();
}

int Sampling::getTotalNrSamples() const
{
    int total = 0;
    for (const auto& method : getMethods())
        total += static_cast<const Sampling&>(*method).getNrSamples();
    return total > 0 ? total - 1 : total;
}

void Sampling::clearNrSamples()
{
    for (const auto& method : getMethods())
        static_cast<Sampling&>(*method).setNrSamples(0);
}

void Sampling::resetMethods(PRM_EVENT event)
{
    for (const auto& method : getMethods())
        static_cast<Sampling&>(*method).reset(event);
}

// ---- A sampler ---------------------------------------------------------------------------

CVector Sampling::getSample(Robot& robot)
{
    if (robot.getInfo() == nullptr)
        return {};
    if (!canHandleRobot(robot))
    {
        if (MessageLog* log = getLog())
            log->addMessage("The selected sampling method (" + getName() +
                            ") cannot handle the current robot type (" +
                            RobotInfo::robotTypeText(robot.getInfo()->getRobotType()) + ").");
        return {};
    }
    return sample(robot);
}

CVector Sampling::sample(Robot& /*robot*/)
{
    return {};
}

bool Sampling::canHandleRobot(const Robot& /*robot*/) const
{
    return true;
}

bool Sampling::returnsFreeSamples() const
{
    return false;
}

void Sampling::reset(PRM_EVENT /*event*/) {}

int Sampling::getNrSamples() const
{
    return nrSamples_;
}

void Sampling::setNrSamples(int count)
{
    nrSamples_ = count;
}

// ---- Shared operations -------------------------------------------------------------------

void Sampling::mapUnitConfiguration(const RobotInfo& info, CVector& configuration)
{
    const std::size_t size = configuration.size();
    float* values = configuration.data();
    std::size_t i = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const auto count = static_cast<std::size_t>(dof.valueCount());
        if (i + count > size)
            break;
        if (dof.getType() == DofType::Translation || dof.getType() == DofType::Rotation ||
            dof.getType() == DofType::Scaling)
            values[i] = dof.getMin() + (dof.getMax() - dof.getMin()) * values[i];
        i += count;
    }
}

void Sampling::addUniformRotationsParameter()
{
    parameters_.addBool("Uniform rotations", "false", "", "", &uniformRotations_);
}

void Sampling::drawUniformRandom(const RobotInfo& info, CVector& configuration) const
{
    configuration.resize(static_cast<std::size_t>(info.getConfigSize()));
    float* values = configuration.data();
    std::size_t i = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        switch (dof.getType())
        {
        case DofType::Translation:
        case DofType::Rotation:
        case DofType::Scaling:
            values[i] = static_cast<float>(rand());
            break;
        case DofType::Quaternion:
            // Written at the DOF's own values, which for a free-flying body are values 3 to
            // 6; this keeps every sample of any other layout inside the configuration.
            storeQuaternion(uniformRotations_ ? uniformRandomRotation() : randomRotation(),
                            values + i);
            break;
        case DofType::Unknown:
            break;
        }
        i += static_cast<std::size_t>(dof.valueCount());
    }
    mapUnitConfiguration(info, configuration);
}

CVector Sampling::uniformRandomConfiguration(const RobotInfo& info) const
{
    CVector configuration;
    drawUniformRandom(info, configuration);
    return configuration;
}

bool Sampling::drawUniformUntil(Robot& robot, int limit, bool wantFree, CVector& configuration)
{
    const RobotInfo& info = *robot.getInfo();
    for (int i = 0; i < limit; ++i)
    {
        drawUniformRandom(info, configuration);
        addNrSamples(1);
        if (collides(robot, configuration) != wantFree)
            return true;
    }
    return false;
}

bool Sampling::collides(Robot& robot, const CVector& configuration)
{
    return robot.collides(configuration, robot.getEnvironment()->getSceneGroup());
}

bool Sampling::withinRanges(const RobotInfo& info, const CVector& configuration)
{
    const std::size_t size = configuration.size();
    std::size_t i = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const auto count = static_cast<std::size_t>(dof.valueCount());
        if (i + count > size)
            return false;
        // An unset bound is a marker value, not a limit (FLT_MIN as a minimum would reject
        // every negative value).
        if (dof.getType() != DofType::Quaternion && count == 1 &&
            ((dof.hasMin() && configuration[i] < dof.getMin()) ||
             (dof.hasMax() && configuration[i] > dof.getMax())))
            return false;
        i += count;
    }
    return true;
}

void Sampling::gaussianNeighbor(const RobotInfo& info, const CVector& q, float sigmaTranslation,
                                float sigmaRotation, CVector& neighbor)
{
    neighbor = q;
    if (sigmaTranslation < 0.0f || sigmaTranslation > 1.0f || sigmaRotation < 0.0f ||
        sigmaRotation > 1.0f)
    {
        if (MessageLog* log = getLog())
            log->addMessage("In: " + getName() + ", the parameter sigma should be between 0 and 1");
        return;
    }
    const std::size_t size = neighbor.size();
    float* values = neighbor.data();
    std::size_t i = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const auto count = static_cast<std::size_t>(dof.valueCount());
        if (i + count > size)
            break;
        const float range = dof.getMax() - dof.getMin();
        switch (dof.getType())
        {
        case DofType::Translation:
            if (sigmaTranslation != 0.0f)
                values[i] = std::clamp(values[i] + randNorm(range * sigmaTranslation), dof.getMin(),
                                       dof.getMax());
            break;
        case DofType::Rotation:
            if (sigmaRotation != 0.0f)
                values[i] = std::clamp(wrappedAngle(values[i], range * sigmaRotation), dof.getMin(),
                                       dof.getMax());
            break;
        case DofType::Quaternion:
            if (sigmaRotation != 0.0f)
            {
                const CVector angles = toEuler(quaternionAt(values + i));
                const float sigma = kTwoPi * sigmaRotation;
                const float roll = wrappedAngle(angles[0], sigma);
                const float pitch = wrappedAngle(angles[1], sigma);
                const float yaw = wrappedAngle(angles[2], sigma);
                storeQuaternion(fromEuler(roll, pitch, yaw), values + i);
            }
            break;
        case DofType::Scaling:
        case DofType::Unknown:
            break;
        }
        i += count;
    }
}

CVector Sampling::retractToMedialAxis(Robot& robot, const CVector& input, float precision,
                                      bool resolveCollision)
{
    const RobotInfo* info = robot.getInfo();
    if (info == nullptr || input.size() < static_cast<std::size_t>(info->getConfigSize()))
        return {};

    CVector q;
    if (collides(robot, input))
    {
        if (!resolveCollision)
            return {};
        q = findNearestContact(robot, input, kResolveThreshold, kResolveTrials);
        if (q.empty())
            return {};
    }
    else
    {
        q = input;
    }

    Point robotPoint{};
    Point obstaclePoint{};
    const float clearance = closestObstacle(robot, q, robotPoint, obstaclePoint);
    if (clearance < 0.0f)
        return {};
    if (clearance < kTouchingDistance)
        return q;

    // Push away from the nearest obstacle point until another point becomes the nearest:
    // then the robot has crossed the medial axis, which lies between `low` and the last
    // position.
    const TranslationSlots slots = translationSlots(*info);
    const Point firstObstaclePoint = obstaclePoint;
    Point x = readTranslation(q, slots);
    Point low = x;
    int steps = 0;
    while (distance(obstaclePoint, firstObstaclePoint) < kObstaclePointJump)
    {
        if (steps == kMaxPushSteps)
            return {};
        ++steps;
        low = x;
        const Point away =
            movable({robotPoint[0] - obstaclePoint[0], robotPoint[1] - obstaclePoint[1],
                     robotPoint[2] - obstaclePoint[2]},
                    slots);
        for (int axis = 0; axis < 3; ++axis)
            x[axis] += away[axis];
        writeTranslation(q, slots, x);
        if (closestObstacle(robot, q, robotPoint, obstaclePoint) < 0.0f)
            return {};
    }

    Point high = x;
    Point middle = x;
    for (int step = 0; step < kMaxBisectionSteps && distance(high, low) > precision; ++step)
    {
        for (int axis = 0; axis < 3; ++axis)
            middle[axis] = 0.5f * (low[axis] + high[axis]);
        writeTranslation(q, slots, middle);
        if (closestObstacle(robot, q, robotPoint, obstaclePoint) < 0.0f)
            return {};
        if (distance(obstaclePoint, firstObstaclePoint) < kObstaclePointJump)
            low = middle;
        else
            high = middle;
    }
    writeTranslation(q, slots, middle);

    // The push may have jumped over a thin obstacle or out of the workspace; such a result
    // is no sample (callers add it without a collision test of their own).
    if (!withinRanges(*info, q) || collides(robot, q))
        return {};
    return q;
}

CVector Sampling::findNearestContact(Robot& robot, const CVector& input, float threshold,
                                     int trials)
{
    if (trials < 0)
        return input;
    const RobotInfo* info = robot.getInfo();
    if (info == nullptr)
        return {};

    const TranslationSlots slots = translationSlots(*info);
    const bool planar = info->getNumTranslations() == 2;
    CVector q = input;
    int count = 0;

    // Contact phase: move out along the penetration direction, a little beyond the surface.
    while (true)
    {
        ++count;
        if (planar)
        {
            if (!collides(robot, q))
                return q;
            break;
        }
        Point robotPoint{};
        Point obstaclePoint{};
        const float depth = penetrationAt(robot, q, robotPoint, obstaclePoint);
        if (depth == CEnvironment::kNoOverlap)
            return input;
        if (depth == CEnvironment::kBarelyTouching)
            break;
        Point move{obstaclePoint[0] - robotPoint[0], obstaclePoint[1] - robotPoint[1],
                   obstaclePoint[2] - robotPoint[2]};
        const float length = distance(move, Point{0.0f, 0.0f, 0.0f});
        if (length > 0.0f)
        {
            for (float& component : move)
                component += threshold * component / length;
        }
        Point x = readTranslation(q, slots);
        for (int axis = 0; axis < 3; ++axis)
            x[axis] += move[axis];
        writeTranslation(q, slots, x);
        if (!withinRanges(*info, q))
            return {};
        if (!collides(robot, q))
            return q;
        if (count > trials)
            return {};
    }

    // Random phase: normal moves of every translation that can move, around the last
    // position.
    while (count <= trials)
    {
        trial_ = q;
        std::size_t i = 0;
        for (const RobotDof& dof : info->getDofs())
        {
            if (dof.getType() == DofType::Translation && dof.getMin() < dof.getMax() &&
                i < trial_.size())
                trial_[i] += randNorm(1.0f);
            i += static_cast<std::size_t>(dof.valueCount());
        }
        if (withinRanges(*info, trial_) && !collides(robot, trial_))
            return trial_;
        ++count;
    }
    return {};
}

} // namespace planex
