// The planner's inner loop through the collision layer (place a robot group, test it against
// the scene) next to the same query made directly on FCL with the same objects:
//   a) a robot of three primitives among 200 boxes (broadphase tree);
//   b) a rigid mesh of about 1 000 triangles among a scene mesh of about 20 000 triangles;
//      the layer's version also with 3 560 line primitives in the robot's mesh file (drawn,
//      never tested: a placement must cost the same with them).
// Compare the medians of each Layer / Direct pair (goal: Layer at most 1.2 x Direct).

#include "kinetra/Kinetra.h"

#include <benchmark/benchmark.h>
#include <fcl/broadphase/broadphase_dynamic_AABB_tree.h>
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/geometry/shape/box.h>
#include <fcl/geometry/shape/sphere.h>
#include <fcl/math/bv/OBBRSS.h>
#include <fcl/narrowphase/collision.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// Each iteration takes the next placement, wrapping round with i % size, so runs of any length use
// the same cycle.
constexpr int kPlacements = 1024; // robot positions cycled through
constexpr int kSceneBoxes = 200;
// The scene boxes use the same range as the placements, so the robot moves through the whole box
// field.
constexpr float kWorkspaceHalf = 18.0f; // positions within +-18 of the origin

// Full box extents and the box centre.
struct BoxSpec
{
    float size[3];
    float centre[3];
};

// One robot primitive. offset is its position relative to the group's origin; the Direct version
// adds it to each placement itself.
struct RobotPart
{
    bool isSphere;
    float size[3]; // box size, or radius in size[0]
    float offset[3];
};

// A box of 1 x 0.5 x 2 at the origin, a sphere of radius 0.4 at x = 0.8, and a bar of 0.3 x 1.5 x
// 0.3 at (-0.6, 0.5, 0).
const std::array<RobotPart, 3> kRobot = {{
    {false, {1.0f, 0.5f, 2.0f}, {0, 0, 0}},
    {true, {0.4f, 0, 0}, {0.8f, 0, 0}},
    {false, {0.3f, 1.5f, 0.3f}, {-0.6f, 0.5f, 0}},
}};

std::vector<BoxSpec> sceneBoxes()
{
    // Seed 42 means the Layer and Direct versions build identical boxes.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> position(-kWorkspaceHalf, kWorkspaceHalf);
    std::uniform_real_distribution<float> size(1.0f, 4.0f);
    std::vector<BoxSpec> boxes(kSceneBoxes);
    for (BoxSpec& b : boxes)
        b = {{size(random), size(random), size(random)},
             {position(random), position(random), position(random)}};
    return boxes;
}

std::vector<std::array<float, 3>> placements()
{
    // A separate seed means every benchmark visits the same placements in the same order, so their
    // collidingShare counters can be compared.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-kWorkspaceHalf, kWorkspaceHalf);
    std::vector<std::array<float, 3>> result(kPlacements);
    for (auto& p : result)
        p = {position(random), position(random), position(random)};
    return result;
}

// A negative return code is an error and aborts the benchmark with the code's name; zero and
// positive values pass.
void check(int rc, const char* what)
{
    if (rc < 0)
        throw std::runtime_error(std::string(what) + ": " + KIN_ErrorName(rc));
}

// ---- a) primitives -------------------------------------------------------------------------

