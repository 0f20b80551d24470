// KIN_CheckGroupCollision: hand-computed cases, placement (nested, rotated, scaled groups),
// clearance, and broadphase results against pair-by-pair and analytic oracles.

#include "KinetraTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace kinetra::testing
{
namespace
{

constexpr float kPi = std::numbers::pi_v<float>;

using GroupCollision = KinetraTest;

// A unit sphere at the origin against a robot shape moved along x.
TEST_F(GroupCollision, TouchingCollidesAndBarelyMissingDoesNot)
{
    struct Setup
    {
        const char* name;
        std::function<void(int)> makeObstacle;
        std::function<void(int)> makeRobot;
        float touchAt; // robot x where the two surfaces touch
        // Pairs solved iteratively (here a cylinder against a box) may miss a touch
        // shallower than about 1e-7: they are checked at a depth of 1e-6.
        float touchDepth = 0.0f;
    };
    const std::vector<Setup> setups = {
        {"sphere-sphere", [](int g) { sphere(g, 1, 0, 0, 0); },
         [](int g) { sphere(g, 0.5f, 0, 0, 0); }, 1.5f},
        {"box-box", [](int g) { box(g, 2, 2, 2); }, [](int g) { box(g, 1, 1, 1); }, 1.5f},
        {"box-sphere", [](int g) { box(g, 2, 2, 2); }, [](int g) { sphere(g, 0.5f, 0, 0, 0); },
         1.5f},
        {"cylinder-sphere", [](int g) { cylinder(g, 1, 4); },
         [](int g) { sphere(g, 0.5f, 0, 0, 0); }, 1.5f},
        {"cylinder-box", [](int g) { cylinder(g, 1, 4); }, [](int g) { box(g, 1, 1, 1); }, 1.5f,
         1e-6f},
        {"flat box-sphere", [](int g) { box(g, 0, 4, 4); }, [](int g) { sphere(g, 0.5f, 0, 0, 0); },
         0.5f},
    };
    for (const Setup& setup : setups)
    {
        const int obstacle = group(0);
        const int robot = group(0);
        setup.makeObstacle(obstacle);
        setup.makeRobot(robot);
        ASSERT_EQ(KIN_SetGroupPosition(robot, setup.touchAt - 1e-3f, 0, 0), KIN_OK);
        EXPECT_EQ(collisions(robot, obstacle), 1) << setup.name << " overlapping";
        ASSERT_EQ(KIN_SetGroupPosition(robot, setup.touchAt + 1e-3f, 0, 0), KIN_OK);
        EXPECT_EQ(collisions(robot, obstacle), 0) << setup.name << " barely missing";
        ASSERT_EQ(KIN_SetGroupPosition(robot, setup.touchAt - setup.touchDepth, 0, 0), KIN_OK);
        EXPECT_EQ(collisions(robot, obstacle), 1) << setup.name << " touching";
        EXPECT_EQ(collisions(obstacle, robot), 1) << setup.name << " touching, swapped";
    }
}

TEST_F(GroupCollision, NestedGroupsComposeTheirPlacements)
{
    // parent at (10, 0, 0) turned 90 degrees about z; child at (0, 5, 0) in the parent's
    // frame; the sphere at (1, 0, 0) in the child's frame.
    // World: (10, 0, 0) + Rz(90) * ((0, 5, 0) + (1, 0, 0)) = (10 - 5, 1, 0) = (5, 1, 0).
    const int parent = group(0, "parent");
    const int child = group(parent, "child");
    ASSERT_EQ(KIN_SetGroupPosition(parent, 10, 0, 0), KIN_OK);
    ASSERT_EQ(KIN_SetGroupOrientation(parent, 0, 0, kPi / 2), KIN_OK);
    ASSERT_EQ(KIN_SetGroupPosition(child, 0, 5, 0), KIN_OK);
    sphere(child, 0.5f, 1, 0, 0);
    const int probe = group(0, "probe");
    sphere(probe, 0.1f, 0, 0, 0);

    ASSERT_EQ(KIN_SetGroupPosition(probe, 5, 1.55f, 0), KIN_OK);
    EXPECT_EQ(collisions(probe, parent), 1);
    ASSERT_EQ(KIN_SetGroupPosition(probe, 5, 1.65f, 0), KIN_OK);
    EXPECT_EQ(collisions(probe, parent), 0);
    // Moving the parent moves the child's objects with it.
    ASSERT_EQ(KIN_SetGroupPosition(parent, 10, 10, 0), KIN_OK);
    ASSERT_EQ(KIN_SetGroupPosition(probe, 5, 11.55f, 0), KIN_OK);
    EXPECT_EQ(collisions(probe, parent), 1);
    EXPECT_EQ(pointHits(parent, 5, 11, 0), 1);
}

TEST_F(GroupCollision, OrientationAndQuaternionFollowTheRollPitchYawConvention)
{
    // A bar along x of length 10; yaw 90 degrees turns it onto y, pitch 90 degrees onto -z,
    // roll leaves it. The quaternion of the same rotation gives the same answer, and the
    // rotation set last wins.
    const int bar = group(0, "bar");
    box(bar, 10, 0.2f, 0.2f);
    struct Case
    {
        float roll, pitch, yaw;
        float px, py, pz; // a point near the bar's +end
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 4.9f, 0, 0},
        {kPi / 2, 0, 0, 4.9f, 0, 0},
        {0, 0, kPi / 2, 0, 4.9f, 0},
        {0, kPi / 2, 0, 0, 0, -4.9f},
        {0, kPi / 2, kPi / 2, 0, 0, -4.9f},
        {kPi / 2, 0, kPi / 2, 0, 4.9f, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(KIN_SetGroupOrientation(bar, c.roll, c.pitch, c.yaw), KIN_OK);
        EXPECT_EQ(pointHits(bar, c.px, c.py, c.pz), 1) << c.roll << " " << c.pitch << " " << c.yaw;
        const double c1 = std::cos(c.roll / 2), s1 = std::sin(c.roll / 2);
        const double c2 = std::cos(c.pitch / 2), s2 = std::sin(c.pitch / 2);
        const double c3 = std::cos(c.yaw / 2), s3 = std::sin(c.yaw / 2);
        ASSERT_EQ(KIN_SetGroupQuaternion(bar, s1 * c2 * c3 - c1 * s2 * s3,
                                         c1 * s2 * c3 + s1 * c2 * s3, c1 * c2 * s3 - s1 * s2 * c3,
                                         c1 * c2 * c3 + s1 * s2 * s3),
                  KIN_OK);
        EXPECT_EQ(pointHits(bar, c.px, c.py, c.pz), 1);
    }
    ASSERT_EQ(KIN_SetGroupQuaternion(bar, 0, 0, std::sin(kPi / 4), std::cos(kPi / 4)), KIN_OK);
    EXPECT_EQ(pointHits(bar, 0, 4.9f, 0), 1);
    ASSERT_EQ(KIN_SetGroupOrientation(bar, 0, 0, 0), KIN_OK);
    EXPECT_EQ(pointHits(bar, 0, 4.9f, 0), 0);
}

TEST_F(GroupCollision, RotatedBoxesUseTheirTightBounds)
{
    // A thin wall rotated slightly: its loose bounding cube would reach the probe.
    const int scene = group(0, "scene");
    for (int i = 0; i < 12; ++i) // enough objects for the broadphase tree
    {
        const int wall = group(scene);
        ASSERT_EQ(KIN_SetGroupPosition(wall, 0, 0, 10.0f * i), KIN_OK);
        ASSERT_EQ(KIN_SetGroupOrientation(wall, 0, 0, 0.01f), KIN_OK);
        box(wall, 10, 3, 0.1f);
    }
    const int robot = group(0, "robot");
    sphere(robot, 0.5f, 0, 0, 0);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 0, 0, 0.6f), KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 0);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 0, 0, 0.5f), KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 1);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 4.9f, 0.049f + 1.5f + 0.45f, 20.0f), KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 1);
    ASSERT_EQ(KIN_SetGroupPosition(robot, 4.9f, 0.049f + 1.5f + 0.55f, 20.0f), KIN_OK);
    EXPECT_EQ(collisions(robot, scene), 0);
}

