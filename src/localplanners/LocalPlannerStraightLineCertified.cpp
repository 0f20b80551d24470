#include "localplanners/LocalPlannerStraightLineCertified.h"

#include "environment/CEnvironment.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/CVector.h"
#include "util/Messages.h"
#include "util/Quaternion.h"
#include "util/StringConversions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace planex
{

namespace
{

/// Breakpoints the stack holds at first; halving down to the smallest piece needs about 22.
constexpr std::size_t kInitialStack = 32;
/// Bodies a robot is expected to have at most; more only costs one more query.
constexpr std::size_t kInitialBodies = 16;

/// The angle turned between two rotation values, the shorter way round for a periodic one:
/// the interpolation turns that way, so a piece of it never turns more.
double turned(float from, float to, bool periodic)
{
    const double change = std::fabs(static_cast<double>(to) - static_cast<double>(from));
    if (!periodic)
        return change;
    const double wrapped = std::fmod(change, 2.0 * std::numbers::pi);
    return std::min(wrapped, 2.0 * std::numbers::pi - wrapped);
}

/// The rotation angle between two quaternions of any length, in [0, π]. The half-angle form
/// stays accurate for small angles, where an arc cosine loses most digits.
double rotationAngle(const float* a, const float* b)
{
    double normA = 0.0, normB = 0.0, dot = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        normA += static_cast<double>(a[i]) * a[i];
        normB += static_cast<double>(b[i]) * b[i];
        dot += static_cast<double>(a[i]) * b[i];
    }
    normA = std::sqrt(normA);
    normB = std::sqrt(normB);
    if (!(normA > 0.0) || !(normB > 0.0))
        return std::numbers::pi;
    const double sign = dot < 0.0 ? -1.0 : 1.0; // q and -q are the same rotation
    double difference = 0.0, sum = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        const double u = a[i] / normA;
        const double v = sign * b[i] / normB;
        difference += (u - v) * (u - v);
        sum += (u + v) * (u + v);
    }
    return 4.0 * std::atan2(std::sqrt(difference), std::sqrt(sum));
}

bool allFinite(const CVector& configuration)
{
    return std::all_of(configuration.begin(), configuration.end(),
                       [](float value) { return std::isfinite(value); });
}

} // namespace

LocalPlannerStraightLineCertified::LocalPlannerStraightLineCertified(Metric* metrics)
    : LocalPlannerStraightLine(kMethodName, metrics)
{
}

bool LocalPlannerStraightLineCertified::collidesEdge(Robot& robot, int obstacles, const CVector& a,
                                                     const CVector& b)
{
    if (rejectedUpFront(robot, obstacles, a, b))
        return true;
    // A value the layer cannot place would leave the robot where it was last measured.
    if (!allFinite(a) || !allFinite(b))
        return true;
    if (usesGrid())
        return walkCollides(robot, a, b);
    if (!buildModel(robot))
    {
        reportFallback(robot);
        return walkCollides(robot, a, b);
    }
    // Always from the lesser configuration, so that a motion and its reverse are measured
    // at the same configurations and get the same answer.
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end()))
        return certifiedCollides(robot, b, a);
    return certifiedCollides(robot, a, b);
}

std::vector<float> LocalPlannerStraightLineCertified::displacementBounds(Robot& robot,
                                                                         const CVector& a,
                                                                         const CVector& b)
{
    if (!buildModel(robot) || !findBodies(robot, a))
        return {};
    computeCoefficients(robot);
    std::vector<float> bounds(bodies_.size());
    bound(*robot.getInfo(), a, b, bounds.data());
    return bounds;
}

