#pragma once

// What a viewer needs to show the layer's scene: read-only copies of the group tree with
// placements, colours and visibility, the objects with their geometry, the camera, the view
// options and the key states. Kept only while visualisation is on.

#include <array>
#include <string>
#include <vector>

namespace kinetra
{

using ViewerColor = std::array<float, 4>;  // r, g, b, a in [0, 1]
using ViewerVector = std::array<float, 3>; // x, y, z

struct ViewerCamera
{
    ViewerVector eye{40.0f, 40.0f, 40.0f};
    ViewerVector target{0.0f, 0.0f, 0.0f};
    ViewerVector up{0.0f, 1.0f, 0.0f};
};

struct ViewerGroup
{
    int id = 0;
    int parent = -1; // -1 for the root
    std::string label;
    bool visible = true;       // the group's own switch
    bool shownInViewer = true; // visible and every ancestor visible
    bool hasColor = false;
    ViewerColor color{};
    ViewerVector position{0.0f, 0.0f, 0.0f};
    std::array<float, 4> quaternion{0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w
    ViewerVector scaling{1.0f, 1.0f, 1.0f};
    std::array<float, 16> worldMatrix{}; // column-major 4 x 4, scaling included
};

enum class ViewerShape
{
    Sphere,
    Box,
    Cylinder, // axis along the object's y axis
    Polyline,
    Mesh
};

struct ViewerObject
{
    int id = 0;
    int group = 0;
    std::string label;
    ViewerShape shape = ViewerShape::Sphere;
    ViewerVector centre{0.0f, 0.0f, 0.0f};                   // in the group's frame
    std::array<float, 4> quaternion{0.0f, 0.0f, 0.0f, 1.0f}; // about the centre
    float radius = 0.0f;                                     // sphere, cylinder
    float height = 0.0f;                                     // cylinder
    ViewerVector size{0.0f, 0.0f, 0.0f};                     // box
    std::vector<int> lineCounts;                             // polyline: points per line
    std::vector<float> points;  // polyline points / mesh vertices, x y z each
    std::vector<int> triangles; // mesh: three vertex indices each
    bool hasOwnColor = false;   // colour set on the object itself
    ViewerColor color{};        // the colour shown: own, else nearest coloured group
};

struct ViewerGroupKeyState
{
    int group = 0;
    float time = 0.0f; // seconds
    int flags = 0;     // KIN_KEY_ parts that are set
    ViewerVector position{0.0f, 0.0f, 0.0f};
    ViewerVector orientation{0.0f, 0.0f, 0.0f};
    std::array<float, 4> quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    ViewerVector scaling{1.0f, 1.0f, 1.0f};
    bool interpolate = true;
};

struct ViewerViewKeyState
{
    float time = 0.0f;
    ViewerCamera camera;
};

struct ViewerSnapshot
{
    bool showViewer = false;
    int suspendDepth = 0; // > 0 while suspended
    ViewerCamera camera;
    std::vector<int> viewOptions;               // ascending
    std::vector<ViewerGroup> groups;            // parents before children, root first
    std::vector<ViewerObject> objects;          // in group order
    std::vector<ViewerGroupKeyState> groupKeys; // by group, then time
    std::vector<ViewerViewKeyState> viewKeys;   // by time
};

// The layer's current scene for a viewer. False (and the snapshot emptied) when the layer is
// not initialised or runs without visualisation.
bool takeViewerSnapshot(ViewerSnapshot& snapshot);

} // namespace kinetra
