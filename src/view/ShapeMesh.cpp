/*
 * Turns one viewer object into vertex positions, unit normals, triangle indices and segment
 * indices in its group's frame. The constructor picks a generator by shape. Spheres, boxes and
 * cylinders are built about the origin through addVertex, which appends a position and a unit
 * normal together so that one index addresses both arrays; polylines and meshes copy the object's
 * points. Each generator numbers its indices from vertexCount() as read before it adds vertices.
 * Afterwards each position is turned by the object's quaternion and moved to its centre, and each
 * normal is turned and made unit length again.
 */
#include "view/ShapeMesh.h"

#include "kinetra/ViewerState.h"
#include "view/Placement.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace planex
{

namespace
{

using Vector = std::array<double, 3>;

// Scales v to length one; a zero or NaN length fails the negated test and falls back to +z, so a
// normal never ends up degenerate.
Vector unit(const Vector& v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0))
        return {0.0, 0.0, 1.0};
    return {v[0] / length, v[1] / length, v[2] / length};
}

/// The corners of a box face in the face's (u, v) axes, counter-clockwise.
constexpr std::array<std::pair<double, double>, 4> kFaceCorners{
    {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}};

} // namespace

ShapeMesh::ShapeMesh(const kinetra::ViewerObject& object)
{
    switch (object.shape)
    {
    case kinetra::ViewerShape::Sphere:
        addSphere(object.radius);
        break;
    case kinetra::ViewerShape::Box:
        addBox(object.size);
        break;
    case kinetra::ViewerShape::Cylinder:
        addCylinder(object.radius, object.height);
        break;
    case kinetra::ViewerShape::Polyline:
    {
        // Each run of count points becomes count − 1 segments joining neighbours; counts {3, 2}
        // give (0,1), (1,2) and (3,4), and a count below 2 adds no segment but still moves first
        // on.
        positions_ = object.points;
        std::uint32_t first = 0;
        for (const int count : object.lineCounts)
        {
            for (std::uint32_t i = 1; i < static_cast<std::uint32_t>(count); ++i)
                segments_.insert(segments_.end(), {first + i - 1, first + i});
            first += static_cast<std::uint32_t>(count);
        }
        break;
    }
    case kinetra::ViewerShape::Mesh:
        // For polylines and meshes normals_ stays empty; TopView treats an empty normals array as
        // the sign that the shape is not a solid.
        positions_ = object.points;
        triangles_.assign(object.triangles.begin(), object.triangles.end());
        break;
    }

    // Into the group's frame: turned about the centre, then moved to it.
    const Quaternion rotation{object.quaternion[0], object.quaternion[1], object.quaternion[2],
                              object.quaternion[3]};
    // Positions are read three floats at a time; a trailing one or two floats are left unchanged.
    for (std::size_t i = 0; i + 2 < positions_.size(); i += 3)
    {
        const Vector turned =
            rotate(rotation, {positions_[i], positions_[i + 1], positions_[i + 2]});
        for (int axis = 0; axis < 3; ++axis)
            positions_[i + axis] = static_cast<float>(turned[axis] + object.centre[axis]);
    }
    // Normals are turned but not moved, and unit() keeps a non-unit quaternion from changing their
    // length.
    for (std::size_t i = 0; i + 2 < normals_.size(); i += 3)
    {
        const Vector turned =
            unit(rotate(rotation, {normals_[i], normals_[i + 1], normals_[i + 2]}));
        for (int axis = 0; axis < 3; ++axis)
            normals_[i + axis] = static_cast<float>(turned[axis]);
    }
}

// Appending both arrays in one call keeps positions_ and normals_ at the same vertex count.
void ShapeMesh::addVertex(const Vector& position, const Vector& normal)
{
    for (int axis = 0; axis < 3; ++axis)
        positions_.push_back(static_cast<float>(position[axis]));
    const Vector n = unit(normal);
    for (int axis = 0; axis < 3; ++axis)
        normals_.push_back(static_cast<float>(n[axis]));
}

void ShapeMesh::addSphere(float radius)
{
    // Rings of latitude from the +z pole to the -z pole; the seam column is doubled so that
    // every quad has its own four vertices.
    const auto first = static_cast<std::uint32_t>(vertexCount());
    // The loops make kSphereRings + 1 rings of kRoundSegments + 1 vertices each, 13 × 25 = 325 in
    // all, with polar angle 0 at +z and pi at −z; the unit direction doubles as the normal.
    for (int ring = 0; ring <= kSphereRings; ++ring)
    {
        const double polar = std::numbers::pi * ring / kSphereRings;
        for (int segment = 0; segment <= kRoundSegments; ++segment)
        {
            const double azimuth = 2.0 * std::numbers::pi * segment / kRoundSegments;
            const Vector direction{std::sin(polar) * std::cos(azimuth),
                                   std::sin(polar) * std::sin(azimuth), std::cos(polar)};
            addVertex({radius * direction[0], radius * direction[1], radius * direction[2]},
                      direction);
        }
    }
    // columns is the stride between rings: vertex (ring, segment) is first + ring*columns +
    // segment, so b is the same segment one ring nearer −z.
    const std::uint32_t columns = kRoundSegments + 1;
    for (std::uint32_t ring = 0; ring < kSphereRings; ++ring)
    {
        for (std::uint32_t segment = 0; segment < kRoundSegments; ++segment)
        {
            const std::uint32_t a = first + ring * columns + segment;
            const std::uint32_t b = a + columns;
            // The quads at the poles have one corner at the pole twice: one triangle each.
            if (ring != 0)
                triangles_.insert(triangles_.end(), {a, b, a + 1});
            // Ring 0 drops a, b, a+1 because a and a+1 both lie on the +z pole, and the last ring
            // drops a+1, b, b+1 because b and b+1 both lie on −z; this gives 24 + 10 × 48 + 24 =
            // 528 triangles.
            if (ring + 1 != kSphereRings)
                triangles_.insert(triangles_.end(), {a + 1, b, b + 1});
        }
    }
}