bool LocalPlannerStraightLineCertified::buildModel(Robot& robot)
{
    const RobotInfo* info = robot.getInfo();
    if (info == nullptr || robot.getGroup() < 0)
        return false;
    runs_.clear();
    std::size_t value = 0;
    for (std::size_t first = 0; first < info->getDofCount();)
    {
        const RobotDof& dof = info->getDof(first);
        const std::size_t last = info->runEnd(first);
        if (dof.getType() == DofType::Scaling)
            return false; // a scaled body's reach changes along the motion
        Run run;
        run.type = dof.getType();
        run.group = dof.getGroup();
        run.firstValue = value;
        run.firstDof = first;
        for (std::size_t d = first; d <= last; ++d)
            run.valueCount += static_cast<std::size_t>(info->getDof(d).valueCount());
        value += run.valueCount;
        if (run.valueCount > 0)
            runs_.push_back(run);
        first = last + 1;
    }
    return true;
}

bool LocalPlannerStraightLineCertified::findBodies(Robot& robot, const CVector& configuration)
{
    bodies_.clear();
    CEnvironment& environment = *robot.getEnvironment();
    const int group = robot.placeForDistanceQuery(configuration);
    robot.addCollisionChecks(1);
    // The bounds describe the robot's own groups; a stand-in measured in their place (the
    // point robot's probe) is not covered by them.
    if (group != robot.getGroup())
        return false;
    if (measuredGroups_.size() < kInitialBodies)
        measuredGroups_.resize(kInitialBodies);
    margins_.resize(std::max(margins_.size(), measuredGroups_.size()));
    int count = environment.bodyDistances(group, environment.getSceneGroup(),
                                          static_cast<int>(measuredGroups_.size()), nullptr,
                                          measuredGroups_.data(), margins_.data());
    if (count > static_cast<int>(measuredGroups_.size()))
    {
        measuredGroups_.resize(static_cast<std::size_t>(count));
        margins_.resize(std::max(margins_.size(), measuredGroups_.size()));
        count = environment.bodyDistances(group, environment.getSceneGroup(), count, nullptr,
                                          measuredGroups_.data(), margins_.data());
    }
    if (count <= 0)
        return false;
    bodies_.assign(measuredGroups_.begin(), measuredGroups_.begin() + count);
    bodiesOf_ = &robot;
    return true;
}

void LocalPlannerStraightLineCertified::computeCoefficients(Robot& robot)
{
    CEnvironment& environment = *robot.getEnvironment();
    const std::size_t bodyCount = bodies_.size();
    coefficients_.assign(runs_.size() * bodyCount, 0.0f);
    largestReach_ = 0.0f;
    for (std::size_t r = 0; r < runs_.size(); ++r)
        for (std::size_t k = 0; k < bodyCount; ++k)
        {
            float shift = 0.0f;
            float reach = 0.0f;
            if (runs_[r].group < 0 ||
                !environment.bodyReach(runs_[r].group, bodies_[k], shift, reach))
                continue; // the run does not move this body
            const bool translation = runs_[r].type == DofType::Translation;
            coefficients_[r * bodyCount + k] = translation ? shift : reach;
            if (!translation)
                largestReach_ = std::max(largestReach_, reach);
        }
}

bool LocalPlannerStraightLineCertified::measure(Robot& robot, const CVector& configuration,
                                                const float* limits, float* margins)
{
    CEnvironment& environment = *robot.getEnvironment();
    const int group = robot.placeForDistanceQuery(configuration);
    robot.addCollisionChecks(1);
    const int count = environment.bodyDistances(group, environment.getSceneGroup(),
                                                static_cast<int>(bodies_.size()), limits,
                                                measuredGroups_.data(), margins);
    return count >= 0 && static_cast<std::size_t>(count) == bodies_.size() &&
           std::equal(bodies_.begin(), bodies_.end(), measuredGroups_.begin());
}

