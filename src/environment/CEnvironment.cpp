/*
 * Wraps the Kinetra layer for the planner. One object creates the scene, robot and display groups,
 * forwards geometry, transform and collision calls to the layer, and draws roadmaps, paths and the
 * workspace box when visualisation is on. Each collision query runs under a CollisionTestMeter, so
 * collisionTests_ and collisionTestNanoseconds_ accumulate count and time until
 * resetCollisionTests is called. Display work is gated by visualise_ and, for the stage hooks,
 * also by paused_. Geometry creation and collision queries are not gated, so walls and tests work
 * without a viewer. loadScene and fromXMLNode bracket their work with suspend and resume.
 */
#include "environment/CEnvironment.h"

#include "kinetra/Kinetra.h"
#include "kinetra/ViewerState.h"
#include "roadmap/CGraph.h"
#include "util/CVector.h"
#include "util/Messages.h"
#include "util/Quaternion.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

namespace planex
{

namespace
{

/// Penetrations shallower than this are reported as touching (-2): the layer's depth is not
/// reliable below it.
constexpr float kPenetrationFloor = 0.002f;

/// Equal x coordinates give a tube the layer cannot orient reliably; its ends are pulled
/// apart by twice this in x.
constexpr float kTubeShift = 0.005f;

// Edge length of the box drawRoadmap places at each vertex; the box reaches 0.1 to either side of
// the vertex.
constexpr float kVertexBoxSide = 0.2f;

/// Counts one collision query and adds the steady-clock time from construction to
/// destruction to the environment's total. Two clock reads cost a few tens of nanoseconds,
/// within the noise of the local planner benchmark even for a point robot's segment test;
/// timing only some queries was tried and overstated the total whenever a timed query was
/// preempted on a busy machine.
class CollisionTestMeter
{
public:
    // Counts the query on construction. Each query declares its meter first, so the destructor
    // also runs on early returns, and penetration's sentinel returns are timed too.
    CollisionTestMeter(int64_t& tests, int64_t& nanoseconds)
        : nanoseconds_(nanoseconds), start_(std::chrono::steady_clock::now())
    {
        ++tests;
    }
    ~CollisionTestMeter()
    {
        nanoseconds_ += std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now() - start_)
                            .count();
    }
    CollisionTestMeter(const CollisionTestMeter&) = delete;
    CollisionTestMeter& operator=(const CollisionTestMeter&) = delete;

private:
    int64_t& nanoseconds_;
    std::chrono::steady_clock::time_point start_;
};
constexpr float kEdgeTubeRadius = 0.1f;
constexpr float kPlanarWallHalfHeight = 0.2f;
constexpr float kWallThickness = 0.1f;
// Widths up to 1 draw the box outline as thin segments. Wider ones use tubes and corner spheres of
// radius kOutlineTubeRadiusPerWidth times the width: for example, 0.1 for a width of 2.
constexpr float kThinOutlineWidth = 1.0f;
constexpr float kOutlineTubeRadiusPerWidth = 0.05f;

// Returned when there is no viewer, and used as the starting values of getViewParams when there is
// one.
constexpr std::array<float, 9> kDefaultView{40, 40, 40, 0, 0, 0, 0, 1, 0};

/// The first three values of a configuration as a point (missing values 0).
std::array<float, 3> pointOf(const CVector& configuration, int dimensions = 3)
{
    // Example: (1, 2, 3) with dimensions 2 gives (1, 2, 0); a configuration with one value gives
    // (x, 0, 0).
    std::array<float, 3> point{0.0f, 0.0f, 0.0f};
    const int count = std::min<int>(dimensions, static_cast<int>(configuration.size()));
    for (int i = 0; i < count && i < 3; ++i)
        point[i] = configuration[i];
    return point;
}

/// The rotation turning the y axis onto `direction` (unit length).
Quaternion rotationFromYAxis(const std::array<float, 3>& direction)
{
    // Half-way quaternion between (0, 1, 0) and the direction: q = (axis sin, cos) with
    // axis = y × d, which avoids trigonometry.
    const float dot = direction[1];
    // Near -y the axis y × d vanishes and 1 + dot nears zero, so normalising would divide by
    // almost nothing. Half a turn about x maps y onto -y instead.
    if (dot < -0.999999f)
        return Quaternion{1.0f, 0.0f, 0.0f, 0.0f}; // half a turn about x
    // Example: d = (1, 0, 0) gives (0, 0, -1, 1), which normalises to (0, 0, -0.707, 0.707): a
    // quarter turn about -z that takes y onto x.
    Quaternion q{direction[2], 0.0f, -direction[0], 1.0f + dot};
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quaternion{q.x / norm, q.y / norm, q.z / norm, q.w / norm};
}

} // namespace