void ShapeMesh::addBox(const std::array<float, 3>& size)
{
    // half holds the half extents, so the box spans −half to +half on each axis about the origin.
    const Vector half{size[0] * 0.5, size[1] * 0.5, size[2] * 0.5};
    // Each face: its outward axis, and two axes spanning it so that u × v is outward.
    for (int axis = 0; axis < 3; ++axis)
    {
        for (const double sign : {1.0, -1.0})
        {
            // u and v are the next two axes in cyclic order (y and z for x), so u × v points along
            // +axis.
            const int u = (axis + 1) % 3;
            const int v = (axis + 2) % 3;
            Vector normal{0, 0, 0};
            normal[axis] = sign;
            const auto first = static_cast<std::uint32_t>(vertexCount());
            for (const auto& [su, sv] : kFaceCorners)
            {
                Vector corner{0, 0, 0};
                corner[axis] = sign * half[axis];
                // On the negative face u is flipped by sign, which reverses the corner order so
                // that u × v still points outward; on the −x face, corner (1, −1) lands at y =
                // −half.
                corner[u] = su * half[u] * sign;
                corner[v] = sv * half[v];
                addVertex(corner, normal);
            }
            // Two triangles per face split along the diagonal from corner 0 to corner 2; six faces
            // give 24 vertices and 12 triangles.
            triangles_.insert(triangles_.end(),
                              {first, first + 1, first + 2, first, first + 2, first + 3});
        }
    }
}

void ShapeMesh::addCylinder(float radius, float height)
{
    // The cylinder runs along y from −height/2 to +height/2, with x = sin and z = cos of the
    // azimuth.
    const double half = height * 0.5;
    // The side: a strip of quads around the y axis, seam doubled.
    const auto side = static_cast<std::uint32_t>(vertexCount());
    for (int segment = 0; segment <= kRoundSegments; ++segment)
    {
        const double azimuth = 2.0 * std::numbers::pi * segment / kRoundSegments;
        const Vector radial{std::sin(azimuth), 0.0, std::cos(azimuth)};
        // Each segment adds its bottom vertex and then its top vertex, so bottoms sit at even
        // offsets from side and tops at odd ones.
        addVertex({radius * radial[0], -half, radius * radial[2]}, radial);
        addVertex({radius * radial[0], half, radius * radial[2]}, radial);
    }
    for (std::uint32_t segment = 0; segment < kRoundSegments; ++segment)
    {
        const std::uint32_t a = side + 2 * segment;
        // a+2 and a+3 are the next segment's pair; the doubled seam pair at segment 24 means the
        // last quad needs no wrap-around.
        triangles_.insert(triangles_.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
    }
    // The caps: a fan about each end's centre.
    for (const double sign : {1.0, -1.0})
    {
        // Each cap has its own centre and rim vertices carrying the flat normal ±y, apart from the
        // side vertices, which carry radial normals.
        const auto centre = static_cast<std::uint32_t>(vertexCount());
        addVertex({0.0, sign * half, 0.0}, {0.0, sign, 0.0});
        for (int segment = 0; segment < kRoundSegments; ++segment)
        {
            const double azimuth = 2.0 * std::numbers::pi * segment / kRoundSegments;
            addVertex({radius * std::sin(azimuth), sign * half, radius * std::cos(azimuth)},
                      {0.0, sign, 0.0});
        }
        for (std::uint32_t segment = 0; segment < kRoundSegments; ++segment)
        {
            const std::uint32_t a = centre + 1 + segment;
            // The modulo closes the fan from the last rim vertex back to the first, because the
            // cap rim is not doubled.
            const std::uint32_t b = centre + 1 + (segment + 1) % kRoundSegments;
            // The bottom cap lists the rim in reverse, so that both caps wind counter-clockwise
            // seen from outside: (centre, a, b) gives a normal along +y.
            if (sign > 0.0)
                triangles_.insert(triangles_.end(), {centre, a, b});
            else
                triangles_.insert(triangles_.end(), {centre, b, a});
        }
    }
}

} // namespace planex
