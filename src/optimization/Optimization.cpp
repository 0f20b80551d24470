#include "optimization/Optimization.h"

#include "core/MessageLog.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "metrics/RigidBodyInterpolator.h"
#include "optimization/OptimizationMinimalClearance.h"
#include "optimization/OptimizationNoOptimization.h"
#include "optimization/OptimizationRaiseClearance.h"
#include "optimization/OptimizationRemoveMotions.h"
#include "optimization/OptimizationRemoveNodes.h"
#include "optimization/OptimizationRemoveRedundantConfigs.h"
#include "optimization/OptimizationRetractToMedialAxis.h"
#include "optimization/OptimizationSmoothing.h"
#include "robots/Robot.h"
#include "util/Messages.h"
#include "util/RandomGenerator.h"
#include "util/Stopwatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace planex
{

namespace
{

/// A stretch of path is drawn with a share of the length between this and 1.
constexpr float kMinimalSubPathShare = 0.01f;

/// Fraction differences below this are treated as one point: the segment is degenerate
/// and the fraction within it is not worth resolving.
constexpr float kFractionResolution = 0.0001f;

/// Draws of a random sub-path give up after this many tries. Draws land on two different
/// segments with a probability well above 1 % unless all of the length lies on one segment,
/// where no draw ever can.
constexpr int kMaxSubPathDraws = 1000;

/// The clearance statistics walk the path at this share of the local planner's step.
constexpr float kClearanceStepShare = 0.33333334f;

/// Any positive step: the interpolator's step matters only when it yields a sequence, and
/// `at` ignores it.
constexpr float kAnyStep = 1.0f;

/// Text for a float that reads back as exactly the same float.
std::string exactText(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

} // namespace

// ---- The family ---------------------------------------------------------------------------

Optimization::Optimization(MessageLog* log, Metric* metrics, Sampling* samplings,
                           Construction* constructions, CEnvironment* environment, CGraph* graph,
                           CConnectedComponents* connectedComponents)
    : PRMComponent("Optimization"), metrics_(metrics), samplings_(samplings),
      constructions_(constructions), environment_(environment), graph_(graph),
      connectedComponents_(connectedComponents)
{
    setLog(log);
    addMethod(std::make_unique<OptimizationNoOptimization>(metrics), log);
    addMethod(std::make_unique<OptimizationRemoveMotions>(metrics), log);
    addMethod(std::make_unique<OptimizationSmoothing>(metrics), log, true);
    addMethod(std::make_unique<OptimizationRemoveNodes>(metrics), log);
    addMethod(std::make_unique<OptimizationRemoveRedundantConfigs>(metrics), log);
    addMethod(std::make_unique<OptimizationRetractToMedialAxis>(metrics, samplings, constructions),
              log);
    addMethod(std::make_unique<OptimizationMinimalClearance>(metrics, samplings, constructions),
              log);
    addMethod(std::make_unique<OptimizationRaiseClearance>(metrics, environment), log);
}

Optimization::Optimization(std::string methodName, Metric* metrics)
    : PRMComponent(std::move(methodName)), metrics_(metrics)
{
}

Optimization::~Optimization() = default;

std::vector<CVector> Optimization::optimize(LocalPlanner& /*localPlanner*/,
                                            const std::vector<CVector>& path,
                                            const std::atomic<bool>& /*stop*/,
                                            Statistic* /*statistic*/)
{
    return path;
}

Optimization* Optimization::getActiveOptimizer() const
{
    return activeAs<Optimization>();
}

// ---- Links --------------------------------------------------------------------------------

Metric& Optimization::metric() const
{
    Metric* metric = metrics_ != nullptr ? metrics_->activeAs<Metric>() : nullptr;
    if (metric == nullptr)
        fatalError("Optimization::metric, no metric is active");
    return *metric;
}

Robot& Optimization::robot() const
{
    return *metric().getRobot();
}

int Optimization::obstacles() const
{
    return robot().getEnvironment()->getSceneGroup();
}

bool Optimization::motionFree(const CVector& a, const CVector& b) const
{
    return !robot().collidesEdge(a, b, obstacles());
}

bool Optimization::isStraightLine(const LocalPlanner& localPlanner)
{
    return localPlanner.getName().find("Straight line") != std::string::npos;
}

bool Optimization::requireStraightLine(const LocalPlanner& localPlanner, const char* message)
{
    if (isStraightLine(localPlanner))
        return true;
    if (MessageLog* log = getLog())
        log->addMessage(message + localPlanner.getName());
    return false;
}

bool Optimization::outOfTime(int64_t start, float budget)
{
    return budget >= 0.0f && static_cast<float>(elapsedMilliseconds(start)) >= budget;
}

// ---- Clearance override -------------------------------------------------------------------

Optimization::ClearanceOverride::ClearanceOverride(Robot& robot, float clearance) : robot_(robot)
{
    if (clearance < 0.0f || clearance == robot.getClearance())
        return;
    const PRMParameter* parameter = robot.getParameters().find("Clearance");
    if (parameter == nullptr)
        return;
    // The old text restores the parameter exactly, value and text alike.
    previousText_ = parameter->getValue();
    robot.getParameters().setParameter("Clearance", exactText(clearance));
    robot.getEnvironment()->setClearance(robot.getGroup(), robot.getClearance());
}

Optimization::ClearanceOverride::~ClearanceOverride()
{
    if (!previousText_)
        return;
    robot_.getParameters().setParameter("Clearance", *previousText_);
    robot_.getEnvironment()->setClearance(robot_.getGroup(), robot_.getClearance());
}

// ---- Path operations ----------------------------------------------------------------------

float Optimization::pathLength(const std::vector<CVector>& path, std::size_t first,
                               std::size_t last)
{
    last = std::min(last, path.empty() ? std::size_t{0} : path.size() - 1);
    Metric& measure = metric();
    float length = 0.0f;
    for (std::size_t i = first; i < last; ++i)
        length += measure.distanceRoot(path[i], path[i + 1], false);
    return length;
}

float Optimization::pathLength(const std::vector<CVector>& path)
{
    return path.empty() ? 0.0f : pathLength(path, 0, path.size() - 1);
}

PathPoint Optimization::pointAt(const std::vector<CVector>& path, float t)
{
    if (path.size() < 2)
        return path.empty() ? PathPoint{} : PathPoint{path.front(), 0};
    Metric& measure = metric();
    const float total = pathLength(path);
    // Without length there is no fraction to resolve; every point is the first node.
    if (!(total > 0.0f))
        return PathPoint{path.front(), 0};

    const float target = t * total;
    const std::size_t lastSegment = path.size() - 2;
    std::size_t segment = 0;
    float before = 0.0f;
    float after = measure.distanceRoot(path[0], path[1], false);
    if (target > 0.0f)
    {
        while (after < target && segment < lastSegment)
        {
            ++segment;
            before = after;
            after += measure.distanceRoot(path[segment], path[segment + 1], false);
        }
    }

    const float start = before / total;
    const float end = after / total;
    // |end - start / 2| (not half the segment) on short segments: kept as it always was,
    // since optimizer results for a seed depend on it.
    float u = end - start < kFractionResolution ? std::fabs(end - start / 2.0f)
                                                : (t - start) / (end - start);
    u = std::min(u, 1.0f);
    if (u < kFractionResolution)
        u = 0.0f;
    const RigidBodyInterpolator interpolator(path[segment], path[segment + 1], measure, kAnyStep,
                                             false);
    return PathPoint{interpolator.at(u), segment};
}

std::optional<SubPath> Optimization::randomSubPath(const std::vector<CVector>& path)
{
    if (path.size() < 3 || !(pathLength(path) > 0.0f))
        return std::nullopt;
    for (int draw = 0; draw < kMaxSubPathDraws; ++draw)
    {
        const float share = rand(1.0f - kMinimalSubPathShare) + kMinimalSubPathShare;
        const float t1 = rand(2.0f * share + 1.0f) - share;
        const float direction = randInt(1) == 0 ? -1.0f : 1.0f;
        if ((t1 < 0.0f && direction < 0.0f) || (t1 > 1.0f && direction > 0.0f))
            continue;
        const float t2 = t1 + direction * share;
        const float low = std::clamp(std::min(t1, t2), 0.0f, 1.0f);
        const float high = std::clamp(std::max(t1, t2), 0.0f, 1.0f);
        PathPoint first = pointAt(path, low);
        PathPoint second = pointAt(path, high);
        if (first.segment < second.segment)
            return SubPath{std::move(first), std::move(second)};
    }
    return std::nullopt;
}

void Optimization::removeUselessNodes(std::vector<CVector>& path, float minimalClearance,
                                      const std::atomic<bool>& stop)
{
    if (path.size() < 3)
        return;
    Robot& mover = robot();
    const int scene = obstacles();
    const ClearanceOverride clearance(mover, minimalClearance);
    bool removed = true;
    // Every pass that continues has removed a node, so there are at most |path| passes.
    while (removed && path.size() >= 3)
    {
        removed = false;
        std::size_t i = 1;
        while (i + 1 < path.size())
        {
            if (stop)
                return;
            if (!mover.collidesEdge(path[i - 1], path[i + 1], scene))
            {
                path.erase(path.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
            else
            {
                ++i;
            }
        }
    }
}

std::vector<CVector> Optimization::densify(const std::vector<CVector>& path, float step, int from,
                                           int to)
{
    if (path.size() < 2)
        return path;
    const std::size_t last = path.size() - 1;
    const std::size_t first = from < 0 ? 0 : std::min(static_cast<std::size_t>(from), last);
    const std::size_t end = to < 0 ? last : std::clamp(static_cast<std::size_t>(to), first, last);

    Metric& measure = metric();
    std::vector<CVector> result;
    result.push_back(path[first]);
    // Neighbours are measured from the last node kept, so an empty node in between is
    // skipped rather than measured.
    const CVector* previous = &path[first];
    for (std::size_t i = first + 1; i <= end; ++i)
    {
        const CVector& node = path[i];
        if (node.empty())
            continue;
        if (measure.distance(*previous, node, false) >= step * step)
        {
            RigidBodyInterpolator interpolator(*previous, node, measure, step, false);
            while (!interpolator.finished())
            {
                CVector configuration = interpolator.next();
                if (!configuration.empty())
                    result.push_back(std::move(configuration));
            }
            // The interpolator yields the node itself only when the last step lands on it;
            // the node must stay on the path either way.
            if (interpolator.getFraction() < 1.0f)
                result.push_back(node);
        }
        else
        {
            result.push_back(node);
        }
        previous = &node;
    }
    return result;
}

PathClearance Optimization::pathClearance(const std::vector<CVector>& path, float step,
                                          float badClearance)
{
    if (path.empty())
        return PathClearance{};
    const float third = step * kClearanceStepShare;
    const std::vector<CVector> work = path.size() > 1 ? densify(path, third) : path;
    Robot& mover = robot();
    Metric& measure = metric();

    PathClearance result;
    result.minimum = std::numeric_limits<float>::max();
    float lengthSum = 0.0f;
    float weightedSum = 0.0f;
    float plainSum = 0.0f;
    for (std::size_t k = 0; k < work.size(); ++k)
    {
        const float c = mover.clearance(work[k]);
        const float l =
            k + 1 < work.size() ? measure.distanceRoot(work[k], work[k + 1], false) : third;
        result.minimum = std::min(result.minimum, c);
        result.maximum = std::max(result.maximum, c);
        lengthSum += l;
        weightedSum += l * c;
        plainSum += c;
        // Without a step there is no unit to measure the shortfall in.
        if (c < badClearance && third > 0.0f)
            result.bad += (badClearance - c) * l / third;
    }
    // A path without length (a single node and no step, or repeated nodes) averages plainly.
    result.average =
        lengthSum > 0.0f ? weightedSum / lengthSum : plainSum / static_cast<float>(work.size());
    return result;
}

void Optimization::addClearanceStatistics(const std::vector<CVector>& path, float step,
                                          float badClearance, Statistic* statistic)
{
    if (statistic == nullptr)
        return;
    const PathClearance clearance = pathClearance(path, step, badClearance);
    statistic->setFloatEntry(kMinClearanceStatistic, clearance.minimum);
    statistic->setFloatEntry(kMaxClearanceStatistic, clearance.maximum);
    statistic->setFloatEntry(kAvgClearanceStatistic, clearance.average);
    statistic->setFloatEntry(kBadClearanceStatistic, clearance.bad);
}

void Optimization::drawPath(const std::vector<CVector>& path)
{
    Robot& mover = robot();
    CEnvironment& environment = *mover.getEnvironment();
    environment.suspend();
    const int group = environment.getOptimizedPathGroup();
    environment.emptyGroup(group);
    mover.drawPath(path, group);
    environment.resume();
}

} // namespace planex
