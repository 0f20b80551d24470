#pragma once

#include <string>

namespace kinetra
{
struct ViewerSnapshot;
}

namespace planex
{

/// A snapshot of the visualisation layer's scene as one glTF 2.0 binary file (.glb), for
/// the page `planex` writes and for any tool that reads glTF.
///
/// - Every group that the viewer shows becomes a node named after its label ("group N" when
///   it has none), placed by its translation, rotation and scaling relative to its parent;
///   the root group is the node "planex". Hidden groups are left out with their subtrees.
/// - A group's objects become one mesh of that node: spheres, boxes and cylinders as
///   triangles with normals, meshes as their triangles, polylines as line primitives; one
///   primitive per colour and kind.
/// - Colours become materials (alpha below 1 blends); the colours are taken as sRGB.
/// - The key states become one animation: translation, rotation and scale channels per group,
///   times in seconds, linear, or stepped where every key of a channel says "jump" (a jump
///   inside a linear channel holds the value until just before the key). An animated node
///   rests at its first key. Camera key states animate the camera node.
/// - The camera becomes the node "Camera" looking from the eye at the target; its extras hold
///   the target and the up vector, which a viewer needs to orbit about the same point.
class GltfScene
{
public:
    static constexpr const char* kRootName = "planex";
    static constexpr const char* kCameraName = "Camera";
    static constexpr const char* kAnimationName = "Path playback";
    /// The camera's vertical field of view in radians.
    static constexpr double kVerticalFieldOfView = 0.8;

    explicit GltfScene(const kinetra::ViewerSnapshot& snapshot);

    /// The whole file: header, JSON chunk and binary chunk.
    std::string glb() const;
    /// The JSON chunk's text.
    const std::string& json() const { return json_; }
    /// The last key time in seconds; 0 without key states.
    float duration() const { return duration_; }

private:
    std::string json_;
    std::string binary_;
    float duration_ = 0.0f;
};

} // namespace planex