CEnvironment::CEnvironment(bool visualise) : visualise_(visualise)
{
    setMessageBoxMode(visualise);
    KIN_Initialisation(visualise ? 1 : 0, visualise ? 1 : 0, 1);
    // Only Scene and Robots are created with collisionFlag 1; every display group below uses 0.
    // The parent argument nests vertices, edges and the optimized graph under graph_, both paths
    // under paths_, and the wireframe under boundingBox_.
    scene_ = createGroup("Scene", 0, 1);
    robots_ = createGroup("Robots", 0, 1);
    graph_ = createGroup("Graph", 0, 0);
    vertices_ = createGroup("Vertices", graph_, 0);
    edges_ = createGroup("Edges", graph_, 0);
    optimizedGraph_ = createGroup("Optimized graph", graph_, 0);
    paths_ = createGroup("Paths", 0, 0);
    path_ = createGroup("Path", paths_, 0);
    optimizedPath_ = createGroup("Optimized path", paths_, 0);
    animation_ = createGroup("Animation", 0, 0);
    boundingBox_ = createGroup("Bounding box", 0, 0);
    wireframe_ = createGroup("Wireframe", boundingBox_, 0);
    if (visualise_)
    {
        setGroupColor(wireframe_, 0.0f, 0.0f, 0.0f, 1.0f);
        KIN_SetViewOptions(0, 2);
        KIN_SetViewOptions(0, 10);
    }
}

CEnvironment::~CEnvironment()
{
    KIN_End();
}

void CEnvironment::suspend()
{
    // Both suspend and resume do nothing while paused, so a paused viewer is left as it is across
    // loadScene and fromXMLNode.
    if (visualise_ && !paused_)
        KIN_SuspendVisualisation();
}

void CEnvironment::resume()
{
    if (visualise_ && !paused_)
        KIN_ResumeVisualisation();
}

void CEnvironment::setPaused(bool paused)
{
    if (visualise_)
        paused_ = paused;
}

int CEnvironment::createGroup(const std::string& label, int parent, int collisionFlag)
{
    int id = -1;
    // Returns -1 unless the layer writes an id.
    KIN_CreateGroup(&id, parent, collisionFlag, label.c_str(), 0, 1);
    return id;
}

int CEnvironment::getID(const std::string& label) const
{
    int id = -1;
    // Any negative return code maps to -1, whatever id holds.
    if (KIN_GetID(&id, label.c_str()) < 0)
        return -1;
    return id;
}

// Destroyed whatever the visualise flag: a group left behind would keep its label, and a
// robot imported again under that label could not be created.
void CEnvironment::destroyGroup(int group)
{
    KIN_DestroyGroup(group);
}

void CEnvironment::emptyGroup(int group)
{
    KIN_EmptyGroup(group, 1);
}

void CEnvironment::setVisibility(int group, bool visible)
{
    KIN_SetGroupVisibility(group, 0, visible ? 1 : 0, 1);
}

void CEnvironment::setGroupColor(int group, float r, float g, float b, float a)
{
    if (visualise_)
        KIN_SetGroupColor(group, r, g, b, a, 1, 0);
}

void CEnvironment::setObjectColor(int object, float r, float g, float b, float a)
{
    if (visualise_)
        KIN_SetObjectColor(object, r, g, b, a, 0);
}

void CEnvironment::setPosition(int group, float x, float y, float z)
{
    KIN_SetGroupPosition(group, x, y, z);
}

void CEnvironment::setScaling(int group, float x, float y, float z)
{
    KIN_SetGroupScaling(group, x, y, z);
}

void CEnvironment::setQuaternion(int group, float x, float y, float z, float w)
{
    KIN_SetGroupQuaternion(group, x, y, z, w);
}

