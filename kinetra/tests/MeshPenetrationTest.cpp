// Depth and distance queries of the rigid body (a mesh rod with a box cross-bar) in the
// narrow-passage scene (a closed mesh wall and primitive obstacles): every pose gets an
// answer. The collision library's expanding-polytope penetration solver, which can fail an
// internal assertion and end the process, is never asked.

#include "KinetraTestSupport.h"

#include <cmath>
#include <iterator>
#include <random>
#include <string>

namespace kinetra::testing
{
namespace
{

std::string dataFile(const std::string& name)
{
    return std::string(KINETRA_SOURCE_DIR) + "/" + name;
}

class MeshPenetration : public KinetraTest
{
protected:
    void SetUp() override
    {
        KinetraTest::SetUp();
        scene_ = group(0);
        ASSERT_EQ(KIN_LoadScene(dataFile("scenes/narrow_passage.xml").c_str(), scene_, 0), KIN_OK)
            << KIN_LastErrorText();
        const int robots = group(0);
        ASSERT_EQ(KIN_LoadScene(dataFile("robots/rigid_body.xml").c_str(), robots, 0), KIN_OK)
            << KIN_LastErrorText();
        ASSERT_EQ(KIN_GetID(&body_, "Rigid body"), KIN_OK);
    }

    void place(float x, float y, float z, float rx, float ry, float rz) const
    {
        ASSERT_EQ(KIN_SetGroupPosition(body_, x, y, z), KIN_OK);
        ASSERT_EQ(KIN_SetGroupOrientation(body_, rx, ry, rz), KIN_OK);
    }

    int scene_ = -1;
    int body_ = -1;
};

TEST_F(MeshPenetration, RigidBodyCuttingIntoTheWallGetsADepthAtEveryPose)
{
    // Poses across the wall (x from -0.5 to 0.5, a 3 x 3 hole at the centre): through the
    // solid part, across the rim of the hole, turned and tilted.
    int overlapping = 0;
    for (float x : {-2.0f, -1.2f, -0.3f, 0.0f, 0.4f, 1.5f})
        for (float y : {0.0f, 1.2f, 1.6f, 3.0f, 6.0f})
            for (float rz : {0.0f, 0.4f, 1.5708f, 2.5f})
                for (float rx : {0.0f, 0.7f})
                {
                    SCOPED_TRACE(::testing::Message()
                                 << "pose " << x << ' ' << y << " rx " << rx << " rz " << rz);
                    place(x, y, 0.3f, rx, 0.2f, rz);
                    const bool colliding = collisions(body_, scene_) > 0;

                    int count = -1;
                    const int code = KIN_GetPenetrationDepths(body_, scene_, &count);
                    KIN_Result result{};
                    if (colliding)
                    {
                        ++overlapping;
                        ASSERT_EQ(code, KIN_OK);
                        ASSERT_EQ(count, 1);
                        ASSERT_EQ(KIN_GetResults(&result, 1), 1);
                        EXPECT_TRUE(std::isfinite(result.distance));
                        EXPECT_GE(result.distance, 0.0f);
                    }
                    else
                    {
                        EXPECT_EQ(code, KIN_GROUPS_DO_NOT_OVERLAP);
                    }

                    const KIN_Result pair = closest(body_, scene_);
                    EXPECT_TRUE(std::isfinite(pair.distance));
                    if (colliding)
                        EXPECT_EQ(pair.distance, 0.0f);
                    else
                        EXPECT_GT(pair.distance, 0.0f);
                }
    EXPECT_GT(overlapping, 20);
}

TEST_F(MeshPenetration, BoxInTheWallIsPushedOutByAboutItsDepth)
{
    // The body's cross-bar (a box 0.6 thick in x) sunk into the solid wall away from the
    // hole, axis-aligned: the depth estimate must come out positive and not exceed what
    // it takes to move the bar out sideways through the wall's face (the bar is 0.6 wide,
    // the wall 1 thick).
    place(-1.7f, 8.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    ASSERT_GT(collisions(body_, scene_), 0);
    int count = -1;
    ASSERT_EQ(KIN_GetPenetrationDepths(body_, scene_, &count), KIN_OK);
    KIN_Result result{};
    ASSERT_EQ(KIN_GetResults(&result, 1), 1);
    EXPECT_GT(result.distance, 0.0f);
    EXPECT_LE(result.distance, 2.5f);
}

TEST_F(MeshPenetration, BodyAgainstThePrimitiveObstaclesNeverAborts)
{
    // The body's cross-bar (a box) cutting into the sphere at (-10, 8, 6): this pose used to
    // end the process inside the collision library's penetration solver.
    place(-6.16563988f, 8.71417809f, 3.6513617f, 5.72407579f, 2.96025443f, 0.175583243f);
    int count = -1;
    ASSERT_EQ(KIN_GetPenetrationDepths(body_, scene_, &count), KIN_OK);
    KIN_Result result{};
    ASSERT_EQ(KIN_GetResults(&result, 1), 1);
    EXPECT_GT(result.distance, 0.0f);

    // Random poses around every obstacle of the scene.
    struct Around
    {
        float x, y, z, reach;
    };
    const Around obstacles[] = {
        {0, 0, 0, 4}, {-12, -9, -7, 4.5f}, {11, 6, -6, 4.5f}, {-10, 8, 6, 4.5f}, {9, -7, 8, 4}};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.3f);
    int overlapping = 0;
    for (int i = 0; i < 1500; ++i)
    {
        const Around& o = obstacles[i % std::size(obstacles)];
        place(o.x + o.reach * unit(random), o.y + o.reach * unit(random),
              o.z + o.reach * unit(random), angle(random), angle(random), angle(random));
        const int code = KIN_GetPenetrationDepths(body_, scene_, &count);
        if (code == KIN_OK)
        {
            ++overlapping;
            ASSERT_EQ(KIN_GetResults(&result, 1), 1);
            EXPECT_TRUE(std::isfinite(result.distance) && result.distance >= 0.0f) << i;
        }
        else
        {
            EXPECT_EQ(code, KIN_GROUPS_DO_NOT_OVERLAP) << i;
        }
        EXPECT_TRUE(std::isfinite(closest(body_, scene_).distance)) << i;
    }
    EXPECT_GT(overlapping, 300);
}

} // namespace
} // namespace kinetra::testing
