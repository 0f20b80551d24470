// KIN_CheckPointCollision and KIN_CheckLineCollision: exact answers at and just past the
// surfaces of every shape, solid closed meshes, open meshes, and many-object scenes.

#include "KinetraTestSupport.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kinetra::testing
{
namespace
{

constexpr float kPi = std::numbers::pi_v<float>;

// A segment from (x0, y0, z0) to (x1, y1, z1) and the expected 0 or 1 from lineHits.
struct Segment
{
    const char* name;
    float x0, y0, z0, x1, y1, z1;
    int expected;
};

class PointLine : public KinetraTest
{
protected:
    void expectSegments(int scene, const std::vector<Segment>& cases)
    {
        for (const Segment& s : cases)
        {
            // Each segment is checked in both directions, so an answer that depends on which end
            // comes first fails as "reversed".
            EXPECT_EQ(lineHits(scene, s.x0, s.y0, s.z0, s.x1, s.y1, s.z1), s.expected) << s.name;
            EXPECT_EQ(lineHits(scene, s.x1, s.y1, s.z1, s.x0, s.y0, s.z0), s.expected)
                << s.name << " reversed";
        }
    }

    // Loads a scene holding one mesh file under a new group.
    int loadMesh(const TemporaryDirectory& directory, const std::string& obj,
                 const std::string& groupAttributes = "")
    {
        // Each call overwrites mesh.obj and scene.xml in the directory. The scene names the mesh
        // relatively, and groupAttributes goes into the group tag as written.
        directory.write("mesh.obj", obj);
        const std::string scene =
            directory.write("scene.xml", "<scene><group " + groupAttributes +
                                             "><mesh file=\"mesh.obj\"/></group></scene>");
        const int parent = group(0);
        // EXPECT, not ASSERT, because gtest's ASSERT can only return from a void function; on
        // failure the empty parent is still returned.
        EXPECT_EQ(KIN_LoadScene(scene.c_str(), parent, 0), KIN_OK) << KIN_LastErrorText();
        return parent;
    }
};

TEST_F(PointLine, BoxSegments)
{
    const int scene = group(0);
    // A 2 × 2 × 2 box at the origin, with faces at ±1.
    box(scene, 2, 2, 2);
    // "past an edge" runs along y = x + 2.002 and crosses x = -1 at y = 1.002, just over the edge.
    // "through an edge" runs along y = x + 2 and meets the edge at (-1, 1). Touching a surface
    // counts, as "ending on the face" and the corner point show.
    expectSegments(scene, {
                              {"through", -3, 0, 0, 3, 0, 0, 1},
                              {"along a face", -3, 1, 0, 3, 1, 0, 1},
                              {"just above a face", -3, 1.001f, 0, 3, 1.001f, 0, 0},
                              {"ending on the face", -3, 0, 0, -1, 0, 0, 1},
                              {"ending before it", -3, 0, 0, -1.001f, 0, 0, 0},
                              {"inside", -0.5f, 0, 0, 0.5f, 0, 0, 1},
                              {"past an edge", -3, -0.998f, 0, 1, 3.002f, 0, 0},
                              {"through an edge", -3, -1, 0, 1, 3, 0, 1},
                              {"a point on a corner", 1, 1, 1, 1, 1, 1, 1},
                          });
}

TEST_F(PointLine, SphereSegments)
{
    const int scene = group(0);
    sphere(scene, 1, 0, 0, 0);
    // From (2,0) to (0,2) the segment comes within √2 ≈ 1.414 of the centre and misses. From
    // (1.4,0) to (0,1.4) it comes within 0.99 and hits.
    expectSegments(scene, {
                              {"through", -3, 0, 0, 3, 0, 0, 1},
                              {"tangent", -3, 1, 0, 3, 1, 0, 1},
                              {"just missing", -3, 1.001f, 0, 3, 1.001f, 0, 0},
                              {"stopping short", -3, 0, 0, -1.001f, 0, 0, 0},
                              {"inside", -0.2f, 0.1f, 0, 0.2f, 0.1f, 0, 1},
                              {"diagonal miss", 2, 0, 0, 0, 2, 0, 0},
                              {"diagonal hit", 1.4f, 0, 0, 0, 1.4f, 0, 1},
                          });
}

TEST_F(PointLine, CylinderSegments)
{
    // Radius 1, height 2, axis along y, centred at (0, 1, 0): y from 0 to 2.
    const int scene = group(0);
    cylinder(scene, 1, 2, 0, 1, 0);
    // "into the rim" runs along y = x + 3 and touches the rim at (-1, 2). "past the rim" stays at
    // y ≥ 2.5. "beside, diagonal" lies on x + z = 1.6, at least 1.6/√2 ≈ 1.13 from the axis.
    expectSegments(scene, {
                              {"through the side", -3, 1, 0, 3, 1, 0, 1},
                              {"along the side", 1, -3, 0, 1, 3, 0, 1},
                              {"just outside the side", 1.001f, -3, 0, 1.001f, 3, 0, 0},
                              {"through both caps", 0.5f, -1, 0.5f, 0.5f, 3, 0.5f, 1},
                              {"over the top cap", -3, 2.001f, 0, 3, 2.001f, 0, 0},
                              {"on the top cap", -3, 2, 0, 3, 2, 0, 1},
                              {"past the rim", -2, 2.5f, 0, 0, 3.5f, 0, 0},
                              {"into the rim", -2, 1, 0, 0, 3, 0, 1},
                              {"inside", 0, 0.5f, 0, 0, 1.5f, 0, 1},
                              {"beside, diagonal", 0.8f, 1, 0.8f, 1.5f, 1, 0.1f, 0},
                          });
    // Turned so that its axis lies along x.
    ASSERT_EQ(KIN_SetGroupOrientation(scene, 0, 0, kPi / 2), KIN_OK);
    // The quarter turn about z maps (x, y) to (-y, x), so the axis now runs from x = 0 to x = -2.
    // x = -1.9 lies within it, -2.1 lies past its end, and y = 1.001 lies just outside the radius.
    EXPECT_EQ(lineHits(scene, -1.9f, -3, 0, -1.9f, 3, 0), 1);
    EXPECT_EQ(lineHits(scene, -2.1f, -3, 0, -2.1f, 3, 0), 0);
    EXPECT_EQ(lineHits(scene, -1, 1.001f, -3, -1, 1.001f, 3), 0);
}

TEST_F(PointLine, PointsAtAndPastSurfaces)
{
    const int scene = group(0);
    // The box spans x from 9 to 11. The sphere is centred at 20, and the cylinder at 30 spans y
    // from -1 to 1.
    box(scene, 2, 2, 2, 10, 0, 0);
    sphere(scene, 1, 20, 0, 0);
    cylinder(scene, 1, 2, 30, 0, 0);
    struct Case
    {
        float x, y, z;
        int expected;
    };
    // (20.7, 0.7) is 0.99 from the sphere's centre. (30.71, 0, 0.71) is 1.004 from the cylinder's
    // axis and (30.7, 0, 0.7) is 0.99. The origin lies in no shape.
    const std::vector<Case> cases = {
        {10, 0, 0, 1},         {11, 1, 1, 1},       {11.001f, 0, 0, 0}, {20, 0, 1, 1},
        {20, 0, 1.001f, 0},    {20.7f, 0.7f, 0, 1}, {31, 1, 0, 1},      {30, 1.001f, 0, 0},
        {30.71f, 0, 0.71f, 0}, {30.7f, 0, 0.7f, 1}, {0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pointHits(scene, c.x, c.y, c.z), c.expected) << c.x << " " << c.y << " " << c.z;
}

TEST_F(PointLine, ClosedMeshIsSolid)
{
    TemporaryDirectory directory;
    const int scene =
        loadMesh(directory, cubeObj(), "position=\"5 0 0\" orientation=\"0.3 0.2 0.1\"");
    // The cube reaches at least 1 from its centre in every direction and at most √3 ≈ 1.73. So for
    // any turn, an offset of 0.87, as at (5.5, 0.5, -0.5), is inside, and offsets of 2.5 or 3 are
    // outside.
    EXPECT_EQ(pointHits(scene, 5, 0, 0), 1);
    EXPECT_EQ(pointHits(scene, 5.5f, 0.5f, -0.5f), 1);
    EXPECT_EQ(pointHits(scene, 7.5f, 0, 0), 0);
    EXPECT_EQ(pointHits(scene, 0, 0, 0), 0);
    // A segment wholly inside touches no triangle but lies in the solid.
    EXPECT_EQ(lineHits(scene, 4.8f, 0, 0, 5.2f, 0, 0), 1);
    EXPECT_EQ(lineHits(scene, 0, 0, 0, 10, 0, 0), 1);
    EXPECT_EQ(lineHits(scene, 0, 3, 0, 10, 3, 0), 0);
    // A body inside the closed mesh collides with it although it touches no triangle.
    const int robot = group(0);
    sphere(robot, 0.2f, 0, 0, 0);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 5, 0, 0), KIN_OK);
    // At x = 8 the sphere's nearest point is 2.8 from the cube's centre, beyond √3, so there is no
    // contact.
    EXPECT_EQ(collisions(robot, scene), 1);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 8, 0, 0), KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 0);
}

