/*
 * Implements the robot family and the base of its robot methods. The family starts with the point
 * robot and adds robots imported from files named in the problem element. It adds the rope robot
 * when asked for by name and can remove these again, and family-wide operations loop over its
 * methods. A robot method places its groups in the scene by walking its degrees of freedom.
 * Collision tests, drawing, clearance and the animation copy build on that placement, while edge
 * tests and edge drawing go to the active local planner.
 */
#include "robots/Robot.h"

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "robots/PointRobot.h"
#include "robots/RopeRobot.h"
#include "robots/XMLRobot.h"
#include "util/CVector.h"
#include "util/Messages.h"
#include "util/XMLNode.h"

#include <algorithm>

namespace planex
{

namespace
{

constexpr const char* kPointName = "Point";
constexpr const char* kRopeName = "Rope";
constexpr const char* kRopeGroup = "rope";

/// Colour of a drawn configuration that collides with the scene.
constexpr float kCollidingColor[4] = {1.0f, 0.2f, 0.2f, 1.0f};

} // namespace

Robot::Robot(MessageLog* log, LocalPlanner* localPlanners, CEnvironment* environment)
    : PRMComponent("Robot"), localPlanners_(localPlanners), environment_(environment)
{
    setLog(log);
    // The point robot is registered, as the active method, only when it has a description.
    // Otherwise the log gets its refusal and the family starts without it.
    auto point = std::make_unique<PointRobot>(localPlanners, environment);
    if (point->getInfo() != nullptr)
        addMethod(std::move(point), log, true);
    else if (log != nullptr)
        log->addMessage("The point robot cannot be made: " + point->getRefusal());
}

Robot::Robot(std::string methodName, LocalPlanner* localPlanners, CEnvironment* environment)
    : PRMComponent(std::move(methodName)), localPlanners_(localPlanners), environment_(environment)
{
    // Defaults: clearance 0 and bad clearance 0.5, both within 0 ... 1000; position bounds start
    // empty.
    parameters_.addScalar("Clearance", "0", "0", "1000", &clearance_);
    parameters_.addScalar("Bad clearance", "0.5", "0", "1000", &badClearance_);
    parameters_.addVectorScalar("Position bounds", "", "", "", &positionBounds_);
}

Robot::~Robot() = default;

void Robot::refuse(const std::string& reason)
{
    // Warns and keeps the reason, which the family reads through getRefusal when it declines the
    // robot.
    warning(reason);
    refusal_ = reason;
}

std::string Robot::lookupTablePath(const CEnvironment& environment)
{
    return environment.getBaseDirectory() + kLookupTable;
}

// ---- The family ------------------------------------------------------------------------

bool Robot::fromXMLNode(XMLNode* node)
{
    if (node == nullptr)
        return false;
    std::string robotName;
    bool imported = true;
    std::vector<std::string> names;
    std::vector<std::string> values;
    // Attributes are handled in document order: name picks the robot, each import adds a file, and
    // every other attribute becomes a parameter setting for that robot.
    for (const XMLAttribute* attribute : node->getAttributes())
    {
        if (attribute->first == "name")
            robotName = attribute->second;
        else if (attribute->first == "import")
        {
            // A robot the lookup table cannot describe is refused (the warnings say why);
            // the problem then names a robot that does not exist.
            const bool repeated = std::find(importedFiles_.begin(), importedFiles_.end(),
                                            attribute->second) != importedFiles_.end();
            // A file already imported counts as success although addRobotFile warns. Any other
            // failed import makes the result false, and later imports still run.
            imported = (addRobotFile(attribute->second) || repeated) && imported;
        }
        else
        {
            std::string name = attribute->first;
            // Underscores stand for spaces, so Position_bounds sets the parameter Position bounds.
            std::replace(name.begin(), name.end(), '_', ' ');
            names.push_back(std::move(name));
            values.push_back(attribute->second);
        }
    }
    // The rope robot is made only when named, and only once.
    if (robotName == kRopeName && findMethod(kRopeName) == nullptr)
        addMethod(std::make_unique<RopeRobot>(localPlanners_, environment_), getLog(), false);
    // Without a name nothing is set; with one, the collected pairs go to that robot.
    const bool applied = robotName.empty() || setMethodParameters(robotName, names, values, true);
    // The base element is always read. The result is false when it, the parameter settings or any
    // import failed.
    return PRMComponent::fromXMLNode(node) && applied && imported;
}

std::vector<std::string> Robot::attributeNames()
{
    // Paired with attributeValues: one import attribute per imported file, so writing the element
    // back repeats the imports.
    return std::vector<std::string>(importedFiles_.size(), "import");
}

std::vector<std::string> Robot::attributeValues()
{
    return importedFiles_;
}

bool Robot::addRobotFile(const std::string& file)
{
    // Files are keyed by the given string; a second import of the same one is refused.
    if (std::find(importedFiles_.begin(), importedFiles_.end(), file) != importedFiles_.end())
    {
        warning("File " + file + " has already been added!");
        return false;
    }
    auto robot = std::make_unique<XMLRobot>(file, localPlanners_, environment_);
    // A robot without a description is not kept; the log gets the reason.
    if (robot->getInfo() == nullptr)
    {
        if (MessageLog* log = getLog())
            log->addMessage("The robot " + file + " cannot be imported: " + robot->getRefusal());
        return false;
    }
    // File and name lists grow together, so removeRobots can find each imported robot by name.
    importedFiles_.push_back(file);
    importedNames_.push_back(robot->getName());
    addMethod(std::move(robot), getLog(), true);
    return true;
}

void Robot::removeRobots()
{
    for (const std::string& name : importedNames_)
    {
        // A robot already gone is skipped. Otherwise its scene group, found under the robot's
        // name, is destroyed before the method is removed.
        const PRMComponent* robot = findMethod(name);
        if (robot == nullptr)
            continue;
        environment_->destroyGroup(environment_->getID(name));
        removeMethod(robot);
    }
    importedNames_.clear();
    importedFiles_.clear();
    if (const PRMComponent* rope = findMethod(kRopeName))
    {
        removeMethod(rope);
        // The rope's scene group is found under its group label, not the method name.
        environment_->destroyGroup(environment_->getID(kRopeGroup));
    }
    // The point robot is reselected, since the imported robots and the rope no longer exist.
    selectMethod(kPointName);
}

Robot* Robot::getActiveRobot() const
{
    return activeAs<Robot>();
}

void Robot::resetCounters()
{
    collisionChecks_ = 0;
    for (const auto& method : getMethods())
        static_cast<Robot&>(*method).collisionChecks_ = 0;
}

void Robot::setWorkspaceBounds(const CVector& size)
{
    for (const auto& method : getMethods())
    {
        auto& robot = static_cast<Robot&>(*method);
        RobotInfo* info = robot.getInfo();
        if (info == nullptr)
            continue;
        // Bounds go in before the workspace size. A robot with malformed bounds still gets the
        // size, with a warning naming it.
        if (!info->setPositionBounds(robot.positionBounds_))
            warning("Robot " + robot.getName() +
                    ": \"Position bounds\" needs a minimum and a maximum, in that order, for "
                    "translation DOFs; pairs after the first bad one are ignored");
        info->setWorkspaceBounds(size);
    }
}

// ---- A robot ---------------------------------------------------------------------------

LocalPlanner& Robot::activeLocalPlanner() const
{
    LocalPlanner* planner =
        localPlanners_ != nullptr ? localPlanners_->getActivePlanner() : nullptr;
    // Ends the process when there is no planner family or no active method, since edge tests and
    // drawing need one.
    if (planner == nullptr)
        fatalError("Robot::activeLocalPlanner, no local planner is active");
    return *planner;
}

bool Robot::collides(const CVector& configuration, int obstacles)
{
    // Counted before the description check, so a robot without one still adds checks while never
    // colliding.
    ++collisionChecks_;
    if (info_ == nullptr)
        return false;
    placeAt(configuration, *info_);
    return environment_->checkGroupCollision(group_, obstacles) > 0;
}

bool Robot::collidesEdgeInGrid3D(const CVector& a, const CVector& b, int obstacles,
                                 const OccupancyGrid3D* grid)
{
    LocalPlanner& planner = activeLocalPlanner();
    // A null grid leaves whatever grid the planner already holds; only collidesEdge clears them.
    if (grid != nullptr)
        planner.setGrid3D(grid);
    return planner.collidesEdge(*this, obstacles, a, b);
}

bool Robot::collidesEdgeInGrid2D(const CVector& a, const CVector& b, int obstacles,
                                 const OccupancyGrid2D* grid)
{
    LocalPlanner& planner = activeLocalPlanner();
    if (grid != nullptr)
        planner.setGrid2D(grid);
    return planner.collidesEdge(*this, obstacles, a, b);
}

bool Robot::collidesEdge(const CVector& a, const CVector& b, int obstacles)
{
    LocalPlanner& planner = activeLocalPlanner();
    // Grids are cleared so the planner asks the collision layer, not a grid set by an earlier
    // grid-based test.
    planner.clearGrids();
    return planner.collidesEdge(*this, obstacles, a, b);
}

std::unique_ptr<RobotInfo> Robot::drawConfiguration(const CVector& configuration, int group)
{
    if (info_ == nullptr)
        return nullptr;
    // The copy lives in the given group and goes to the caller. After it is placed, the robot's
    // own group is tested against the scene, which counts as a check, and a collision colours the
    // copy.
    std::unique_ptr<RobotInfo> copy = info_->cloneInto(group);
    placeAt(configuration, *copy);
    if (collides(configuration, environment_->getSceneGroup()))
        environment_->setGroupColor(copy->getRootGroup(), kCollidingColor[0], kCollidingColor[1],
                                    kCollidingColor[2], kCollidingColor[3]);
    return copy;
}

void Robot::drawEdge(const CVector& a, const CVector& b, int group)
{
    activeLocalPlanner().drawEdge(*this, a, b, group);
}

void Robot::drawPath(const std::vector<CVector>& path, int group)
{
    if (!environment_->getVisualise() || path.empty() || path.front().empty())
        return;
    // Drawn from the end backwards: a three-point path draws configuration 2, edge 1-2,
    // configuration 1, edge 0-1, configuration 0. The loop stops at i = 1, so the unsigned index
    // never wraps.
    const std::size_t last = path.size() - 1;
    drawConfiguration(path[last], group);
    for (std::size_t i = last; i >= 1; --i)
    {
        drawEdge(path[i - 1], path[i], group);
        drawConfiguration(path[i - 1], group);
    }
    // The group is shown only once everything is in it.
    environment_->setVisibility(group, true);
}

void Robot::placeAt(const CVector& configuration, const RobotInfo& info)
{
    // Walks the DOFs in runs: runEnd(i) is the last DOF of the run starting at i, and the run
    // takes one value per DOF in order. Each DOF's axis picks x, y or z, and the other axes stay
    // neutral (1 for scaling, 0 otherwise).
    const std::size_t dofCount = info.getDofCount();
    const std::size_t available = configuration.size();
    const float* values = configuration.data();
    std::size_t i = 0;
    std::size_t v = 0;
    while (i < dofCount)
    {
        const RobotDof& dof = info.getDof(i);
        const std::size_t j = info.runEnd(i);
        switch (dof.getType())
        {
        case DofType::Translation:
        case DofType::Rotation:
        case DofType::Scaling:
        {
            const std::size_t runLength = j - i + 1;
            // A configuration too short for the run stops placement here, and groups placed by
            // earlier runs stay where they were put.
            if (v + runLength > available)
                return;
            const float neutral = dof.getType() == DofType::Scaling ? 1.0f : 0.0f;
            float xyz[3] = {neutral, neutral, neutral};
            for (std::size_t k = i; k <= j; ++k)
            {
                const auto axis = static_cast<int>(info.getDof(k).getAxis());
                // An axis beyond z sets nothing but still uses a value, since v advances by the
                // whole run. For example, a translation run on x and z with values 2 and 5 sets
                // position (2, 0, 5) and moves v on by 2.
                if (axis < 3)
                    xyz[axis] = values[v + k - i];
            }
            if (dof.getType() == DofType::Translation)
                environment_->setPosition(dof.getGroup(), xyz[0], xyz[1], xyz[2]);
            else if (dof.getType() == DofType::Rotation)
                environment_->setOrientation(dof.getGroup(), xyz[0], xyz[1], xyz[2]);
            else
                environment_->setScaling(dof.getGroup(), xyz[0], xyz[1], xyz[2]);
            i = j + 1;
            v += runLength;
            break;
        }
        case DofType::Quaternion:
            // One DOF but four values, passed in order.
            if (v + 4 > available)
                return;
            environment_->setQuaternion(dof.getGroup(), values[v], values[v + 1], values[v + 2],
                                        values[v + 3]);
            i += 1;
            v += 4;
            break;
        case DofType::Unknown:
            // Occupies no configuration value.
            i += 1;
            break;
        }
    }
}

void Robot::reset(PRM_EVENT /*event*/) {}

float Robot::clearance(const CVector& configuration)
{
    // The group measured depends on the robot: the base places the robot itself, while the point
    // robot moves its probe.
    const int group = placeForDistanceQuery(configuration);
    float pointA[3];
    float pointB[3];
    // Only the returned distance is used; the closest points are discarded.
    return environment_->closestPair(group, environment_->getSceneGroup(), pointA, pointB);
}

int Robot::placeForDistanceQuery(const CVector& configuration)
{
    if (info_ != nullptr)
        placeAt(configuration, *info_);
    return group_;
}

void Robot::placeAnimationCopy()
{
    // The animation group is emptied and the old copy released before cloning, so afterwards the
    // group holds just the new copy.
    emptyAnimation();
    animationCopy_.reset();
    if (info_ != nullptr)
        animationCopy_ = info_->cloneInto(environment_->getAnimationGroup(), animationStandIn());
}

void Robot::emptyAnimation()
{
    environment_->emptyGroup(environment_->getAnimationGroup());
}

} // namespace planex
