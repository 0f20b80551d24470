#pragma once

#include "core/PRMComponent.h"
#include "core/PRMEvent.h"
#include "robots/RobotInfo.h"
#include "util/CVector.h"

#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CEnvironment;
class CVector;
class LocalPlanner;
class MessageLog;
struct OccupancyGrid2D;
struct OccupancyGrid3D;

/// The "Robot" family and the base class of its methods, the robots. The family holds the
/// point robot (always present, active first), the rope when a problem names it, and the
/// robots imported from files. A robot is a set of scene groups moved by its DOFs: it tests
/// configurations and edges for collision, places its groups and draws itself.
class Robot : public PRMComponent
{
public:
    /// The lookup table of robot descriptions, relative to the environment's base directory.
    static constexpr const char* kLookupTable = "../robots/RobotLookupTable.xml";

    /// The family: adds the point robot and makes it active.
    Robot(MessageLog* log, LocalPlanner* localPlanners, CEnvironment* environment);
    ~Robot() override;

    // ---- The family ----------------------------------------------------------------------

    /// Reads the family element: "name" selects the robot ("Rope" creates the rope once),
    /// each "import" attribute imports a robot file, every other attribute sets a parameter
    /// of the selected robot ('_' in its name read as ' '); then the common reading.
    bool fromXMLNode(XMLNode* node) override;
    /// One "import" attribute per imported file, in import order.
    std::vector<std::string> attributeNames() override;
    std::vector<std::string> attributeValues() override;

    /// Imports the robot described by `file` (a scene file under "Robots" plus its
    /// lookup-table entry) and makes it active. A file imported before is refused with a
    /// warning, and so is a robot without a description or without geometry (with a message
    /// in the log saying why); false then.
    bool addRobotFile(const std::string& file);

    /// Removes the imported robots and the rope, with their scene groups, and selects the
    /// point robot.
    void removeRobots();

    /// The active robot, or null when the family has none (no description of the point
    /// robot could be read).
    Robot* getActiveRobot() const;

    /// Zeroes the collision-check counter of the family and of every robot.
    void resetCounters();

    /// Gives every robot's description its "Position bounds" and then the workspace size for
    /// its translation bounds that are still unset.
    void setWorkspaceBounds(const CVector& size);

    const std::vector<std::string>& getImportedFiles() const { return importedFiles_; }
    const std::vector<std::string>& getImportedNames() const { return importedNames_; }

    // ---- A robot -------------------------------------------------------------------------

    /// Places the robot at `configuration` and tests its group against `obstacles`.
    virtual bool collides(const CVector& configuration, int obstacles);

    /// Edge tests through the active local planner reading an occupancy grid (when one is
    /// given) instead of the collision layer; the grid stays with the local planner until
    /// the next plain `collidesEdge`.
    virtual bool collidesEdgeInGrid3D(const CVector& a, const CVector& b, int obstacles,
                                      const OccupancyGrid3D* grid);
    virtual bool collidesEdgeInGrid2D(const CVector& a, const CVector& b, int obstacles,
                                      const OccupancyGrid2D* grid);

    /// Tests the straight motion from `a` to `b` with the active local planner.
    virtual bool collidesEdge(const CVector& a, const CVector& b, int obstacles);

    /// Draws a copy of the robot at `configuration` into `group`, red when it collides with
    /// the scene. The caller owns the copy's description (null when no copy is made).
    virtual std::unique_ptr<RobotInfo> drawConfiguration(const CVector& configuration, int group);
    virtual void drawEdge(const CVector& a, const CVector& b, int group);
    /// Draws every configuration and edge of `path` into `group` (visualisation only).
    virtual void drawPath(const std::vector<CVector>& path, int group);

    /// Moves the groups of `info` (the robot itself or a copy of it) to `configuration`.
    /// Consecutive DOFs of one type that move one group are placed by a single call.
    /// Allocates nothing.
    virtual void placeAt(const CVector& configuration, const RobotInfo& info);

    /// Planner reset; the base does nothing.
    virtual void reset(PRM_EVENT event);

    /// Distance between the robot placed at `configuration` and the scene.
    float clearance(const CVector& configuration);

    /// Places the robot at `configuration` and returns the group that stands for it in
    /// distance and penetration queries: the robot's own group, unless that group does not
    /// follow the configuration (the point robot answers with a probe at its point).
    virtual int placeForDistanceQuery(const CVector& configuration);

    /// Renews the copy of the robot that lives in the environment's "Animation" group.
    void placeAnimationCopy();
    /// The group that shows the robot in an animation when its DOFs move no group of their
    /// own (the point robot's marker), or -1.
    virtual int animationStandIn() const { return -1; }
    /// Empties the "Animation" group.
    void emptyAnimation();

    const RobotInfo* getInfo() const { return info_.get(); }
    RobotInfo* getInfo() { return info_.get(); }
    /// Why a robot without a description was refused; empty otherwise.
    const std::string& getRefusal() const { return refusal_; }
    const RobotInfo* getAnimationCopy() const { return animationCopy_.get(); }
    int getGroup() const { return group_; }
    float getClearance() const { return clearance_; }
    float getBadClearance() const { return badClearance_; }
    int getCollisionChecks() const { return collisionChecks_; }
    void addCollisionChecks(int count) { collisionChecks_ += count; }
    LocalPlanner* getLocalPlanners() const { return localPlanners_; }
    CEnvironment* getEnvironment() const { return environment_; }

protected:
    /// A robot of the family, with the parameters every robot has.
    Robot(std::string methodName, LocalPlanner* localPlanners, CEnvironment* environment);

    /// The lookup table's full name: `kLookupTable` appended to the base directory.
    static std::string lookupTablePath(const CEnvironment& environment);

    /// Warns with `reason` and keeps it as the robot's refusal.
    void refuse(const std::string& reason);

    /// The active local planner, which tests and draws this robot's edges.
    LocalPlanner& activeLocalPlanner() const;

    std::unique_ptr<RobotInfo> info_;
    int group_ = -1;
    /// Why the robot has no description (`info_` is null), for the family to report.
    std::string refusal_;

private:
    LocalPlanner* localPlanners_;
    CEnvironment* environment_;
    float clearance_ = 0.0f;
    float badClearance_ = 0.5f;
    int collisionChecks_ = 0;
    /// Minimum and maximum of each translation DOF in turn, set in the problem file; empty
    /// leaves the bounds to the robot's definition and the workspace.
    CVector positionBounds_;
    std::unique_ptr<RobotInfo> animationCopy_;

    std::vector<std::string> importedNames_;
    std::vector<std::string> importedFiles_;
};

} // namespace planex