TEST_F(PointLine, PointsInsideAClosedMeshAgreeWithTheBox)
{
    // The cube mesh and a box of the same size, both turned the same way: random points
    // are inside one exactly when inside the other.
    TemporaryDirectory directory;
    const int mesh = loadMesh(directory, cubeObj(), "orientation=\"0.7 0.4 1.1\"");
    const int solid = group(0);
    ASSERT_EQ(KIN_SetGroupOrientation(solid, 0.7f, 0.4f, 1.1f), KIN_OK);
    box(solid, 2, 2, 2);
    std::mt19937 random(7);
    // ±1.8 reaches past the cube's corners at √3, so points fall both inside and outside. The cube
    // fills 8 of 3.6³ ≈ 46.7 units, about 17%, or some 340 of 2000 points, so more than 200 inside
    // shows the inside case was exercised.
    std::uniform_real_distribution<float> coordinate(-1.8f, 1.8f);
    int inside = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float x = coordinate(random), y = coordinate(random), z = coordinate(random);
        const int expected = pointHits(solid, x, y, z);
        inside += expected;
        EXPECT_EQ(pointHits(mesh, x, y, z), expected) << x << " " << y << " " << z;
    }
    EXPECT_GT(inside, 200);
}

TEST_F(PointLine, OpenMeshIsASurface)
{
    // One triangle in the plane z = 0 with corners (0, 0), (4, 0), (0, 4).
    TemporaryDirectory directory;
    const int scene = loadMesh(directory, "v 0 0 0\nv 4 0 0\nv 0 4 0\nf 1 2 3\n");
    // A point 0.001 above the triangle lies in nothing: an open mesh has no interior.
    EXPECT_EQ(pointHits(scene, 1, 1, 0.001f), 0);
    // (3, 3) lies past the edge x + y = 4, while (2, 2) lies on it. The in-plane segment at y = 1
    // crosses the triangle; the one from y = 5 to 5.5 stays above its top corner at y = 4.
    expectSegments(scene, {
                              {"through the triangle", 1, 1, -1, 1, 1, 1, 1},
                              {"beside the triangle", 3, 3, -1, 3, 3, 1, 0},
                              {"ending on it", 1, 1, -1, 1, 1, 0, 1},
                              {"stopping short", 1, 1, -1, 1, 1, -0.001f, 0},
                              {"through an edge", 2, 2, -1, 2, 2, 1, 1},
                              {"in its plane, across", -1, 1, 0, 5, 1, 0, 1},
                              {"in its plane, beside", -1, 5, 0, 5, 5.5f, 0, 0},
                              {"through a corner", 4, 0, -1, 4, 0, 1, 1},
                          });
}

