/*
 * Owns every group and object of the scene in ID-keyed maps, with an index from non-empty group
 * labels to groups, and keeps world placements as a lazily refreshed cache driven by one
 * ever-growing clock. Each edit takes a fresh clock value: placements raise the edited group's or
 * object's placementStamp and the moveStamp of every group up to the root, while added or removed
 * members raise structureStamp on the same path. updateGroupWorld and updateObjectWorld recompute
 * only where a stamp on the path from the root is newer than the cached worldStamp. bake then
 * turns an object's world linear map into a pose rotation plus a stretch built into its world
 * shape. Removals and copies are reported to the listener when one is set.
 */
#include "SceneTree.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Eigenvalues>
#include <Eigen/SVD>

namespace kinetra::detail
{

namespace
{

// Relative tolerance under which two scale matrices, or two scale factors, count as equal.
constexpr double kScaleTolerance = 1e-12;

// The floor of 1 makes the test absolute for small matrices and relative for large ones: if a's
// largest entry is 1000, entries may differ by up to 1e-9.
bool nearlyEqual(const Mat3& a, const Mat3& b)
{
    return (a - b).cwiseAbs().maxCoeff() <=
           kScaleTolerance * std::max(1.0, a.cwiseAbs().maxCoeff());
}

bool isDiagonal(const Mat3& m)
{
    // All six off-diagonal entries must be within the same relative limit that nearlyEqual uses.
    const double limit = kScaleTolerance * std::max(1.0, m.cwiseAbs().maxCoeff());
    return std::abs(m(0, 1)) <= limit && std::abs(m(0, 2)) <= limit && std::abs(m(1, 2)) <= limit &&
           std::abs(m(1, 0)) <= limit && std::abs(m(2, 0)) <= limit && std::abs(m(2, 1)) <= limit;
}

// linear = rotation * stretch, with stretch symmetric positive definite (polar decomposition).
void polarDecomposition(const Mat3& linear, Mat3& rotation, Mat3& stretch)
{
    // U·Vᵀ times V·Σ·Vᵀ gives back U·Σ·Vᵀ = linear. Singular values are never negative, so a
    // negative determinant of linear ends up in the rotation factor.
    const Eigen::JacobiSVD<Mat3> svd(linear, Eigen::ComputeFullU | Eigen::ComputeFullV);
    rotation = svd.matrixU() * svd.matrixV().transpose();
    stretch = svd.matrixV() * svd.singularValues().asDiagonal() * svd.matrixV().transpose();
}

// The largest factor by which `linear` stretches a length.
double stretch(const Mat3& linear)
{
    // Eigen sorts singular values in decreasing order, so the first one is the largest stretch.
    return linear.jacobiSvd().singularValues()(0);
}

// The largest distance from the frame's origin of a point of the object, in the frame of the
// group that holds it (before the group's scaling).
double objectRadius(const Object& object)
{
    // A primitive is bounded by its centre's distance plus its own circumradius, which holds for
    // any object rotation. Example: a box of size (2,2,1) centred at (3,0,0) gives 3 + 0.5·3 =
    // 4.5.
    const Shape& shape = object.shape;
    const double centre = object.centre.norm();
    switch (shape.type)
    {
    case ShapeType::Sphere:
        return centre + shape.radius;
    case ShapeType::Box:
        return centre + 0.5 * shape.size.norm();
    case ShapeType::Cylinder:
        // The corner of a cylinder whose axis is along y lies at distance hypot(r, h/2) from its
        // centre.
        return centre + std::hypot(shape.radius, 0.5 * shape.height);
    case ShapeType::Mesh:
    {
        // Mesh vertices need not be centred on the origin, so the exact largest distance of a
        // rotated and offset vertex is used. This is why setObjectRotation resets the cached
        // radius.
        double radius = 0.0;
        for (const Vec3& vertex : shape.mesh->vertices())
            radius = std::max(radius, (object.centre + object.rotationMatrix * vertex).norm());
        return radius;
    }
    // Polylines fall through to 0; bodyReach only asks for collidable objects.
    case ShapeType::Polyline:
        break;
    }
    return 0.0;
}

} // namespace

SceneTree::SceneTree()
{
    auto root = std::make_unique<Group>();
    // Group IDs for new groups start at 1, so ID 0 always names this root.
    root->id = 0; // its stamps stay 0: the root is never placed
    root_ = root.get();
    groups_.emplace(0, std::move(root));
}

SceneTree::~SceneTree() = default;

Group* SceneTree::group(int id) const
{
    const auto it = groups_.find(id);
    return it == groups_.end() ? nullptr : it->second.get();
}

Object* SceneTree::object(int id) const
{
    const auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second.get();
}

Group* SceneTree::groupByLabel(std::string_view label) const
{
    // Empty labels are never put into labels_, so they can never match.
    if (label.empty())
        return nullptr;
    const auto it = labels_.find(std::string(label));
    return it == labels_.end() ? nullptr : it->second;
}

Group& SceneTree::createGroup(Group& parent, const std::string& label, bool collisionFlag)
{
    auto owned = std::make_unique<Group>();
    Group& group = *owned;
    group.id = nextGroupId_++;
    group.parent = &parent;
    group.label = label;
    group.collisionFlag = collisionFlag;
    // A fresh nonzero stamp is newer than the new group's worldStamp of 0, so its world state is
    // computed on the first update.
    group.placementStamp = ++clock_;
    parent.children.push_back(&group);
    groups_.emplace(group.id, std::move(owned));
    if (!label.empty())
        labels_.emplace(label, &group);
    markStructureChanged(group);
    return group;
}

void SceneTree::destroyGroup(Group& group)
{
    // The parent is dereferenced, so the root cannot be passed here. The parent is unlinked and
    // marked before the release, because the group's own stamps are freed with it.
    Group* parent = group.parent;
    std::erase(parent->children, &group);
    markStructureChanged(*parent);
    releaseSubtree(group);
}

void SceneTree::removeObjects(Group& group)
{
    if (group.objects.empty())
        return;
    // Each Object is freed here. The list is cleared right after, so the pointers it still holds
    // are never used.
    for (Object* object : group.objects)
        releaseObject(*object);
    group.objects.clear();
    markStructureChanged(group);
}

void SceneTree::removeSubgroups(Group& group)
{
    if (group.children.empty())
        return;
    // The child list is emptied before the children are freed, so the group never lists freed
    // groups.
    std::vector<Group*> children;
    children.swap(group.children);
    for (Group* child : children)
        releaseSubtree(*child);
    markStructureChanged(group);
}

// Frees children first, then objects, then the group itself. The caller unlinks the group from its
// parent and marks the structure change; this method does neither.
void SceneTree::releaseSubtree(Group& group)
{
    for (Group* child : group.children)
        releaseSubtree(*child);
    for (Object* object : group.objects)
        releaseObject(*object);
    if (!group.label.empty())
        labels_.erase(group.label);
    // The ID is copied before erase destroys the group, so the listener can still be given it.
    const int id = group.id;
    groups_.erase(id);
    if (listener_ != nullptr)
        listener_->groupRemoved(id);
}

void SceneTree::releaseObject(Object& object)
{
    // Copied for the same reason: erase destroys the object.
    const int id = object.id;
    objects_.erase(id);
    if (listener_ != nullptr)
        listener_->objectRemoved(id);
}

Object& SceneTree::addObject(Group& group, Shape shape, const Vec3& centre,
                             const std::string& label)
{
    auto owned = std::make_unique<Object>();
    Object& object = *owned;
    object.id = nextObjectId_++;
    object.group = &group;
    object.shape = std::move(shape);
    object.centre = centre;
    object.label = label;
    group.objects.push_back(&object);
    objects_.emplace(object.id, std::move(owned));
    // Both marks are needed. The structure mark tells the group's path that its contents changed.
    // The move gives the object a placementStamp newer than its worldStamp of 0, so its world
    // state is built on first use.
    markStructureChanged(group);
    markObjectMoved(object);
    return object;
}

void SceneTree::setPosition(Group& group, const Vec3& position)
{
    group.position = position;
    markMoved(group);
}

void SceneTree::setRotation(Group& group, const Quat& rotation)
{
    group.rotation = rotation;
    // The matrix is what the world update reads, so it is refreshed together with the quaternion.
    group.rotationMatrix = rotation.toRotationMatrix();
    markMoved(group);
}

void SceneTree::setScaling(Group& group, const Vec3& scaling)
{
    group.scaling = scaling;
    markMoved(group);
}

void SceneTree::setClearance(Group& group, double clearance)
{
    group.clearance = clearance;
    markMoved(group);
}

void SceneTree::setObjectRotation(Object& object, const Quat& rotation)
{
    object.rotation = rotation;
    object.rotationMatrix = rotation.toRotationMatrix();
    // Coefficients are compared exactly, so only the exact identity (0,0,0,1) takes the unrotated
    // path; its negation, the same rotation, is treated as rotated.
    object.rotated = rotation.coeffs() != Quat::Identity().coeffs();
    // A mesh's cached reach depends on the object's rotation, so it is recomputed on demand.
    object.radius = -1.0;
    markObjectMoved(object);
}

Group& SceneTree::cloneSubtree(const Group& source, Group& parent, bool withObjects,
                               std::unordered_map<int, int>& idMap)
{
    // Copies get no label, which keeps the label index unique. The placement is written straight
    // into the fields without the setters. That is enough because createGroup already gave the
    // copy a fresh placementStamp.
    Group& copy = createGroup(parent, std::string(), source.collisionFlag);
    copy.position = source.position;
    copy.rotation = source.rotation;
    copy.rotationMatrix = source.rotationMatrix;
    copy.scaling = source.scaling;
    copy.clearance = source.clearance;
    // idMap only records groups; copied object IDs reach only the listener.
    idMap[source.id] = copy.id;
    if (listener_ != nullptr)
        listener_->groupCopied(source.id, copy.id);
    if (withObjects)
        for (const Object* object : source.objects)
        {
            // New objects start without collision proxies or a cached radius; only shape, centre,
            // label and rotation are carried over.
            Object& objectCopy = addObject(copy, object->shape, object->centre, object->label);
            objectCopy.rotation = object->rotation;
            objectCopy.rotationMatrix = object->rotationMatrix;
            objectCopy.rotated = object->rotated;
            if (listener_ != nullptr)
                listener_->objectCopied(object->id, objectCopy.id);
        }
    // Children are copied from a snapshot of the list: copying into a subtree of source
    // is refused by the caller, so the list cannot grow here, but the copy stays safe.
    const std::vector<Group*> children = source.children;
    // The recursion fills idMap for the whole subtree, depth first in child order.
    for (const Group* child : children)
        cloneSubtree(*child, copy, withObjects, idMap);
    return copy;
}

bool SceneTree::inSubtree(const Group& group, const Group& subtreeRoot)
{
    // The walk starts at the group itself, so a group counts as lying in its own subtree.
    for (const Group* g = &group; g != nullptr; g = g->parent)
        if (g == &subtreeRoot)
            return true;
    return false;
}

bool SceneTree::collisionCapable(const Group& group)
{
    // The root is on every path, so its collision flag also takes part.
    for (const Group* g = &group; g != nullptr; g = g->parent)
        if (!g->collisionFlag)
            return false;
    return true;
}

// The groups and objects below learn of the move through their path's stamps when they are
// next asked for, so a placement costs the group's depth, whatever it holds.
void SceneTree::markMoved(Group& group)
{
    // The stamp is raised only on the moved group; groups below see the move through
    // updateGroupWorld's path comparison.
    group.placementStamp = ++clock_;
    for (Group* g = &group; g != nullptr; g = g->parent)
        g->moveStamp = clock_;
}

void SceneTree::markObjectMoved(Object& object)
{
    // Only the object's own stamp changes; its group's placementStamp is left alone, so sibling
    // objects stay current.
    object.placementStamp = ++clock_;
    for (Group* g = object.group; g != nullptr; g = g->parent)
        g->moveStamp = clock_;
}

std::uint64_t SceneTree::moveStamp(Group& group)
{
    // The update makes worldStamp reflect moves of ancestors, while moveStamp covers moves inside
    // the subtree; the larger of the two covers both.
    updateGroupWorld(group);
    return std::max(group.moveStamp, group.worldStamp);
}

void SceneTree::markStructureChanged(Group& group)
{
    ++clock_;
    for (Group* g = &group; g != nullptr; g = g->parent)
        g->structureStamp = clock_;
}

double SceneTree::positionShift(Group& group)
{
    // The group must not be the root, since its parent is dereferenced. A change in position is
    // mapped by the parent's world linear map, so its largest singular value bounds the movement.
    // For example, a parent scaled by (2,1,1) gives 2.
    Group& parent = *group.parent;
    if (parent.parent == nullptr)
        return 1.0; // the root's placement is the identity
    updateGroupWorld(parent);
    // Without scaling anywhere on the path the map is a pure rotation, so 1 is returned without an
    // SVD.
    return parent.worldScaled ? stretch(parent.worldLinear) : 1.0;
}

double SceneTree::bodyReach(Group& group, Group& body)
{
    // This is a bound from the triangle inequality. Take the largest cached object radius, scaled
    // by body's world stretch, then add each offset length from body up to group. Example: radius
    // 1, no scaling, and body at (3,4,0) directly under group gives 1 + 5 = 6.
    double own = 0.0;
    for (Object* object : body.objects)
        if (object->collidable())
        {
            if (object->radius < 0.0)
                object->radius = objectRadius(*object);
            own = std::max(own, object->radius);
        }
    updateGroupWorld(body);
    double reach = body.worldScaled ? stretch(body.worldLinear) * own : own;
    // Rotations below `group` only turn each group's offset from its parent, never lengthen it.
    for (Group* g = &body; g != &group; g = g->parent)
        reach += positionShift(*g) * g->position.norm();
    return reach;
}

void SceneTree::updateGroupWorld(Group& group)
{
    if (group.parent == nullptr)
        return; // the root's placement is the identity
    Group& parent = *group.parent;
    // The path is refreshed from the root down first, so a call costs the group's depth even when
    // everything is current.
    updateGroupWorld(parent);
    // Stamps only grow, so the latest on the path differs from the one the state was
    // computed at exactly when something on the path moved since.
    const std::uint64_t pathStamp = std::max(parent.worldStamp, group.placementStamp);
    // Example: the parent moved at clock 7, so its worldStamp is now 7. The child's own stamp is 3
    // and its cached stamp is 5. pathStamp becomes 7, which differs from 5, so the child is
    // recomputed.
    if (group.worldStamp == pathStamp)
        return;
    // The comparison is exact, so any scaling other than exactly 1 takes the slower scaled path
    // everywhere below.
    const bool scaled = group.scaling != Vec3::Ones();
    const Mat3 local =
        scaled ? Mat3(group.rotationMatrix * group.scaling.asDiagonal()) : group.rotationMatrix;
    if (parent.parent == nullptr)
    {
        // The root's placement is the identity.
        group.worldLinear = local;
        group.worldTranslation = group.position;
    }
    else
    {
        group.worldLinear = parent.worldLinear * local;
        group.worldTranslation = parent.worldLinear * group.position + parent.worldTranslation;
    }
    group.worldScaled = parent.worldScaled || scaled;
    // Clearance is inherited as the largest value along the path, not summed.
    group.worldClearance = std::max(parent.worldClearance, group.clearance);
    group.worldStamp = pathStamp;
}

void SceneTree::updateObjectWorld(Object& object)
{
    Group& group = *object.group;
    updateGroupWorld(group);
    const std::uint64_t pathStamp = std::max(group.worldStamp, object.placementStamp);
    if (object.worldStamp == pathStamp)
        return;
    // The object's own rotation turns only its shape; its centre is placed by the group's map
    // alone.
    const Mat3 linear =
        object.rotated ? Mat3(group.worldLinear * object.rotationMatrix) : group.worldLinear;
    object.world.translation = group.worldLinear * object.centre + group.worldTranslation;
    object.clearance = group.worldClearance;
    bake(object, linear, group.worldScaled);
    object.world.computeAabb();
    object.worldStamp = pathStamp;
    // Raised on every real refresh, so users can tell a new pose even when the geometry is
    // unchanged.
    ++object.worldVersion;
}

// Splits the object's world linear map into a rotation for the pose and a stretch that is
// baked into the shape, and rebuilds the shape only when the stretch changed.
void SceneTree::bake(Object& object, const Mat3& linear, bool scaled)
{
    WorldShape& world = object.world;
    // bakedUnscaled is false on a new object, so the first bake always takes the full path. After
    // an unscaled bake shapeAxes is the identity and the shape is unchanged, so the linear map can
    // serve as the rotation.
    if (!scaled && object.bakedUnscaled)
    {
        world.rotation = linear; // the common case: a rigid placement of an unscaled shape
        return;
    }
    object.bakedUnscaled = !scaled;
    Mat3 rotation = linear, stretch = Mat3::Identity();
    if (scaled)
        polarDecomposition(linear, rotation, stretch);
    // geometryVersion stays 0 only until the first full bake. This forces a build even when the
    // stretch equals the default bakedScale.
    const bool firstBake = object.geometryVersion == 0;
    const bool stretchChanged = firstBake || !nearlyEqual(stretch, object.bakedScale);
    object.bakedScale = stretch;
    if (!stretchChanged)
    {
        world.rotation = rotation * object.shapeAxes; // same shape, new pose
        return;
    }
    ++object.geometryVersion;
    const Shape& shape = object.shape;
    const bool axisAligned = isDiagonal(stretch);
    // Data left from a previous kind is dropped so that only the new kind's fields are set.
    world.convex.reset();
    world.mesh.reset();
    object.shapeAxes = Mat3::Identity();
    switch (shape.type)
    {
    case ShapeType::Sphere:
    {
        const Eigen::SelfAdjointEigenSolver<Mat3> solver(stretch);
        const Vec3 factors = solver.eigenvalues();
        // A uniform stretch keeps a sphere. Otherwise it becomes an ellipsoid along the stretch's
        // eigenvectors. Example: radius 2 and stretch diag(1,1,3) give ascending eigenvalues
        // (1,1,3) and dims (2,2,6).
        if (factors.maxCoeff() - factors.minCoeff() <= kScaleTolerance * factors.maxCoeff())
        {
            world.kind = WorldShapeKind::Sphere;
            world.dims = Vec3::Constant(shape.radius * factors.maxCoeff());
        }
        else
        {
            Mat3 axes = solver.eigenvectors();
            // Flipping one eigenvector makes the axes a proper rotation, so rotation * shapeAxes
            // adds no reflection.
            if (axes.determinant() < 0)
                axes.col(0) = -axes.col(0);
            world.kind = WorldShapeKind::Ellipsoid;
            world.dims = shape.radius * factors;
            object.shapeAxes = axes;
        }
        break;
    }
    case ShapeType::Box:
        // A stretch that is diagonal in the box frame only rescales half extents: size (2,4,6)
        // with diag(2,1,1) gives dims (2,2,3). Off-diagonal terms shear the box, which is then
        // kept as a general convex shape.
        if (axisAligned)
        {
            world.kind = WorldShapeKind::Box;
            world.dims = 0.5 * shape.size.cwiseProduct(stretch.diagonal());
        }
        else
        {
            world.kind = WorldShapeKind::Convex;
            world.convex = ConvexData::box(stretch, 0.5 * shape.size);
        }
        break;
    case ShapeType::Cylinder:
        // The cross-section stays circular only when x and z are stretched alike, because the
        // cylinder's axis is y.
        if (axisAligned && std::abs(stretch(0, 0) - stretch(2, 2)) <=
                               kScaleTolerance * std::max(stretch(0, 0), stretch(2, 2)))
        {
            world.kind = WorldShapeKind::Cylinder;
            world.dims =
                Vec3(shape.radius * stretch(0, 0), 0.5 * shape.height * stretch(1, 1), 0.0);
        }
        else
        {
            world.kind = WorldShapeKind::Convex;
            world.convex = ConvexData::prism(stretch, shape.radius, 0.5 * shape.height);
        }
        break;
    case ShapeType::Mesh:
        world.kind = WorldShapeKind::Mesh;
        // An unstretched mesh shares the original data instead of holding a transformed copy.
        if (nearlyEqual(stretch, Mat3::Identity()))
        {
            object.bakedMesh.reset();
            world.mesh = shape.mesh;
        }
        else
        {
            object.bakedMesh = shape.mesh->transformed(stretch);
            world.mesh = object.bakedMesh;
        }
        break;
    case ShapeType::Polyline:
        // Drawn, never tested: a point at the centre keeps the box meaningful.
        world.kind = WorldShapeKind::Sphere;
        world.dims = Vec3::Zero();
        break;
    }
    // shapeAxes is the identity for every kind except the ellipsoid.
    world.rotation = rotation * object.shapeAxes;
}

} // namespace kinetra::detail