void LayerRobotAmongBoxes(benchmark::State& state)
{
    // The layer is opened here and closed with KIN_End at the end of this benchmark.
    check(KIN_Initialisation(0, 0, 1), "init");
    int scene = 0, robot = 0, object = 0;
    check(KIN_CreateGroup(&scene, 0, 1, "scene", 0, 1), "scene");
    check(KIN_CreateGroup(&robot, 0, 1, "robot", 0, 1), "robot");
    // Scene boxes and robot parts are created at their centres or offsets; only the robot group
    // moves afterwards.
    for (const BoxSpec& b : sceneBoxes())
        check(KIN_CreateBox(scene, b.size[0], b.size[1], b.size[2], b.centre[0], b.centre[1],
                            b.centre[2], &object, ""),
              "box");
    for (const RobotPart& part : kRobot)
        check(part.isSphere
                  ? KIN_CreateSphere(robot, part.size[0], part.offset[0], part.offset[1],
                                     part.offset[2], &object, "")
                  : KIN_CreateBox(robot, part.size[0], part.size[1], part.size[2], part.offset[0],
                                  part.offset[1], part.offset[2], &object, ""),
              "robot part");
    int warmUp = 0; // builds the broadphase tree, as the direct version does before its loop
    // Runs outside the timed loop, and its count is not used.
    check(KIN_CheckGroupCollision(robot, scene, 0, &warmUp), "first query");
    const auto positions = placements();
    std::size_t i = 0;
    int hits = 0;
    // Inside the timed loop, return codes are not checked; only the placement and the group test
    // run per iteration.
    for (auto _ : state)
    {
        const auto& p = positions[i++ % positions.size()];
        // Only a translation is set; no placement rotates the robot.
        KIN_SetGroupPosition(robot, p[0], p[1], p[2]);
        int count = 0;
        KIN_CheckGroupCollision(robot, scene, 0, &count);
        hits += count;
        benchmark::DoNotOptimize(count);
    }
    // Sum of the per-iteration counts divided by the iteration count.
    state.counters["collidingShare"] = static_cast<double>(hits) / state.iterations();
    KIN_End();
}

// State handed through the broadphase's void* to firstHit: the narrowphase request and result, and
// whether any pair collided.
struct DirectQuery
{
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    bool hit = false;
};

// The broadphase manager calls this for each candidate pair whose bounding boxes overlap. It runs
// the exact test and returns true on a collision, which tells FCL to stop visiting further pairs.
bool firstHit(fcl::CollisionObjectd* a, fcl::CollisionObjectd* b, void* data)
{
    auto& query = *static_cast<DirectQuery*>(data);
    query.result.clear();
    fcl::collide(a, b, query.request, query.result);
    query.hit = query.result.isCollision();
    return query.hit;
}

void DirectRobotAmongBoxes(benchmark::State& state)
{
    // The unique_ptrs own the scene objects, and the manager is given raw pointers. Declared
    // before the manager, they are destroyed after it.
    std::vector<std::unique_ptr<fcl::CollisionObjectd>> sceneObjects;
    std::vector<fcl::CollisionObjectd*> sceneList;
    for (const BoxSpec& b : sceneBoxes())
    {
        auto object = std::make_unique<fcl::CollisionObjectd>(
            std::make_shared<fcl::Boxd>(b.size[0], b.size[1], b.size[2]));
        // Translation first, then computeAABB: the bounds must follow the transform, or the
        // broadphase tree would hold stale boxes.
        object->setTranslation(fcl::Vector3d(b.centre[0], b.centre[1], b.centre[2]));
        object->computeAABB();
        sceneList.push_back(object.get());
        sceneObjects.push_back(std::move(object));
    }
    fcl::DynamicAABBTreeCollisionManagerd manager;
    manager.registerObjects(sceneList);
    // Builds the tree once, before timing begins.
    manager.setup();
    std::vector<std::unique_ptr<fcl::CollisionObjectd>> robotObjects;
    for (const RobotPart& part : kRobot)
    {
        std::shared_ptr<fcl::CollisionGeometryd> shape;
        if (part.isSphere)
            shape = std::make_shared<fcl::Sphered>(part.size[0]);
        else
            shape = std::make_shared<fcl::Boxd>(part.size[0], part.size[1], part.size[2]);
        // Robot objects follow kRobot's order, so index k below finds its part's offset.
        robotObjects.push_back(std::make_unique<fcl::CollisionObjectd>(shape));
    }
    const auto positions = placements();
    DirectQuery query;
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state)
    {
        const auto& p = positions[i++ % positions.size()];
        // A placement counts as colliding as soon as one part hits; the remaining parts are
        // skipped.
        query.hit = false;
        for (std::size_t k = 0; k < robotObjects.size() && !query.hit; ++k)
        {
            fcl::CollisionObjectd& object = *robotObjects[k];
            // Each part sits at the placement plus its offset, without rotation.
            object.setTranslation(fcl::Vector3d(p[0] + kRobot[k].offset[0],
                                                p[1] + kRobot[k].offset[1],
                                                p[2] + kRobot[k].offset[2]));
            // Recomputed after each move, because the manager queries with the object's AABB.
            object.computeAABB();
            manager.collide(&object, &query, firstHit);
        }
        // Counts each colliding placement once.
        hits += query.hit ? 1 : 0;
        benchmark::DoNotOptimize(query.hit);
    }
    state.counters["collidingShare"] = static_cast<double>(hits) / state.iterations();
}