TEST_F(GroupCollision, ScaledGroupsScaleEveryShape)
{
    const int scene = group(0, "scene");
    ASSERT_EQ(KIN_SetGroupScaling(scene, 3, 1, 2), KIN_OK);
    sphere(scene, 1, 0, 0, 0); // an ellipsoid with radii 3, 1, 2
    const int robot = group(0, "robot");
    sphere(robot, 0.5f, 0, 0, 0);
    struct Case
    {
        float x, y, z;
        int expected;
    };
    const std::vector<Case> cases = {
        {3.45f, 0, 0, 1}, {3.55f, 0, 0, 0}, {0, 1.45f, 0, 1},
        {0, 1.55f, 0, 0}, {0, 0, 2.45f, 1}, {0, 0, 2.55f, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(KIN_SetGroupPosition(robot, c.x, c.y, c.z), KIN_OK);
        EXPECT_EQ(collisions(robot, scene), c.expected) << c.x << " " << c.y << " " << c.z;
    }
    // A rotated group inside a non-uniformly scaled one: the box becomes a parallelepiped.
    // Box 2 x 2 x 2 turned 45 degrees about z, then stretched by 3 along x: its corner on
    // the x axis lies at sqrt(2) * 3 = 4.243.
    const int stretched = group(0, "stretched");
    ASSERT_EQ(KIN_SetGroupScaling(stretched, 3, 1, 1), KIN_OK);
    const int turned = group(stretched, "turned");
    ASSERT_EQ(KIN_SetGroupOrientation(turned, 0, 0, kPi / 4), KIN_OK);
    box(turned, 2, 2, 2);
    EXPECT_EQ(pointHits(stretched, 4.2f, 0, 0), 1);
    EXPECT_EQ(pointHits(stretched, 4.3f, 0, 0), 0);
    // On the y axis the corner stays at sqrt(2) = 1.414.
    EXPECT_EQ(pointHits(stretched, 0, 1.4f, 0), 1);
    EXPECT_EQ(pointHits(stretched, 0, 1.43f, 0), 0);
    const int probe = group(0, "probe");
    sphere(probe, 0.1f, 0, 0, 0);
    ASSERT_EQ(KIN_SetGroupPosition(probe, 4.3f, 0, 0), KIN_OK);
    EXPECT_EQ(collisions(probe, stretched), 1);
    ASSERT_EQ(KIN_SetGroupPosition(probe, 4.4f, 0, 0), KIN_OK);
    EXPECT_EQ(collisions(probe, stretched), 0);
    // Scaling changes again: the shape follows.
    ASSERT_EQ(KIN_SetGroupScaling(stretched, 1, 1, 1), KIN_OK);
    EXPECT_EQ(pointHits(stretched, 1.4f, 0, 0), 1);
    EXPECT_EQ(pointHits(stretched, 1.43f, 0, 0), 0);
}

TEST_F(GroupCollision, ObjectQuaternionTurnsAboutTheObjectCentre)
{
    // A tube from (0, 0, 0) to (4, 0, 0) drawn as a cylinder of length 4 centred at (2, 0, 0)
    // whose y axis is turned onto x (a quarter turn about -z).
    const int tubes = group(0);
    const int tube = cylinder(tubes, 0.1f, 4, 2, 0, 0);
    EXPECT_EQ(pointHits(tubes, 2, 1.9f, 0), 1);
    ASSERT_EQ(KIN_SetObjectQuaternion(tube, 0, 0, -std::sin(kPi / 4), std::cos(kPi / 4)), KIN_OK);
    EXPECT_EQ(pointHits(tubes, 2, 1.9f, 0), 0);
    EXPECT_EQ(pointHits(tubes, 0.05f, 0, 0), 1);
    EXPECT_EQ(pointHits(tubes, 3.95f, 0.05f, 0), 1);
    EXPECT_EQ(pointHits(tubes, 4.05f, 0, 0), 0);
    const int probe = group(0);
    sphere(probe, 0.1f, 3, 0.25f, 0);
    EXPECT_EQ(collisions(probe, tubes), 0);
    ASSERT_EQ(KIN_SetGroupPosition(probe, 0, -0.1f, 0), KIN_OK);
    EXPECT_EQ(collisions(probe, tubes), 1);
}

TEST_F(GroupCollision, ClonesOfScaledGroupsCollideLikeTheOriginal)
{
    const int robot = group(0, "robot");
    const int body = group(robot, "body");
    ASSERT_EQ(KIN_SetGroupScaling(body, 2, 1, 1), KIN_OK);
    box(body, 1, 1, 1); // 2 x 1 x 1
    const int scene = group(0, "scene");
    sphere(scene, 0.5f, 0, 0, 0);
    int copy = 0;
    ASSERT_EQ(KIN_CloneGroupRecursive(&copy, robot, 0, 1, &robot, 0, 1, 0), KIN_OK);
    for (const int g : {robot, copy})
    {
        ASSERT_EQ(KIN_SetGroupPosition(g, 1.45f, 0, 0), KIN_OK);
        EXPECT_EQ(collisions(g, scene), 1);
        ASSERT_EQ(KIN_SetGroupPosition(g, 1.55f, 0, 0), KIN_OK);
        EXPECT_EQ(collisions(g, scene), 0);
        ASSERT_EQ(KIN_SetGroupPosition(g, 10, 0, 0), KIN_OK);
    }
}

TEST_F(GroupCollision, ClearanceMakesClosePairsCollide)
{
    // Two spheres 0.5 apart; in the second round the scene has enough objects for the
    // broadphase tree.
    for (const int extraObstacles : {0, 20})
    {
        const int scene = group(0);
        sphere(scene, 1, 0, 0, 0);
        for (int i = 0; i < extraObstacles; ++i)
            box(scene, 1, 1, 1, 100.0f + 3 * i, 0, 0);
        const int robot = group(0);
        const int link = group(robot);
        sphere(link, 1, 0, 0, 0);
        ASSERT_EQ(KIN_SetGroupPosition(robot, 2.5f, 0, 0), KIN_OK);
        EXPECT_EQ(collisions(robot, scene), 0);
        ASSERT_EQ(KIN_SetGroupClearance(robot, 0.45f), KIN_OK);
        EXPECT_EQ(collisions(robot, scene), 0);
        ASSERT_EQ(KIN_SetGroupClearance(robot, 0.55f), KIN_OK);
        EXPECT_EQ(collisions(robot, scene), 1) << extraObstacles;
        EXPECT_EQ(collisions(scene, robot), 1);
        // Clearance on the obstacle side counts the same way.
        ASSERT_EQ(KIN_SetGroupClearance(robot, 0), KIN_OK);
        EXPECT_EQ(collisions(robot, scene), 0);
        ASSERT_EQ(KIN_SetGroupClearance(scene, 0.55f), KIN_OK);
        EXPECT_EQ(collisions(robot, scene), 1);
        ASSERT_EQ(KIN_SetGroupClearance(scene, 0), KIN_OK);
        // Clearance does not change distances.
        EXPECT_NEAR(closest(robot, scene).distance, 0.5f, 1e-5f);
    }
}

TEST_F(GroupCollision, ModeOneCountsEveryCollidingPair)
{
    const int scene = group(0);
    for (int i = 0; i < 5; ++i)
        sphere(scene, 1, 3.0f * i, 0, 0);
    const int robot = group(0);
    box(robot, 14, 0.5f, 0.5f, 6, 0, 0); // through all five
    sphere(robot, 0.5f, 6, 1.2f, 0);     // touches the middle one only
    EXPECT_EQ(collisions(robot, scene, 1), 6);
    EXPECT_EQ(collisions(robot, scene, 0), 1);
}

TEST_F(GroupCollision, MovingOneGroupLeavesTheOthersCachesRight)
{
    const int scene = group(0, "scene");
    for (int i = 0; i < 10; ++i)
        box(scene, 1, 1, 1, 2.0f * i, 0, 0);
    const int robotA = group(0, "a");
    const int robotB = group(0, "b");
    sphere(robotA, 0.2f, 0, 0, 0);
    sphere(robotB, 0.2f, 0, 0, 0);
    for (int step = 0; step < 40; ++step)
    {
        const float x = 0.25f * step;
        ASSERT_EQ(KIN_SetGroupPosition(robotA, x, 0, 0), KIN_OK);
        // Inside a box when |x - 2k| <= 0.5 + 0.2.
        const float toBox = std::abs(x - 2.0f * std::round(x / 2.0f));
        EXPECT_EQ(collisions(robotA, scene), toBox <= 0.7f ? 1 : 0) << x;
        EXPECT_EQ(collisions(robotB, scene), 1) << x;
    }
    // Moving the scene itself.
    ASSERT_EQ(KIN_SetGroupPosition(scene, 0, 5, 0), KIN_OK);
    EXPECT_EQ(collisions(robotB, scene), 0);
    ASSERT_EQ(KIN_SetGroupPosition(robotB, 0, 5, 0), KIN_OK);
    EXPECT_EQ(collisions(robotB, scene), 1);
}

// A move reaches the groups and objects below the moved group only when they are next asked
// for. Moves of one random group of a tree at a time, with queries on groups at every depth
// in between, must answer as a copy of the tree whose every group is placed anew before each
// query.
TEST_F(GroupCollision, MovesAtAnyDepthReachEveryQueryBelow)
{
    std::mt19937 random(20261213);
    std::uniform_real_distribution<float> position(-4.0f, 4.0f);
    std::uniform_real_distribution<float> angle(0.0f, 2.0f * kPi);
    std::uniform_real_distribution<float> clearance(0.0f, 0.3f);

    const int scene = group(0, "scene");
    for (int i = 0; i < 24; ++i)
        box(scene, 1.0f, 0.5f, 2.0f, position(random), position(random), position(random));

    // parent[i] is the index of group i's parent in the tree; -1 the root (below group 0).
    const std::vector<int> parent = {-1, 0, 0, 1, 3};
    struct Placement
    {
        float x = 0, y = 0, z = 0, roll = 0, pitch = 0, yaw = 0, clearance = 0;
    };
    std::vector<Placement> placements(parent.size());
    std::vector<int> moved, fresh;
    for (std::size_t i = 0; i < parent.size(); ++i)
    {
        moved.push_back(group(parent[i] < 0 ? 0 : moved[parent[i]]));
        fresh.push_back(group(parent[i] < 0 ? 0 : fresh[parent[i]]));
        for (const int g : {moved[i], fresh[i]})
            if (i % 2 == 0)
                sphere(g, 0.4f, 0.3f, 0, 0);
            else
                box(g, 0.6f, 0.3f, 0.9f, 0, 0.2f, 0);
    }
    const auto place = [](int g, const Placement& p)
    {
        ASSERT_EQ(KIN_SetGroupPosition(g, p.x, p.y, p.z), KIN_OK);
        ASSERT_EQ(KIN_SetGroupOrientation(g, p.roll, p.pitch, p.yaw), KIN_OK);
        ASSERT_EQ(KIN_SetGroupClearance(g, p.clearance), KIN_OK);
    };

    int hits = 0, misses = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        const std::size_t which = random() % parent.size();
        Placement& p = placements[which];
        // Groups below the root stay near their parent, so that the tree holds together.
        const float reach = parent[which] < 0 ? 1.0f : 0.3f;
        p = {reach * position(random),
             reach * position(random),
             reach * position(random),
             angle(random),
             angle(random),
             angle(random),
             trial % 3 == 0 ? clearance(random) : 0.0f};
        place(moved[which], p);
        for (std::size_t i = 0; i < parent.size(); ++i)
            place(fresh[i], placements[i]);
        for (std::size_t i = 0; i < parent.size(); ++i)
        {
            const int expected = collisions(fresh[i], scene, 1);
            EXPECT_EQ(collisions(moved[i], scene, 1), expected)
                << "trial " << trial << " group " << i;
            EXPECT_FLOAT_EQ(closest(moved[i], scene).distance, closest(fresh[i], scene).distance)
                << "trial " << trial << " group " << i;
            (expected > 0 ? hits : misses) += 1;
        }
    }
    EXPECT_GT(hits, 100); // both answers occur often
    EXPECT_GT(misses, 100);
}

