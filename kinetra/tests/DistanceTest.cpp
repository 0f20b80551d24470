// KIN_GetClosestPairs and KIN_GetPenetrationDepths: distances and witness points known by
// hand, overlapping groups, meshes, and the broadphase against a pair-by-pair minimum.

#include "KinetraTestSupport.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kinetra::testing
{
namespace
{

constexpr float kTolerance = 1e-4f;

void expectPoint(const float* actual, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(actual[0], x, kTolerance) << what;
    EXPECT_NEAR(actual[1], y, kTolerance) << what;
    EXPECT_NEAR(actual[2], z, kTolerance) << what;
}

using Distance = KinetraTest;

TEST_F(Distance, ClosestPairOfPrimitivesWithWitnessPoints)
{
    const int scene = group(0, "scene");
    const int robot = group(0, "robot");
    const int boxObject = box(scene, 2, 2, 2);        // x up to 1
    const int ball = sphere(robot, 0.5f, 3, 0.5f, 0); // nearest point at x = 2.5
    const KIN_Result r = closest(robot, scene);
    EXPECT_NEAR(r.distance, 1.5f, kTolerance);
    expectPoint(r.pointA, 2.5f, 0.5f, 0, "on the robot");
    expectPoint(r.pointB, 1, 0.5f, 0, "on the box");
    EXPECT_EQ(r.groupA, robot);
    EXPECT_EQ(r.objectA, ball);
    EXPECT_EQ(r.groupB, scene);
    EXPECT_EQ(r.objectB, boxObject);
    // Swapping the groups swaps the points.
    const KIN_Result swapped = closest(scene, robot);
    expectPoint(swapped.pointA, 1, 0.5f, 0, "box first");
    expectPoint(swapped.pointB, 2.5f, 0.5f, 0, "robot second");
}

TEST_F(Distance, CylinderDistancesAreTight)
{
    // Cylinder along y of radius 1; a sphere beside it and one above the cap.
    const int scene = group(0);
    cylinder(scene, 1, 4);
    const int robot = group(0);
    sphere(robot, 0.25f, 0, 0, 0);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 0, 0, 3), KIN_OK);
    EXPECT_NEAR(closest(robot, scene).distance, 1.75f, 1e-6f);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 0.5f, 4, 0), KIN_OK);
    EXPECT_NEAR(closest(robot, scene).distance, 1.75f, 1e-6f);
}

TEST_F(Distance, NestedAndRotatedGroupsGiveWorldPoints)
{
    // The box (size 2) sits in a child turned 90 degrees about z at (0, 10, 0) inside a
    // parent at (10, 0, 0): the box occupies x 9..11, y 9..11 in the world.
    const int parent = group(0);
    ASSERT_EQ(KIN_SetGroupPosition(parent, 10, 0, 0), KIN_OK);
    const int child = group(parent);
    ASSERT_EQ(KIN_SetGroupPosition(child, 0, 10, 0), KIN_OK);
    ASSERT_EQ(KIN_SetGroupOrientation(child, 0, 0, std::numbers::pi_v<float> / 2), KIN_OK);
    box(child, 2, 2, 2);
    const int robot = group(0);
    sphere(robot, 1, 10, 15, 0);
    const KIN_Result r = closest(robot, parent);
    EXPECT_NEAR(r.distance, 3, kTolerance);
    expectPoint(r.pointA, 10, 14, 0, "sphere");
    expectPoint(r.pointB, 10, 11, 0, "box face");
}

TEST_F(Distance, OverlappingGroupsReportZero)
{
    const int scene = group(0);
    sphere(scene, 1, 0, 0, 0);
    const int robot = group(0);
    sphere(robot, 1, 1.5f, 0, 0);
    int count = 0;
    ASSERT_EQ(KIN_GetClosestPairs(robot, scene, &count), KIN_OK);
    ASSERT_EQ(count, 1);
    KIN_Result r{};
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_EQ(r.distance, 0.0f);
    EXPECT_EQ(r.pointA[0], r.pointB[0]);
    EXPECT_GE(r.pointA[0], 0.5f - kTolerance);
    EXPECT_LE(r.pointA[0], 1.0f + kTolerance);
}

