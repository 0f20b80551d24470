#pragma once

#include "util/XMLInterface.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kinetra
{
struct ViewerSnapshot;
}

namespace planex
{

class CGraph;
class CVector;

/// One animation key state of a display group: each part is applied only when its flag is
/// set.
struct GroupKeyState
{
    bool hasPosition = false;
    std::array<float, 3> position{0.0f, 0.0f, 0.0f};
    bool hasOrientation = false;
    std::array<float, 3> orientation{0.0f, 0.0f, 0.0f};
    bool hasQuaternion = false;
    std::array<float, 4> quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    bool hasScaling = false;
    std::array<float, 3> scaling{1.0f, 1.0f, 1.0f};
};

/// The planner's one link to the collision and visualisation layer. It creates the fixed
/// tree of scene groups, wraps the layer's queries in the forms the planner uses, draws
/// roadmaps, paths and the workspace outline, and switches display groups between stages.
/// Without visualisation every drawing, colouring, camera and suspend/resume call is
/// skipped while collision queries work unchanged.
class CEnvironment : public XMLInterface
{
public:
    explicit CEnvironment(bool visualise);
    ~CEnvironment() override;

    CEnvironment(const CEnvironment&) = delete;
    CEnvironment& operator=(const CEnvironment&) = delete;

    // Scene groups.
    int getRobotsGroup() const { return robots_; }
    int getSceneGroup() const { return scene_; }
    int getAnimationGroup() const { return animation_; }
    /// The solid walls of the workspace, or -1 when the scene has none.
    int getWallsGroup() const { return walls_; }
    void setWallsGroup(int group) { walls_ = group; }
    int getPathsGroup() const { return paths_; }
    int getPathGroup() const { return path_; }
    int getOptimizedPathGroup() const { return optimizedPath_; }
    int getBoundingBoxGroup() const { return boundingBox_; }
    int getWireframeGroup() const { return wireframe_; }
    int getGraphGroup() const { return graph_; }
    int getOptimizedGraphGroup() const { return optimizedGraph_; }
    int getVerticesGroup() const { return vertices_; }
    int getEdgesGroup() const { return edges_; }

    bool getVisualise() const { return visualise_; }
    /// Scene file names are resolved against this directory (with a trailing '/').
    void setBaseDirectory(const std::string& directory) { baseDirectory_ = directory; }
    const std::string& getBaseDirectory() const { return baseDirectory_; }

    // Layer wrappers.
    void suspend();
    void resume();
    void setPaused(bool paused);
    int createGroup(const std::string& label, int parent, int collisionFlag);
    /// The group labelled `label`, or -1.
    int getID(const std::string& label) const;
    void destroyGroup(int group);
    void emptyGroup(int group);
    void setVisibility(int group, bool visible);
    void setGroupColor(int group, float r, float g, float b, float a);
    void setObjectColor(int object, float r, float g, float b, float a);
    void setPosition(int group, float x, float y, float z);
    void setScaling(int group, float x, float y, float z);
    void setQuaternion(int group, float x, float y, float z, float w);
    /// Angles in radians; each is moved by one turn toward [0, 2π] first.
    void setOrientation(int group, float x, float y, float z);
    void setClearance(int group, float distance);
    int createSphere(int group, float x, float y, float z, float radius);
    /// A box spanning the two corners, given in either order.
    int createBox(int group, float x0, float y0, float z0, float x1, float y1, float z1);
    /// A cylinder along the group's y axis, centred at (x, y, z); returns the object.
    int createCylinder(int group, float radius, float height, float x, float y, float z);
    /// A two-point polyline (drawing only); returns the object.
    int createSegment(int group, float x0, float y0, float z0, float x1, float y1, float z1);
    /// Copies the subtree of `root` with its objects under `parent`. `groups` names groups of
    /// that subtree; the result holds the ID of each one's copy in the same order (-1 for an
    /// entry that is not in the subtree), or is empty when nothing could be cloned.
    std::vector<int> cloneGroups(int root, int parent, const std::vector<int>& groups);

    // Collision queries: a count above 0 means collision.
    int checkGroupCollision(int groupA, int groupB);
    int checkLineCollision(int group, float x0, float y0, float z0, float x1, float y1, float z1);
    int checkPointCollision(int group, float x, float y, float z);