// Random placements with a fixed seed: the broadphase answer equals the count of
// pair-by-pair tests (every object alone in a group of its own), and for spheres the
// analytic answer.
TEST_F(GroupCollision, BroadphaseAgreesWithPairByPairAndAnalyticOracles)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> position(-10.0f, 10.0f);
    std::uniform_real_distribution<float> size(0.3f, 3.0f);
    std::uniform_real_distribution<float> angle(0.0f, 2.0f * kPi);

    const int scene = group(0, "scene");
    std::vector<int> sceneParts;
    std::vector<std::array<float, 4>> sceneSpheres; // x, y, z, r of the sphere obstacles
    for (int i = 0; i < 60; ++i)
    {
        const int part = group(scene);
        sceneParts.push_back(part);
        const float x = position(random), y = position(random), z = position(random);
        ASSERT_EQ(KIN_SetGroupPosition(part, x, y, z), KIN_OK);
        ASSERT_EQ(KIN_SetGroupOrientation(part, angle(random), angle(random), angle(random)),
                  KIN_OK);
        switch (i % 3)
        {
        case 0:
        {
            const float r = size(random) / 2;
            sphere(part, r, 0, 0, 0);
            sceneSpheres.push_back({x, y, z, r});
            break;
        }
        case 1:
            box(part, size(random), size(random), size(random));
            break;
        default:
            cylinder(part, size(random) / 2, size(random));
            break;
        }
    }
    const int robot = group(0, "robot");
    std::vector<int> robotParts;
    for (int i = 0; i < 3; ++i)
    {
        const int part = group(robot);
        robotParts.push_back(part);
        ASSERT_EQ(KIN_SetGroupPosition(part, 1.5f * i, 0, 0), KIN_OK);
    }
    sphere(robotParts[0], 1.0f, 0, 0, 0);
    box(robotParts[1], 1.0f, 2.0f, 0.5f);
    cylinder(robotParts[2], 0.4f, 2.0f);

    int totalHits = 0;
    for (int trial = 0; trial < 150; ++trial)
    {
        const float x = position(random), y = position(random), z = position(random);
        ASSERT_EQ(KIN_SetGroupPosition(robot, x, y, z), KIN_OK);
        ASSERT_EQ(KIN_SetGroupOrientation(robot, angle(random), angle(random), angle(random)),
                  KIN_OK);
        int expected = 0;
        for (int robotPart : robotParts)
            for (int scenePart : sceneParts)
                expected += collisions(robotPart, scenePart);
        EXPECT_EQ(collisions(robot, scene, 1), expected) << "trial " << trial;
        EXPECT_EQ(collisions(robot, scene, 0), expected > 0 ? 1 : 0) << "trial " << trial;
        totalHits += expected;

        // The robot's sphere (centre = robot position) against the sphere obstacles.
        int sphereHits = 0;
        bool tooCloseToCall = false; // within float rounding of touching
        for (const auto& s : sceneSpheres)
        {
            const float d = std::hypot(s[0] - x, s[1] - y, s[2] - z);
            tooCloseToCall = tooCloseToCall || std::abs(d - (s[3] + 1.0f)) < 1e-4f;
            if (d < s[3] + 1.0f)
                ++sphereHits;
        }
        if (tooCloseToCall)
            continue;
        int count = 0;
        for (std::size_t i = 0; i < sceneParts.size(); i += 3)
            count += collisions(robotParts[0], sceneParts[i]);
        EXPECT_EQ(count, sphereHits) << "trial " << trial;
    }
    EXPECT_GT(totalHits, 20); // the placements do test collisions
}

} // namespace
} // namespace kinetra::testing
