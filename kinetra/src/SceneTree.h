#pragma once

// The tree of groups and the objects they hold, with each group's placement and the cached
// world placement of groups and objects. Knows nothing of the collision library: the
// collision layer hangs its own data on groups and objects through opaque pointers.

#include "MathTypes.h"
#include "MeshData.h"
#include "WorldShape.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kinetra::detail
{

enum class ShapeType
{
    Sphere,
    Box,
    Cylinder, // axis along y
    Polyline, // drawing only
    Mesh
};

// An object's geometry in its own frame, before any scaling.
struct Shape
{
    ShapeType type = ShapeType::Sphere;
    double radius = 0.0;
    double height = 0.0;
    Vec3 size = Vec3::Zero();
    std::vector<int> lineCounts; // polyline
    std::vector<Vec3> points;    // polyline
    std::shared_ptr<const MeshData> mesh;
};

struct Group;
struct GroupCollisionCache;  // defined by the collision layer
struct ObjectCollisionProxy; // defined by the collision layer

struct CollisionDataDeleter
{
    void operator()(GroupCollisionCache* cache) const noexcept;
    void operator()(ObjectCollisionProxy* proxy) const noexcept;
};

struct Object
{
    int id = 0;
    Group* group = nullptr;
    Shape shape;
    Vec3 centre = Vec3::Zero();
    Quat rotation = Quat::Identity();
    Mat3 rotationMatrix = Mat3::Identity(); // rotation as a matrix, kept in step with it
    bool rotated = false;                   // rotation is not the identity
    std::string label;

    // World state, refreshed on demand by SceneTree::updateObjectWorld. It is current while
    // worldStamp equals the latest of placementStamp and the group's worldStamp.
    std::uint64_t placementStamp = 0; // raised when the object is added or turned
    std::uint64_t worldStamp = 0;
    std::uint64_t worldVersion = 0;    // raised by every refresh
    std::uint64_t geometryVersion = 0; // raised when dims, polytope or baked mesh change
    Mat3 bakedScale = Mat3::Identity();
    bool bakedUnscaled = false;                // the shape was baked without any scaling
    Mat3 shapeAxes = Mat3::Identity();         // an ellipsoid's principal axes in the pose frame
    std::shared_ptr<const MeshData> bakedMesh; // the mesh times bakedScale, when scaled
    WorldShape world;
    double clearance = 0.0; // largest clearance of the group and its ancestors
    // Largest distance of a point of the object from its group's origin, before the group's
    // scaling; negative until first asked for (SceneTree::bodyReach).
    double radius = -1.0;

    std::unique_ptr<ObjectCollisionProxy, CollisionDataDeleter> proxy;

    bool collidable() const { return shape.type != ShapeType::Polyline; }
};

struct Group
{
    int id = 0;
    Group* parent = nullptr;
    std::vector<Group*> children;
    std::vector<Object*> objects;
    std::string label;
    bool collisionFlag = true;

    Vec3 position = Vec3::Zero();
    Quat rotation = Quat::Identity();
    Mat3 rotationMatrix = Mat3::Identity(); // rotation as a matrix, kept in step with it
    Vec3 scaling = Vec3::Ones();
    double clearance = 0.0;

    // World state: placement = parent's world * translation * rotation * scaling. A move
    // raises only the moved group's placementStamp, so that placing a group costs nothing
    // per object or group below it; the world state is current while worldStamp equals the
    // latest placementStamp on the path from the root (SceneTree::updateGroupWorld).
    std::uint64_t placementStamp = 0;
    std::uint64_t worldStamp = 0;
    Mat3 worldLinear = Mat3::Identity();
    Vec3 worldTranslation = Vec3::Zero();
    bool worldScaled = false; // some scaling on the way from the root is not 1
    double worldClearance = 0.0;

    // Raised on this group and its ancestors when something in the subtree moves (placement,
    // scaling, clearance) or changes shape (objects or groups added or removed). A move of an
    // ancestor shows in worldStamp instead (see SceneTree::moveStamp).
    std::uint64_t moveStamp = 0;
    std::uint64_t structureStamp = 0;

    std::unique_ptr<GroupCollisionCache, CollisionDataDeleter> collisionCache;
};

// Told about removed and copied groups and objects (the viewer state keeps data per ID).
class SceneListener
{
public:
    virtual ~SceneListener() = default;
    virtual void groupRemoved(int id) = 0;
    virtual void objectRemoved(int id) = 0;
    virtual void groupCopied(int from, int to) = 0;
    virtual void objectCopied(int from, int to) = 0;
};

class SceneTree
{
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    void setListener(SceneListener* listener) { listener_ = listener; }

    Group& root() { return *root_; }
    const Group& root() const { return *root_; }
    Group* group(int id) const;
    Object* object(int id) const;
    Group* groupByLabel(std::string_view label) const;

    // The label must be empty or unused (the caller checks).
    Group& createGroup(Group& parent, const std::string& label, bool collisionFlag);
    void destroyGroup(Group& group);
    void removeObjects(Group& group);
    void removeSubgroups(Group& group);
    Object& addObject(Group& group, Shape shape, const Vec3& centre, const std::string& label);

    void setPosition(Group& group, const Vec3& position);
    void setRotation(Group& group, const Quat& rotation);
    void setScaling(Group& group, const Vec3& scaling);
    void setClearance(Group& group, double clearance);
    void setObjectRotation(Object& object, const Quat& rotation);

    // Copies source's subtree under parent; idMap receives old -> new group IDs.
    Group& cloneSubtree(const Group& source, Group& parent, bool withObjects,
                        std::unordered_map<int, int>& idMap);

    static bool inSubtree(const Group& group, const Group& subtreeRoot);
    // The group and every ancestor have collision flag 1.
    static bool collisionCapable(const Group& group);

    // How far any point of `group`'s subtree moves per unit change of the group's position:
    // the largest stretch of its parent's world placement (1 without scaling).
    double positionShift(Group& group);
    // The largest distance from `group`'s origin of any point of the collision-capable
    // objects that `body` (the group itself or one below it) holds, whatever the rotations
    // of the groups from `group` down to `body`: their positions and scalings are taken as
    // they are now.
    double bodyReach(Group& group, Group& body);

    void updateGroupWorld(Group& group);
    void updateObjectWorld(Object& object);
    // Changes whenever anything in the group's subtree or on its path from the root moves.
    std::uint64_t moveStamp(Group& group);

private:
    void markMoved(Group& group);
    void markObjectMoved(Object& object);
    void markStructureChanged(Group& group);
    void releaseSubtree(Group& group);
    void releaseObject(Object& object);
    void bake(Object& object, const Mat3& linear, bool scaled);

    std::unordered_map<int, std::unique_ptr<Group>> groups_;
    std::unordered_map<int, std::unique_ptr<Object>> objects_;
    std::unordered_map<std::string, Group*> labels_;
    Group* root_ = nullptr;
    int nextGroupId_ = 1;
    int nextObjectId_ = 1;
    std::uint64_t clock_ = 0;
    SceneListener* listener_ = nullptr;
};

} // namespace kinetra::detail
