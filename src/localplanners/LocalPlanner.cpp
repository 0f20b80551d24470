#include "localplanners/LocalPlanner.h"

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlannerRotateAtS.h"
#include "localplanners/LocalPlannerStraightLineCertified.h"
#include "localplanners/LocalPlannerStraightLineInc.h"
#include "localplanners/LocalPlannerStraightLineRes.h"
#include "metrics/Metric.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/OccupancyGrid2D.h"
#include "robots/OccupancyGrid3D.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/CVector.h"
#include "util/Messages.h"
#include "util/Quaternion.h"

#include <algorithm>

namespace planex
{

namespace
{

/// Drawing an edge uses steps at least this long: drawn copies closer than that only
/// clutter the view.
constexpr float kMinimumDrawingStep = 1.5f;

/// The grid cell of coordinate `value` in [low, high] divided into `cells`, or -1 outside.
int cellIndex(float value, float low, float high, int cells)
{
    // Rounds to the nearest cell rather than flooring. With [0, 1] and 10 cells, 0.5 gives 5,
    // while 0.96 gives round(9.6) = 10, which is not below `cells`, so the result is -1.
    const int index = round((value - low) / (high - low) * static_cast<float>(cells));
    return index >= 0 && index < cells ? index : -1;
}

} // namespace

// Holds the "Local planner" family and the behaviour its methods share. The family constructor
// creates four methods that share one metric family. Each method gets a "Step size" through the
// protected constructor, and stepFor turns it into the checking or drawing step.
// collidesConfiguration answers single configurations from an occupancy grid when one is set, else
// from the environment. animate turns a path into timed key states of the robot's animation copy
// using the active metric. Edge-check counters are kept per method and summed by the family.
LocalPlanner::LocalPlanner(MessageLog* log, Metric* metrics)
    : PRMComponent("Local planner"), metrics_(metrics)
{
    // The log is set before the methods are added, so each addMethod call receives the same log
    // the family uses.
    setLog(log);
    addMethod(std::make_unique<LocalPlannerStraightLineRes>(metrics), log, true);
    addMethod(std::make_unique<LocalPlannerStraightLineInc>(metrics), log);
    addMethod(std::make_unique<LocalPlannerRotateAtS>(metrics), log);
    addMethod(std::make_unique<LocalPlannerStraightLineCertified>(metrics), log);
}

// Only methods register "Step size" (default 0.4, range 0.001 to 2). The family object never does,
// so its own stepSize_ keeps the member default.
LocalPlanner::LocalPlanner(std::string methodName, Metric* metrics)
    : PRMComponent(std::move(methodName)), metrics_(metrics)
{
    parameters_.addScalar("Step size", "0.4", "0.001", "2", &stepSize_);
}

LocalPlanner::~LocalPlanner() = default;

bool LocalPlanner::collidesEdge(Robot& /*robot*/, int /*obstacles*/, const CVector& /*a*/,
                                const CVector& /*b*/)
{
    fatalError("Method LocalPlanner::collidesEdge must be implemented!");
}

void LocalPlanner::drawEdge(Robot& robot, const CVector& a, const CVector& b, int group)
{
    // Interpolates with forChecking false, so the drawing step from stepFor applies. The base
    // interpolate returns nothing, so the base draws nothing.
    for (const CVector& configuration : interpolate(robot, a, b, false))
        robot.drawConfiguration(configuration, group);
}

std::vector<CVector> LocalPlanner::interpolate(Robot& /*robot*/, const CVector& /*a*/,
                                               const CVector& /*b*/, bool /*forChecking*/)
{
    return {};
}

bool LocalPlanner::collidesConfiguration(Robot& robot, const CVector& configuration)
{
    // The 2D grid is consulted first; when both grids are set, the 3D one is ignored. A
    // configuration with fewer values than grid axes, or with a coordinate outside the grid,
    // counts as blocked.
    if (grid2D_ != nullptr)
    {
        const OccupancyGrid2D& grid = *grid2D_;
        if (configuration.size() < 2)
            return true;
        const int i = cellIndex(configuration[0], grid.xmin, grid.xmax, grid.nx);
        const int j = cellIndex(configuration[1], grid.ymin, grid.ymax, grid.ny);
        return i < 0 || j < 0 || grid.blocked(i, j);
    }
    if (grid3D_ != nullptr)
    {
        const OccupancyGrid3D& grid = *grid3D_;
        if (configuration.size() < 3)
            return true;
        const int i = cellIndex(configuration[0], grid.xmin, grid.xmax, grid.nx);
        const int j = cellIndex(configuration[1], grid.ymin, grid.ymax, grid.ny);
        const int k = cellIndex(configuration[2], grid.zmin, grid.zmax, grid.nz);
        return i < 0 || j < 0 || k < 0 || grid.blocked(i, j, k);
    }
    // Without robot info there is nothing to place, so the configuration counts as free.
    const RobotInfo* info = robot.getInfo();
    if (info == nullptr)
        return false;
    // The robot is left placed at `configuration` after the call, so later environment queries see
    // it there.
    robot.placeAt(configuration, *info);
    CEnvironment& environment = *robot.getEnvironment();
    // Any positive count of colliding pairs between the robot's group and the scene group means
    // blocked.
    return environment.checkGroupCollision(robot.getGroup(), environment.getSceneGroup()) > 0;
}

Metric* LocalPlanner::getMetric() const
{
    if (metrics_ == nullptr)
        fatalError("LocalPlanner::getMetric, no metric family");
    // Returns the family's active metric, not a fixed one, so a change of the active metric takes
    // effect on the next call.
    return metrics_->activeAs<Metric>();
}

void LocalPlanner::clearGrids()
{
    grid2D_ = nullptr;
    grid3D_ = nullptr;
}

LocalPlanner* LocalPlanner::getActivePlanner() const
{
    return activeAs<LocalPlanner>();
}

void LocalPlanner::resetCounters()
{
    // The family's own counter is zeroed too, although getTotalEdgeChecks sums only the methods'
    // counters.
    edgeChecks_ = 0;
    for (const auto& method : getMethods())
        static_cast<LocalPlanner&>(*method).edgeChecks_ = 0;
}

int LocalPlanner::getTotalEdgeChecks() const
{
    int total = 0;
    for (const auto& method : getMethods())
        total += static_cast<const LocalPlanner&>(*method).edgeChecks_;
    return total;
}

// Example: a step size of 0.4 gives 0.4 for checking but 1.5 for drawing. The `!(step > 0)` test
// also catches NaN, which the `<` comparison above lets through unchanged. The step is returned as
// is, and callers decide what a non-positive step means.
float LocalPlanner::stepFor(bool forChecking)
{
    float step = stepSize_;
    if (!forChecking && step < kMinimumDrawingStep)
        step = kMinimumDrawingStep;
    if (!(step > 0.0f))
    {
        MessageLog* log = getLog();
        // The message is added only when no equal message is already in the log, so repeated edges
        // report it once.
        if (log != nullptr && std::find(log->getMessages().begin(), log->getMessages().end(),
                                        kBadStepMessage) == log->getMessages().end())
            log->addMessage(kBadStepMessage);
    }
    return step;
}

} // namespace planex

