/*
 * Chooses a camera for a snapshot by measuring boxes of shown geometry in world space. One box
 * covers the subject's subtree, sampled at evenly spaced animation times. The other covers the
 * fallback subtree at time zero. Each box becomes a bounding sphere, and the padded radii decide
 * which one to frame. The eye then backs off along a fixed direction until the sphere fits the
 * glTF camera's vertical field of view.
 */
#include "view/CameraFraming.h"

#include "kinetra/ViewerState.h"
#include "view/GltfScene.h"
#include "view/ShapeMesh.h"
#include "view/SnapshotPose.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

namespace planex
{

namespace
{

/// The subtree is measured at this many moments of the animation.
constexpr int kMoments = 8;

// Starts inverted, with low at the largest double and high at the lowest, so the first point sets
// both bounds. empty() tests only x because every grow step moves all three axes together.
struct Box
{
    std::array<double, 3> low{std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::max()};
    std::array<double, 3> high{std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::lowest()};
    bool empty() const { return low[0] > high[0]; }
};

/// The centre of a box and half its diagonal.
std::pair<std::array<double, 3>, double> sphereAround(const Box& box)
{
    // Example: a box from (0,0,0) to (2,2,1) gives centre (1,1,0.5) and radius half of
    // sqrt(4+4+1), which is 1.5.
    if (box.empty())
        return {{0.0, 0.0, 0.0}, 0.0};
    std::array<double, 3> centre{};
    double squared = 0.0;
    for (int axis = 0; axis < 3; ++axis)
    {
        centre[axis] = (box.low[axis] + box.high[axis]) * 0.5;
        squared += (box.high[axis] - box.low[axis]) * (box.high[axis] - box.low[axis]);
    }
    return {centre, 0.5 * std::sqrt(squared)};
}

// Collects the root (when shown) and its shown descendants in one pass over the groups, so a child
// joins only if its parent came earlier in the list. A hidden group cuts off its whole subtree.
// Every vertex of each collected object is moved by its group's world placement at the pose's time
// and widens the box.
void grow(Box& box, const kinetra::ViewerSnapshot& snapshot, int root, const SnapshotPose& pose)
{
    std::unordered_set<int> inside;
    for (const kinetra::ViewerGroup& group : snapshot.groups)
        if (group.shownInViewer && (group.id == root || inside.count(group.parent) != 0))
            inside.insert(group.id);
    for (const kinetra::ViewerObject& object : snapshot.objects)
    {
        if (inside.count(object.group) == 0)
            continue;
        const ShapeMesh shape(object);
        const Placement& world = pose.world(object.group);
        for (std::size_t i = 0; i < shape.vertexCount(); ++i)
        {
            const auto p = world.apply({shape.positions()[3 * i], shape.positions()[3 * i + 1],
                                        shape.positions()[3 * i + 2]});
            for (int axis = 0; axis < 3; ++axis)
            {
                box.low[axis] = std::min(box.low[axis], p[axis]);
                box.high[axis] = std::max(box.high[axis], p[axis]);
            }
        }
    }
}

} // namespace

bool CameraFraming::frame(const kinetra::ViewerSnapshot& snapshot, int subject, int fallback,
                          bool planar, kinetra::ViewerCamera& camera)
{
    float duration = 0.0f;
    for (const kinetra::ViewerGroupKeyState& key : snapshot.groupKeys)
        duration = std::max(duration, key.time);
    Box motion;
    // Samples eight moments from 0 to the last key time inclusive, at duration·k/7. Without keys,
    // all eight sample time 0.
    for (int moment = 0; moment < kMoments; ++moment)
        grow(motion, snapshot, subject,
             SnapshotPose(snapshot, duration * static_cast<float>(moment) / (kMoments - 1)));
    Box scene;
    grow(scene, snapshot, fallback, SnapshotPose(snapshot, 0.0f));
    if (motion.empty() && scene.empty())
        return false;

    // The motion with room around it, unless that is about as large as the whole scene.
    std::array<double, 3> centre{};
    double radius = 0.0;
    const auto [motionCentre, motionRadius] = sphereAround(motion);
    const auto [sceneCentre, sceneRadius] = sphereAround(scene);
    // Example: a motion radius of 1 against a scene radius of 5 compares 2.5 with 4.25, so the
    // motion is framed at radius 2.5. A motion radius of 2 gives 5, which is not below 4.25, so
    // the scene is framed at 4.25.
    if (!motion.empty() && (scene.empty() || motionRadius * kMotionRoom < sceneRadius * kSceneRoom))
    {
        centre = motionCentre;
        radius = motionRadius * kMotionRoom;
    }
    else
    {
        centre = sceneCentre;
        radius = sceneRadius * kSceneRoom;
    }
    // The floor of 1 stops a single point from putting the eye on the target. At this distance the
    // sphere just fits half the vertical field of view, so radius 2.5 gives about 2.5 / sin 0.4 ≈
    // 6.4.
    radius = std::max(radius, 1.0);
    const double distance = radius / std::sin(GltfScene::kVerticalFieldOfView * 0.5);
    const std::array<double, 3> direction =
        planar ? std::array<double, 3>{0.0, -0.4, 1.0} : std::array<double, 3>{0.6, -0.8, 0.55};
    const double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] +
                                    direction[2] * direction[2]);
    for (int axis = 0; axis < 3; ++axis)
    {
        camera.target[axis] = static_cast<float>(centre[axis]);
        camera.eye[axis] = static_cast<float>(centre[axis] + distance * direction[axis] / length);
    }
    camera.up = {0.0f, 0.0f, 1.0f};
    return true;
}

} // namespace planex
