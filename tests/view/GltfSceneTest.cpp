// The glTF scene written from hand-made snapshots: the container, the node tree and its
// placements, hidden groups, geometry against the objects, materials, the animation and
// the camera.

#include "view/GltfScene.h"
#include "ViewTestSupport.h"
#include "util/Quaternion.h"
#include "view/Placement.h"

#include <algorithm>
#include <cmath>

namespace planex::testing
{
namespace
{

// The shared snapshot has root 0 with children Scene (1), Hidden (2) and Animation (4). Group 3
// lies under the hidden group, and the unlabelled group 5 lies under Animation. Scene carries a
// position, a turn of 0.5 about z and a scale of 2 along x.
kinetra::ViewerSnapshot scene()
{
    kinetra::ViewerSnapshot s;
    s.showViewer = true;
    // Parent -1 makes group 0 the root; the tests expect node 0 to be named `kRootName` even
    // though this label is empty.
    s.groups.push_back(group(0, -1, ""));
    kinetra::ViewerGroup obstacles = group(1, 0, "Scene", {1, 2, 3});
    const Quaternion turn = fromEuler(0.0f, 0.0f, 0.5f);
    obstacles.quaternion = {turn.x, turn.y, turn.z, turn.w};
    obstacles.scaling = {2, 1, 1};
    s.groups.push_back(obstacles);
    // Hidden is both invisible and not shown in the viewer; its child below only clears
    // `shownInViewer`, and the test expects neither to become a node.
    kinetra::ViewerGroup hidden = group(2, 0, "Hidden");
    hidden.visible = false;
    hidden.shownInViewer = false;
    s.groups.push_back(hidden);
    kinetra::ViewerGroup below = group(3, 2, "Below hidden");
    below.shownInViewer = false;
    s.groups.push_back(below);
    s.groups.push_back(group(4, 0, "Animation"));
    s.groups.push_back(group(5, 4, ""));
    s.objects.push_back(box(10, 1, {2, 2, 2}, {0, 0, 0}, {1, 0, 0, 1}));
    s.objects.push_back(box(11, 1, {1, 1, 1}, {5, 0, 0}, {0, 0, 1, 0.5f}));
    s.objects.push_back(box(12, 3, {1, 1, 1}));
    s.objects.push_back(box(13, 5, {1, 1, 1}));
    kinetra::ViewerObject line;
    line.id = 14;
    line.group = 1;
    line.shape = kinetra::ViewerShape::Polyline;
    // One line of two points: the six floats are two xyz points, giving one segment from the
    // origin to (0, 0, 7).
    line.lineCounts = {2};
    line.points = {0, 0, 0, 0, 0, 7};
    line.color = {0, 0, 0, 1};
    s.objects.push_back(line);
    // The eye is on +x, looking at the origin with z up, so the camera test expects forward along
    // -x and up along +z.
    s.camera.eye = {10, 0, 0};
    s.camera.target = {0, 0, 0};
    s.camera.up = {0, 0, 1};
    return s;
}

TEST(GltfScene, NodesFollowTheShownGroupTreeWithTheirPlacements)
{
    const Glb glb(GltfScene(scene()).glb());
    EXPECT_EQ(glb.json["asset"]["version"], "2.0");
    EXPECT_EQ(glb.json["scenes"][0]["nodes"][0], 0);
    EXPECT_EQ(glb.json["nodes"][0]["name"], GltfScene::kRootName);
    EXPECT_EQ(glb.node("Hidden"), nullptr);
    EXPECT_EQ(glb.node("Below hidden"), nullptr);
    const nlohmann::json* obstacles = glb.node("Scene");
    ASSERT_NE(obstacles, nullptr);
    // The position given to `group` becomes the node's translation.
    EXPECT_EQ((*obstacles)["translation"], nlohmann::json({1.0, 2.0, 3.0}));
    EXPECT_EQ((*obstacles)["scale"], nlohmann::json({2.0, 1.0, 1.0}));
    // Only z is checked: a pure turn of 0.5 rad about z has quaternion z = sin(0.5 / 2).
    EXPECT_NEAR((*obstacles)["rotation"][2].get<double>(), std::sin(0.25), 1e-6);
    EXPECT_EQ((*obstacles)["extras"]["group"], 1);
    ASSERT_NE(glb.node("group 5"), nullptr); // unlabelled groups are named by their id
    const nlohmann::json& children = glb.json["nodes"][0]["children"];
    // The root has exactly two children, Scene and Animation, because Hidden is not written.
    EXPECT_EQ(children.size(), 2u);
    EXPECT_NE(std::find(children.begin(), children.end(), glb.nodeIndex("Scene")), children.end());
    EXPECT_NE(std::find(children.begin(), children.end(), glb.nodeIndex("Animation")),
              children.end());
}

TEST(GltfScene, ObjectsBecomePrimitivesPerColourAndKindWithExactBounds)
{
    const Glb glb(GltfScene(scene()).glb());
    const nlohmann::json& mesh = glb.json["meshes"][(*glb.node("Scene"))["mesh"].get<int>()];
    ASSERT_EQ(mesh["primitives"].size(), 3u); // red box, blue box, black line
    int lines = 0;
    for (const nlohmann::json& primitive : mesh["primitives"])
    {
        const int position = primitive["attributes"]["POSITION"];
        const std::vector<float> values = glb.floats(position);
        // The bounds written are those of the data, to the bit.
        for (int axis = 0; axis < 3; ++axis)
        {
            // Start from the first vertex's value on this axis, then step by three to visit that
            // axis of every vertex.
            float low = values[axis], high = values[axis];
            for (std::size_t i = axis; i < values.size(); i += 3)
            {
                low = std::min(low, values[i]);
                high = std::max(high, values[i]);
            }
            // EXPECT_EQ rather than NEAR: the bounds must equal the data's extremes exactly, so
            // any rounding in writing them fails.
            EXPECT_EQ(glb.json["accessors"][position]["min"][axis].get<float>(), low);
            EXPECT_EQ(glb.json["accessors"][position]["max"][axis].get<float>(), high);
        }
        const std::vector<std::uint32_t> indices = glb.indices(primitive["indices"]);
        for (const std::uint32_t index : indices)
            EXPECT_LT(index, values.size() / 3);
        const nlohmann::json& material = glb.json["materials"][primitive["material"].get<int>()];
        const auto& color = material["pbrMetallicRoughness"]["baseColorFactor"];
        // In glTF, mode 1 is LINES and mode 4 is TRIANGLES.
        if (primitive["mode"] == 1)
        {
            ++lines;
            // One two-point line gives one segment, hence two indices; lines carry no normals.
            EXPECT_EQ(indices.size(), 2u);
            EXPECT_FALSE(primitive["attributes"].contains("NORMAL"));
            EXPECT_EQ(color, nlohmann::json({0.0, 0.0, 0.0, 1.0}));
        }
        else
        {
            EXPECT_EQ(primitive["mode"], 4);
            // 36 indices = 6 faces × 2 triangles × 3 corners.
            EXPECT_EQ(indices.size(), 36u);
            EXPECT_TRUE(primitive["attributes"].contains("NORMAL"));
            // The blue channel tells the boxes apart: 0 for the red box, 1 for the blue one.
            const bool blue = color[2].get<double>() > 0.5;
            // The blue box sits at x = 5 with half-size 0.5 and blends.
            EXPECT_EQ(glb.json["accessors"][position]["min"][0].get<float>(), blue ? 4.5f : -1.0f);
            // `value` falls back to OPAQUE when `alphaMode` is absent, so the opaque box passes
            // whether the mode is written or left out; the blue box's alpha of 0.5 needs BLEND.
            EXPECT_EQ(material.value("alphaMode", "OPAQUE"), blue ? "BLEND" : "OPAQUE");
            EXPECT_EQ(color[3].get<double>(), blue ? 0.5 : 1.0);
        }
    }
    EXPECT_EQ(lines, 1);
}

TEST(GltfScene, ColoursAreTakenAsSrgb)
{
    kinetra::ViewerSnapshot s = scene();
    // With a single box, `materials[0]` is its material.
    s.objects = {box(10, 1, {1, 1, 1}, {0, 0, 0}, {0.5f, 0.04f, 1.0f, 1.0f})};
    const Glb glb(GltfScene(s).glb());
    const auto& color = glb.json["materials"][0]["pbrMetallicRoughness"]["baseColorFactor"];
    // sRGB to linear: 0.5 is above the 0.04045 threshold, so ((0.5 + 0.055) / 1.055)^2.4 ≈
    // 0.214041.
    EXPECT_NEAR(color[0].get<double>(), 0.214041, 1e-5);
    // 0.04 is below the threshold and takes the linear segment, c / 12.92.
    EXPECT_NEAR(color[1].get<double>(), 0.04 / 12.92, 1e-7);
    // 1.0 maps to 1.0 on the curve.
    EXPECT_NEAR(color[2].get<double>(), 1.0, 1e-12);
}

TEST(GltfScene, GroupsWithTheSameGeometryShareAMesh)
{
    kinetra::ViewerSnapshot s = scene();
    // Copy A and Copy B hold identical boxes at different positions; the placement lives on the
    // nodes, so both nodes can point to one mesh.
    s.groups.push_back(group(6, 0, "Copy A", {0, 0, 1}));
    s.groups.push_back(group(7, 0, "Copy B", {0, 0, 2}));
    s.objects.push_back(box(20, 6, {1, 2, 3}));
    s.objects.push_back(box(21, 7, {1, 2, 3}));
    const Glb glb(GltfScene(s).glb());
    EXPECT_EQ((*glb.node("Copy A"))["mesh"], (*glb.node("Copy B"))["mesh"]);
    EXPECT_NE((*glb.node("Copy A"))["mesh"], (*glb.node("Scene"))["mesh"]);
}

TEST(GltfScene, KeyStatesBecomeOneAnimationAndTheNodeRestsAtItsFirstKey)
{
    kinetra::ViewerSnapshot s = scene();
    // Four position keys on group 5; the key at 2 s has `interpolate` false and is a jump.
    s.groupKeys = {positionKey(5, 0.0f, {0, 0, 0}), positionKey(5, 1.0f, {1, 0, 0}),
                   positionKey(5, 2.0f, {2, 0, 0}, false), positionKey(5, 3.0f, {3, 0, 0})};
    // An orientation-only key at 0.5 s; it feeds the rotation channel alone.
    kinetra::ViewerGroupKeyState turn;
    turn.group = 5;
    turn.time = 0.5f;
    turn.flags = KIN_KEY_ORIENTATION;
    turn.orientation = {0.0f, 0.0f, 1.0f};
    s.groupKeys.push_back(turn);
    // Sorting puts the turn key between the 0 s and 1 s keys; stable_sort keeps keys with equal
    // times in their given order.
    std::stable_sort(s.groupKeys.begin(), s.groupKeys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    const GltfScene gltf(s);
    const Glb glb(gltf.glb());
    // The duration is the last key's time, 3 s.
    EXPECT_FLOAT_EQ(gltf.duration(), 3.0f);
    ASSERT_EQ(glb.json["animations"].size(), 1u);
    const nlohmann::json& animation = glb.json["animations"][0];
    EXPECT_EQ(animation["name"], GltfScene::kAnimationName);
    // Two channels, translation and rotation, both aimed at group 5's node.
    ASSERT_EQ(animation["channels"].size(), 2u);
    const int robot = glb.nodeIndex("group 5");
    for (const nlohmann::json& channel : animation["channels"])
    {
        EXPECT_EQ(channel["target"]["node"], robot);
        const nlohmann::json& sampler = animation["samplers"][channel["sampler"].get<int>()];
        const std::vector<float> times = glb.floats(sampler["input"]);
        const std::vector<float> values = glb.floats(sampler["output"]);
        if (channel["target"]["path"] == "translation")
        {
            // The jump at 2 s holds the value of 1 s until just before it.
            EXPECT_EQ(sampler["interpolation"], "LINEAR");
            // Five samples: 0, 1, just before 2, 2 and 3. The jump adds a sample that holds the 1
            // s value, so values[6] (x at sample 2) is 1 and values[9] (x at sample 3) is 2.
            ASSERT_EQ(times.size(), 5u);
            EXPECT_GT(times[2], 1.9f);
            EXPECT_LT(times[2], 2.0f);
            EXPECT_EQ(values[3 * 2], 1.0f);
            EXPECT_EQ(values[3 * 3], 2.0f);
            // The time accessor's max is the last key's time.
            EXPECT_EQ(glb.json["accessors"][sampler["input"].get<int>()]["max"][0], 3.0f);
        }
        else
        {
            EXPECT_EQ(channel["target"]["path"], "rotation");
            // Only the 0.5 s key turns the group, so there is one sample; its Euler angles {0, 0,
            // 1} are compared through `fromEuler`.
            ASSERT_EQ(times, std::vector<float>{0.5f});
            const Quaternion expected = fromEuler(0.0f, 0.0f, 1.0f);
            EXPECT_NEAR(values[2], expected.z, 1e-6);
            EXPECT_NEAR(values[3], expected.w, 1e-6);
        }
    }
    // The node rests where the animation starts.
    EXPECT_EQ((*glb.node("group 5"))["translation"], nlohmann::json({0.0, 0.0, 0.0}));
}

TEST(GltfScene, KeysThatAllJumpAreStepped)
{
    kinetra::ViewerSnapshot s = scene();
    // Both keys have `interpolate` false, so the sampler is written as STEP instead of LINEAR.
    s.groupKeys = {positionKey(5, 0.0f, {0, 0, 0}, false), positionKey(5, 1.0f, {1, 0, 0}, false)};
    const Glb glb(GltfScene(s).glb());
    EXPECT_EQ(glb.json["animations"][0]["samplers"][0]["interpolation"], "STEP");
}

TEST(GltfScene, KeysOfHiddenGroupsAreLeftOut)
{
    kinetra::ViewerSnapshot s = scene();
    // Group 3 sits under the hidden group 2, so its keys are dropped; with no keys left, no
    // `animations` array is written at all.
    s.groupKeys = {positionKey(3, 0.0f, {0, 0, 0}), positionKey(3, 1.0f, {1, 0, 0})};
    const Glb glb(GltfScene(s).glb());
    EXPECT_FALSE(glb.json.contains("animations"));
}

TEST(GltfScene, TheCameraLooksFromTheEyeAtTheTarget)
{
    const Glb glb(GltfScene(scene()).glb());
    const nlohmann::json* camera = glb.node(GltfScene::kCameraName);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ((*camera)["camera"], 0);
    // The camera node's translation is the eye.
    EXPECT_EQ((*camera)["translation"], nlohmann::json({10.0, 0.0, 0.0}));
    EXPECT_EQ((*camera)["extras"]["target"], nlohmann::json({0.0, 0.0, 0.0}));
    const auto& r = (*camera)["rotation"];
    const Quaternion q{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
    // glTF cameras look along their -z axis with +y up.
    const auto forward = rotate(q, {0.0, 0.0, -1.0});
    const auto up = rotate(q, {0.0, 1.0, 0.0});
    // The eye is at +x looking at the origin, so forward is -x and up is +z.
    EXPECT_NEAR(forward[0], -1.0, 1e-6);
    EXPECT_NEAR(up[2], 1.0, 1e-6);
    EXPECT_EQ(glb.json["cameras"][0]["type"], "perspective");
    EXPECT_GT(glb.json["cameras"][0]["perspective"]["znear"].get<double>(), 0.0);
    // The camera node is the scene's second top-level node, after the root.
    EXPECT_EQ(glb.json["scenes"][0]["nodes"][1], glb.nodeIndex(GltfScene::kCameraName));
}

TEST(GltfScene, AnEmptySnapshotIsAValidEmptyScene)
{
    const Glb glb(GltfScene(kinetra::ViewerSnapshot{}).glb());
    EXPECT_EQ(glb.json["nodes"][0]["name"], GltfScene::kRootName);
    // With no geometry there is no `buffers` array and no binary chunk, so `Glb` leaves `binary`
    // empty.
    EXPECT_FALSE(glb.json.contains("buffers"));
    EXPECT_TRUE(glb.binary.empty());
}

} // namespace
} // namespace planex::testing