void LocalPlannerStraightLineCertified::bound(const RobotInfo& info, const CVector& from,
                                              const CVector& to, float* perBody) const
{
    const std::size_t bodyCount = bodies_.size();
    std::fill(perBody, perBody + bodyCount, 0.0f);
    const float* p = from.data();
    const float* q = to.data();
    for (std::size_t r = 0; r < runs_.size(); ++r)
    {
        const Run& run = runs_[r];
        const std::size_t v = run.firstValue;
        double change = 0.0;
        switch (run.type)
        {
        case DofType::Translation:
            for (std::size_t i = 0; i < run.valueCount; ++i)
            {
                const double d = static_cast<double>(q[v + i]) - static_cast<double>(p[v + i]);
                change += d * d;
            }
            change = std::sqrt(change);
            break;
        case DofType::Rotation:
            for (std::size_t i = 0; i < run.valueCount; ++i)
                change += turned(p[v + i], q[v + i], info.getDof(run.firstDof + i).isPeriodic());
            break;
        case DofType::Quaternion:
            change = rotationAngle(p + v, q + v);
            break;
        case DofType::Scaling:
        case DofType::Unknown:
            break;
        }
        if (change == 0.0)
            continue;
        const float* row = coefficients_.data() + r * bodyCount;
        for (std::size_t k = 0; k < bodyCount; ++k)
            perBody[k] += static_cast<float>(change * row[k]);
    }
}