void CEnvironment::setOrientation(int group, float x, float y, float z)
{
    KIN_SetGroupOrientation(group, wrapAngleOnce(x), wrapAngleOnce(y), wrapAngleOnce(z));
}

void CEnvironment::setClearance(int group, float distance)
{
    KIN_SetGroupClearance(group, distance);
}

int CEnvironment::createSphere(int group, float x, float y, float z, float radius)
{
    int object = -1;
    KIN_CreateSphere(group, radius, x, y, z, &object, "");
    return object;
}

int CEnvironment::createBox(int group, float x0, float y0, float z0, float x1, float y1, float z1)
{
    int object = -1;
    // Corners may come in either order: the extents use absolute differences and the centre is the
    // midpoint. So (-1, 0, 0)-(1, 2, 4) and its reverse both give a 2 × 2 × 4 box centred at (0,
    // 1, 2).
    KIN_CreateBox(group, std::fabs(x1 - x0), std::fabs(y1 - y0), std::fabs(z1 - z0),
                  (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f, &object, "");
    return object;
}

int CEnvironment::createCylinder(int group, float radius, float height, float x, float y, float z)
{
    int object = -1;
    KIN_CreateCylinder(group, radius, height, x, y, z, &object, "");
    return object;
}

int CEnvironment::createSegment(int group, float x0, float y0, float z0, float x1, float y1,
                                float z1)
{
    // One polyline holding a single strip of two points.
    const int pointCounts[1] = {2};
    const float points[6] = {x0, y0, z0, x1, y1, z1};
    int object = -1;
    KIN_CreatePolyline(group, 1, pointCounts, points, &object, "");
    return object;
}

std::vector<int> CEnvironment::cloneGroups(int root, int parent, const std::vector<int>& groups)
{
    // Every copy starts at -1. A KIN_NO_SUCH_GROUP result still returns the vector, so entries
    // left unwritten stay -1, while any other negative code gives an empty vector.
    std::vector<int> copies(groups.size(), -1);
    const int rc = KIN_CloneGroupRecursive(copies.data(), root, parent,
                                           static_cast<int>(groups.size()), groups.data(), 0, 1, 0);
    if (rc < 0 && rc != KIN_NO_SUCH_GROUP)
        return {};
    return copies;
}

void CEnvironment::resetCollisionTests()
{
    collisionTests_ = 0;
    collisionTestNanoseconds_ = 0;
}

int CEnvironment::checkGroupCollision(int groupA, int groupB)
{
    const CollisionTestMeter meter(collisionTests_, collisionTestNanoseconds_);
    int count = 0;
    KIN_CheckGroupCollision(groupA, groupB, 0, &count);
    return count;
}

int CEnvironment::checkLineCollision(int group, float x0, float y0, float z0, float x1, float y1,
                                     float z1)
{
    const CollisionTestMeter meter(collisionTests_, collisionTestNanoseconds_);
    int count = 0;
    KIN_CheckLineCollision(group, x0, y0, z0, x1, y1, z1, 0, &count);
    return count;
}

int CEnvironment::checkPointCollision(int group, float x, float y, float z)
{
    const CollisionTestMeter meter(collisionTests_, collisionTestNanoseconds_);
    int count = 0;
    KIN_CheckPointCollision(group, x, y, z, 0, &count);
    return count;
}

float CEnvironment::closestPair(int groupA, int groupB, float pointA[3], float pointB[3])
{
    // With no pair at all (an empty group) the layer's "no pair" record reports the largest
    // float as the distance, which every clearance test reads as "far away".
    const CollisionTestMeter meter(collisionTests_, collisionTestNanoseconds_);
    int count = 0;
    KIN_GetClosestPairs(groupA, groupB, &count);
    // Only the first result is read, whatever count the layer reports.
    KIN_Result result{};
    KIN_GetResults(&result, 1);
    std::copy(result.pointA, result.pointA + 3, pointA);
    std::copy(result.pointB, result.pointB + 3, pointB);
    return result.distance;
}

float CEnvironment::closestPair(int groupA, int groupB, CVector& pointA, CVector& pointB)
{
    float a[3] = {0.0f, 0.0f, 0.0f};
    float b[3] = {0.0f, 0.0f, 0.0f};
    const float distance = closestPair(groupA, groupB, a, b);
    pointA = CVector(a[0], a[1], a[2]);
    pointB = CVector(b[0], b[1], b[2]);
    return distance;
}

float CEnvironment::penetration(int groupA, int groupB, float pointA[3], float pointB[3])
{
    const CollisionTestMeter meter(collisionTests_, collisionTestNanoseconds_);
    int count = 0;
    // A failed query and an empty result both report kNoOverlap, leaving pointA and pointB
    // unwritten.
    if (KIN_GetPenetrationDepths(groupA, groupB, &count) < 0 || count < 1)
        return kNoOverlap;
    KIN_Result result{};
    KIN_GetResults(&result, 1);
    // Depths under 0.002, such as 0.001, return kBarelyTouching before any point is copied.
    if (result.distance < kPenetrationFloor)
        return kBarelyTouching;
    std::copy(result.pointA, result.pointA + 3, pointA);
    std::copy(result.pointB, result.pointB + 3, pointB);
    return result.distance;
}

float CEnvironment::penetration(int groupA, int groupB, CVector& pointA, CVector& pointB)
{
    float a[3] = {0.0f, 0.0f, 0.0f};
    float b[3] = {0.0f, 0.0f, 0.0f};
    const float depth = penetration(groupA, groupB, a, b);
    // Points are written only for a non-negative depth, so on kBarelyTouching (-2) the caller's
    // vectors keep their previous values.
    if (depth >= 0.0f)
    {
        pointA = CVector(a[0], a[1], a[2]);
        pointB = CVector(b[0], b[1], b[2]);
    }
    return depth;
}

int CEnvironment::bodyDistances(int robot, int obstacles, int capacity, const float* limits,
                                int* groups, float* distances)
{
    const CollisionTestMeter meter(collisionTests_, collisionTestNanoseconds_);
    int count = 0;
    // Returning -1 tells a failed call apart from a successful count of 0.
    if (KIN_GetBodyDistances(robot, obstacles, capacity, limits, groups, distances, &count) !=
        KIN_OK)
        return -1;
    return count;
}

bool CEnvironment::bodyReach(int group, int body, float& shift, float& reach)
{
    // Not metered: neither bodyReach nor vertexMean adds to the collision test totals.
    return KIN_GetBodyReach(group, body, &shift, &reach) == KIN_OK;
}

int CEnvironment::vertexMean(int group, std::array<float, 3>& mean)
{
    int count = 0;
    // The mean is zeroed first, so a failed call leaves (0, 0, 0) and returns 0.
    mean = {0.0f, 0.0f, 0.0f};
    if (KIN_GetGroupVertexMean(group, mean.data(), &count) != KIN_OK)
        return 0;
    return count;
}

void CEnvironment::setViewParams(const std::array<float, 9>& view)
{
    if (visualise_)
        KIN_SetViewParams(0, view[0], view[1], view[2], view[3], view[4], view[5], view[6], view[7],
                          view[8]);
}

std::array<float, 9> CEnvironment::getViewParams() const
{
    if (!visualise_)
        return kDefaultView;
    std::array<float, 9> view = kDefaultView;
    KIN_GetViewParams(0, &view[0], &view[1], &view[2], &view[3], &view[4], &view[5], &view[6],
                      &view[7], &view[8]);
    return view;
}

void CEnvironment::clearKeyStates(int group)
{
    // Clears both the group's and the view's key states, so the key states added next start from
    // empty tracks.
    KIN_ClearGroupKeyStates(group, 1);
    KIN_ClearViewKeyStates(0);
}

void CEnvironment::addGroupKeyState(int group, float time, const GroupKeyState& state)
{
    // The four has-flags select which arrays the layer uses; all four arrays are passed either
    // way.
    const int flags = (state.hasPosition ? KIN_KEY_POSITION : 0) |
                      (state.hasOrientation ? KIN_KEY_ORIENTATION : 0) |
                      (state.hasQuaternion ? KIN_KEY_QUATERNION : 0) |
                      (state.hasScaling ? KIN_KEY_SCALING : 0);
    KIN_AddGroupKeyState(group, time, state.position.data(), state.orientation.data(),
                         state.quaternion.data(), state.scaling.data(), flags, 1);
}

void CEnvironment::addViewKeyState(float time, const std::array<float, 3>& eye,
                                   const std::array<float, 3>& target,
                                   const std::array<float, 3>& up)
{
    KIN_AddViewKeyState(0, time, eye.data(), target.data(), up.data());
}

void CEnvironment::emptyDisplays()
{
    if (!visualise_ || paused_)
        return;
    // Vertices and edges are cleared here but not by startQuery, which keeps a built roadmap's
    // boxes and edges across queries.
    for (int group : {vertices_, edges_, path_, optimizedPath_, optimizedGraph_})
        emptyGroup(group);
}

void CEnvironment::startRoadmapExtension()
{
    if (!visualise_ || paused_)
        return;
    emptyDisplays();
    setVisibility(graph_, true);
}

void CEnvironment::startQuery(bool showGraph)
{
    if (!visualise_ || paused_)
        return;
    for (int group : {path_, optimizedPath_, optimizedGraph_})
        emptyGroup(group);
    // The raw path is shown and the optimised one hidden until startOptimization swaps them.
    setVisibility(graph_, showGraph);
    setVisibility(optimizedPath_, false);
    setVisibility(path_, true);
}

void CEnvironment::startOptimization()
{
    if (!visualise_ || paused_)
        return;
    emptyGroup(optimizedPath_);
    setVisibility(optimizedPath_, true);
    setVisibility(path_, false);
}

void CEnvironment::startAnimation()
{
    if (!visualise_ || paused_)
        return;
    setVisibility(path_, false);
    setVisibility(optimizedPath_, false);
}

void CEnvironment::showAllDisplays()
{
    if (!visualise_)
        return;
    // Ignores paused_, unlike the stage hooks, so it also restores the displays of a paused run.
    for (int group : {graph_, path_, optimizedPath_, animation_})
        setVisibility(group, true);
}

bool CEnvironment::takeViewerSnapshot(kinetra::ViewerSnapshot& snapshot)
{
    return kinetra::takeViewerSnapshot(snapshot);
}

int CEnvironment::loadScene(const std::string& file, int parent, std::string* errorText)
{
    suspend();
    // An absolute name is used as it stands. A relative name is resolved against the base
    // directory as given and, when that does not exist, in lower case: the spelling problem
    // files had on case-insensitive file systems.
    const bool absolute = !file.empty() && file.front() == '/';
    // Only a leading '/' counts as absolute. Any other name is joined to baseDirectory_ by plain
    // concatenation, so baseDirectory_ has to end in a separator.
    std::string path = absolute ? file : baseDirectory_ + file;
    // The forms with an error code: a name too long or a symbolic-link loop is a file that
    // cannot be loaded, which the loader reports, not an exception.
    std::error_code error;
    if (!absolute && !std::filesystem::exists(path, error))
    {
        std::string lower = file;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // When neither spelling exists the original path is kept, so the loader's error concerns
        // the file as given.
        if (std::filesystem::exists(baseDirectory_ + lower, error))
            path = baseDirectory_ + lower;
    }
    const int rc = KIN_LoadScene(path.c_str(), parent, 0);
    // errorText is written only on failure, and only when a pointer is given.
    if (rc < 0 && errorText != nullptr)
        *errorText = KIN_LastErrorText();
    // Pairs with the suspend above on every path, since nothing between them returns early.
    resume();
    return rc;
}

void CEnvironment::drawVertex(int group, const CVector& configuration, float radius)
{
    if (!visualise_)
        return;
    const auto p = pointOf(configuration);
    createSphere(group, p[0], p[1], p[2], radius);
}

void CEnvironment::drawSegment(int group, const CVector& a, const CVector& b)
{
    if (!visualise_)
        return;
    const auto p = pointOf(a);
    const auto q = pointOf(b);
    createSegment(group, p[0], p[1], p[2], q[0], q[1], q[2]);
}

void CEnvironment::drawTube(int group, const CVector& a, const CVector& b, float radius)
{
    if (!visualise_)
        return;
    auto p = pointOf(a);
    auto q = pointOf(b);
    // Example: (2, 0, 0) to (2, 4, 0) becomes (2.005, 0, 0) to (1.995, 4, 0), giving a length of
    // about 4.00001 centred at (2, 2, 0).
    if (p[0] == q[0])
    {
        p[0] += kTubeShift;
        q[0] -= kTubeShift;
    }
    const std::array<float, 3> d{q[0] - p[0], q[1] - p[1], q[2] - p[2]};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // The cylinder is made centred between the ends, then turned from the y axis onto the tube
    // direction.
    const int object = createCylinder(group, radius, length, (p[0] + q[0]) * 0.5f,
                                      (p[1] + q[1]) * 0.5f, (p[2] + q[2]) * 0.5f);
    // A failed creation leaves no object to rotate.
    if (object < 0 || length <= 0.0f)
        return;
    const Quaternion rotation = rotationFromYAxis({d[0] / length, d[1] / length, d[2] / length});
    KIN_SetObjectQuaternion(object, rotation.x, rotation.y, rotation.z, rotation.w);
}

void CEnvironment::drawGraphEdge(const CVector& a, const CVector& b, int dimensions)
{
    if (!visualise_)
        return;
    // Projecting first means a roadmap drawn with dimensions 2 lies in the z = 0 plane.
    const auto p = pointOf(a, dimensions);
    const auto q = pointOf(b, dimensions);
    drawTube(edges_, CVector(p[0], p[1], p[2]), CVector(q[0], q[1], q[2]), kEdgeTubeRadius);
}

void CEnvironment::drawRoadmap(const CGraph& graph, int dimensions, int edgeForm)
{
    if (!visualise_ || paused_)
        return;
    constexpr float half = kVertexBoxSide * 0.5f;
    const int vertexCount = graph.getNumVertices();
    std::vector<float> segmentPoints;
    std::vector<int> segmentCounts;
    for (int id = 0; id < vertexCount; ++id)
    {
        const CVertex* vertex = graph.getVertex(id);
        const auto p = pointOf(vertex->getConfiguration(), dimensions);
        createBox(vertices_, p[0] - half, p[1] - half, p[2] - half, p[0] + half, p[1] + half,
                  p[2] + half);
        for (const auto& edge : vertex->getSuccessors())
        {
            // Only successors with a greater id are drawn, so an edge listed at both of its
            // vertices is drawn from the lower id.
            if (edge.id <= id)
                continue; // each edge once
            const auto q = pointOf(graph.getVertex(edge.id)->getConfiguration(), dimensions);
            // Form 1 gathers all edges into one polyline created after the loop. Form 2 makes one
            // tube per edge. Any other value draws only the vertex boxes.
            if (edgeForm == 1)
            {
                segmentPoints.insert(segmentPoints.end(), {p[0], p[1], p[2], q[0], q[1], q[2]});
                segmentCounts.push_back(2);
            }
            else if (edgeForm == 2)
            {
                drawTube(edges_, CVector(p[0], p[1], p[2]), CVector(q[0], q[1], q[2]),
                         kEdgeTubeRadius);
            }
        }
    }
    if (!segmentCounts.empty())
    {
        int object = -1;
        KIN_CreatePolyline(edges_, static_cast<int>(segmentCounts.size()), segmentCounts.data(),
                           segmentPoints.data(), &object, "");
    }
    setGroupColor(vertices_, 0.0f, 0.0f, 0.0f, 1.0f);
    setGroupColor(edges_, 0.0f, 0.0f, 0.0f, 1.0f);
}

void CEnvironment::createBoundingBox(const CVector& size, float width)
{
    const float hx = size.size() > 0 ? size[0] * 0.5f : 0.0f;
    const float hy = size.size() > 1 ? size[1] * 0.5f : 0.0f;
    const float hz = size.size() > 2 ? size[2] * 0.5f : 0.0f;
    // A size with no third value, or a zero one, counts as planar: four upright walls and a single
    // outline rectangle at z = 0.
    const bool planar = hz == 0.0f;

    // Walls are rebuilt only when a walls group exists, and do not depend on visualisation.
    if (walls_ >= 0)
    {
        emptyGroup(walls_);
        if (planar)
        {
            // Each planar wall is a zero-thickness box 0.4 high, standing on one side of the
            // rectangle.
            const float h = kPlanarWallHalfHeight;
            createBox(walls_, -hx, -hy, -h, hx, -hy, h);
            createBox(walls_, -hx, hy, -h, hx, hy, h);
            createBox(walls_, -hx, -hy, -h, -hx, hy, h);
            createBox(walls_, hx, -hy, -h, hx, hy, h);
        }
        else
        {
            // Six slabs of thickness t lie outside the box. Floor and ceiling span the full outer
            // extent, the x walls the outer y range, and the y walls only the inner x range, so
            // the slabs do not overlap. With all half-sizes 1, the floor spans x and y from -1.1
            // to 1.1 and z from -1.1 to -1.
            const float t = kWallThickness;
            createBox(walls_, -hx - t, -hy - t, -hz - t, hx + t, hy + t, -hz);
            createBox(walls_, -hx - t, -hy - t, hz, hx + t, hy + t, hz + t);
            createBox(walls_, -hx - t, -hy - t, -hz, -hx, hy + t, hz);
            createBox(walls_, hx, -hy - t, -hz, hx + t, hy + t, hz);
            createBox(walls_, -hx, -hy - t, -hz, hx, -hy, hz);
            createBox(walls_, -hx, hy, -hz, hx, hy + t, hz);
        }
    }

    if (!visualise_)
        return;
    // From here on only the outline is drawn, which needs the viewer.
    emptyGroup(wireframe_);
    std::vector<std::array<float, 3>> corners;
    // Four corners for a planar box, eight otherwise.
    for (float z : planar ? std::vector<float>{0.0f} : std::vector<float>{-hz, hz})
        for (float y : {-hy, hy})
            for (float x : {-hx, hx})
                corners.push_back({x, y, z});
    const float radius = kOutlineTubeRadiusPerWidth * width;
    for (std::size_t i = 0; i < corners.size(); ++i)
    {
        for (std::size_t j = i + 1; j < corners.size(); ++j)
        {
            // Box edges join corners that differ in exactly one coordinate.
            int differing = 0;
            for (int k = 0; k < 3; ++k)
                differing += corners[i][k] != corners[j][k] ? 1 : 0;
            // This keeps the 12 edges of a box, or the 4 sides of a planar rectangle; diagonals
            // differ in two or three coordinates.
            if (differing != 1)
                continue;
            const CVector a(corners[i][0], corners[i][1], corners[i][2]);
            const CVector b(corners[j][0], corners[j][1], corners[j][2]);
            if (width <= kThinOutlineWidth)
                drawSegment(wireframe_, a, b);
            else
                drawTube(wireframe_, a, b, radius);
        }
        // Thick outlines also get a sphere of the tube radius at every corner.
        if (width > kThinOutlineWidth)
            createSphere(wireframe_, corners[i][0], corners[i][1], corners[i][2], radius);
    }
}

bool CEnvironment::fromXMLNode(XMLNode* node)
{
    suspend();
    if (node != nullptr)
    {
        for (XMLNode* child : node->getChildren())
        {
            const auto attributes = child->getAttributes();
            // Only children whose first attribute is view_point are read; all others are skipped.
            if (attributes.empty() || attributes.front()->first != "view_point")
                continue;
            std::string text = attributes.front()->second;
            // Commas become spaces, so both comma lists and toXMLNode's space-separated text
            // parse.
            std::replace(text.begin(), text.end(), ',', ' ');
            const std::vector<float> values = stringToFloatList(text);
            // Nine values set the view as given, and six are completed with 0, 1, 0 for the last
            // three. Any other count is ignored.
            if (values.size() == 9)
            {
                std::array<float, 9> view{};
                std::copy(values.begin(), values.end(), view.begin());
                setViewParams(view);
            }
            else if (values.size() == 6)
            {
                setViewParams({values[0], values[1], values[2], values[3], values[4], values[5],
                               0.0f, 1.0f, 0.0f});
            }
        }
    }
    resume();
    // Returns true even for a null node or when no view was found.
    return true;
}

XMLNode* CEnvironment::toXMLNode(bool /*flag*/)
{
    auto* node = new XMLNode("Visualizer", nullptr);
    const std::array<float, 9> view = getViewParams();
    std::string text;
    // Writes nine space-separated values, which fromXMLNode reads back.
    for (std::size_t i = 0; i < view.size(); ++i)
    {
        if (i > 0)
            text += ' ';
        text += floatToString(view[i]);
    }
    XMLNode* param = node->addChild("Param");
    param->addAttribute("view_point", text);
    return node;
}

} // namespace planex