TEST_F(Distance, PenetrationOfTwoSpheres)
{
    const int scene = group(0);
    sphere(scene, 1, 0, 0, 0);
    const int robot = group(0);
    sphere(robot, 1, 0, 0, 0);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 1.5f, 0, 0), KIN_OK);
    int count = 0;
    ASSERT_EQ(KIN_GetPenetrationDepths(robot, scene, &count), KIN_OK);
    ASSERT_EQ(count, 1);
    KIN_Result r{};
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_NEAR(r.distance, 0.5f, kTolerance);
    // The robot's deepest point inside the obstacle, then the obstacle's inside the robot:
    // moving the robot by B - A separates them.
    expectPoint(r.pointA, 0.5f, 0, 0, "robot side");
    expectPoint(r.pointB, 1, 0, 0, "obstacle side");

    ASSERT_EQ(KIN_SetGroupPosition(robot, 2.5f, 0, 0), KIN_OK);
    EXPECT_EQ(KIN_GetPenetrationDepths(robot, scene, &count), KIN_GROUPS_DO_NOT_OVERLAP);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(KIN_GetResults(&r, 1), 0);
}

TEST_F(Distance, PenetrationPicksTheDeepestPairAndSeparates)
{
    // Boxes and cylinders: moving the robot by B - A must leave it touching at most.
    const int scene = group(0);
    box(scene, 4, 1, 4, 0, -0.5f, 0);  // floor, top at y = 0
    cylinder(scene, 0.5f, 4, 3, 2, 0); // pillar at x = 3
    const int robot = group(0);
    box(robot, 1, 1, 1);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 0, 0.3f, 0), KIN_OK); // 0.2 into the floor
    int count = 0;
    ASSERT_EQ(KIN_GetPenetrationDepths(robot, scene, &count), KIN_OK);
    KIN_Result r{};
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_NEAR(r.distance, 0.2f, kTolerance);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 2.2f, 1.5f, 0), KIN_OK); // 0.2 into the pillar
    ASSERT_EQ(KIN_GetPenetrationDepths(robot, scene, &count), KIN_OK);
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_NEAR(r.distance, 0.2f, kTolerance);
    const float moveX = r.pointB[0] - r.pointA[0];
    const float moveY = r.pointB[1] - r.pointA[1];
    ASSERT_EQ(KIN_SetGroupPosition(robot, 2.2f + 1.01f * moveX, 1.5f + 1.01f * moveY, 0), KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 0);
}

TEST_F(Distance, SphereAgainstAMeshIsExact)
{
    TemporaryDirectory directory;
    directory.write("cube.obj", cubeObj());
    const std::string file = directory.write(
        "scene.xml", "<scene><group position=\"0 0 0\"><mesh file=\"cube.obj\"/></group></scene>");
    const int scene = group(0);
    ASSERT_EQ(KIN_LoadScene(file.c_str(), scene, 0), KIN_OK) << KIN_LastErrorText();
    const int robot = group(0);
    sphere(robot, 0.5f, 0, 0, 0);

    ASSERT_EQ(KIN_SetGroupPosition(robot, 3, 0.2f, 0), KIN_OK);
    KIN_Result r = closest(robot, scene);
    EXPECT_NEAR(r.distance, 1.5f, kTolerance);
    expectPoint(r.pointA, 2.5f, 0.2f, 0, "sphere");
    expectPoint(r.pointB, 1, 0.2f, 0, "mesh");

    // 0.3 deep through the face x = 1.
    ASSERT_EQ(KIN_SetGroupPosition(robot, 1.2f, 0.2f, 0), KIN_OK);
    int count = 0;
    ASSERT_EQ(KIN_GetPenetrationDepths(robot, scene, &count), KIN_OK);
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_NEAR(r.distance, 0.3f, kTolerance);
    expectPoint(r.pointA, 0.7f, 0.2f, 0, "sphere side");
    expectPoint(r.pointB, 1, 0.2f, 0, "mesh side");
    // Centre inside the closed mesh: depth = distance to the surface + radius.
    ASSERT_EQ(KIN_SetGroupPosition(robot, 0.8f, 0.2f, 0), KIN_OK);
    ASSERT_EQ(KIN_GetPenetrationDepths(robot, scene, &count), KIN_OK);
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_NEAR(r.distance, 0.7f, kTolerance);
}