bool LocalPlannerStraightLineCertified::certifiedCollides(Robot& robot, const CVector& a,
                                                          const CVector& b)
{
    const RobotInfo& info = *robot.getInfo();
    const auto configSize = static_cast<std::size_t>(info.getConfigSize());
    if (a.size() != configSize || b.size() != configSize)
        return walkCollides(robot, a, b);
    const RigidBodyInterpolator interpolator(a, b, *getMetric(), 1.0f, false);

    // A blocked motion is most often blocked in its middle: plain collision tests there
    // reject it before anything is measured.
    for (const float t : {0.5f, 0.25f, 0.75f})
    {
        interpolator.at(t, probe_);
        if (collidesConfiguration(robot, probe_))
            return true;
    }

    // The bodies found last time, when they still answer; else found afresh by an exact
    // measurement at a.
    if (times_.size() < kInitialStack)
    {
        times_.resize(kInitialStack);
        configurations_.resize(kInitialStack);
    }
    bool measuredA = false;
    if (bodiesOf_ != &robot || bodies_.empty())
    {
        if (!findBodies(robot, a))
        {
            reportFallback(robot);
            return walkCollides(robot, a, b);
        }
        measuredA = true;
    }
    computeCoefficients(robot);
    std::size_t bodyCount = bodies_.size();

    float largestPosition = 0.0f;
    for (std::size_t i = 0; i < static_cast<std::size_t>(info.getNumTranslations()); ++i)
        largestPosition = std::max({largestPosition, std::fabs(a[i]), std::fabs(b[i])});
    float tolerance = kRelativeTolerance * (1.0f + largestPosition + largestReach_);
    // A measurement need not be exact beyond the bound of the piece it may prove: a distance
    // of at least that settles the piece whatever the other end holds.
    const auto setLimits = [&]
    {
        limits_.resize(bodyCount);
        for (std::size_t k = 0; k < bodyCount; ++k)
            limits_[k] = bounds_[k] + tolerance;
    };
    bounds_.resize(bodyCount);
    bound(info, a, b, bounds_.data());
    setLimits();
    if (!measuredA)
    {
        margins_.resize(std::max(margins_.size(), bodyCount));
        if (!measure(robot, a, limits_.data(), margins_.data()))
        {
            // The robot's groups changed since the last call.
            if (!findBodies(robot, a))
            {
                reportFallback(robot);
                return walkCollides(robot, a, b);
            }
            computeCoefficients(robot);
            bodyCount = bodies_.size();
            tolerance = kRelativeTolerance * (1.0f + largestPosition + largestReach_);
            bounds_.resize(bodyCount);
            bound(info, a, b, bounds_.data());
            setLimits();
        }
    }
    for (std::size_t k = 0; k < bodyCount; ++k)
        if (!(margins_[k] > 0.0f))
            return true;

    // Breakpoints: b at the bottom, a on top; the first margin row belongs to a.
    const auto ensureCapacity = [&](std::size_t entries)
    {
        if (times_.size() < entries)
        {
            times_.resize(2 * entries);
            configurations_.resize(2 * entries);
        }
        if (margins_.size() < entries * bodyCount)
            margins_.resize(2 * entries * bodyCount);
    };
    ensureCapacity(2);
    std::copy_n(margins_.begin(), bodyCount, margins_.begin() + static_cast<long>(bodyCount));
    times_[1] = 0.0f;
    configurations_[1] = a;
    times_[0] = 1.0f;
    configurations_[0] = b;
    if (!measure(robot, b, limits_.data(), margins_.data()))
        return walkCollides(robot, a, b);
    for (std::size_t k = 0; k < bodyCount; ++k)
        if (!(margins_[k] > 0.0f))
            return true;

    std::size_t size = 2;
    while (size >= 2)
    {
        const std::size_t top = size - 1;
        const std::size_t below = size - 2;
        const float* marginsTop = margins_.data() + top * bodyCount;
        const float* marginsBelow = margins_.data() + below * bodyCount;
        const float start = times_[top];
        const float width = times_[below] - start;
        bound(info, configurations_[top], configurations_[below], bounds_.data());
        // Each body proves free the stretch its margin covers from either end; the piece is
        // free when the stretches meet for every body. Otherwise it is split in the middle
        // of the widest stretch left unproven, but never within an eighth of its ends.
        float widestGap = 0.0f;
        float split = 0.5f;
        for (std::size_t k = 0; k < bodyCount; ++k)
        {
            if (bounds_[k] == 0.0f || bounds_[k] + tolerance < marginsTop[k] + marginsBelow[k])
                continue;
            const float fromStart = std::max(0.0f, marginsTop[k] - tolerance) / bounds_[k];
            const float fromEnd = std::max(0.0f, marginsBelow[k] - tolerance) / bounds_[k];
            const float gap = 1.0f - fromStart - fromEnd;
            if (gap > widestGap)
            {
                widestGap = gap;
                split = fromStart + 0.5f * gap;
            }
        }
        if (widestGap == 0.0f)
        {
            --size;
            continue;
        }
        if (width < kSmallestPiece)
            return true; // grazing an obstacle: not provably free

        // [..., below, top] becomes [..., below, middle, top].
        ensureCapacity(size + 1);
        const float middle = start + width * std::clamp(split, 0.125f, 0.875f);
        times_[top + 1] = times_[top];
        std::swap(configurations_[top + 1], configurations_[top]);
        std::copy_n(margins_.begin() + static_cast<long>(top * bodyCount), bodyCount,
                    margins_.begin() + static_cast<long>((top + 1) * bodyCount));
        times_[top] = middle;
        interpolator.at(middle, configurations_[top]);
        float* marginsMiddle = margins_.data() + top * bodyCount;
        setLimits();
        if (!measure(robot, configurations_[top], limits_.data(), marginsMiddle))
            return walkCollides(robot, a, b);
        for (std::size_t k = 0; k < bodyCount; ++k)
            if (!(marginsMiddle[k] > 0.0f))
                return true;
        ++size;
    }
    return false;
}

bool LocalPlannerStraightLineCertified::walkCollides(Robot& robot, const CVector& a,
                                                     const CVector& b)
{
    RigidBodyInterpolator interpolator(a, b, *getMetric(), stepFor(true) * kFallbackStepFraction,
                                       true);
    if (collidesConfiguration(robot, a))
        return true;
    while (!interpolator.finished())
        if (collidesConfiguration(robot, interpolator.next()))
            return true;
    return collidesConfiguration(robot, b);
}

void LocalPlannerStraightLineCertified::reportFallback(Robot& robot)
{
    // A warning, not a message: a message in the log would end the roadmap construction.
    if (std::find(walkedRobots_.begin(), walkedRobots_.end(), robot.getName()) !=
        walkedRobots_.end())
        return;
    walkedRobots_.push_back(robot.getName());
    warning(std::string(kMethodName) + ": the distances of robot " + robot.getName() +
            " cannot be measured; its motions are tested at steps of " +
            floatToString(stepFor(true) * kFallbackStepFraction));
}

} // namespace planex