// ---- b) meshes -----------------------------------------------------------------------------

struct Mesh
{
    std::vector<fcl::Vector3d> vertices;
    std::vector<fcl::Triangle> triangles;
};

// A closed torus of rings x sides quads (2 triangles each), faces outward.
Mesh torus(double major, double minor, int rings, int sides, const fcl::Vector3d& centre)
{
    Mesh mesh;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j)
        {
            const double u = 2 * std::numbers::pi * i / rings, v = 2 * std::numbers::pi * j / sides;
            mesh.vertices.emplace_back(centre.x() + (major + minor * std::cos(v)) * std::cos(u),
                                       centre.y() + (major + minor * std::cos(v)) * std::sin(u),
                                       centre.z() + minor * std::sin(v));
        }
    // The modulo wraps the last ring and side onto the first, which closes the surface.
    auto index = [sides, rings](int i, int j) { return (i % rings) * sides + (j % sides); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j)
        {
            // Corners of one quad: (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1), split along the
            // a-c diagonal.
            const int a = index(i, j), b = index(i + 1, j), c = index(i + 1, j + 1),
                      d = index(i, j + 1);
            mesh.triangles.emplace_back(a, b, c);
            mesh.triangles.emplace_back(a, c, d);
        }
    return mesh;
}

// Appends part's vertices and shifts its triangle indices by the existing vertex count. Example:
// once one scene torus of 200 vertices is present, the next torus's index 0 becomes 200.
void append(Mesh& into, const Mesh& part)
{
    const int base = static_cast<int>(into.vertices.size());
    into.vertices.insert(into.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (const fcl::Triangle& t : part.triangles)
        into.triangles.emplace_back(base + t[0], base + t[1], base + t[2]);
}

// The robot: one torus of 25 x 20 x 2 = 1 000 triangles. The scene: 50 tori of 20 x 10 x 2
// = 400 triangles each, 20 000 in all, scattered over the workspace.
Mesh robotMesh()
{
    // 500 vertices and 1000 triangles, centred on the origin so that each placement translates it
    // directly.
    return torus(1.2, 0.4, 25, 20, fcl::Vector3d::Zero());
}

Mesh sceneMesh()
{
    // Seed 3 fixes the scene, so the Layer and Direct mesh versions build the same 50 tori.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> position(-kWorkspaceHalf, kWorkspaceHalf);
    std::uniform_real_distribution<double> size(1.5, 3.5);
    Mesh scene;
    for (int i = 0; i < 50; ++i)
    {
        // The tube radius is a third of the ring radius.
        const double major = size(random);
        append(scene, torus(major, major / 3, 20, 10,
                            fcl::Vector3d(position(random), position(random), position(random))));
    }
    return scene;
}

void writeObj(const std::filesystem::path& path, const Mesh& mesh)
{
    std::ofstream out(path);
    char line[128];
    for (const fcl::Vector3d& v : mesh.vertices)
    {
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", v.x(), v.y(), v.z());
        out << line;
    }
    for (const fcl::Triangle& t : mesh.triangles)
        out << "f " << t[0] + 1 << " " << t[1] + 1 << " " << t[2] + 1 << "\n";
}

// Builds an OBBRSS bounding-volume hierarchy over the triangles between beginModel and endModel,
// once per mesh.
std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>> bvh(const Mesh& mesh)
{
    auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    model->beginModel();
    model->addSubModel(mesh.vertices, mesh.triangles);
    model->endModel();
    return model;
}

void LayerMeshAmongMesh(benchmark::State& state)
{
    // A fixed directory under the system temp path, removed at the end of the benchmark.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / "kinetra_bench_meshes";
    std::filesystem::create_directories(directory);
    const Mesh robot = robotMesh();
    writeObj(directory / "robot.obj", robot);
    {
        // Line primitives between consecutive vertices, as some exporters add to a mesh.
        std::ofstream lines(directory / "robot.obj", std::ios::app);
        // The benchmark argument: 0 or 3 560 lines.
        const auto lineCount = static_cast<std::size_t>(state.range(0));
        for (std::size_t k = 0; k < lineCount; ++k)
            lines << "l " << k % robot.vertices.size() + 1 << " "
                  << (k + 1) % robot.vertices.size() + 1 << "\n";
    }
    writeObj(directory / "scene.obj", sceneMesh());
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(directory / "robot.xml")
        << "<scene><group label=\"robot\"><mesh file=\"robot.obj\"/></group></scene>";
    std::ofstream(directory / "scene.xml")
        << "<scene><group label=\"scene\"><mesh file=\"scene.obj\"/></group></scene>";

    check(KIN_Initialisation(0, 0, 1), "init");
    check(KIN_LoadScene((directory / "scene.xml").c_str(), 0, 0), "scene");
    check(KIN_LoadScene((directory / "robot.xml").c_str(), 0, 0), "robot");
    int scene = 0, robotGroup = 0;
    // Groups are found by the labels given in the scene files.
    check(KIN_GetID(&scene, "scene"), "scene id");
    check(KIN_GetID(&robotGroup, "robot"), "robot id");
    // The first query builds the meshes' bounding-volume trees (once per mesh), as the
    // direct version does before its loop.
    int warmUp = 0;
    check(KIN_CheckGroupCollision(robotGroup, scene, 0, &warmUp), "first query");
    const auto positions = placements();
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state)
    {
        const auto& p = positions[i++ % positions.size()];
        KIN_SetGroupPosition(robotGroup, p[0], p[1], p[2]);
        int count = 0;
        KIN_CheckGroupCollision(robotGroup, scene, 0, &count);
        hits += count;
        benchmark::DoNotOptimize(count);
    }
    state.counters["collidingShare"] = static_cast<double>(hits) / state.iterations();
    KIN_End();
    // Removes the generated files after the layer has been closed.
    std::filesystem::remove_all(directory);
}