TEST_F(Distance, MeshPairsFindADepth)
{
    TemporaryDirectory directory;
    directory.write("cube.obj", cubeObj());
    const std::string file =
        directory.write("scene.xml", "<scene><group><mesh file=\"cube.obj\"/></group></scene>");
    const int scene = group(0);
    ASSERT_EQ(KIN_LoadScene(file.c_str(), scene, 0), KIN_OK) << KIN_LastErrorText();
    const int robot = group(0);
    ASSERT_EQ(KIN_LoadScene(file.c_str(), robot, 0), KIN_OK);
    ASSERT_EQ(KIN_SetGroupScaling(robot, 0.25f, 0.25f, 0.25f), KIN_OK); // side 0.5
    // A corner of the small cube 0.1 deep inside the big one.
    ASSERT_EQ(KIN_SetGroupPosition(robot, 1.15f, 1.15f, 1.15f), KIN_OK);
    int count = 0;
    ASSERT_EQ(KIN_GetPenetrationDepths(robot, scene, &count), KIN_OK);
    KIN_Result r{};
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_NEAR(r.distance, 0.1f, kTolerance);
    // A corner of either cube lies 0.1 inside the other; either way B - A moves the robot
    // out along one axis.
    const float move[3] = {r.pointB[0] - r.pointA[0], r.pointB[1] - r.pointA[1],
                           r.pointB[2] - r.pointA[2]};
    EXPECT_NEAR(std::hypot(move[0], move[1], move[2]), 0.1f, kTolerance);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 1.15f + 1.01f * move[0], 1.15f + 1.01f * move[1],
                                   1.15f + 1.01f * move[2]),
              KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 0);
    // A box primitive against the mesh.
    const int block = group(0);
    box(block, 1, 1, 1, 1.3f, 0, 0); // 0.2 into the face x = 1
    ASSERT_EQ(KIN_GetPenetrationDepths(block, scene, &count), KIN_OK);
    ASSERT_EQ(KIN_GetResults(&r, 1), 1);
    EXPECT_NEAR(r.distance, 0.2f, kTolerance);
}

TEST_F(Distance, BroadphaseAgreesWithThePairByPairMinimum)
{
    std::mt19937 random(99);
    std::uniform_real_distribution<float> position(-15.0f, 15.0f);
    std::uniform_real_distribution<float> size(0.3f, 2.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.28f);
    const int scene = group(0);
    std::vector<int> parts;
    for (int i = 0; i < 40; ++i)
    {
        const int part = group(scene);
        parts.push_back(part);
        ASSERT_EQ(KIN_SetGroupPosition(part, position(random), position(random), position(random)),
                  KIN_OK);
        ASSERT_EQ(KIN_SetGroupOrientation(part, angle(random), angle(random), angle(random)),
                  KIN_OK);
        if (i % 3 == 0)
            sphere(part, size(random), 0, 0, 0);
        else if (i % 3 == 1)
            box(part, size(random), size(random), size(random));
        else
            cylinder(part, size(random) / 2, size(random));
    }
    const int robot = group(0);
    box(robot, 1, 0.5f, 2);
    sphere(robot, 0.4f, 1, 0, 0);
    for (int trial = 0; trial < 100; ++trial)
    {
        ASSERT_EQ(KIN_SetGroupPosition(robot, position(random), position(random), position(random)),
                  KIN_OK);
        ASSERT_EQ(KIN_SetGroupOrientation(robot, angle(random), angle(random), angle(random)),
                  KIN_OK);
        float expected = 3.4e38f;
        for (int part : parts)
            expected = std::min(expected, closest(robot, part).distance);
        EXPECT_NEAR(closest(robot, scene).distance, expected, 1e-5f) << trial;
    }
}

using BodyDistances = KinetraTest;

