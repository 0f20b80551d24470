/*
 * Builds convex polytopes for boxes under a linear map and for prisms standing in for cylinders,
 * and answers exact point and segment queries on a posed WorldShape. computeAabb fills the world
 * box and, for meshes, the closed-part boxes, and the queries read both of these. It must
 * therefore run after the pose, dims or geometry change and before containsPoint, touchesSegment
 * or mayContain. Each query first rejects against the world box. It then maps the input into the
 * shape's local frame with toLocal, where the shape is centred and axis-aligned, and tests against
 * dims; meshes delegate to MeshData.
 */
#include "WorldShape.h"

#include <numbers>

namespace kinetra::detail
{

namespace
{

// Sides of the prism that stands in for a cylinder with a non-circular cross-section.
constexpr int kPrismSides = 32;

// The vertex centroid lies inside a convex polytope, so a face normal pointing towards it is
// flipped, along with the loop order. This leaves every loop counter-clockwise seen from outside
// and every normal outward, whatever order the caller gave. Vertices must be non-empty, and each
// loop's first three vertices must not be collinear for the normal to be a unit vector.
std::shared_ptr<const ConvexData> makeConvex(std::vector<Vec3> vertices,
                                             std::vector<std::vector<int>> faceLoops)
{
    auto convex = std::make_shared<ConvexData>();
    std::vector<int> encoded;
    Vec3 centre = Vec3::Zero();
    for (const Vec3& v : vertices)
        centre += v;
    centre /= static_cast<double>(vertices.size());
    for (std::vector<int>& loop : faceLoops)
    {
        Vec3 normal = (vertices[loop[1]] - vertices[loop[0]])
                          .cross(vertices[loop[2]] - vertices[loop[0]])
                          .normalized();
        // For example, on a face lying at z = +h, first vertices that give the normal (0, 0, -1)
        // make this dot product negative, so the loop is reversed and the normal becomes (0, 0,
        // 1).
        if (normal.dot(vertices[loop[0]] - centre) < 0)
        {
            std::reverse(loop.begin(), loop.end());
            normal = -normal;
        }
        convex->normals.push_back(normal);
        // The plane constant: points x inside satisfy normal . x <= offset, which containsPoint
        // and touchesSegment use.
        convex->offsets.push_back(normal.dot(vertices[loop[0]]));
        // Encodes each face as its vertex count followed by its indices.
        encoded.push_back(static_cast<int>(loop.size()));
        encoded.insert(encoded.end(), loop.begin(), loop.end());
    }
    convex->faceCount = static_cast<int>(faceLoops.size());
    convex->vertices = std::make_shared<const std::vector<Vec3>>(std::move(vertices));
    convex->faces = std::make_shared<const std::vector<int>>(std::move(encoded));
    return convex;
}

// Solves a t^2 + b t + c <= 0 on [t0, t1]; false when no t qualifies.
bool clipQuadratic(double a, double b, double c, double& t0, double& t1)
{
    // a is a sum of squares, so it is zero only when the segment has no radial component. In that
    // case t0 and t1 are left unchanged.
    if (a <= 0.0)
    {
        // Degenerate: the segment runs parallel to the axis, the radial distance is constant.
        return c <= 0.0;
    }
    // With a > 0 the quadratic is at most zero exactly between its two roots, so the valid range
    // is that interval intersected with [t0, t1]. For example, a = 1, b = 0, c = -1 gives roots -1
    // and 1, and the range [0, 1] stays [0, 1].
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0)
        return false;
    const double root = std::sqrt(discriminant);
    const double low = (-b - root) / (2.0 * a);
    const double high = (-b + root) / (2.0 * a);
    t0 = std::max(t0, low);
    t1 = std::min(t1, high);
    return t0 <= t1;
}

} // namespace

// Corner i takes its signs from the bits of i: bit 0 for x, bit 1 for y, bit 2 for z. For example,
// i = 5 (binary 101) gives (+x, -y, +z). Applying the linear map to the corners keeps the shape
// exact, since the image of a box under a linear map is again a convex polytope with these faces.
std::shared_ptr<const ConvexData> ConvexData::box(const Mat3& linear, const Vec3& halfExtents)
{
    std::vector<Vec3> vertices;
    for (int i = 0; i < 8; ++i)
    {
        const Vec3 corner((i & 1) ? halfExtents.x() : -halfExtents.x(),
                          (i & 2) ? halfExtents.y() : -halfExtents.y(),
                          (i & 4) ? halfExtents.z() : -halfExtents.z());
        vertices.push_back(linear * corner);
    }
    // The face loops only need to name each face's corners in cyclic order, because makeConvex
    // fixes their orientation.
    return makeConvex(
        std::move(vertices),
        {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}});
}

