#pragma once

// The queries over subtrees, answered with the collision library (broadphase trees,
// narrowphase collision, distance and penetration) and the layer's exact point and segment
// tests. The only part of the layer that includes the collision library.

#include "MathTypes.h"

#include <memory>

namespace kinetra::detail
{

class SceneTree;
struct Group;
struct Object;

// One pair between the subtrees of A and B, points in world coordinates.
struct PairResult
{
    const Object* objectA = nullptr;
    const Object* objectB = nullptr;
    Vec3 pointA = Vec3::Zero();
    Vec3 pointB = Vec3::Zero();
    double distance = 0.0; // distance, or depth for penetration
};

class CollisionWorld
{
public:
    explicit CollisionWorld(SceneTree& tree);
    ~CollisionWorld();
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    // The groups must be collision-capable and neither inside the other's subtree.
    // countAll false: stop at the first hit (result 0 or 1).
    int groupCollisions(Group& a, Group& b, bool countAll);
    int pointCollisions(Group& group, const Vec3& point, bool countAll);
    int segmentCollisions(Group& group, const Vec3& start, const Vec3& end, bool countAll);
    // False when a subtree has no collision-capable object.
    bool closestPair(Group& a, Group& b, PairResult& result);
    // False when no pair overlaps.
    bool deepestPenetration(Group& a, Group& b, PairResult& result);
    // The bodies of `robot`'s subtree (collision-capable groups holding collision-capable
    // objects of their own, in preorder): for each, the distance between its own objects and
    // `obstacles`' subtree minus the larger clearance of the two sides, or `limits[i]` (when
    // given) where it is at least that. Writes up to `capacity` entries and returns the
    // number of bodies.
    int bodyDistances(Group& robot, Group& obstacles, int capacity, const float* limits,
                      int* groups, float* distances);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace kinetra::detail