    /// Closest points of two groups and their distance.
    float closestPair(int groupA, int groupB, float pointA[3], float pointB[3]);
    float closestPair(int groupA, int groupB, CVector& pointA, CVector& pointB);
    /// Penetration depth with witness points: `kNoOverlap` when the groups do not overlap,
    /// `kBarelyTouching` when they overlap by less than the penetration floor (points
    /// untouched).
    static constexpr float kNoOverlap = -1.0f;
    static constexpr float kBarelyTouching = -2.0f;
    float penetration(int groupA, int groupB, float pointA[3], float pointB[3]);
    float penetration(int groupA, int groupB, CVector& pointA, CVector& pointB);

    /// For each body of `robot` (a group of its subtree holding objects of its own, in
    /// preorder), up to `capacity`: its group and its distance to `obstacles` less the
    /// clearance, 0 or less where it collides; with `limits`, a distance of limits[i] or
    /// more may be given as limits[i]. Returns the number of bodies, or -1 when the layer
    /// refuses the query.
    int bodyDistances(int robot, int obstacles, int capacity, const float* limits, int* groups,
                      float* distances);
    /// How far the points of `body` can move per unit change of `group`'s position (`shift`)
    /// and per radian of any rotation of the groups from `group` down to `body` (`reach`).
    /// False when `body` is not in `group`'s subtree or the layer refuses the query.
    bool bodyReach(int group, int body, float& shift, float& reach);
    /// Collision queries answered since the last reset: every collision, line and point test,
    /// closest pair, penetration depth and body-distance query, whoever made it (robots,
    /// local planners, samplers, optimizers).
    int64_t getCollisionTests() const { return collisionTests_; }
    /// The steady-clock time those queries took.
    int64_t getCollisionTestNanoseconds() const { return collisionTestNanoseconds_; }
    void resetCollisionTests();

    /// The mean of the distinct vertices of the meshes `group` holds itself, in its frame, and
    /// their number (0, with the mean 0 0 0, when it holds no mesh or does not exist).
    int vertexMean(int group, std::array<float, 3>& mean);

    // Camera and animation.
    void setViewParams(const std::array<float, 9>& view);
    std::array<float, 9> getViewParams() const;
    /// Clears the key states of `group` and of the view.
    void clearKeyStates(int group);
    void addGroupKeyState(int group, float time, const GroupKeyState& state);
    void addViewKeyState(float time, const std::array<float, 3>& eye,
                         const std::array<float, 3>& target, const std::array<float, 3>& up);

    // Stage displays.
    void emptyDisplays();
    void startRoadmapExtension();
    void startQuery(bool showGraph);
    void startOptimization();
    void startAnimation();
    /// Shows every stage display at once (roadmap, query path, optimized path, animation),
    /// for a viewer that switches them itself.
    void showAllDisplays();

    /// What the layer holds for a viewer (see kinetra/ViewerState.h); false, and the snapshot
    /// emptied, without visualisation. The layer keeps one scene, so no environment is needed.
    static bool takeViewerSnapshot(kinetra::ViewerSnapshot& snapshot);

    /// Loads a scene file (relative to the base directory) into `parent`; returns the
    /// layer's code (negative on error). On error, `errorText` (when given) receives the
    /// layer's account of it: file, line and cause.
    int loadScene(const std::string& file, int parent, std::string* errorText = nullptr);

    // Drawing.
    void drawVertex(int group, const CVector& configuration, float radius);
    void drawSegment(int group, const CVector& a, const CVector& b);
    void drawTube(int group, const CVector& a, const CVector& b, float radius);
    void drawGraphEdge(const CVector& a, const CVector& b, int dimensions);
    void drawRoadmap(const CGraph& graph, int dimensions, int edgeForm);
    void createBoundingBox(const CVector& size, float width);

    /// The "Visualizer" element: the camera.
    bool fromXMLNode(XMLNode* node) override;
    XMLNode* toXMLNode(bool flag) override;

private:
    bool visualise_;
    bool paused_ = false;
    std::string baseDirectory_;
    int robots_ = -1;
    int scene_ = -1;
    int animation_ = -1;
    int walls_ = -1;
    int paths_ = -1;
    int path_ = -1;
    int optimizedPath_ = -1;
    int boundingBox_ = -1;
    int wireframe_ = -1;
    int graph_ = -1;
    int optimizedGraph_ = -1;
    int vertices_ = -1;
    int edges_ = -1;
    int64_t collisionTests_ = 0;
    int64_t collisionTestNanoseconds_ = 0;
};

} // namespace planex
