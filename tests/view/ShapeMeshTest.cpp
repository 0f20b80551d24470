// The tessellation of every shape kind against its analytic geometry: vertices on the
// surface, unit outward normals, closed outward-facing surfaces whose enclosed volume (by
// the divergence theorem) approaches the solid's, and the object's placement applied.

#include "view/ShapeMesh.h"
#include "ViewTestSupport.h"
#include "util/Quaternion.h"
#include "view/Placement.h"

#include <cmath>
#include <map>
#include <numbers>

namespace planex::testing
{
namespace
{

using Vector = std::array<double, 3>;

// Positions are a flat xyz array, three floats per vertex.
Vector vertex(const ShapeMesh& mesh, std::size_t i)
{
    return {mesh.positions()[3 * i], mesh.positions()[3 * i + 1], mesh.positions()[3 * i + 2]};
}

/// The volume the triangles enclose, positive when they face outward.
double enclosedVolume(const ShapeMesh& mesh)
{
    double volume = 0.0;
    const auto& t = mesh.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
    {
        const Vector a = vertex(mesh, t[i]), b = vertex(mesh, t[i + 1]), c = vertex(mesh, t[i + 2]);
        // The signed volume of the tetrahedron origin-a-b-c is a·(b×c)/6; summed over a closed
        // surface, these give its volume whatever the origin, positive when the winding faces
        // outward.
        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0])) /
                  6.0;
    }
    return volume;
}

/// Every edge is used once in each direction: the surface is closed and consistently wound.
/// Vertices at equal positions count as one (seams and box corners are doubled).
bool closed(const ShapeMesh& mesh)
{
    // Coordinates are rounded to 1e-4 so that doubled seam and corner vertices get one id;
    // `emplace` keeps the first id of a repeated position.
    std::map<Vector, int> id;
    for (std::size_t i = 0; i < mesh.vertexCount(); ++i)
    {
        Vector p = vertex(mesh, i);
        for (double& value : p)
            value = std::round(value * 1e4) / 1e4;
        id.emplace(p, static_cast<int>(id.size()));
    }
    auto idOf = [&](std::uint32_t index)
    {
        Vector p = vertex(mesh, index);
        for (double& value : p)
            value = std::round(value * 1e4) / 1e4;
        // `at` finds every index, because each vertex position was registered above with the same
        // rounding.
        return id.at(p);
    };
    std::map<std::pair<int, int>, int> edges;
    const auto& t = mesh.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        for (int k = 0; k < 3; ++k)
        {
            const int a = idOf(t[i + k]);
            const int b = idOf(t[i + (k + 1) % 3]);
            // Edges collapsed to one point, as in triangles degenerate at a pole, are skipped.
            if (a != b)
                ++edges[{a, b}];
        }
    for (const auto& [edge, count] : edges)
        if (count != 1 || edges.count({edge.second, edge.first}) == 0)
            return false;
    return true;
}

// An off-origin centre and a turn about all three axes, so a missing translation or rotation shows
// up in the checks.
kinetra::ViewerObject placed(kinetra::ViewerObject object)
{
    object.centre = {1.0f, -2.0f, 3.0f};
    const Quaternion q = fromEuler(0.3f, -0.7f, 1.1f);
    object.quaternion = {q.x, q.y, q.z, q.w};
    return object;
}

Vector local(const kinetra::ViewerObject& object, const Vector& p)
{
    // Undo the placement: the inverse rotation of p - centre.
    const Quaternion inverse{-object.quaternion[0], -object.quaternion[1], -object.quaternion[2],
                             object.quaternion[3]};
    // For a unit quaternion the conjugate is the inverse, so this maps a world point back into the
    // shape's own frame.
    return rotate(inverse,
                  {p[0] - object.centre[0], p[1] - object.centre[1], p[2] - object.centre[2]});
}