std::shared_ptr<const ConvexData> ConvexData::prism(const Mat3& linear, double radius,
                                                    double halfHeight)
{
    // The polygon circumscribes the circle so that the prism never misses a contact.
    const double vertexRadius = radius / std::cos(std::numbers::pi / kPrismSides);
    std::vector<Vec3> vertices;
    for (int end = 0; end < 2; ++end)
        for (int i = 0; i < kPrismSides; ++i)
        {
            // The half-step offset places the vertices at angles (i + 0.5) * 360 / 32 degrees.
            const double angle = 2.0 * std::numbers::pi * (i + 0.5) / kPrismSides;
            // The prism's axis is local y, matching the Cylinder convention. Vertices 0 to 31 form
            // the bottom ring and 32 to 63 the top ring.
            vertices.push_back(linear * Vec3(vertexRadius * std::cos(angle),
                                             end == 0 ? -halfHeight : halfHeight,
                                             vertexRadius * std::sin(angle)));
        }
    std::vector<std::vector<int>> faces;
    std::vector<int> bottom, top;
    for (int i = 0; i < kPrismSides; ++i)
    {
        bottom.push_back(i);
        top.push_back(kPrismSides + i);
        const int next = (i + 1) % kPrismSides;
        // Each side quad joins ring positions i and i + 1 on both ends, wrapping from 31 back to
        // 0.
        faces.push_back({i, next, kPrismSides + next, kPrismSides + i});
    }
    faces.push_back(bottom);
    faces.push_back(top);
    return makeConvex(std::move(vertices), std::move(faces));
}

// Derives each kind's world box from its pose and dims. For meshes it also refreshes
// solidPartBoxes, which mayContain relies on.
void WorldShape::computeAabb()
{
    switch (kind)
    {
    case WorldShapeKind::Sphere:
        aabb = Aabb{(translation.array() - dims.x()).matrix(),
                    (translation.array() + dims.x()).matrix()};
        return;
    case WorldShapeKind::Ellipsoid:
    {
        // Extent along world axis i: sqrt(sum_j (R_ij r_j)^2).
        const Vec3 extent = (rotation * dims.asDiagonal()).rowwise().norm();
        aabb = Aabb{translation - extent, translation + extent};
        return;
    }
    case WorldShapeKind::Box:
    {
        // Each world extent is the sum of |R_ij| times half extent j. For example, half extents
        // (1, 2, 0) rotated 90 degrees about z give the extent (2, 1, 0).
        const Vec3 extent = rotation.cwiseAbs() * dims;
        aabb = Aabb{translation - extent, translation + extent};
        return;
    }
    case WorldShapeKind::Cylinder:
    {
        // Extent along world axis i: r sqrt(1 - a_i^2) + h |a_i| for the unit axis a.
        const Vec3 axis = rotation.col(1);
        // For example, an axis along world x with r = 1 and h = 2 gives the extent (2, 1, 1). The
        // max with zero absorbs rounding when a_i^2 slightly exceeds 1.
        Vec3 extent;
        for (int i = 0; i < 3; ++i)
            extent[i] = dims.x() * std::sqrt(std::max(0.0, 1.0 - axis[i] * axis[i])) +
                        dims.y() * std::abs(axis[i]);
        aabb = Aabb{translation - extent, translation + extent};
        return;
    }
    case WorldShapeKind::Convex:
        aabb = Aabb();
        // Convex vertices are stored in the local frame, so each one is mapped to the world before
        // the box is grown.
        for (const Vec3& v : *convex->vertices)
            aabb.extend(toWorld(v));
        return;
    case WorldShapeKind::Mesh:
    {
        // The mesh's local boxes are rotated as whole boxes: the world box encloses the rotated
        // local box rather than the rotated vertices.
        const Mat3 absolute = rotation.cwiseAbs();
        auto toWorldBox = [&](const Aabb& local)
        {
            const Vec3 centre = toWorld(local.centre());
            const Vec3 extent = absolute * (0.5 * (local.max - local.min));
            return Aabb{centre - extent, centre + extent};
        };
        aabb = toWorldBox(mesh->bounds());
        const std::vector<Aabb>& parts = mesh->solidPartBounds();
        solidPartBoxes.resize(parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i)
            solidPartBoxes[i] = toWorldBox(parts[i]);
        return;
    }
    }
}

// Only a closed mesh can contain anything. The box must lie inside the mesh's world box and inside
// at least one closed part's world box before the point-in-mesh test runs in the local frame.
bool WorldShape::mayContain(const Aabb& box, const Vec3& point) const
{
    if (kind != WorldShapeKind::Mesh || !mesh->solid() || !aabb.contains(box))
        return false;
    bool fits = false;
    for (const Aabb& part : solidPartBoxes)
        fits = fits || part.contains(box);
    return fits && mesh->containsPoint(toLocal(point));
}

