// The top view of a planar scene and the pose it draws the robot in: world placements along
// the animation, outlines seen from above, the paths, the marks, and an SVG any XML reader
// takes.

#include "view/TopView.h"
#include "ViewTestSupport.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"
#include "view/SnapshotPose.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace planex::testing
{
namespace
{

kinetra::ViewerSnapshot planarScene()
{
    kinetra::ViewerSnapshot s;
    s.groups.push_back(group(0, -1, ""));
    s.groups.push_back(group(1, 0, "Scene"));
    s.groups.push_back(group(2, 0, "Animation"));
    s.groups.push_back(group(3, 2, "", {0, 0, 0}));
    s.groups.push_back(group(4, 3, "", {1, 0, 0})); // a part one unit along the robot's x
    s.objects.push_back(box(10, 1, {4, 2, 1}, {10, 0, 0}, {0.4f, 0.3f, 0.2f, 1}));
    s.objects.push_back(box(11, 4, {0.5f, 0.5f, 0.5f}));
    // The robot turns a quarter about z while it moves from x = 0 to x = 8.
    s.groupKeys.push_back(positionKey(3, 0.0f, {0, 0, 0}));
    s.groupKeys.push_back(positionKey(3, 2.0f, {8, 0, 0}));
    for (auto& key : s.groupKeys)
    {
        key.flags |= KIN_KEY_ORIENTATION;
        key.orientation = {0, 0, key.time > 0 ? 1.5707964f : 0.0f};
    }
    return s;
}

TEST(SnapshotPose, PlacesGroupsAsTheirKeysSayAtThatTime)
{
    const kinetra::ViewerSnapshot s = planarScene();
    const auto at = [&](float time, int g) {
        return SnapshotPose(s, time).world(g).apply({0, 0, 0});
    };
    EXPECT_NEAR(at(0.0f, 4)[0], 1.0, 1e-6);
    // Half-way: at x = 4, turned an eighth, so the part is at 45 degrees.
    const auto half = at(1.0f, 4);
    EXPECT_NEAR(half[0], 4.0 + std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(half[1], std::sqrt(0.5), 1e-5);
    // After the last key it stays there; before the first at the first.
    EXPECT_NEAR(at(5.0f, 4)[1], 1.0, 1e-5);
    EXPECT_NEAR(at(-1.0f, 3)[0], 0.0, 1e-6);
}

TEST(SnapshotPose, AJumpKeepsTheEarlierKeyUntilItsTime)
{
    kinetra::ViewerSnapshot s = planarScene();
    s.groupKeys = {positionKey(3, 0.0f, {0, 0, 0}), positionKey(3, 2.0f, {8, 0, 0}, false)};
    EXPECT_NEAR(SnapshotPose(s, 1.9f).world(3).apply({0, 0, 0})[0], 0.0, 1e-6);
    EXPECT_NEAR(SnapshotPose(s, 2.0f).world(3).apply({0, 0, 0})[0], 8.0, 1e-6);
}

/// The elements of an SVG, read back with the library's XML reader.
std::vector<const XMLNode*> elements(const XMLNode* root, const std::string& name)
{
    std::vector<const XMLNode*> found;
    std::function<void(const XMLNode*)> walk = [&](const XMLNode* node)
    {
        if (node->getName() == name)
            found.push_back(node);
        for (const XMLNode* child : node->getChildren())
            walk(child);
    };
    walk(root);
    return found;
}

std::string attribute(const XMLNode* node, const std::string& name)
{
    const auto attributes = node->getAttributes(name);
    return attributes.empty() ? std::string() : attributes.front()->second;
}

TEST(TopView, DrawsObstaclesPathsMarksAndTheRobotAlongItsMotion)
{
    TopViewContent content;
    content.title = "maze & more";
    content.obstacles = 1;
    content.robot = 2;
    content.queryPath = {{0, 0}, {4, 3}, {8, 0}};
    content.optimizedPath = {{0, 0}, {8, 0}};
    const std::string svg = TopView(planarScene(), content).svg();

    const std::string file =
        (std::filesystem::temp_directory_path() / "planex_top_view_test.svg").string();
    std::ofstream(file) << svg;
    const XMLParser parser(file);
    std::remove(file.c_str());
    ASSERT_NE(parser.getRoot(), nullptr);
    EXPECT_EQ(parser.getRoot()->getName(), "svg");

    // The obstacle box seen from above: a 4 x 2 rectangle about (10, 0), y drawn downwards.
    std::vector<const XMLNode*> polygons = elements(parser.getRoot(), "polygon");
    ASSERT_FALSE(polygons.empty());
    EXPECT_EQ(attribute(polygons.front(), "points"), "8,1 12,1 12,-1 8,-1 ");
    EXPECT_EQ(attribute(polygons.front(), "fill"), "#664d33");
    // The robot's part at each of the moments drawn.
    EXPECT_EQ(polygons.size(), 1u + TopView::kRobotPlaces);

    std::vector<const XMLNode*> lines = elements(parser.getRoot(), "polyline");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(attribute(lines[0], "id"), "query-path");
    EXPECT_EQ(attribute(lines[0], "points"), "0,0 4,-3 8,0 ");
    EXPECT_EQ(attribute(lines[1], "id"), "optimized-path");

    std::vector<const XMLNode*> groups = elements(parser.getRoot(), "g");
    std::vector<std::string> ids;
    for (const XMLNode* g : groups)
        ids.push_back(attribute(g, "id"));
    for (const char* id : {"obstacles", "roadmap", "robot", "start", "goal", "legend"})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    EXPECT_NE(svg.find("maze &amp; more"), std::string::npos);
}

TEST(TopView, WithoutAnimationOrPathsDrawsTheObstaclesAlone)
{
    kinetra::ViewerSnapshot s = planarScene();
    s.groupKeys.clear();
    TopViewContent content;
    content.obstacles = 1;
    content.robot = 2;
    const std::string svg = TopView(s, content).svg();
    EXPECT_EQ(svg.find("<polyline"), std::string::npos);
    EXPECT_EQ(svg.find("id=\"start\""), std::string::npos);
    EXPECT_NE(svg.find("<polygon"), std::string::npos);
}

} // namespace
} // namespace planex::testing
