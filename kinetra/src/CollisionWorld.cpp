#include "CollisionWorld.h"

#include "SceneTree.h"

#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/geometry/shape/box.h>
#include <fcl/geometry/shape/convex.h>
#include <fcl/geometry/shape/cylinder.h>
#include <fcl/geometry/shape/ellipsoid.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/distance.h>

#include <limits>
#include <numbers>

namespace kinetra::detail
{

namespace
{

// Below this many objects a linear pass with box tests beats a broadphase tree.
constexpr std::size_t kBroadphaseMinObjects = 8;
// Cylinder distances need a tight GJK tolerance to be right to ~1e-8 (the default leaves
// errors of ~1e-4).
constexpr double kDistanceTolerance = 1e-9;
// Body distances may stop a mesh traversal once no part left can be closer than the best
// pair by more than this share; the best pair's distance divided by 1 + this share is then
// still a lower bound of the true distance, which is all a proof of freedom needs.
constexpr double kBoundRelativeError = 0.25;
// Contacts gathered when estimating the depth of a pair that involves a mesh.
constexpr std::size_t kPenetrationContacts = 256;
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

using Manager = fcl::DynamicAABBTreeCollisionManager<double>;
using Mesh = fcl::BVHModel<fcl::OBBRSSd>;

// A collision object whose box is the tight world box the layer computes (the library's own
// box of a rotated object is a cube around its bounding sphere) and whose geometry can be
// exchanged without changing the object that broadphase trees hold.
class TightCollisionObject : public fcl::CollisionObjectd
{
public:
    explicit TightCollisionObject(const std::shared_ptr<fcl::CollisionGeometryd>& geometry)
        : fcl::CollisionObjectd(geometry)
    {
    }
    void setGeometry(const std::shared_ptr<fcl::CollisionGeometryd>& geometry)
    {
        geometry->computeLocalAABB();
        cgeom = geometry;
        cgeom_const = geometry;
    }
    void setWorldAabb(const Aabb& box)
    {
        aabb.min_ = box.min;
        aabb.max_ = box.max;
    }
};

Object& ownerOf(const fcl::CollisionObjectd* object)
{
    return *static_cast<Object*>(object->getUserData());
}

} // namespace

struct MeshCollisionModel
{
    Mesh model;
};

struct ObjectCollisionProxy
{
    std::unique_ptr<TightCollisionObject> collisionObject;
    std::shared_ptr<fcl::CollisionGeometryd> geometry;
    std::uint64_t worldVersion = 0;
    std::uint64_t geometryVersion = 0;
};

struct GroupCollisionCache
{
    std::vector<Object*> objects; // collision-capable objects of the subtree
    std::vector<fcl::CollisionObjectd*> collisionObjects;
    std::unique_ptr<Manager> manager;
    bool managerBuilt = false;
    std::uint64_t structureStamp = kNever;
    std::uint64_t moveStamp = kNever;
    std::uint64_t managerMoveStamp = kNever;
    double maxClearance = 0.0;
};

void CollisionDataDeleter::operator()(GroupCollisionCache* cache) const noexcept
{
    delete cache;
}
void CollisionDataDeleter::operator()(ObjectCollisionProxy* proxy) const noexcept
{
    delete proxy;
}

struct CollisionWorld::Impl
{
    explicit Impl(SceneTree& sceneTree);

    // ---- Keeping the library's objects in step with the tree ----
    GroupCollisionCache& prepare(Group& group);
    Manager* managerOf(GroupCollisionCache& cache);
    void refresh(Object& object);
    void rebuildGeometry(Object& object, ObjectCollisionProxy& proxy);
    static void collect(Group& group, std::vector<Object*>& objects);
    fcl::CollisionObjectd& fclObject(const Object& object)
    {
        return *object.proxy->collisionObject;
    }

    // ---- Pairs; a is always on A's side ----
    bool collides(Object& a, Object& b);
    bool pairCollides(Object& a, Object& b, double margin);
    static bool contained(const Object& inner, const Object& outer);
    // `lowerBound`: a lower bound of the distance is enough (points then approximate).
    double pairDistance(Object& a, Object& b, Vec3& pointA, Vec3& pointB, bool lowerBound = false);
    double sphereMeshDistance(const Object& sphere, const Object& mesh, Vec3& onSphere,
                              Vec3& onMesh, bool& centreInside);
    Vec3 overlapPoint(Object& a, Object& b);
    double pairDepth(Object& a, Object& b, Vec3& pointA, Vec3& pointB);
    double sphereMeshDepth(const Object& sphere, const Object& mesh, Vec3& onSphere, Vec3& onMesh);
    double deepestVertex(const Object& vertices, const Object& solid, Vec3& vertex,
                         Vec3& onSurface);
    double meshDepth(Object& a, Object& b, Vec3& pointA, Vec3& pointB);
    double primitiveDepth(Object& a, Object& b, Vec3& pointA, Vec3& pointB);