// Points on the boundary count as inside for every kind, since each comparison is non-strict.
bool WorldShape::containsPoint(const Vec3& world) const
{
    if (!aabb.contains(world))
        return false;
    const Vec3 p = toLocal(world);
    switch (kind)
    {
    case WorldShapeKind::Sphere:
        return p.squaredNorm() <= dims.x() * dims.x();
    case WorldShapeKind::Ellipsoid:
        return p.cwiseQuotient(dims).squaredNorm() <= 1.0;
    case WorldShapeKind::Box:
        return (p.cwiseAbs().array() <= dims.array()).all();
    case WorldShapeKind::Cylinder:
        return std::abs(p.y()) <= dims.y() && p.x() * p.x() + p.z() * p.z() <= dims.x() * dims.x();
    // Inside means on the inner side of every face plane.
    case WorldShapeKind::Convex:
        for (std::size_t i = 0; i < convex->normals.size(); ++i)
            if (convex->normals[i].dot(p) > convex->offsets[i])
                return false;
        return true;
    case WorldShapeKind::Mesh:
        return mesh->containsPoint(p);
    }
    return false;
}

// The segment is a + t d with t in [0, 1] in the local frame, and t0 and t1 track the part of it
// still possibly inside.
bool WorldShape::touchesSegment(const Vec3& worldA, const Vec3& worldB) const
{
    Aabb segmentBox;
    segmentBox.extend(worldA);
    segmentBox.extend(worldB);
    if (!aabb.overlaps(segmentBox))
        return false;
    const Vec3 a = toLocal(worldA);
    const Vec3 d = toLocal(worldB) - a;
    double t0 = 0.0, t1 = 1.0;
    switch (kind)
    {
    case WorldShapeKind::Sphere:
    {
        // Closest point of the segment to the centre.
        const double lengthSquared = d.squaredNorm();
        // A zero-length segment tests its single point a.
        const double t =
            lengthSquared > 0.0 ? std::clamp(-a.dot(d) / lengthSquared, 0.0, 1.0) : 0.0;
        return (a + t * d).squaredNorm() <= dims.x() * dims.x();
    }
    case WorldShapeKind::Ellipsoid:
    {
        // Dividing by the radii turns the ellipsoid into the unit sphere, and the sphere's
        // closest-point test then applies.
        const Vec3 as = a.cwiseQuotient(dims), ds = d.cwiseQuotient(dims);
        const double lengthSquared = ds.squaredNorm();
        const double t =
            lengthSquared > 0.0 ? std::clamp(-as.dot(ds) / lengthSquared, 0.0, 1.0) : 0.0;
        return (as + t * ds).squaredNorm() <= 1.0;
    }
    case WorldShapeKind::Box:
        return clipSegmentToBox(a, d, -dims, dims, t0, t1);
    case WorldShapeKind::Cylinder:
    {
        // The slab with infinite x and z extents only limits t to where |y| <= half height; the
        // quadratic then narrows that range further by radius.
        const Vec3 slab(kInfinity, dims.y(), kInfinity);
        if (!clipSegmentToBox(a, d, -slab, slab, t0, t1))
            return false;
        // Radial distance squared along the segment: (ax + t dx)^2 + (az + t dz)^2 <= r^2.
        const double qa = d.x() * d.x() + d.z() * d.z();
        const double qb = 2.0 * (a.x() * d.x() + a.z() * d.z());
        const double qc = a.x() * a.x() + a.z() * a.z() - dims.x() * dims.x();
        return clipQuadratic(qa, qb, qc, t0, t1);
    }
    case WorldShapeKind::Convex:
        // Cyrus-Beck clipping against every face plane.
        for (std::size_t i = 0; i < convex->normals.size(); ++i)
        {
            // start is a's signed distance past the plane, and rate is how fast it changes per
            // unit t. A segment parallel to a plane and outside it misses.
            const double start = convex->normals[i].dot(a) - convex->offsets[i];
            const double rate = convex->normals[i].dot(d);
            if (rate == 0.0)
            {
                if (start > 0.0)
                    return false;
                continue;
            }
            // A rising rate means the segment leaves the half-space at t, and a falling rate means
            // it enters there. For example, with the plane x <= 1, a.x = 0 and d.x = 2, start is
            // -1, rate is 2 and t = 0.5, so t1 becomes 0.5.
            const double t = -start / rate;
            if (rate > 0.0)
                t1 = std::min(t1, t);
            else
                t0 = std::max(t0, t);
            if (t0 > t1)
                return false;
        }
        return true;
    case WorldShapeKind::Mesh:
        // a + d is the far endpoint in the local frame, which is the frame the mesh is stored in.
        return mesh->touchesSegment(a, a + d);
    }
    return false;
}

// A mesh with no vertices falls back to the translation.
Vec3 WorldShape::referencePoint() const
{
    if (kind == WorldShapeKind::Mesh && !mesh->vertices().empty())
        return toWorld(mesh->vertices().front());
    return translation;
}

} // namespace kinetra::detail
