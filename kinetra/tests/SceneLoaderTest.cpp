// KIN_LoadScene: the file format, the frame of loaded meshes, and malformed or conflicting
// files, which must change nothing.

#include "KinetraTestSupport.h"
#include "kinetra/ViewerState.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kinetra::testing
{
namespace
{

// A closed tetrahedron with corners at the origin and on the three unit axes.
const char* kTetrahedron =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n";

// Fixture with visualisation on (visualise returns 1), which takeViewerSnapshot needs in order to
// succeed; the tests read groups, labels, colours and visibility from that snapshot.
class SceneLoading : public KinetraTest
{
protected:
    int visualise() const override { return 1; }

    // Counts the groups and objects in the viewer snapshot; a failed load must leave both counts
    // equal, which is how the tests show that nothing was created.
    static std::pair<std::size_t, std::size_t> sceneSize()
    {
        ViewerSnapshot snapshot;
        EXPECT_TRUE(takeViewerSnapshot(snapshot));
        return {snapshot.groups.size(), snapshot.objects.size()};
    }
};

TEST_F(SceneLoading, PrimitivesGroupsAndAttributes)
{
    TemporaryDirectory directory;
    const std::string file = directory.write("scene.xml", R"(<?xml version="1.0"?>
<!-- every element and attribute of the format -->
<scene version="1">
  <box size="2 2 2" center="0 0 0" color="1 0 0"/>
  <group label="walls" position="10 0 0" orientation="0 0 1.5707963" scaling="1 2 1"
         color="0 1 0 0.5" clearance="0">
    <sphere radius="1" center="0 0 0" label="ball"/>
    <group label="inner" position="0 5 0" quaternion="0 0 0 1" visible="0">
      <cylinder radius="0.5" height="2" center="0 1 0" orientation="0 0 0"/>
      <polyline points="0 0 0 1 1 1 2 2 2"/>
    </group>
  </group>
  <group label="drawing" collision="0">
    <sphere radius="1" center="0 0 20"/>
  </group>
</scene>
)");
    const int parent = group(0, "parent");
    // Everything loaded goes under parent; if the load fails, the error text is streamed into the
    // assertion message.
    ASSERT_EQ(KIN_LoadScene(file.c_str(), parent, 0), KIN_OK) << KIN_LastErrorText();
    int walls = 0, inner = 0;
    ASSERT_EQ(KIN_GetID(&walls, "walls"), KIN_OK);
    ASSERT_EQ(KIN_GetID(&inner, "inner"), KIN_OK);
    // The box has size 2 and is centred at the origin, so its half extent is 1 and (0.9, 0.9, 0.9)
    // lies inside.
    EXPECT_EQ(pointHits(parent, 0.9f, 0.9f, 0.9f), 1);
    // The sphere of "walls" is stretched to 2 along the group's y axis, which the turn of
    // 90 degrees about z lays along -x.
    EXPECT_EQ(pointHits(parent, 8.1f, 0, 0), 1);
    // The turn lays the group's x axis along world y, where the scaling is 1; the ball's radius
    // stays 1 there, so 1.1 above its centre at (10, 0, 0) misses.
    EXPECT_EQ(pointHits(parent, 10, 1.1f, 0), 0);
    // "inner" sits at (0, 5, 0) of "walls": stretched to (0, 10, 0), turned to (-10, 0, 0),
    // moved to the world origin. Its cylinder (centre (0, 1, 0), axis y, height 2) becomes
    // a cylinder of height 4 along world x from -4 to 0 with radius 0.5.
    EXPECT_EQ(pointHits(inner, -2, 0, 0), 1);
    // Near the end at x = -4: the radius lies along the group's x and z axes, which have scale 1
    // and land on world y and z, so 0.45 is inside and 0.55 is outside.
    EXPECT_EQ(pointHits(inner, -3.9f, 0.45f, 0), 1);
    EXPECT_EQ(pointHits(inner, -2, 0.55f, 0), 0);
    // 0.1 past the cylinder's end at x = 0.
    EXPECT_EQ(pointHits(inner, 0.1f, 0, 0), 0);
    EXPECT_EQ(pointHits(parent, 0, 0, 20), 0); // collision="0"

    ViewerSnapshot snapshot;
    ASSERT_TRUE(takeViewerSnapshot(snapshot));
    // The flags show that the labelled entries were found at all; otherwise the EXPECTs inside the
    // loops would never run.
    bool sawInner = false, sawBall = false;
    for (const ViewerGroup& g : snapshot.groups)
        if (g.label == "inner")
        {
            sawInner = true;
            // The group is hidden in the viewer, yet its cylinder gave hits above: visible="0"
            // does not turn off collision.
            EXPECT_FALSE(g.visible);
        }
    for (const ViewerObject& o : snapshot.objects)
        if (o.label == "ball")
        {
            sawBall = true;
            EXPECT_FLOAT_EQ(o.color[1], 1.0f); // inherited from "walls"
            // Alpha 0.5 comes from the fourth value of the colour of "walls".
            EXPECT_FLOAT_EQ(o.color[3], 0.5f);
        }
    EXPECT_TRUE(sawInner);
    EXPECT_TRUE(sawBall);
}

TEST_F(SceneLoading, MeshVerticesLandWhereTheFrameSays)
{
    // Group: at (10, 0, 0), turned 90 degrees about z, scaled 2. The tetrahedron's corner
    // (1, 0, 0) lands at (10, 0, 0) + Rz(90) (2, 0, 0) = (10, 2, 0). The second mesh is
    // scaled 3 by its own attribute and moved to (0, 0, 5) in the group: its corner lands at
    // (10, 0, 0) + Rz(90) (2 * ((3, 0, 0) + (0, 0, 5))) = (10, 6, 10).
    TemporaryDirectory directory;
    // The mesh is written into a subfolder and named by the path "meshes/tetra.obj", relative to
    // the scene file; both meshes share this one file.
    directory.write("meshes/tetra.obj", kTetrahedron);
    const std::string file = directory.write("scene.xml", R"(<scene>
  <group label="g" position="10 0 0" orientation="0 0 1.5707963268" scaling="2 2 2">
    <mesh file="meshes/tetra.obj"/>
    <mesh file="meshes/tetra.obj" scale="3" center="0 0 5"/>
  </group>
</scene>)");
    const int parent = group(0);
    ASSERT_EQ(KIN_LoadScene(file.c_str(), parent, 0), KIN_OK) << KIN_LastErrorText();
    // A separate probe group, outside the loaded tree, holding a sphere of radius 0.1 at its
    // origin; setting the group's position moves the sphere.
    const int probe = group(0);
    sphere(probe, 0.1f, 0, 0, 0);

    // The probe's centre is 0.5 beyond the corner (10, 2, 0) along world y, so the gap is 0.5 -
    // 0.1 = 0.4, and the closest point on the parent's side is that corner.
    ASSERT_EQ(KIN_SetGroupPosition(probe, 10, 2.5f, 0), KIN_OK);
    KIN_Result r = closest(probe, parent);
    EXPECT_NEAR(r.distance, 0.4f, 1e-4f);
    EXPECT_NEAR(r.pointB[0], 10, 1e-4f);
    EXPECT_NEAR(r.pointB[1], 2, 1e-4f);
    EXPECT_NEAR(r.pointB[2], 0, 1e-4f);

    // The same set-up for the second mesh's corner (10, 6, 10): the centre is 0.5 away and the gap
    // is 0.4.
    ASSERT_EQ(KIN_SetGroupPosition(probe, 10, 6.5f, 10), KIN_OK);
    r = closest(probe, parent);
    EXPECT_NEAR(r.distance, 0.4f, 1e-4f);
    EXPECT_NEAR(r.pointB[0], 10, 1e-4f);
    EXPECT_NEAR(r.pointB[1], 6, 1e-4f);
    EXPECT_NEAR(r.pointB[2], 10, 1e-4f);

    // Just inside near that corner: local (0.9, 0.03, 0.03) * 2, turned, moved.
    EXPECT_EQ(pointHits(parent, 10 - 0.06f, 1.8f, 0.06f), 1);
    // Flipping the x offset maps back to local y = -0.03: Rz(90) turns local (x, y) into world
    // (-y, x), so the point lies below the tetrahedron's y = 0 face and misses.
    EXPECT_EQ(pointHits(parent, 10 + 0.06f, 1.8f, 0.06f), 0);
}

TEST_F(SceneLoading, OtherMeshFormatsLoad)
{
    // The same closed cube as ASCII STL: a point inside collides.
    TemporaryDirectory directory;
    // Builds the STL text: each of the 12 triangles becomes a facet with a zero normal, whose
    // vertices index the corners array from 1; the result is a cube of half extent 1 centred at
    // the origin.
    std::string stl = "solid cube\n";
    const int faces[12][3] = {{1, 4, 3}, {1, 3, 2}, {5, 6, 7}, {5, 7, 8}, {1, 2, 6}, {1, 6, 5},
                              {4, 8, 7}, {4, 7, 3}, {1, 5, 8}, {1, 8, 4}, {2, 3, 7}, {2, 7, 6}};
    const float corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                 {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto& face : faces)
    {
        stl += "facet normal 0 0 0\nouter loop\n";
        for (int corner : face)
            stl += "vertex " + std::to_string(corners[corner - 1][0]) + " " +
                   std::to_string(corners[corner - 1][1]) + " " +
                   std::to_string(corners[corner - 1][2]) + "\n";
        stl += "endloop\nendfacet\n";
    }
    stl += "endsolid cube\n";
    directory.write("cube.stl", stl);
    const std::string file =
        directory.write("scene.xml", R"(<scene><mesh file="cube.stl"/></scene>)");
    const int parent = group(0);
    ASSERT_EQ(KIN_LoadScene(file.c_str(), parent, 0), KIN_OK) << KIN_LastErrorText();
    // (0.5, 0.5, 0.5) lies inside the cube, and (1.5, 0, 0) lies beyond its x = 1 face.
    EXPECT_EQ(pointHits(parent, 0.5f, 0.5f, 0.5f), 1);
    EXPECT_EQ(pointHits(parent, 1.5f, 0, 0), 0);
}

TEST_F(SceneLoading, BadFilesGiveFileErrorAndCreateNothing)
{
    TemporaryDirectory directory;
    directory.write("garbage.obj", "this is not a mesh\n");
    directory.write("tetra.obj", kTetrahedron);
    // 5000 nested <group> tags, none of them closed before </scene>.
    std::string deep = "<scene>";
    for (int i = 0; i < 5000; ++i)
        deep += "<group>";
    deep += "</scene>";
    // Each entry is a file that must fail as a whole; "late error" has a valid group before a box
    // with no size, so it checks that parts read before the error are dropped too.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty", ""},
        {"not xml", "hello"},
        {"unterminated", "<scene><sphere radius=\"1\"/>"},
        {"wrong root", "<world/>"},
        {"unknown element", "<scene><teapot/></scene>"},
        {"unknown attribute", "<scene><sphere radius=\"1\" colour=\"1 0 0\"/></scene>"},
        {"bad number", "<scene><sphere radius=\"1x\"/></scene>"},
        {"not finite", "<scene><box size=\"1 1 1\" center=\"0 0 nan\"/></scene>"},
        {"missing radius", "<scene><sphere/></scene>"},
        {"negative radius", "<scene><sphere radius=\"-1\"/></scene>"},
        {"short vector", "<scene><box size=\"1 2\"/></scene>"},
        {"zero scaling", "<scene><group scaling=\"1 0 1\"/></scene>"},
        {"two rotations", "<scene><group orientation=\"0 0 0\" quaternion=\"0 0 0 1\"/></scene>"},
        {"bad flag", "<scene><group collision=\"yes\"/></scene>"},
        {"short polyline", "<scene><polyline points=\"0 0 0 1 1\"/></scene>"},
        {"missing mesh", "<scene><mesh file=\"missing.obj\"/></scene>"},
        {"unreadable mesh", "<scene><mesh file=\"garbage.obj\"/></scene>"},
        {"mismatched tags", "<scene><group></scene></group>"},
        {"duplicate attribute", "<scene><sphere radius=\"1\" radius=\"2\"/></scene>"},
        {"document type", "<!DOCTYPE scene><scene/>"},
        {"unknown version", "<scene version=\"2\"/>"},
        {"unknown entity", "<scene><sphere label=\"&nbsp;\" radius=\"1\"/></scene>"},
        {"deep nesting", deep},
        {"binary", std::string("\x01\x02<\xff\xfe\x00scene", 12)},
        {"late error",
         "<scene><group label=\"early\"><sphere radius=\"1\"/></group><box/></scene>"},
    };
    const int parent = group(0, "parent");
    // Taken after the parent group exists, so each failed load is compared against a scene that
    // already holds it.
    const auto before = sceneSize();
    for (const auto& [name, contents] : files)
    {
        const std::string file = directory.write(std::string(name) + ".xml", contents);
        // Every case must return KIN_FILE_ERROR, leave a non-empty error text and keep both counts
        // unchanged.
        EXPECT_EQ(KIN_LoadScene(file.c_str(), parent, 0), KIN_FILE_ERROR) << name;
        EXPECT_STRNE(KIN_LastErrorText(), "") << name;
        EXPECT_EQ(sceneSize(), before) << name;
    }
    EXPECT_EQ(KIN_LoadScene(directory.path("no such file.xml").c_str(), parent, 0), KIN_FILE_ERROR);
    // path("") names the temporary directory itself, so there is no file to read.
    EXPECT_EQ(KIN_LoadScene(directory.path("").c_str(), parent, 0), KIN_FILE_ERROR); // a directory
    EXPECT_EQ(KIN_LoadScene(nullptr, parent, 0), KIN_FILE_ERROR);
    // Parent 999 does not exist; the expected code is the parent error, not a file error, even
    // though tetra.obj is not a scene.
    EXPECT_EQ(KIN_LoadScene(directory.path("tetra.obj").c_str(), 999, 0), KIN_NO_SUCH_PARENT_GROUP);
    EXPECT_EQ(sceneSize(), before);
    int id = 0;
    // The group labelled "early" came before the error in "late error" and must not exist.
    EXPECT_EQ(KIN_GetID(&id, "early"), KIN_LABEL_NOT_FOUND);
}

TEST_F(SceneLoading, LabelConflictsCreateNothing)
{
    TemporaryDirectory directory;
    // Label "a" appears twice, at different depths of one file.
    const std::string twice = directory.write(
        "twice.xml", "<scene><group label=\"a\"/><group><group label=\"a\"/></group></scene>");
    // "fresh" is new, but "parent" already names the group made below, so this file conflicts with
    // the session.
    const std::string taken = directory.write(
        "taken.xml", "<scene><group label=\"fresh\"/><group label=\"parent\"/></scene>");
    const int parent = group(0, "parent");
    const auto before = sceneSize();
    EXPECT_EQ(KIN_LoadScene(twice.c_str(), parent, 0), KIN_LABEL_ALREADY_EXISTS);
    EXPECT_EQ(KIN_LoadScene(taken.c_str(), parent, 0), KIN_LABEL_ALREADY_EXISTS);
    EXPECT_EQ(sceneSize(), before);
    int id = 0;
    // A label met before the conflict is not created either.
    EXPECT_EQ(KIN_GetID(&id, "fresh"), KIN_LABEL_NOT_FOUND);
    // The same robot file cannot be loaded twice; into another session it can.
    const std::string robot = directory.write(
        "robot.xml", "<scene><group label=\"r\"><sphere radius=\"1\"/></group></scene>");
    // The first load succeeds; the second collides on the label "r" that the first one created.
    EXPECT_EQ(KIN_LoadScene(robot.c_str(), parent, 0), KIN_OK);
    EXPECT_EQ(KIN_LoadScene(robot.c_str(), parent, 0), KIN_LABEL_ALREADY_EXISTS);
}

TEST_F(SceneLoading, EntitiesAndCommentsAreRead)
{
    TemporaryDirectory directory;
    // Covers the XML declaration, a comment holding markup, entity and character references in an
    // attribute, a CDATA section and plain text between elements.
    const std::string file =
        directory.write("scene.xml", "<?xml version='1.0' encoding='UTF-8'?>\n"
                                     "<scene><!-- a <comment> -->\n"
                                     "<group label='a&amp;b &#x41;&#66;'><![CDATA[ ignored <x> ]]>"
                                     "text is ignored<sphere radius='1'/></group></scene>");
    const int parent = group(0);
    ASSERT_EQ(KIN_LoadScene(file.c_str(), parent, 0), KIN_OK) << KIN_LastErrorText();
    int id = 0;
    // &amp; reads as '&', and &#x41; and &#66; are hexadecimal and decimal references to 'A' and
    // 'B'.
    EXPECT_EQ(KIN_GetID(&id, "a&b AB"), KIN_OK);
}

} // namespace
} // namespace kinetra::testing
