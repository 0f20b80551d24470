// The scenes and robot geometry shipped with the library load and have the shape their
// comments promise (corridor, maze, narrow passage, open arm scene).

#include "KinetraTestSupport.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <queue>
#include <string>

namespace kinetra::testing
{
namespace
{

// Paths are built from KINETRA_SOURCE_DIR rather than the working directory, so the shipped files
// are found wherever the test runs.
std::string dataFile(const std::string& name)
{
    return std::string(KINETRA_SOURCE_DIR) + "/" + name;
}

class DataFiles : public KinetraTest
{
protected:
    // Loads into a fresh top-level group and returns it even when loading fails. EXPECT_EQ rather
    // than ASSERT_EQ lets the test record the failure and go on.
    int load(const std::string& name)
    {
        const int parent = group(0);
        EXPECT_EQ(KIN_LoadScene(dataFile(name).c_str(), parent, 0), KIN_OK)
            << name << ": " << KIN_LastErrorText();
        return parent;
    }
    static int id(const char* label)
    {
        // The id stays -1 if KIN_GetID leaves it unset on failure. The failed lookup is reported
        // by EXPECT_EQ without stopping the test.
        int result = -1;
        EXPECT_EQ(KIN_GetID(&result, label), KIN_OK) << label;
        return result;
    }
};

TEST_F(DataFiles, EverySceneLoadsTogetherWithEveryRobot)
{
    // Every robot file (the lookup table aside) loads next to every scene: their labels
    // do not clash.
    const int robots = group(0, "Robots");
    int robotFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataFile("robots")))
    {
        if (entry.path().extension() != ".xml" || entry.path().filename() == "RobotLookupTable.xml")
            continue;
        ++robotFiles;
        EXPECT_EQ(KIN_LoadScene(entry.path().string().c_str(), robots, 0), KIN_OK)
            << entry.path() << ": " << KIN_LastErrorText();
    }
    // Requiring at least three robot files makes a wrong or empty directory fail, instead of the
    // loop passing with nothing loaded.
    EXPECT_GE(robotFiles, 3);
    // The scenes load into the same session after the robots, so a label clash between a scene and
    // a robot shows up as a failed load.
    for (const char* scene : {"scenes/corridor.xml", "scenes/maze.xml", "scenes/narrow_passage.xml",
                              "scenes/arm_open.xml"})
        load(scene);
}

TEST_F(DataFiles, CorridorIsTheOnlyWayThrough)
{
    const int scene = load("scenes/corridor.xml");
    EXPECT_EQ(lineHits(scene, -18, 0, 0, 18, 0, 0), 0);
    for (const std::array<float, 2>& yz :
         {std::array<float, 2>{10, 0}, {-10, 0}, {0, 10}, {0, -10}, {5, 5}})
        EXPECT_EQ(lineHits(scene, -18, yz[0], yz[1], 18, yz[0], yz[1]), 1) << yz[0] << " " << yz[1];
    // A ball of radius 2.5 passes along the corridor's axis.
    const int robot = group(0);
    sphere(robot, 2.5f, 0, 0, 0);
    // Steps of 0.5 from -18 to 18 cover 73 positions, and 0.5 adds exactly in float.
    for (float x = -18; x <= 18; x += 0.5f)
    {
        ASSERT_EQ(KIN_SetGroupPosition(robot, x, 0, 0), KIN_OK);
        EXPECT_EQ(collisions(robot, scene), 0) << x;
    }
    // One unit off the axis the ball of radius 2.5 hits, so the corridor's free radius is below
    // 3.5.
    ASSERT_EQ(KIN_SetGroupPosition(robot, 0, 1, 0), KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 1);
}