TEST(ShapeMesh, SphereLiesOnItsSurfaceAndEnclosesNearlyItsVolume)
{
    kinetra::ViewerObject sphere;
    sphere.shape = kinetra::ViewerShape::Sphere;
    sphere.radius = 2.0f;
    sphere = placed(sphere);
    const ShapeMesh mesh(sphere);
    ASSERT_EQ(mesh.normals().size(), mesh.positions().size());
    for (std::size_t i = 0; i < mesh.vertexCount(); ++i)
    {
        const Vector p = local(sphere, vertex(mesh, i));
        const double r = std::hypot(p[0], p[1], p[2]);
        // After the placement is undone, each vertex lies at radius 2.
        EXPECT_NEAR(r, 2.0, 1e-5);
        const Vector n{mesh.normals()[3 * i], mesh.normals()[3 * i + 1], mesh.normals()[3 * i + 2]};
        EXPECT_NEAR(std::hypot(n[0], n[1], n[2]), 1.0, 1e-6);
    }
    EXPECT_TRUE(closed(mesh));
    // 4/3 π r³ with r = 2, so r³ = 8.
    const double exact = 4.0 / 3.0 * std::numbers::pi * 8.0;
    // A tessellation with its vertices on the sphere lies inside it, so it encloses less; the 95%
    // bound limits how coarse it may be.
    EXPECT_LT(enclosedVolume(mesh), exact);
    EXPECT_GT(enclosedVolume(mesh), 0.95 * exact);
}

TEST(ShapeMesh, BoxHasItsCornersAndItsVolume)
{
    // Size {2, 4, 6} gives half-extents 1, 2 and 3 and a volume of 48.
    const kinetra::ViewerObject object = placed(box(1, 0, {2.0f, 4.0f, 6.0f}));
    const ShapeMesh mesh(object);
    for (std::size_t i = 0; i < mesh.vertexCount(); ++i)
    {
        const Vector p = local(object, vertex(mesh, i));
        EXPECT_NEAR(std::abs(p[0]), 1.0, 1e-5);
        EXPECT_NEAR(std::abs(p[1]), 2.0, 1e-5);
        EXPECT_NEAR(std::abs(p[2]), 3.0, 1e-5);
    }
    EXPECT_TRUE(closed(mesh));
    EXPECT_NEAR(enclosedVolume(mesh), 48.0, 1e-3);
}

TEST(ShapeMesh, CylinderStandsAlongYAndEnclosesNearlyItsVolume)
{
    kinetra::ViewerObject cylinder;
    cylinder.shape = kinetra::ViewerShape::Cylinder;
    cylinder.radius = 1.5f;
    cylinder.height = 4.0f;
    cylinder = placed(cylinder);
    const ShapeMesh mesh(cylinder);
    for (std::size_t i = 0; i < mesh.vertexCount(); ++i)
    {
        const Vector p = local(cylinder, vertex(mesh, i));
        // The axis is local y: a height of 4 gives |y| ≤ 2. A vertex is on the side at radius 1.5,
        // or at a cap centre with r = 0 and |y| = 2.
        EXPECT_LE(std::abs(p[1]), 2.0 + 1e-5);
        const double r = std::hypot(p[0], p[2]);
        EXPECT_TRUE(std::abs(r - 1.5) < 1e-5 ||
                    (r < 1e-5 && std::abs(std::abs(p[1]) - 2.0) < 1e-5));
    }
    EXPECT_TRUE(closed(mesh));
    // π r² h = π × 2.25 × 4 = 9π.
    const double exact = std::numbers::pi * 1.5 * 1.5 * 4.0;
    EXPECT_LT(enclosedVolume(mesh), exact);
    EXPECT_GT(enclosedVolume(mesh), 0.95 * exact);
}

TEST(ShapeMesh, PolylinesBecomeSegmentsWithinEachLine)
{
    kinetra::ViewerObject lines;
    lines.shape = kinetra::ViewerShape::Polyline;
    // `lineCounts` {3, 2}: points 0 to 2 form one line and points 3 and 4 another, so segments
    // link neighbours within a line and never 2 to 3.
    lines.lineCounts = {3, 2};
    lines.points = {0, 0, 0, 1, 0, 0, 1, 1, 0, 5, 5, 5, 6, 6, 6};
    const ShapeMesh mesh(lines);
    EXPECT_TRUE(mesh.triangles().empty());
    EXPECT_EQ(mesh.segments(), (std::vector<std::uint32_t>{0, 1, 1, 2, 3, 4}));
    EXPECT_EQ(mesh.vertexCount(), 5u);
}

TEST(ShapeMesh, MeshesKeepTheirTrianglesAndGetNoNormals)
{
    kinetra::ViewerObject triangle;
    triangle.shape = kinetra::ViewerShape::Mesh;
    triangle.points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    triangle.triangles = {0, 1, 2};
    // The centre shifts the given points: vertex 1 at (1, 0, 0) becomes (1, 0, 5).
    triangle.centre = {0, 0, 5};
    const ShapeMesh mesh(triangle);
    EXPECT_TRUE(mesh.normals().empty());
    EXPECT_EQ(mesh.triangles(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(vertex(mesh, 1), (Vector{1, 0, 5}));
}

} // namespace
} // namespace planex::testing