namespace planex
{

namespace
{

/// Seconds between key states per millisecond of time step: the playback runs at half
/// speed so that motions can be followed.
constexpr float kKeySecondsPerMillisecond = 0.001f * 2.0f;

/// Height of the camera above planar robots, and its distance along y from spatial ones.
constexpr float kPlanarCameraHeight = 100.0f;
constexpr float kSpatialCameraOffset = 50.0f;

/// The motion list made dense: every motion configuration followed by the interpolated
/// ones towards the next, then the last one.
std::vector<CVector> densify(const std::vector<CVector>& motions, Metric& metric, float stepSize,
                             const std::atomic<bool>& stop)
{
    // Expects at least one motion, because back() is read at the end. For motions m0, m1, m2 the
    // result is m0, the steps towards m1, m1, the steps towards m2, then m2. When `stop` is set,
    // the last motion is still appended.
    std::vector<CVector> dense;
    for (std::size_t j = 1; j < motions.size(); ++j)
    {
        if (stop)
            break;
        dense.push_back(motions[j - 1]);
        RigidBodyInterpolator interpolator(motions[j - 1], motions[j], metric, stepSize, false);
        while (!interpolator.finished() && !stop)
            dense.push_back(interpolator.next());
    }
    dense.push_back(motions.back());
    return dense;
}

} // namespace

void LocalPlanner::animate(const std::vector<CVector>& path, Robot& robot,
                           const std::atomic<bool>& stop, float stepSize, float timeStep,
                           std::string& /*text*/, bool camera)
{
    CEnvironment* environment = robot.getEnvironment();
    // The copy is placed before it is read. Without a copy nothing is built and nothing is hidden.
    robot.placeAnimationCopy();
    const RobotInfo* copy = robot.getAnimationCopy();
    if (copy == nullptr)
        return;
    environment->setVisibility(copy->getRootGroup(), false);

    std::vector<CVector> motions;
    // A path of fewer than two configurations leaves `motions` empty.
    for (std::size_t i = 1; i < path.size(); ++i)
    {
        std::vector<CVector> motion = interpolate(robot, path[i - 1], path[i], false);
        motions.insert(motions.end(), std::make_move_iterator(motion.begin()),
                       std::make_move_iterator(motion.end()));
    }
    // The copy is shown again here because this early return skips the final setVisibility.
    if (motions.empty())
    {
        environment->setVisibility(copy->getRootGroup(), true);
        return;
    }
    const std::vector<CVector> dense = densify(motions, *getMetric(), stepSize, stop);

    const std::vector<RobotDof>& dofs = copy->getDofs();
    // Earlier key states of the copy are cleared so that the new ones replace, rather than extend,
    // a previous playback.
    environment->clearKeyStates(copy->getRootGroup());
    const bool planarCamera = copy->getRobotType() == RobotType::Translating2D ||
                              copy->getRobotType() == RobotType::Carlike;
    std::vector<std::pair<int, GroupKeyState>> states;
    for (std::size_t k = 0; k < dense.size() && !stop; ++k)
    {
        const CVector& configuration = dense[k];
        // Example: with a time step of 40 ms, key 10 lands at 10 × 40 × 0.002 = 0.8 seconds.
        const float time = static_cast<float>(k) * timeStep * kKeySecondsPerMillisecond;
        states.clear();
        std::size_t value = 0;
        // DOFs are walked in runs [first, runEnd(first)], each taken from its first DOF's group.
        // Runs of the same group merge into one state. `value` tracks the position in the
        // configuration, advancing by each DOF's value count.
        for (std::size_t first = 0; first < dofs.size();)
        {
            const std::size_t last = copy->runEnd(first);
            const int group = dofs[first].getGroup();
            auto found = std::find_if(states.begin(), states.end(),
                                      [group](const auto& entry) { return entry.first == group; });
            if (found == states.end())
                found = states.insert(states.end(), {group, GroupKeyState{}});
            GroupKeyState& state = found->second;
            for (std::size_t d = first; d <= last; ++d)
            {
                const RobotDof& dof = dofs[d];
                const int count = dof.valueCount();
                // Values past the end of the configuration are never read; the rest of the run is
                // skipped.
                if (value + count > configuration.size())
                    break;
                const int axis = static_cast<int>(dof.getAxis());
                switch (dof.getType())
                {
                case DofType::Translation:
                    // An axis of 3 or more stores no value but still marks the state as having a
                    // position.
                    if (axis < 3)
                        state.position[axis] = configuration[value];
                    state.hasPosition = true;
                    break;
                case DofType::Rotation:
                    if (axis < 3)
                        state.orientation[axis] = wrapAngleOnce(configuration[value]);
                    state.hasOrientation = true;
                    break;
                case DofType::Quaternion:
                    for (int q = 0; q < 4; ++q)
                        state.quaternion[q] = configuration[value + q];
                    state.hasQuaternion = true;
                    break;
                case DofType::Scaling:
                    if (axis < 3)
                        state.scaling[axis] = configuration[value];
                    state.hasScaling = true;
                    break;
                case DofType::Unknown:
                    break;
                }
                value += count;
            }
            first = last + 1;
        }
        for (const auto& [group, state] : states)
        {
            // States of a negative group get no key state and no camera key.
            if (group < 0)
                continue;
            environment->addGroupKeyState(group, time, state);
            // One view key is added per group state, so a robot with several groups adds several
            // view keys at the same time. A planar target (3, 4, 0) gives the eye (3, 4, 100),
            // looking straight down. Spatial robots are viewed from y = 50 at the target's x and
            // z, with z up.
            if (!camera)
                continue;
            const auto& target = state.position;
            const std::array<float, 3> eye =
                planarCamera ? std::array<float, 3>{target[0], target[1], kPlanarCameraHeight}
                             : std::array<float, 3>{target[0], kSpatialCameraOffset, target[2]};
            environment->addViewKeyState(time, eye, target, {0.0f, 0.0f, 1.0f});
        }
    }
    // The copy becomes visible again only after all key states are added.
    environment->setVisibility(copy->getRootGroup(), true);
}

} // namespace planex