    // The closest pair between `looped` (objects of side A when `loopedIsA`) and the objects
    // of `searched`; infinity when there is none. Stops at the first overlap.
    // Pairs at `limit` or farther are not measured: with none closer, the result is `limit`.
    // `lowerBound`: pair distances may be lower bounds (see pairDistance).
    double closestBetween(const std::vector<Object*>& looped, GroupCollisionCache& searched,
                          bool loopedIsA, PairResult& result, double limit = kInfinity,
                          bool lowerBound = false);
    void collectBodies(Group& group, GroupCollisionCache& obstacles, int capacity,
                       const float* limits, int* groups, float* distances, int& count);

    // ---- Traversals ----
    // Calls visit(a, b) for every pair whose boxes, grown by the given margin, overlap,
    // until visit returns true. The side with fewer objects is looped over; the other one
    // is searched through its broadphase tree when it has one.
    template <typename Visit>
    void forOverlappingPairs(GroupCollisionCache& cacheA, GroupCollisionCache& cacheB,
                             bool withMargins, Visit&& visit);
    template <typename Test> int probe(Group& group, const Aabb& box, bool countAll, Test&& test);

    SceneTree& tree;
    fcl::CollisionRequestd collisionRequest;
    fcl::CollisionResultd collisionResult;
    fcl::CollisionRequestd contactRequest;
    fcl::CollisionRequestd penetrationRequest;
    fcl::DistanceRequestd distanceRequest;
    fcl::DistanceRequestd boundRequest;
    fcl::DistanceResultd distanceResult;
    // Stands for a point or a segment in broadphase searches; never reaches the narrowphase.
    TightCollisionObject probeObject;
    // The own objects of one body during bodyDistances (kept to avoid allocating per query).
    std::vector<Object*> bodyObjects;
};

CollisionWorld::Impl::Impl(SceneTree& sceneTree)
    : tree(sceneTree), collisionRequest(1, false), contactRequest(1, true),
      penetrationRequest(kPenetrationContacts, true), distanceRequest(true, false),
      probeObject(std::make_shared<fcl::Sphered>(0.0))
{
    collisionRequest.gjk_solver_type = fcl::GST_LIBCCD;
    contactRequest.gjk_solver_type = fcl::GST_LIBCCD;
    penetrationRequest.gjk_solver_type = fcl::GST_LIBCCD;
    distanceRequest.gjk_solver_type = fcl::GST_LIBCCD;
    distanceRequest.distance_tolerance = kDistanceTolerance;
    boundRequest = distanceRequest;
    boundRequest.rel_err = kBoundRelativeError;
    probeObject.setUserData(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Keeping the library's objects in step with the tree

void CollisionWorld::Impl::collect(Group& group, std::vector<Object*>& objects)
{
    if (!group.collisionFlag)
        return;
    for (Object* object : group.objects)
        if (object->collidable())
            objects.push_back(object);
    for (Group* child : group.children)
        collect(*child, objects);
}

GroupCollisionCache& CollisionWorld::Impl::prepare(Group& group)
{
    if (!group.collisionCache)
        group.collisionCache.reset(new GroupCollisionCache());
    GroupCollisionCache& cache = *group.collisionCache;
    if (cache.structureStamp != group.structureStamp)
    {
        cache.objects.clear();
        collect(group, cache.objects);
        cache.structureStamp = group.structureStamp;
        cache.moveStamp = kNever;
        cache.managerBuilt = false;
    }
    const std::uint64_t moveStamp = tree.moveStamp(group);
    if (cache.moveStamp != moveStamp)
    {
        double maxClearance = 0.0;
        for (Object* object : cache.objects)
        {
            refresh(*object);
            maxClearance = std::max(maxClearance, object->clearance);
        }
        cache.maxClearance = maxClearance;
        cache.moveStamp = moveStamp;
    }
    return cache;
}

Manager* CollisionWorld::Impl::managerOf(GroupCollisionCache& cache)
{
    if (cache.objects.size() < kBroadphaseMinObjects)
        return nullptr;
    if (!cache.manager)
        cache.manager = std::make_unique<Manager>();
    if (!cache.managerBuilt)
    {
        cache.collisionObjects.clear();
        for (Object* object : cache.objects)
            cache.collisionObjects.push_back(&fclObject(*object));
        cache.manager->clear();
        cache.manager->registerObjects(cache.collisionObjects);
        cache.manager->setup();
        cache.managerBuilt = true;
    }
    else if (cache.managerMoveStamp != cache.moveStamp)
    {
        cache.manager->update();
    }
    cache.managerMoveStamp = cache.moveStamp;
    return cache.manager.get();
}

void CollisionWorld::Impl::refresh(Object& object)
{
    tree.updateObjectWorld(object);
    if (!object.proxy)
    {
        object.proxy.reset(new ObjectCollisionProxy());
        object.proxy->geometryVersion = kNever;
    }
    ObjectCollisionProxy& proxy = *object.proxy;
    if (proxy.worldVersion == object.worldVersion && proxy.collisionObject)
        return;
    if (proxy.geometryVersion != object.geometryVersion || !proxy.collisionObject)
        rebuildGeometry(object, proxy);
    const WorldShape& world = object.world;
    if (world.kind == WorldShapeKind::Cylinder)
    {
        // The library's cylinder axis is z, ours is y: Rx(-pi/2) turns z onto y.
        static const Mat3 zToY =
            Eigen::AngleAxisd(-std::numbers::pi / 2, Vec3::UnitX()).toRotationMatrix();
        proxy.collisionObject->setTransform(world.rotation * zToY, world.translation);
    }
    else
    {
        proxy.collisionObject->setTransform(world.rotation, world.translation);
    }
    proxy.collisionObject->setWorldAabb(world.aabb);
    proxy.worldVersion = object.worldVersion;
}

void CollisionWorld::Impl::rebuildGeometry(Object& object, ObjectCollisionProxy& proxy)
{
    const WorldShape& world = object.world;
    std::shared_ptr<fcl::CollisionGeometryd> geometry;
    switch (world.kind)
    {
    case WorldShapeKind::Sphere:
        if (auto* sphere = dynamic_cast<fcl::Sphered*>(proxy.geometry.get()))
        {
            sphere->radius = world.dims.x();
            geometry = proxy.geometry;
        }
        else
            geometry = std::make_shared<fcl::Sphered>(world.dims.x());
        break;
    case WorldShapeKind::Ellipsoid:
        if (auto* ellipsoid = dynamic_cast<fcl::Ellipsoidd*>(proxy.geometry.get()))
        {
            ellipsoid->radii = world.dims;
            geometry = proxy.geometry;
        }
        else
            geometry = std::make_shared<fcl::Ellipsoidd>(world.dims);
        break;
    case WorldShapeKind::Box:
        if (auto* box = dynamic_cast<fcl::Boxd*>(proxy.geometry.get()))
        {
            box->side = 2.0 * world.dims;
            geometry = proxy.geometry;
        }
        else
            geometry = std::make_shared<fcl::Boxd>(2.0 * world.dims);
        break;
    case WorldShapeKind::Cylinder:
        if (auto* cylinder = dynamic_cast<fcl::Cylinderd*>(proxy.geometry.get()))
        {
            cylinder->radius = world.dims.x();
            cylinder->lz = 2.0 * world.dims.y();
            geometry = proxy.geometry;
        }
        else
            geometry = std::make_shared<fcl::Cylinderd>(world.dims.x(), 2.0 * world.dims.y());
        break;
    case WorldShapeKind::Convex:
        geometry = std::make_shared<fcl::Convexd>(world.convex->vertices, world.convex->faceCount,
                                                  world.convex->faces);
        break;
    case WorldShapeKind::Mesh:
    {
        const MeshData& mesh = *world.mesh;
        if (!mesh.collisionModel)
        {
            auto model = std::make_shared<MeshCollisionModel>();
            std::vector<fcl::Triangle> triangles;
            triangles.reserve(mesh.faces().size());
            for (const MeshData::Face& face : mesh.faces())
                triangles.emplace_back(face[0], face[1], face[2]);
            model->model.beginModel(static_cast<int>(triangles.size()),
                                    static_cast<int>(mesh.vertices().size()));
            model->model.addSubModel(mesh.vertices(), triangles);
            model->model.endModel();
            model->model.computeLocalAABB();
            mesh.collisionModel = std::move(model);
        }
        // Shares ownership with the model while pointing at its geometry.
        geometry = std::shared_ptr<fcl::CollisionGeometryd>(mesh.collisionModel,
                                                            &mesh.collisionModel->model);
        break;
    }
    }
    if (!proxy.collisionObject)
    {
        proxy.collisionObject = std::make_unique<TightCollisionObject>(geometry);
        proxy.collisionObject->setUserData(&object);
    }
    else
    {
        proxy.collisionObject->setGeometry(geometry);
    }
    proxy.geometry = std::move(geometry);
    proxy.geometryVersion = object.geometryVersion;
}

// ---------------------------------------------------------------------------------------------
// Pairs

bool CollisionWorld::Impl::collides(Object& a, Object& b)
{
    collisionResult.clear();
    fcl::collide(&fclObject(a), &fclObject(b), collisionRequest, collisionResult);
    return collisionResult.isCollision() || contained(a, b) || contained(b, a);
}

// A closed mesh is hollow for the library: a body inside it does not touch its triangles.
// A body that touches no triangle is wholly inside or wholly outside, so one of its points
// decides.
bool CollisionWorld::Impl::contained(const Object& inner, const Object& outer)
{
    return outer.world.mayContain(inner.world.aabb, inner.world.referencePoint());
}

bool CollisionWorld::Impl::pairCollides(Object& a, Object& b, double margin)
{
    if (!a.world.aabb.inflated(margin).overlaps(b.world.aabb))
        return false;
    if (collides(a, b))
        return true;
    if (margin <= 0.0)
        return false;
    Vec3 pointA, pointB;
    return pairDistance(a, b, pointA, pointB) < margin;
}

double CollisionWorld::Impl::sphereMeshDistance(const Object& sphere, const Object& mesh,
                                                Vec3& onSphere, Vec3& onMesh, bool& centreInside)
{
    const Vec3 centre = sphere.world.translation;
    const double radius = sphere.world.dims.x();
    const Vec3 local = mesh.world.toLocal(centre);
    Vec3 closest = local;
    const double toSurface = mesh.world.mesh->tree().closestPoint(local, kInfinity, closest);
    onMesh = mesh.world.toWorld(closest);
    centreInside = mesh.world.mesh->containsPoint(local);
    if (toSurface > 0.0)
        onSphere = centre + (onMesh - centre) * (radius / toSurface);
    else
        onSphere = centre;
    return centreInside ? -(toSurface + radius) : toSurface - radius;
}

double CollisionWorld::Impl::pairDistance(Object& a, Object& b, Vec3& pointA, Vec3& pointB,
                                          bool lowerBound)
{
    const WorldShapeKind kindA = a.world.kind, kindB = b.world.kind;
    bool inside = false;
    // The library's sphere-mesh distance returns points in mixed frames: measured here.
    if (kindA == WorldShapeKind::Sphere && kindB == WorldShapeKind::Mesh)
        return sphereMeshDistance(a, b, pointA, pointB, inside);
    if (kindA == WorldShapeKind::Mesh && kindB == WorldShapeKind::Sphere)
        return sphereMeshDistance(b, a, pointB, pointA, inside);
    distanceResult.clear();
    // Only a mesh traversal gains from stopping early; primitives are measured exactly.
    const bool relaxed =
        lowerBound && (kindA == WorldShapeKind::Mesh || kindB == WorldShapeKind::Mesh);
    const fcl::CollisionObjectd& objectA = fclObject(a);
    fcl::distance(&objectA, &fclObject(b), relaxed ? boundRequest : distanceRequest,
                  distanceResult);
    // Shape-mesh pairs come back in (mesh, shape) order.
    const bool swapped = distanceResult.o1 != objectA.collisionGeometry().get() &&
                         objectA.collisionGeometry() != fclObject(b).collisionGeometry();
    pointA = distanceResult.nearest_points[swapped ? 1 : 0];
    pointB = distanceResult.nearest_points[swapped ? 0 : 1];
    if (relaxed && distanceResult.min_distance > 0.0)
        return distanceResult.min_distance / (1.0 + kBoundRelativeError);
    return distanceResult.min_distance;
}

Vec3 CollisionWorld::Impl::overlapPoint(Object& a, Object& b)
{
    collisionResult.clear();
    fcl::collide(&fclObject(a), &fclObject(b), contactRequest, collisionResult);
    if (collisionResult.numContacts() > 0)
        return collisionResult.getContact(0).pos;
    if (contained(a, b))
        return a.world.referencePoint();
    return b.world.referencePoint();
}

double CollisionWorld::Impl::sphereMeshDepth(const Object& sphere, const Object& mesh,
                                             Vec3& onSphere, Vec3& onMesh)
{
    const Vec3 centre = sphere.world.translation;
    const double radius = sphere.world.dims.x();
    const Vec3 local = mesh.world.toLocal(centre);
    Vec3 closest = local;
    const double toSurface = mesh.world.mesh->tree().closestPoint(local, kInfinity, closest);
    onMesh = mesh.world.toWorld(closest);
    const bool inside = mesh.world.mesh->containsPoint(local);
    // escape: the direction in which the sphere leaves the mesh.
    Vec3 escape = inside ? Vec3(onMesh - centre) : Vec3(centre - onMesh);
    if (escape.norm() > 0.0)
        escape.normalize();
    else
        escape = (centre - mesh.world.aabb.centre()).normalized();
    onSphere = centre - escape * radius;
    return inside ? toSurface + radius : std::max(0.0, radius - toSurface);
}

// The vertex of one mesh deepest inside the other (a closed mesh); -1 when none is inside.
double CollisionWorld::Impl::deepestVertex(const Object& vertices, const Object& solid,
                                           Vec3& vertex, Vec3& onSurface)
{
    double deepest = -1.0;
    if (!solid.world.solidMesh())
        return deepest;
    const MeshData& solidMesh = *solid.world.mesh;
    for (const Vec3& v : vertices.world.mesh->vertices())
    {
        const Vec3 world = vertices.world.toWorld(v);
        if (!solid.world.aabb.contains(world))
            continue;
        const Vec3 local = solid.world.toLocal(world);
        if (!solidMesh.containsPoint(local))
            continue;
        Vec3 closest = local;
        const double depth = solidMesh.tree().closestPoint(local, kInfinity, closest);
        if (depth > deepest)
        {
            deepest = depth;
            vertex = world;
            onSurface = solid.world.toWorld(closest);
        }
    }
    return deepest;
}

// Depth of a pair with at least one mesh (other than sphere-mesh): the library's
// per-triangle contacts for a shape, the deepest vertex for two meshes.
double CollisionWorld::Impl::meshDepth(Object& a, Object& b, Vec3& pointA, Vec3& pointB)
{
    const bool twoMeshes =
        a.world.kind == WorldShapeKind::Mesh && b.world.kind == WorldShapeKind::Mesh;
    if (twoMeshes)
    {
        Vec3 vertexA, surfaceB, vertexB, surfaceA;
        const double depthA = deepestVertex(a, b, vertexA, surfaceB);
        const double depthB = deepestVertex(b, a, vertexB, surfaceA);
        if (depthA >= 0.0 || depthB >= 0.0)
        {
            if (depthA >= depthB)
            {
                pointA = vertexA;
                pointB = surfaceB;
                return depthA;
            }
            pointA = surfaceA;
            pointB = vertexB;
            return depthB;
        }
    }
    collisionResult.clear();
    fcl::collide(&fclObject(a), &fclObject(b), penetrationRequest, collisionResult);
    double depth = -1.0;
    for (std::size_t i = 0; i < collisionResult.numContacts(); ++i)
    {
        const fcl::Contactd& contact = collisionResult.getContact(i);
        // Triangle-triangle contacts carry no meaningful depth: only the point is used.
        const double contactDepth = twoMeshes ? 0.0 : contact.penetration_depth;
        if (contactDepth <= depth)
            continue;
        depth = contactDepth;
        // The normal points from the contact's first object to its second.
        const bool aFirst = contact.o1 == fclObject(a).collisionGeometry().get();
        const Vec3 normalAToB = aFirst ? contact.normal : Vec3(-contact.normal);
        pointA = contact.pos + normalAToB * (0.5 * depth);
        pointB = contact.pos - normalAToB * (0.5 * depth);
    }
    if (depth >= 0.0)
        return depth;
    // Touching without a contact record: a point of the overlap, no depth.
    pointA = pointB = overlapPoint(a, b);
    return 0.0;
}

double CollisionWorld::Impl::pairDepth(Object& a, Object& b, Vec3& pointA, Vec3& pointB)
{
    const WorldShapeKind kindA = a.world.kind, kindB = b.world.kind;
    if (kindA == WorldShapeKind::Sphere && kindB == WorldShapeKind::Mesh)
        return sphereMeshDepth(a, b, pointA, pointB);
    if (kindA == WorldShapeKind::Mesh && kindB == WorldShapeKind::Sphere)
        return sphereMeshDepth(b, a, pointB, pointA);
    collisionResult.clear();
    fcl::collide(&fclObject(a), &fclObject(b), collisionRequest, collisionResult);
    if (!collisionResult.isCollision())
    {
        // One lies inside a closed mesh without touching it: the distance to the surface
        // is the best estimate of how far it has to move.
        return std::abs(pairDistance(a, b, pointA, pointB));
    }
    if (kindA == WorldShapeKind::Mesh || kindB == WorldShapeKind::Mesh)
        return meshDepth(a, b, pointA, pointB);
    return primitiveDepth(a, b, pointA, pointB);
}

// The library's signed distance of overlapping primitives runs an expanding-polytope solver
// that fails an internal assertion (and aborts the process) on some poses, a sphere against
// a box among them: it is never asked. Two spheres are solved here; other pairs take the
// deepest contact of the library's collision query, which is exact for box-box and
// sphere-box and an estimate of the minimum-distance solver for the rest.
double CollisionWorld::Impl::primitiveDepth(Object& a, Object& b, Vec3& pointA, Vec3& pointB)
{
    if (a.world.kind == WorldShapeKind::Sphere && b.world.kind == WorldShapeKind::Sphere)
    {
        const Vec3 centreA = a.world.translation, centreB = b.world.translation;
        const double radiusA = a.world.dims.x(), radiusB = b.world.dims.x();
        const Vec3 between = centreB - centreA;
        const double gap = between.norm();
        const Vec3 towardB = gap > 0.0 ? Vec3(between / gap) : Vec3(Vec3::UnitX());
        pointA = centreA + towardB * radiusA;
        pointB = centreB - towardB * radiusB;
        return std::max(0.0, radiusA + radiusB - gap);
    }
    collisionResult.clear();
    fcl::collide(&fclObject(a), &fclObject(b), penetrationRequest, collisionResult);
    double depth = -1.0;
    for (std::size_t i = 0; i < collisionResult.numContacts(); ++i)
    {
        const fcl::Contactd& contact = collisionResult.getContact(i);
        if (contact.penetration_depth <= depth)
            continue;
        depth = std::max(0.0, contact.penetration_depth);
        // The normal points from the contact's first object to its second.
        const bool aFirst = contact.o1 == fclObject(a).collisionGeometry().get();
        const Vec3 normalAToB = aFirst ? contact.normal : Vec3(-contact.normal);
        pointA = contact.pos + normalAToB * (0.5 * depth);
        pointB = contact.pos - normalAToB * (0.5 * depth);
    }
    if (depth >= 0.0)
        return depth;
    pointA = pointB = overlapPoint(a, b);
    return 0.0;
}

// ---------------------------------------------------------------------------------------------
// Traversals

template <typename Visit>
void CollisionWorld::Impl::forOverlappingPairs(GroupCollisionCache& cacheA,
                                               GroupCollisionCache& cacheB, bool withMargins,
                                               Visit&& visit)
{
    const bool loopOverA = cacheA.objects.size() <= cacheB.objects.size();
    GroupCollisionCache& looped = loopOverA ? cacheA : cacheB;
    GroupCollisionCache& searched = loopOverA ? cacheB : cacheA;
    Manager* manager = managerOf(searched);

    struct Context
    {
        Object* query;
        bool queryIsA;
        Visit* visit;
        bool stopped;
    };
    auto callback = [](fcl::CollisionObjectd* first, fcl::CollisionObjectd* second, void* data)
    {
        auto& context = *static_cast<Context*>(data);
        Object& firstOwner = ownerOf(first);
        Object& other = (&firstOwner == context.query) ? ownerOf(second) : firstOwner;
        context.stopped = context.queryIsA ? (*context.visit)(*context.query, other)
                                           : (*context.visit)(other, *context.query);
        return context.stopped;
    };

    for (Object* query : looped.objects)
    {
        const double margin = withMargins ? std::max(query->clearance, searched.maxClearance) : 0.0;
        if (manager != nullptr)
        {
            Context context{query, loopOverA, &visit, false};
            TightCollisionObject& object = *query->proxy->collisionObject;
            if (margin > 0.0)
                object.setWorldAabb(query->world.aabb.inflated(margin));
            manager->collide(&object, &context, callback);
            if (margin > 0.0)
                object.setWorldAabb(query->world.aabb);
            if (context.stopped)
                return;
            continue;
        }
        const Aabb box = query->world.aabb.inflated(margin);
        for (Object* other : searched.objects)
        {
            if (!box.overlaps(other->world.aabb))
                continue;
            if (loopOverA ? visit(*query, *other) : visit(*other, *query))
                return;
        }
    }
}

template <typename Test>
int CollisionWorld::Impl::probe(Group& group, const Aabb& box, bool countAll, Test&& test)
{
    GroupCollisionCache& cache = prepare(group);
    int count = 0;
    Manager* manager = managerOf(cache);
    if (manager == nullptr)
    {
        for (Object* object : cache.objects)
            if (box.overlaps(object->world.aabb) && test(*object))
            {
                ++count;
                if (!countAll)
                    break;
            }
        return count;
    }
    struct Context
    {
        Test* test;
        int* count;
        bool countAll;
        const fcl::CollisionObjectd* probe;
    };
    Context context{&test, &count, countAll, &probeObject};
    probeObject.setWorldAabb(box);
    manager->collide(&probeObject, &context,
                     [](fcl::CollisionObjectd* first, fcl::CollisionObjectd* second, void* data)
                     {
                         auto& context = *static_cast<Context*>(data);
                         Object& object = ownerOf(first == context.probe ? second : first);
                         if (!(*context.test)(object))
                             return false;
                         ++*context.count;
                         return !context.countAll;
                     });
    return count;
}

// ---------------------------------------------------------------------------------------------
// The queries

CollisionWorld::CollisionWorld(SceneTree& tree) : impl_(std::make_unique<Impl>(tree)) {}
CollisionWorld::~CollisionWorld() = default;

int CollisionWorld::groupCollisions(Group& a, Group& b, bool countAll)
{
    GroupCollisionCache& cacheA = impl_->prepare(a);
    GroupCollisionCache& cacheB = impl_->prepare(b);
    const bool withMargins = cacheA.maxClearance > 0.0 || cacheB.maxClearance > 0.0;
    int count = 0;
    Impl& impl = *impl_;
    impl.forOverlappingPairs(cacheA, cacheB, withMargins,
                             [&](Object& objectA, Object& objectB)
                             {
                                 const double margin =
                                     std::max(objectA.clearance, objectB.clearance);
                                 if (!impl.pairCollides(objectA, objectB, margin))
                                     return false;
                                 ++count;
                                 return !countAll;
                             });
    return count;
}

int CollisionWorld::pointCollisions(Group& group, const Vec3& point, bool countAll)
{
    Aabb box;
    box.extend(point);
    return impl_->probe(group, box, countAll,
                        [&point](const Object& object)
                        { return object.world.containsPoint(point); });
}

int CollisionWorld::segmentCollisions(Group& group, const Vec3& start, const Vec3& end,
                                      bool countAll)
{
    Aabb box;
    box.extend(start);
    box.extend(end);
    return impl_->probe(group, box, countAll,
                        [&start, &end](const Object& object)
                        { return object.world.touchesSegment(start, end); });
}

bool CollisionWorld::closestPair(Group& a, Group& b, PairResult& result)
{
    Impl& impl = *impl_;
    GroupCollisionCache& cacheA = impl.prepare(a);
    GroupCollisionCache& cacheB = impl.prepare(b);
    if (cacheA.objects.empty() || cacheB.objects.empty())
        return false;
    const bool loopOverA = cacheA.objects.size() <= cacheB.objects.size();
    return impl.closestBetween(loopOverA ? cacheA.objects : cacheB.objects,
                               loopOverA ? cacheB : cacheA, loopOverA, result) < kInfinity;
}

int CollisionWorld::bodyDistances(Group& robot, Group& obstacles, int capacity, const float* limits,
                                  int* groups, float* distances)
{
    Impl& impl = *impl_;
    impl.prepare(robot); // brings every object of the robot up to date
    GroupCollisionCache& obstacleCache = impl.prepare(obstacles);
    int count = 0;
    impl.collectBodies(robot, obstacleCache, capacity, limits, groups, distances, count);
    return count;
}

void CollisionWorld::Impl::collectBodies(Group& group, GroupCollisionCache& obstacles, int capacity,
                                         const float* limits, int* groups, float* distances,
                                         int& count)
{
    if (!group.collisionFlag)
        return;
    bodyObjects.clear();
    double clearance = obstacles.maxClearance;
    for (Object* object : group.objects)
        if (object->collidable())
        {
            bodyObjects.push_back(object);
            clearance = std::max(clearance, object->clearance);
        }
    if (!bodyObjects.empty())
    {
        if (count < capacity)
        {
            PairResult pair;
            const double limit = limits != nullptr ? limits[count] + clearance : kInfinity;
            const double distance =
                obstacles.objects.empty()
                    ? limit
                    : closestBetween(bodyObjects, obstacles, true, pair, limit, true);
            groups[count] = group.id;
            // No obstacle at all reads as the largest float, as in a closest-pair query.
            distances[count] = static_cast<float>(
                std::min(distance - clearance, double{std::numeric_limits<float>::max()}));
        }
        ++count;
    }
    for (Group* child : group.children)
        collectBodies(*child, obstacles, capacity, limits, groups, distances, count);
}

double CollisionWorld::Impl::closestBetween(const std::vector<Object*>& looped,
                                            GroupCollisionCache& searched, bool loopedIsA,
                                            PairResult& result, double limit, bool lowerBound)
{
    double best = limit;
    // Returns true (stop) once an overlap is found: nothing is closer than that.
    auto evaluate = [&](Object& objectA, Object& objectB)
    {
        // Boxes at least as far apart as the best pair so far cannot hold a closer one.
        if (best < kInfinity && objectA.world.aabb.gap(objectB.world.aabb) >= best)
            return false;
        Vec3 pointA, pointB;
        double distance = pairDistance(objectA, objectB, pointA, pointB, lowerBound);
        const bool overlap = distance <= 0.0 || Impl::contained(objectA, objectB) ||
                             Impl::contained(objectB, objectA);
        if (!overlap && distance >= best)
            return false;
        if (overlap)
        {
            pointA = pointB = overlapPoint(objectA, objectB);
            distance = 0.0;
        }
        best = distance;
        result = PairResult{&objectA, &objectB, pointA, pointB, distance};
        return overlap;
    };

    Manager* manager = managerOf(searched);
    struct Context
    {
        Object* query;
        bool queryIsA;
        decltype(evaluate)* evaluatePair;
        double* best;
        bool stopped;
    };
    for (Object* query : looped)
    {
        if (manager != nullptr)
        {
            Context context{query, loopedIsA, &evaluate, &best, false};
            manager->distance(query->proxy->collisionObject.get(), &context,
                              [](fcl::CollisionObjectd* first, fcl::CollisionObjectd* second,
                                 void* data, double& bound)
                              {
                                  auto& context = *static_cast<Context*>(data);
                                  Object& firstOwner = ownerOf(first);
                                  Object& other =
                                      (&firstOwner == context.query) ? ownerOf(second) : firstOwner;
                                  context.stopped =
                                      context.queryIsA
                                          ? (*context.evaluatePair)(*context.query, other)
                                          : (*context.evaluatePair)(other, *context.query);
                                  // Boxes farther than the best pair so far cannot hold a closer
                                  // one.
                                  bound = *context.best;
                                  return context.stopped;
                              });
            if (context.stopped)
                break;
            continue;
        }
        bool stopped = false;
        for (Object* other : searched.objects)
        {
            if (query->world.aabb.gap(other->world.aabb) >= best)
                continue;
            stopped = loopedIsA ? evaluate(*query, *other) : evaluate(*other, *query);
            if (stopped)
                break;
        }
        if (stopped)
            break;
    }
    return best;
}

bool CollisionWorld::deepestPenetration(Group& a, Group& b, PairResult& result)
{
    Impl& impl = *impl_;
    GroupCollisionCache& cacheA = impl.prepare(a);
    GroupCollisionCache& cacheB = impl.prepare(b);
    bool found = false;
    impl.forOverlappingPairs(cacheA, cacheB, false,
                             [&](Object& objectA, Object& objectB)
                             {
                                 if (!impl.collides(objectA, objectB))
                                     return false;
                                 Vec3 pointA, pointB;
                                 const double depth =
                                     impl.pairDepth(objectA, objectB, pointA, pointB);
                                 if (!found || depth > result.distance)
                                     result = PairResult{&objectA, &objectB, pointA, pointB, depth};
                                 found = true;
                                 return false;
                             });
    return found;
}

} // namespace kinetra::detail