TEST_F(BodyDistances, EachBodyMeasuresOnlyItsOwnObjectsLessTheClearance)
{
    const int scene = group(0, "scene");
    box(scene, 2, 2, 2); // x up to 1
    // A base at x = 4 with a child body reaching to x = 1.5 and an empty joint group.
    const int robot = group(0, "robot");
    sphere(robot, 0.5f, 4, 0, 0);
    const int joint = group(robot, "joint");
    const int link = group(joint, "link");
    sphere(link, 0.5f, 2, 0, 0);
    ASSERT_EQ(KIN_SetGroupClearance(joint, 0.25f), KIN_OK);

    int groups[4] = {0, 0, 0, 0};
    float distances[4] = {0, 0, 0, 0};
    int count = -1;
    ASSERT_EQ(KIN_GetBodyDistances(robot, scene, 4, nullptr, groups, distances, &count), KIN_OK);
    ASSERT_EQ(count, 2); // the joint holds no object of its own
    EXPECT_EQ(groups[0], robot);
    EXPECT_NEAR(distances[0], 2.5f, kTolerance);
    EXPECT_EQ(groups[1], link);
    EXPECT_NEAR(distances[1], 0.5f - 0.25f, kTolerance);

    // Overlap gives 0 less the clearance; a smaller capacity still counts every body.
    ASSERT_EQ(KIN_SetGroupPosition(link, -1.0f, 0, 0), KIN_OK);
    ASSERT_EQ(KIN_GetBodyDistances(robot, scene, 4, nullptr, groups, distances, &count), KIN_OK);
    EXPECT_NEAR(distances[1], -0.25f, kTolerance);
    ASSERT_EQ(KIN_GetBodyDistances(robot, scene, 0, nullptr, nullptr, nullptr, &count), KIN_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(KIN_GetBodyDistances(robot, link, 4, nullptr, groups, distances, &count),
              KIN_GROUPS_IN_SAME_SUBTREE);

    // A limit below a body's distance may stand in for it; one above leaves it exact.
    ASSERT_EQ(KIN_SetGroupPosition(link, 0, 0, 0), KIN_OK);
    const float limits[2] = {1.0f, 3.0f};
    ASSERT_EQ(KIN_GetBodyDistances(robot, scene, 2, limits, groups, distances, &count), KIN_OK);
    EXPECT_GE(distances[0], 1.0f - kTolerance);
    EXPECT_LE(distances[0], 2.5f + kTolerance);
    EXPECT_NEAR(distances[1], 0.25f, kTolerance);
}

TEST_F(BodyDistances, ReachBoundsEveryPointUnderAnyRotationBelowTheGroup)
{
    // An arm: the shoulder at (0, 0, 1) carries a link whose box reaches from y = 0 to 4 and
    // an elbow at y = 4 whose sphere of radius 0.5 sits at y = 2 in its own frame.
    const int base = group(0, "base");
    box(base, 1, 1, 1);
    const int shoulder = group(base, "shoulder");
    ASSERT_EQ(KIN_SetGroupPosition(shoulder, 0, 0, 1), KIN_OK);
    box(shoulder, 0.5f, 4, 0.5f, 0, 2, 0);
    const int elbow = group(shoulder, "elbow");
    ASSERT_EQ(KIN_SetGroupPosition(elbow, 0, 4, 0), KIN_OK);
    sphere(elbow, 0.5f, 0, 2, 0);
    ASSERT_EQ(KIN_SetGroupOrientation(elbow, 1.0f, 0, 0), KIN_OK); // rotations change nothing

    float shift = 0, reach = 0;
    ASSERT_EQ(KIN_GetBodyReach(shoulder, shoulder, &shift, &reach), KIN_OK);
    EXPECT_FLOAT_EQ(shift, 1.0f);
    EXPECT_NEAR(reach, 2.0f + 0.5f * std::sqrt(0.25f + 16.0f + 0.25f), kTolerance);
    ASSERT_EQ(KIN_GetBodyReach(shoulder, elbow, &shift, &reach), KIN_OK);
    EXPECT_NEAR(reach, 4.0f + 2.0f + 0.5f, kTolerance);
    ASSERT_EQ(KIN_GetBodyReach(base, elbow, &shift, &reach), KIN_OK);
    EXPECT_NEAR(reach, 1.0f + 4.0f + 2.5f, kTolerance);

    // Scaling the shoulder by 2 doubles the elbow's offset and its sphere.
    ASSERT_EQ(KIN_SetGroupScaling(shoulder, 2, 2, 2), KIN_OK);
    ASSERT_EQ(KIN_GetBodyReach(shoulder, elbow, &shift, &reach), KIN_OK);
    EXPECT_NEAR(reach, 8.0f + 5.0f, kTolerance);
    ASSERT_EQ(KIN_GetBodyReach(elbow, elbow, &shift, &reach), KIN_OK);
    EXPECT_FLOAT_EQ(shift, 2.0f);

    EXPECT_EQ(KIN_GetBodyReach(elbow, shoulder, &shift, &reach), KIN_ILLEGAL_VALUE);
    EXPECT_EQ(KIN_GetBodyReach(0, base, &shift, &reach), KIN_ILLEGAL_VALUE);
}

} // namespace
} // namespace kinetra::testing
