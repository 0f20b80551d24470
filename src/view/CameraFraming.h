#pragma once

namespace kinetra
{
struct ViewerCamera;
struct ViewerSnapshot;
} // namespace kinetra

namespace planex
{

/// A camera for a scene whose problem sets none: z is up, and the camera looks at what moves
/// (the robot's animation) with room around it, or at the whole scene when that is about as
/// large, from far enough to see all of it.
class CameraFraming
{
public:
    /// How much wider than what moves, or than the scene, the view is.
    static constexpr double kMotionRoom = 2.5;
    static constexpr double kSceneRoom = 0.85;

    /// Frames the subtree of `subject` over its animation, or the subtree of `fallback` (the
    /// scene) when `subject` shows nothing or moves over most of the scene. A planar scene is seen
    /// nearly from above, any other from the front right. False (and `camera` untouched) when
    /// neither subtree shows anything.
    static bool frame(const kinetra::ViewerSnapshot& snapshot, int subject, int fallback,
                      bool planar, kinetra::ViewerCamera& camera);
};

} // namespace planex
