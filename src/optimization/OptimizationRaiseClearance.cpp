#include "optimization/OptimizationRaiseClearance.h"

#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "metrics/RigidBodyInterpolator.h"
#include "optimization/OptimizationRetractToMedialAxis.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"
#include "util/RandomGenerator.h"

#include <array>
#include <cmath>
#include <utility>

namespace planex
{

namespace
{

/// A move must leave the configuration at least this far from the obstacles (fast variant):
/// configurations in contact are not worth moving along.
constexpr float kMinimalClearance = 0.001f;
/// The fast variant keeps going while at least this share of the records moved.
constexpr float kMovedShare = 0.05f;
/// The fast variant ends when its moves shrink below this share of the step.
constexpr float kSmallestStepShare = 1.0f / 16.0f;
/// Gaps are filled until the path holds this many configurations; beyond that the path
/// would outgrow any use.
constexpr std::size_t kMaxRecords = 100000;

float wrapIntoTurn(float angle)
{
    angle = std::fmod(angle, kTwoPi);
    return angle < 0.0f ? angle + kTwoPi : angle;
}

bool pinned(const RobotDof& dof)
{
    return dof.hasMin() && dof.hasMax() && dof.getMin() == dof.getMax();
}

/// True when every translation, scaling and bounded non-periodic rotation value of
/// `configuration` lies within its DOF's range.
bool withinRanges(const RobotInfo& info, const CVector& configuration)
{
    std::size_t v = 0;
    for (const RobotDof& dof : info.getDofs())
    {
        const bool bounded = dof.getType() == DofType::Translation ||
                             dof.getType() == DofType::Scaling ||
                             (dof.getType() == DofType::Rotation && !dof.isPeriodic());
        if (bounded && v < configuration.size() &&
            ((dof.hasMin() && configuration[v] < dof.getMin()) ||
             (dof.hasMax() && configuration[v] > dof.getMax())))
            return false;
        v += static_cast<std::size_t>(dof.valueCount());
    }
    return true;
}

} // namespace

OptimizationRaiseClearance::OptimizationRaiseClearance(Metric* metrics, CEnvironment* environment)
    : Optimization("Clearance*", metrics), environment_(environment)
{
    parameters_.addInt("Retraction steps", "1000", "-1", "10000", &retractionSteps_);
    parameters_.addBool("Visualize algorithm", "false", "", "", &visualize_);
    parameters_.addBool("Fast algorithm", "true", "", "", &fastAlgorithm_);
    if (environment_ != nullptr)
        directions_ = environment_->createGroup("directions", environment_->getPathsGroup(), 0);
}

std::vector<CVector> OptimizationRaiseClearance::optimize(LocalPlanner& localPlanner,
                                                          const std::vector<CVector>& path,
                                                          const std::atomic<bool>& stop,
                                                          Statistic* /*statistic*/)
{
    const float step = localPlanner.getStepSize();
    // Without a positive step there is no move size and every gap would be filled forever.
    if (path.empty() || retractionSteps_ == 0 || !(step > 0.0f))
        return path;
    if (!fastAlgorithm_ && retractionSteps_ < 0)
        return path;
    Robot& mover = robot();
    const RobotInfo* info = mover.getInfo();
    if (info == nullptr)
        return path;

    if (environment_ != nullptr && directions_ >= 0)
    {
        environment_->emptyGroup(directions_);
        environment_->setVisibility(directions_, true);
    }

    Run run{mover, *info, step, {}, CVector(info->getConfigSize()), {}};
    for (CVector& configuration : densify(path, step))
    {
        const float clearance = mover.clearance(configuration);
        run.records.push_back(Record{std::move(configuration), clearance, 0});
    }

    if (fastAlgorithm_)
        fast(run, stop);
    else
        slow(run, stop);

    std::vector<CVector> result;
    result.reserve(run.records.size());
    for (Record& record : run.records)
        result.push_back(std::move(record.configuration));
    return result;
}

void OptimizationRaiseClearance::fast(Run& run, const std::atomic<bool>& stop)
{
    const int iterations = retractionSteps_ < 0 ? kDefaultIterations : retractionSteps_;
    float size = run.step;
    float average = averageClearance(run.records);
    int idle = 0;
    for (int iteration = 0; iteration < iterations && !stop; ++iteration)
    {
        drawDisplacement(run, size);
        const int moved = moveRecords(run, true, stop);
        const float next = averageClearance(run.records);
        if (static_cast<float>(moved) >= kMovedShare * static_cast<float>(run.records.size()) &&
            next > average)
        {
            tidy(run, stop);
        }
        else if (idle > kIdleIterations)
        {
            // The moves stopped paying off: try smaller ones, with every record active again.
            size *= 0.5f;
            idle = 0;
            for (Record& record : run.records)
                record.failures = 0;
        }
        else
        {
            ++idle;
        }
        average = next;
        if (size < run.step * kSmallestStepShare)
            break;
    }
}

void OptimizationRaiseClearance::slow(Run& run, const std::atomic<bool>& stop)
{
    for (int iteration = 0; iteration < retractionSteps_ && !stop; ++iteration)
    {
        drawDisplacement(run, run.step);
        moveRecords(run, false, stop);
        tidy(run, stop);
    }
}

void OptimizationRaiseClearance::drawDisplacement(Run& run, float size)
{
    const std::vector<RobotDof>& dofs = run.info.getDofs();
    CVector& displacement = run.displacement;
    // First the share of each DOF, kept in the DOF's first value.
    float squaredNorm = 0.0f;
    std::size_t v = 0;
    for (const RobotDof& dof : dofs)
    {
        const float share = rand(1.0f) * dof.getWeight();
        displacement[v] = share;
        squaredNorm += share * share;
        v += static_cast<std::size_t>(dof.valueCount());
    }
    const float scale = squaredNorm > 0.0f ? size / std::sqrt(squaredNorm) : 0.0f;

    v = 0;
    for (const RobotDof& dof : dofs)
    {
        // A DOF without weight has no length to move by.
        const float amount =
            dof.getWeight() > 0.0f ? displacement[v] * scale / dof.getWeight() : 0.0f;
        if (dof.getType() == DofType::Quaternion)
        {
            float ax = rand(2.0f) - 1.0f;
            float ay = rand(2.0f) - 1.0f;
            float az = rand(2.0f) - 1.0f;
            const float length = std::sqrt(ax * ax + ay * ay + az * az);
            if (length > 0.0f)
            {
                ax /= length;
                ay /= length;
                az /= length;
            }
            else
            {
                ax = 1.0f;
                ay = 0.0f;
                az = 0.0f;
            }
            const float sine = std::sin(amount);
            displacement[v] = ax * sine;
            displacement[v + 1] = ay * sine;
            displacement[v + 2] = az * sine;
            displacement[v + 3] = std::cos(amount);
        }
        else
        {
            const float sign = randInt(1) == 0 ? -1.0f : 1.0f;
            displacement[v] = sign * amount;
        }
        v += static_cast<std::size_t>(dof.valueCount());
    }
}

void OptimizationRaiseClearance::applyDisplacement(Run& run, const CVector& q)
{
    run.trial = q;
    const CVector& displacement = run.displacement;
    std::size_t v = 0;
    for (const RobotDof& dof : run.info.getDofs())
    {
        if (v + static_cast<std::size_t>(dof.valueCount()) > run.trial.size())
            break;
        switch (dof.getType())
        {
        case DofType::Quaternion:
            storeQuaternion(
                multiply(quaternionAt(q.data() + v), quaternionAt(displacement.data() + v)),
                run.trial.data() + v);
            break;
        case DofType::Rotation:
            run.trial[v] = pinned(dof) ? dof.getMin() : q[v] + displacement[v];
            if (dof.isPeriodic())
                run.trial[v] = wrapIntoTurn(run.trial[v]);
            break;
        default:
            // A DOF whose range is a single value stays at that value.
            run.trial[v] = pinned(dof) ? dof.getMin() : q[v] + displacement[v];
            break;
        }
        v += static_cast<std::size_t>(dof.valueCount());
    }
}

int OptimizationRaiseClearance::moveRecords(Run& run, bool countFailures,
                                            const std::atomic<bool>& stop)
{
    // One pass tests the clearance of every record, and the slow variant lets the records
    // grow towards kMaxRecords: a stop is looked at per record, not only per pass.
    int accepted = 0;
    for (std::size_t i = 1; i + 1 < run.records.size() && !stop; ++i)
    {
        Record& record = run.records[i];
        if (countFailures && ++record.failures >= kMaxRecordFailures)
            continue;
        applyDisplacement(run, record.configuration);
        // Outside the DOF ranges the robot leaves the workspace, where clearance means nothing.
        if (!withinRanges(run.info, run.trial))
            continue;
        const float clearance = run.robot.clearance(run.trial);
        // A configuration in contact is never a place to move to, and the record may only
        // move where its motions to both neighbours test free.
        if (clearance < record.clearance || !(clearance > 0.0f) ||
            (countFailures && !(clearance > kMinimalClearance)))
            continue;
        if (!motionFree(run.records[i - 1].configuration, run.trial) ||
            !motionFree(run.trial, run.records[i + 1].configuration))
            continue;
        if (visualize_)
            drawMove(run, record.configuration, run.trial);
        std::swap(record.configuration, run.trial);
        record.clearance = clearance;
        record.failures = 0;
        ++accepted;
    }
    return accepted;
}

void OptimizationRaiseClearance::tidy(Run& run, const std::atomic<bool>& stop)
{
    Metric& measure = metric();
    OptimizationRetractToMedialAxis::removeUselessBranches(
        run.records, measure, run.step, stop,
        [](const Record& record) -> const CVector& { return record.configuration; },
        [this](const CVector& a, const CVector& b) { return motionFree(a, b); });

    const float squaredStep = run.step * run.step;
    std::vector<Record>& records = run.records;
    for (std::size_t i = 0; i + 1 < records.size() && records.size() < kMaxRecords && !stop; ++i)
    {
        if (measure.distance(records[i].configuration, records[i + 1].configuration, false) <=
            squaredStep)
            continue;
        const RigidBodyInterpolator interpolator(
            records[i].configuration, records[i + 1].configuration, measure, run.step, false);
        CVector halfway = interpolator.at(0.5f);
        const float clearance = run.robot.clearance(halfway);
        // The halfway configuration lies on a motion that tested free; one in contact means
        // the test was coarser than the contact, and the motion is better left whole.
        if (!(clearance > 0.0f))
            continue;
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(i + 1),
                       Record{std::move(halfway), clearance, 0});
        ++i; // the gap after the new record is the other half, left for the next round
    }
}

float OptimizationRaiseClearance::averageClearance(const std::vector<Record>& records)
{
    if (records.empty())
        return 0.0f;
    float sum = 0.0f;
    for (const Record& record : records)
        sum += record.clearance;
    return sum / static_cast<float>(records.size());
}

void OptimizationRaiseClearance::drawMove(const Run& run, const CVector& from, const CVector& to)
{
    if (environment_ == nullptr || directions_ < 0)
        return;
    const std::array<float, 3> a = run.info.point(from);
    const std::array<float, 3> b = run.info.point(to);
    environment_->createSegment(directions_, a[0], a[1], a[2], b[0], b[1], b[2]);
}

} // namespace planex
