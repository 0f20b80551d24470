#pragma once

// An object's geometry as it stands in the world: the shape with any scaling baked into its
// dimensions and a rigid pose. Both the collision library and the exact point and segment
// tests work on this form.

#include "MathTypes.h"
#include "MeshData.h"

#include <memory>
#include <vector>

namespace kinetra::detail
{

// A convex polytope: the exact image of a box under a shear, or the prism standing in for
// a cylinder whose cross-section is scaled non-uniformly.
struct ConvexData
{
    std::shared_ptr<const std::vector<Vec3>> vertices;
    // Faces in the collision library's encoding: vertex count, then the indices
    // (counter-clockwise seen from outside), for each face in turn.
    std::shared_ptr<const std::vector<int>> faces;
    int faceCount = 0;
    std::vector<Vec3> normals;   // outward unit normal per face
    std::vector<double> offsets; // normal . x <= offset inside

    static std::shared_ptr<const ConvexData> box(const Mat3& linear, const Vec3& halfExtents);
    static std::shared_ptr<const ConvexData> prism(const Mat3& linear, double radius,
                                                   double halfHeight);
};

enum class WorldShapeKind
{
    Sphere,    // dims.x() = radius
    Ellipsoid, // dims = radii along the pose's axes
    Box,       // dims = half extents
    Cylinder,  // dims.x() = radius, dims.y() = half height, axis = the pose's y axis
    Convex,
    Mesh
};

struct WorldShape
{
    WorldShapeKind kind = WorldShapeKind::Sphere;
    Mat3 rotation = Mat3::Identity();
    Vec3 translation = Vec3::Zero();
    Vec3 dims = Vec3::Zero();
    std::shared_ptr<const ConvexData> convex;
    std::shared_ptr<const MeshData> mesh;
    Aabb aabb; // tight world box
    // Mesh only: world boxes around the boxes of the closed parts (solidPartBounds).
    std::vector<Aabb> solidPartBoxes;

    Vec3 toLocal(const Vec3& p) const { return rotation.transpose() * (p - translation); }
    Vec3 toWorld(const Vec3& p) const { return rotation * p + translation; }

    void computeAabb();
    // Point inside or on the solid (an open mesh contains no point).
    bool containsPoint(const Vec3& p) const;
    // The closed segment a-b touches the solid, or crosses an open mesh's triangles.
    bool touchesSegment(const Vec3& a, const Vec3& b) const;
    // A point of the shape (its centre, or a mesh vertex), for containment tests.
    Vec3 referencePoint() const;
    // Whether a connected body with this world box and point can lie inside this closed
    // mesh without touching it: the box must fit a closed part and the point be inside.
    bool mayContain(const Aabb& box, const Vec3& point) const;
    // True for a closed mesh.
    bool solidMesh() const { return kind == WorldShapeKind::Mesh && mesh->solid(); }
};

} // namespace kinetra::detail
