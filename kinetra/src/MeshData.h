#pragma once

// Triangle mesh geometry shared by every object (and clone) that shows it, with the
// derived data the queries need: the triangle tree, whether the mesh is closed, and the
// boxes of its closed parts.

#include "MathTypes.h"
#include "TriangleTree.h"

#include <array>
#include <memory>
#include <vector>

namespace kinetra::detail
{

struct MeshCollisionModel; // the collision library's model, built on first use

class MeshData
{
public:
    using Face = std::array<int, 3>;

    // Triangles with a repeated vertex (after merging equal positions) are dropped.
    static std::shared_ptr<const MeshData> create(std::vector<Vec3> vertices,
                                                  const std::vector<Face>& faces);

    // The same mesh with every vertex multiplied by linear (a scaled copy).
    std::shared_ptr<const MeshData> transformed(const Mat3& linear) const;

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<Face>& faces() const { return faces_; }
    const TriangleTree& tree() const { return tree_; }
    const Aabb& bounds() const { return bounds_; }
    // Closed, consistently oriented and enclosing a positive volume: a solid.
    bool solid() const { return solid_; }
    // Boxes of the connected parts that enclose a positive volume; a point inside the solid
    // lies in one of them.
    const std::vector<Aabb>& solidPartBounds() const { return solidPartBounds_; }

    // Point inside or on the solid (always false for an open mesh).
    bool containsPoint(const Vec3& p) const;
    // The closed segment touches a triangle or, for a solid, starts inside it.
    bool touchesSegment(const Vec3& a, const Vec3& b) const;

    // Filled by the collision layer on first use; shared by every object using this mesh.
    mutable std::shared_ptr<MeshCollisionModel> collisionModel;

private:
    MeshData() = default;
    void analyse();

    std::vector<Vec3> vertices_;
    std::vector<Face> faces_;
    TriangleTree tree_;
    Aabb bounds_;
    bool solid_ = false;
    std::vector<Aabb> solidPartBounds_;
};

} // namespace kinetra::detail
