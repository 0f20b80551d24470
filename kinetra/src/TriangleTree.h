#pragma once

// A bounding-volume tree over the triangles of one mesh, for the queries FCL does not answer
// the way the layer needs: exact segment tests, ray parity (inside a closed mesh) and the
// closest surface point. Built once per mesh; queries allocate nothing.

#include "MathTypes.h"

#include <array>
#include <vector>

namespace kinetra::detail
{

class TriangleTree
{
public:
    using Triangle = std::array<Vec3, 3>;

    enum class RayParity
    {
        Even,
        Odd,
        OnSurface, // the origin lies on a triangle
        Ambiguous  // the ray grazes an edge, a vertex or a triangle's plane: try another ray
    };

    TriangleTree() = default;
    explicit TriangleTree(std::vector<Triangle> triangles);

    bool empty() const { return triangles_.empty(); }
    const Aabb& bounds() const { return bounds_; }

    // True when the closed segment a-b touches or crosses any triangle.
    bool touchesSegment(const Vec3& a, const Vec3& b) const;
    // Parity of the number of triangles the ray origin + t * direction (t > 0) crosses.
    RayParity rayParity(const Vec3& origin, const Vec3& direction) const;
    // The surface point closest to p if it is closer than maxDistance; returns its distance,
    // or infinity (closest untouched) when no triangle is that close.
    double closestPoint(const Vec3& p, double maxDistance, Vec3& closest) const;

private:
    struct Node
    {
        Aabb box;
        int first = 0; // leaf: first triangle
        int count = 0; // leaf: number of triangles; 0 for an inner node
        int right = 0; // inner node: index of the right child (the left one follows the node)
    };

    int build(std::vector<int>& order, std::vector<Vec3>& centroids, int first, int count);

    std::vector<Node> nodes_;
    std::vector<Triangle> triangles_;
    Aabb bounds_;
    double tolerance_ = 0.0; // absolute length below which two positions count as equal
};

} // namespace kinetra::detail
