/*
 * Tests CEnvironment with visualisation off. It covers the predefined groups and lookup by label,
 * box and sphere geometry, and the collision, closest-pair and penetration queries between groups.
 * It also covers the count and time kept for those queries, bounding walls, the Visualizer element
 * and loading scenes from files. Groups are addressed by integer id, geometry is added to a group,
 * and a robot group is moved with setPosition before it is queried against the scene group.
 */
#include "environment/CEnvironment.h"
#include "util/CVector.h"
#include "util/File.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace planex;

namespace
{

// The name holds the label and the process id, so separate processes get separate directories; the
// caller removes the directory afterwards.
std::filesystem::path makeTempDirectory(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("planex_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(CEnvironmentTest, CreatesTheSceneGroupsWithoutVisualisation)
{
    // With visualisation off, every predefined group still exists.
    CEnvironment environment(false);
    const struct
    {
        const char* label;
        int id;
    } groups[] = {
        {"Scene", environment.getSceneGroup()},
        {"Robots", environment.getRobotsGroup()},
        {"Graph", environment.getGraphGroup()},
        {"Vertices", environment.getVerticesGroup()},
        {"Edges", environment.getEdgesGroup()},
        {"Optimized graph", environment.getOptimizedGraphGroup()},
        {"Paths", environment.getPathsGroup()},
        {"Path", environment.getPathGroup()},
        {"Optimized path", environment.getOptimizedPathGroup()},
        {"Animation", environment.getAnimationGroup()},
        {"Bounding box", environment.getBoundingBoxGroup()},
        {"Wireframe", environment.getWireframeGroup()},
    };
    for (const auto& group : groups)
    {
        // Each group needs a positive id that getID returns for its label.
        EXPECT_GT(group.id, 0) << group.label;
        EXPECT_EQ(environment.getID(group.label), group.id) << group.label;
    }
    // No walls group exists until setWallsGroup is called, and an unknown label also gives -1.
    EXPECT_EQ(environment.getWallsGroup(), -1);
    EXPECT_EQ(environment.getID("No such group"), -1);
}

TEST(CEnvironmentTest, BoxCornersMayComeInEitherOrder)
{
    CEnvironment environment(false);
    const int scene = environment.getSceneGroup();
    // The corners come larger first, (2, 1, 1) then (0, -1, -1), yet the box spans x from 0 to 2:
    // (1.9, 0.9, 0) is inside and (2.1, 0, 0) is not.
    environment.createBox(scene, 2.0f, 1.0f, 1.0f, 0.0f, -1.0f, -1.0f);
    EXPECT_GT(environment.checkPointCollision(scene, 1.9f, 0.9f, 0.0f), 0);
    EXPECT_EQ(environment.checkPointCollision(scene, 2.1f, 0.0f, 0.0f), 0);
    // A segment along the x axis crosses the box, while one at y = 2 passes beyond its face at y =
    // 1.
    EXPECT_GT(environment.checkLineCollision(scene, -5.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(environment.checkLineCollision(scene, -5.0f, 2.0f, 0.0f, 5.0f, 2.0f, 0.0f), 0);
}

TEST(CEnvironmentTest, PenetrationAndClosestPairOfTwoSpheres)
{
    CEnvironment environment(false);
    const int scene = environment.getSceneGroup();
    const int robot = environment.createGroup("probe", environment.getRobotsGroup(), 1);
    environment.createSphere(scene, 0.0f, 0.0f, 0.0f, 1.0f);
    environment.createSphere(robot, 0.0f, 0.0f, 0.0f, 1.0f);

    // Both spheres have radius 1, so centres x apart overlap by 2 - x: 0.5 at x = 1.5 and only
    // 0.001 at x = 1.999.
    const struct
    {
        float x;
        float expectedDepth;
    } cases[] = {
        {1.5f, 0.5f},    // overlapping by 0.5
        {1.999f, -2.0f}, // overlapping by less than the floor
        {3.0f, -1.0f},   // apart
    };
    for (const auto& c : cases)
    {
        environment.setPosition(robot, c.x, 0.0f, 0.0f);
        CVector onRobot;
        CVector onScene;
        EXPECT_NEAR(environment.penetration(robot, scene, onRobot, onScene), c.expectedDepth, 1e-4f)
            << "x = " << c.x;
    }

    environment.setPosition(robot, 3.0f, 0.0f, 0.0f);
    CVector onRobot;
    CVector onScene;
    // At x = 3 the surfaces are 1 apart, and the closest points lie on the x axis at 2 on the
    // robot and 1 on the scene sphere.
    EXPECT_NEAR(environment.closestPair(robot, scene, onRobot, onScene), 1.0f, 1e-4f);
    ASSERT_EQ(onRobot.size(), 3u);
    EXPECT_NEAR(onRobot[0], 2.0f, 1e-4f);
    EXPECT_NEAR(onScene[0], 1.0f, 1e-4f);
    // The call must not return -1, and with a gap of 1 it reports no collision.
    EXPECT_GT(environment.checkGroupCollision(robot, scene), -1);
    EXPECT_EQ(environment.checkGroupCollision(robot, scene), 0);
    // A clearance of 1.5 is larger than the gap of 1, so the same pose now counts as a collision.
    environment.setClearance(robot, 1.5f);
    EXPECT_GT(environment.checkGroupCollision(robot, scene), 0);
}

// Every kind of collision query counts once (a wrapper that calls another counts once) and
// adds its time; setting up the scene counts nothing.
TEST(CEnvironmentTest, EveryCollisionQueryIsCountedAndTimed)
{
    CEnvironment environment(false);
    const int scene = environment.getSceneGroup();
    const int robot = environment.createGroup("probe", environment.getRobotsGroup(), 1);
    environment.createSphere(scene, 0.0f, 0.0f, 0.0f, 1.0f);
    environment.createSphere(robot, 0.0f, 0.0f, 0.0f, 1.0f);
    environment.setPosition(robot, 1.5f, 0.0f, 0.0f);
    EXPECT_EQ(environment.getCollisionTests(), 0);

    CVector onRobot;
    CVector onScene;
    float a[3];
    float b[3];
    int groups[4];
    float distances[4];
    // Eight calls across six kinds of query, both overloads of closestPair and penetration
    // included, must raise the count by exactly eight.
    environment.checkGroupCollision(robot, scene);
    environment.checkLineCollision(scene, -5.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f);
    environment.checkPointCollision(scene, 0.0f, 0.0f, 0.0f);
    environment.closestPair(robot, scene, onRobot, onScene);
    environment.closestPair(robot, scene, a, b);
    environment.penetration(robot, scene, onRobot, onScene);
    environment.penetration(robot, scene, a, b);
    environment.bodyDistances(robot, scene, 4, nullptr, groups, distances);
    EXPECT_EQ(environment.getCollisionTests(), 8);
    EXPECT_GT(environment.getCollisionTestNanoseconds(), 0);

    // The reset clears the measured time as well as the count.
    environment.resetCollisionTests();
    EXPECT_EQ(environment.getCollisionTests(), 0);
    EXPECT_EQ(environment.getCollisionTestNanoseconds(), 0);
}

TEST(CEnvironmentTest, WallsAreSolidWithoutVisualisation)
{
    for (const bool planar : {true, false})
    {
        CEnvironment environment(false);
        // The walls get their own group under the scene, yet queries on the scene group still hit
        // them.
        const int walls =
            environment.createGroup("Solid wireframe", environment.getSceneGroup(), 1);
        environment.setWallsGroup(walls);
        const CVector size = planar ? CVector({10.0f, 20.0f}) : CVector(10.0f, 20.0f, 30.0f);
        // With size 10 by 20 (by 30), the walls start at x = ±5 and y = ±10, and in 3D at z = ±15.
        environment.createBoundingBox(size, 1.0f);
        const int scene = environment.getSceneGroup();
        EXPECT_EQ(environment.checkPointCollision(scene, 0.0f, 0.0f, 0.0f), 0);
        // Planar walls have no thickness: a segment leaving the workspace crosses them.
        EXPECT_GT(environment.checkLineCollision(scene, 0.0f, 0.0f, 0.0f, 6.0f, 0.0f, 0.0f), 0);
        EXPECT_GT(environment.checkLineCollision(scene, 0.0f, 0.0f, 0.0f, 0.0f, -11.0f, 0.0f), 0);
        // A segment to (4, 9) stays inside every wall.
        EXPECT_EQ(environment.checkLineCollision(scene, 0.0f, 0.0f, 0.0f, 4.0f, 9.0f, 0.0f), 0);
        if (planar)
        {
            // They reach from z = -0.2 to 0.2 only.
            EXPECT_EQ(environment.checkLineCollision(scene, 0.0f, 0.0f, 0.3f, 6.0f, 0.0f, 0.3f), 0);
        }
        else
        {
            // The top wall starts at z = 15, half of 30, and extends outward, so 15.05 lies in it
            // and 14.9 does not.
            EXPECT_GT(environment.checkPointCollision(scene, 0.0f, 0.0f, 15.05f), 0);
            EXPECT_EQ(environment.checkPointCollision(scene, 0.0f, 0.0f, 14.9f), 0);
        }
    }
}

TEST(CEnvironmentTest, VisualizerElementWithoutViewerHoldsTheDefaultCamera)
{
    CEnvironment environment(false);
    std::unique_ptr<XMLNode> node(environment.toXMLNode(false));
    // With no viewer, the element still holds one Param with a nine-number view point, each number
    // printed with three decimals.
    EXPECT_EQ(node->toString(), "<Visualizer>\n  <Param view_point=\"40.000 40.000 40.000 0.000 "
                                "0.000 0.000 0.000 1.000 0.000\"/>\n</Visualizer>\n");
    XMLParser parser =
        XMLParser::fromString(R"(<Visualizer><Param view_point="1,2,3,4,5,6"/></Visualizer>)");
    // A view point with six comma-separated numbers is still read as a success.
    EXPECT_TRUE(environment.fromXMLNode(parser.getRoot()));
}

TEST(CEnvironmentTest, SceneNamesFallBackToLowerCase)
{
    const auto dir = makeTempDirectory("env_scene");
    ASSERT_TRUE(File::write((dir / "room.xml").string(),
                            "<scene version=\"1\"><group label=\"Table\">"
                            "<box size=\"2 2 2\" center=\"0 0 0\"/></group></scene>\n"));
    CEnvironment environment(false);
    // Relative scene names are looked up under this base directory.
    environment.setBaseDirectory(dir.string() + "/");
    const int scene = environment.getSceneGroup();
    // Only room.xml exists on disk; "ROOM.xml" loads because the lower-case name is tried as well,
    // and the Table group from the file becomes known by label.
    EXPECT_EQ(environment.loadScene("ROOM.xml", scene), 0);
    EXPECT_GT(environment.getID("Table"), 0);
    EXPECT_GT(environment.checkPointCollision(scene, 0.5f, 0.5f, 0.5f), 0);
    // A file that cannot be found gives -10.
    EXPECT_EQ(environment.loadScene("missing.xml", scene), -10);
    // An absolute name is used as it stands.
    environment.emptyGroup(scene);
    // After the scene is emptied, loading the same file by its absolute path also succeeds.
    EXPECT_EQ(environment.loadScene((dir / "room.xml").string(), scene), 0);
    std::filesystem::remove_all(dir);
}

} // namespace