TEST_F(PointLine, ManyObjectScenesAgreeWithTheirParts)
{
    // A maze-like scene of 100 boxes (broadphase tree) against the same boxes tested one
    // group at a time.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-20.0f, 20.0f);
    std::uniform_real_distribution<float> size(0.2f, 4.0f);
    const int scene = group(0);
    std::vector<int> parts;
    for (int i = 0; i < 100; ++i)
    {
        // Each box sits in its own subgroup, turned about z by an angle drawn from the size range
        // (0.2 to 4 rad), with its centre z within ±2, so the queries at z = 0 cut many of them.
        const int part = group(scene);
        parts.push_back(part);
        ASSERT_EQ(KIN_SetGroupOrientation(part, 0, 0, size(random)), KIN_OK);
        box(part, size(random), size(random), size(random), position(random), position(random),
            position(random) / 10);
    }
    for (int trial = 0; trial < 300; ++trial)
    {
        const float x0 = position(random), y0 = position(random), x1 = position(random),
                    y1 = position(random);
        int lineExpected = 0, pointExpected = 0;
        int count = 0;
        // The per-part results add up the groups hit one at a time. The scene call must report the
        // same count, while the scene's lineHits reports only whether anything was hit.
        for (int part : parts)
        {
            lineExpected += lineHits(part, x0, y0, 0, x1, y1, 0);
            pointExpected += pointHits(part, x0, y0, 0);
        }
        ASSERT_EQ(KIN_CheckLineCollision(scene, x0, y0, 0, x1, y1, 0, 1, &count), KIN_OK);
        EXPECT_EQ(count, lineExpected) << trial;
        ASSERT_EQ(KIN_CheckPointCollision(scene, x0, y0, 0, 1, &count), KIN_OK);
        EXPECT_EQ(count, pointExpected) << trial;
        EXPECT_EQ(lineHits(scene, x0, y0, 0, x1, y1, 0), lineExpected > 0 ? 1 : 0);
    }
}

} // namespace
} // namespace kinetra::testing