void DirectMeshAmongMesh(benchmark::State& state)
{
    // Both meshes are single BVH objects with no broadphase, so each placement costs one
    // narrowphase call.
    fcl::CollisionObjectd robot(bvh(robotMesh()));
    fcl::CollisionObjectd scene(bvh(sceneMesh()));
    const auto positions = placements();
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    std::size_t i = 0;
    int hits = 0;
    for (auto _ : state)
    {
        const auto& p = positions[i++ % positions.size()];
        robot.setTranslation(fcl::Vector3d(p[0], p[1], p[2]));
        // The AABB is recomputed after the translation.
        robot.computeAABB();
        // Cleared each time so that isCollision reports only this placement's test.
        result.clear();
        fcl::collide(&robot, &scene, request, result);
        hits += result.isCollision() ? 1 : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["collidingShare"] = static_cast<double>(hits) / state.iterations();
}

} // namespace

// Nine repetitions each, reporting only aggregates such as the median, which is what the Layer and
// Direct pairs are compared by.
BENCHMARK(LayerRobotAmongBoxes)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(DirectRobotAmongBoxes)->Repetitions(9)->ReportAggregatesOnly(true);
// Runs once with 0 and once with 3 560 line primitives in the robot file.
BENCHMARK(LayerMeshAmongMesh)->Arg(0)->Arg(3560)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(DirectMeshAmongMesh)->Repetitions(9)->ReportAggregatesOnly(true);

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