TEST_F(DataFiles, MazeConnectsStartAndGoal)
{
    const int scene = load("scenes/maze.xml");
    // Cell centres run from -17.5 to 17.5 in steps of 5. Cell 7 sits at -17.5 + 5 * 7 = 17.5.
    const float cell = 5.0f, first = -17.5f;
    EXPECT_EQ(pointHits(scene, first, first, 0), 0);
    EXPECT_EQ(pointHits(scene, -first, -first, 0), 0);
    // The straight diagonal from start to goal is blocked, so reaching the goal needs the maze's
    // turns.
    EXPECT_EQ(lineHits(scene, first, first, 0, -first, -first, 0), 1);
    EXPECT_EQ(lineHits(scene, 0, 0, 0, 25, 0, 0), 1); // closed outside
    // Breadth-first search over cell centres joined by free straight lines.
    std::array<std::array<bool, 8>, 8> reached{};
    std::queue<std::array<int, 2>> open;
    open.push({0, 0});
    reached[0][0] = true;
    int count = 0;
    while (!open.empty())
    {
        const auto [i, j] = open.front();
        open.pop();
        ++count;
        for (const auto& [di, dj] : {std::array<int, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        {
            const int ni = i + di, nj = j + dj;
            // Bounds and the reached flag are checked before the costly lineHits, and each cell is
            // queued at most once, so count is the number of reachable cells.
            if (ni < 0 || nj < 0 || ni > 7 || nj > 7 || reached[ni][nj])
                continue;
            if (lineHits(scene, first + cell * i, first + cell * j, 0, first + cell * ni,
                         first + cell * nj, 0) == 0)
            {
                reached[ni][nj] = true;
                open.push({ni, nj});
            }
        }
    }
    // All 64 cells are reachable from (0, 0), not just the goal.
    EXPECT_EQ(count, 64);
    EXPECT_TRUE(reached[7][7]);
}

TEST_F(DataFiles, NarrowPassageLetsTheRigidBodyThroughOnlyTurnedRight)
{
    const int scene = load("scenes/narrow_passage.xml");
    EXPECT_EQ(lineHits(scene, -18, 0, 0, 18, 0, 0), 0);
    EXPECT_EQ(lineHits(scene, -18, 5, 0, 18, 5, 0), 1);
    EXPECT_EQ(pointHits(scene, 0, 10, 10), 1); // inside the wall's material
    EXPECT_EQ(pointHits(scene, 0, 0, 0), 0);   // in the hole
    // A point 1.6 off the axis is already in the wall, so the hole is narrower than that along y.
    EXPECT_EQ(pointHits(scene, 0, 1.6f, 0), 1);

    const int robots = group(0);
    ASSERT_EQ(KIN_LoadScene(dataFile("robots/rigid_body.xml").c_str(), robots, 0), KIN_OK);
    const int body = id("Rigid body");
    ASSERT_EQ(KIN_SetGroupPosition(body, 0, 0, 0), KIN_OK);
    EXPECT_EQ(collisions(body, scene), 0);
    ASSERT_EQ(KIN_SetGroupOrientation(body, 0, 0, std::numbers::pi_v<float> / 2), KIN_OK);
    EXPECT_EQ(collisions(body, scene), 1);
    // Away from the wall the turned body is free again, so the collision at the origin comes from
    // the hole, not from the turn itself.
    ASSERT_EQ(KIN_SetGroupPosition(body, -15, 0, 0), KIN_OK);
    EXPECT_EQ(collisions(body, scene), 0);
}

TEST_F(DataFiles, ArmStandsFreeAndBendsIntoAnObstacle)
{
    const int scene = load("scenes/arm_open.xml");
    const int robots = group(0);
    ASSERT_EQ(KIN_LoadScene(dataFile("robots/arm.xml").c_str(), robots, 0), KIN_OK);
    const int arm = id("Arm");
    EXPECT_EQ(collisions(arm, scene), 0);
    // Link 1 turns the arm (at rest along +y at height 2) toward the ball at (4, 3, 5);
    // raising link 2 by atan(3 / 5) then points the arm at the ball's centre.
    const float towardBall = std::atan2(-0.8f, 0.6f);
    ASSERT_EQ(KIN_SetGroupOrientation(id("Arm link1"), 0, 0, towardBall), KIN_OK);
    EXPECT_EQ(collisions(arm, scene), 0);
    ASSERT_EQ(KIN_SetGroupOrientation(id("Arm link2"), std::atan2(3.0f, 5.0f), 0, 0), KIN_OK);
    EXPECT_EQ(collisions(arm, scene), 1);
    // Undoing link 1's yaw while link 2 stays raised clears the collision. This shows link 2 turns
    // with link 1.
    ASSERT_EQ(KIN_SetGroupOrientation(id("Arm link1"), 0, 0, 0), KIN_OK);
    EXPECT_EQ(collisions(arm, scene), 0);
}

} // namespace
} // namespace kinetra::testing
