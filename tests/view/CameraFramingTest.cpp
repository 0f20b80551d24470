// The camera for problems without one: it looks at the robot's motion when that is small
// against the scene, else at the whole scene, with z up, and sees all of what it frames.

#include "ViewTestSupport.h"
#include "view/CameraFraming.h"
#include "view/GltfScene.h"

#include <cmath>

namespace planex::testing
{
namespace
{

/// A 40-wide scene and a robot moving from x = -1 to x = 1 on it.
kinetra::ViewerSnapshot sceneWithSmallMotion()
{
    kinetra::ViewerSnapshot s;
    s.groups.push_back(group(0, -1, ""));
    s.groups.push_back(group(1, 0, "Scene"));
    s.groups.push_back(group(2, 0, "Animation"));
    s.groups.push_back(group(3, 2, ""));
    s.objects.push_back(box(10, 1, {40, 40, 1}, {0, 0, -1}));
    s.objects.push_back(box(11, 3, {0.5f, 0.5f, 0.5f}));
    s.groupKeys = {positionKey(3, 0.0f, {-1, 5, 0}), positionKey(3, 1.0f, {1, 5, 0})};
    return s;
}

double distance(const kinetra::ViewerCamera& camera)
{
    return std::hypot(camera.eye[0] - camera.target[0], camera.eye[1] - camera.target[1],
                      camera.eye[2] - camera.target[2]);
}

TEST(CameraFraming, LooksAtASmallMotionFromCloseBy)
{
    kinetra::ViewerCamera camera;
    ASSERT_TRUE(CameraFraming::frame(sceneWithSmallMotion(), 2, 1, false, camera));
    EXPECT_NEAR(camera.target[0], 0.0f, 1e-5);
    EXPECT_NEAR(camera.target[1], 5.0f, 1e-5);
    EXPECT_EQ(camera.up, (kinetra::ViewerVector{0, 0, 1}));
    EXPECT_GT(camera.eye[2], camera.target[2]);
    // The motion (about 2.5 across) with room fills the view, not the 40-wide scene.
    EXPECT_LT(distance(camera), 20.0);
}

TEST(CameraFraming, LooksAtTheWholeSceneWhenTheMotionCrossesIt)
{
    kinetra::ViewerSnapshot s = sceneWithSmallMotion();
    s.groupKeys = {positionKey(3, 0.0f, {-18, -18, 0}), positionKey(3, 1.0f, {18, 18, 0})};
    kinetra::ViewerCamera camera;
    ASSERT_TRUE(CameraFraming::frame(s, 2, 1, true, camera));
    EXPECT_NEAR(camera.target[0], 0.0f, 1e-4);
    EXPECT_NEAR(camera.target[1], 0.0f, 1e-4);
    // A planar scene is seen nearly from above, from far enough to see all of its width.
    const double height = camera.eye[2] - camera.target[2];
    EXPECT_GT(height, 0.9 * distance(camera));
    EXPECT_GT(distance(camera) * std::tan(GltfScene::kVerticalFieldOfView / 2), 20.0);
}

TEST(CameraFraming, NothingToFrameKeepsTheCamera)
{
    kinetra::ViewerSnapshot s;
    s.groups.push_back(group(0, -1, ""));
    kinetra::ViewerCamera camera;
    EXPECT_FALSE(CameraFraming::frame(s, 2, 1, false, camera));
    EXPECT_EQ(camera.eye, (kinetra::ViewerVector{40, 40, 40}));
}

} // namespace
} // namespace planex::testing
