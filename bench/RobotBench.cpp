// Robot benchmarks: configuration and edge tests of the free-flying body in the
// narrow-passage scene and of the point robot in the maze, as the roadmap construction makes
// them. Each reports items per second (configurations or edges). A counter also shows the
// heap allocations made while placing a robot, which must stay at zero.
#include "robots/RobotInfo.h"
#include "util/CVector.h"
#include "util/Quaternion.h"

#include "AllocationCounter.h"
#include "RobotFamilies.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

using planex::bench::allocationCount;
using planex::bench::kCountingAllocations;

namespace
{

using namespace planex;

/// Configurations drawn before timing; the loops cycle through them.
constexpr std::size_t kSampleCount = 4096;
/// Half the side of the workspace of both scenes.
constexpr float kHalfWorkspace = 20.0f;
/// Edges are up to this long (in translation).
constexpr float kMaxEdgeLength = 10.0f;

/// The robot families of a planner over one scene, with one robot active.
struct Planner : bench::RobotFamilies
{
    Planner(const std::string& scene, const std::string& robotFile)
    {
        load(scene, robotFile);
        robots->setWorkspaceBounds(
            CVector{2 * kHalfWorkspace, 2 * kHalfWorkspace, 2 * kHalfWorkspace});
    }
};

std::mt19937& generator()
{
    static std::mt19937 engine(12345u);
    return engine;
}

float uniform(float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(generator());
}

CVector randomFreeFlying()
{
    const Quaternion rotation =
        fromEuler(uniform(0.0f, kTwoPi), uniform(0.0f, kTwoPi), uniform(0.0f, kTwoPi));
    return CVector{uniform(-kHalfWorkspace, kHalfWorkspace),
                   uniform(-kHalfWorkspace, kHalfWorkspace),
                   uniform(-kHalfWorkspace, kHalfWorkspace),
                   rotation.x,
                   rotation.y,
                   rotation.z,
                   rotation.w};
}

CVector randomPlanarPoint()
{
    return CVector{uniform(-kHalfWorkspace, kHalfWorkspace),
                   uniform(-kHalfWorkspace, kHalfWorkspace), 0.0f};
}

/// b at a random distance (up to kMaxEdgeLength) in a random direction from a's position,
/// with `next`'s orientation (if any).
CVector nearby(const CVector& a, const CVector& next, int dimensions)
{
    CVector b = next;
    const float length = uniform(0.0f, kMaxEdgeLength);
    const float heading = uniform(0.0f, kTwoPi);
    const float elevation = dimensions == 3 ? uniform(-kPi / 2.0f, kPi / 2.0f) : 0.0f;
    b[0] = a[0] + length * std::cos(elevation) * std::cos(heading);
    b[1] = a[1] + length * std::cos(elevation) * std::sin(heading);
    if (dimensions == 3)
        b[2] = a[2] + length * std::sin(elevation);
    return b;
}

std::vector<CVector> samples(CVector (*draw)())
{
    std::vector<CVector> result;
    for (std::size_t i = 0; i < kSampleCount; ++i)
        result.push_back(draw());
    return result;
}

std::vector<CVector> edgeEnds(const std::vector<CVector>& starts, CVector (*draw)(), int dimensions)
{
    std::vector<CVector> result;
    for (const CVector& start : starts)
        result.push_back(nearby(start, draw(), dimensions));
    return result;
}

void benchmarkCollides(benchmark::State& state, Planner& planner, const std::vector<CVector>& qs)
{
    Robot& robot = planner.robot();
    const int scene = planner.scene();
    std::size_t i = 0;
    long long colliding = 0;
    for (auto _ : state)
    {
        colliding += robot.collides(qs[i], scene) ? 1 : 0;
        i = (i + 1) % qs.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["colliding"] = benchmark::Counter(static_cast<double>(colliding) /
                                                     static_cast<double>(state.iterations()));
}

void benchmarkCollidesEdge(benchmark::State& state, Planner& planner,
                           const std::vector<CVector>& starts, const std::vector<CVector>& ends)
{
    Robot& robot = planner.robot();
    const int scene = planner.scene();
    std::size_t i = 0;
    long long colliding = 0;
    for (auto _ : state)
    {
        colliding += robot.collidesEdge(starts[i], ends[i], scene) ? 1 : 0;
        i = (i + 1) % starts.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["colliding"] = benchmark::Counter(static_cast<double>(colliding) /
                                                     static_cast<double>(state.iterations()));
}

void benchmarkPlacing(benchmark::State& state, Planner& planner, const std::vector<CVector>& qs)
{
    Robot& robot = planner.robot();
    const RobotInfo& info = *robot.getInfo();
    std::size_t i = 0;
    const long long before = allocationCount.load();
    for (auto _ : state)
    {
        robot.placeAt(qs[i], info);
        i = (i + 1) % qs.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocationCount.load() - before) /
                           static_cast<double>(state.iterations()));
}

/// The layer holds one scene tree per process, so one planner exists at a time: asking for
/// the other scene ends the current planner first.
Planner& plannerFor(const std::string& scene, const std::string& robotFile)
{
    static std::unique_ptr<Planner> current;
    static std::string currentScene;
    if (current == nullptr || currentScene != scene)
    {
        current.reset();
        current = std::make_unique<Planner>(scene, robotFile);
        currentScene = scene;
    }
    return *current;
}

Planner& narrowPassage()
{
    return plannerFor("../scenes/narrow_passage.xml", "../robots/rigid_body.xml");
}

Planner& maze()
{
    return plannerFor("../scenes/maze.xml", "");
}

const std::vector<CVector>& freeFlyingStarts()
{
    static const std::vector<CVector> qs = samples(randomFreeFlying);
    return qs;
}

const std::vector<CVector>& freeFlyingEnds()
{
    static const std::vector<CVector> qs = edgeEnds(freeFlyingStarts(), randomFreeFlying, 3);
    return qs;
}

const std::vector<CVector>& pointStarts()
{
    static const std::vector<CVector> qs = samples(randomPlanarPoint);
    return qs;
}

const std::vector<CVector>& pointEnds()
{
    static const std::vector<CVector> qs = edgeEnds(pointStarts(), randomPlanarPoint, 2);
    return qs;
}

void BM_FreeFlyingCollides(benchmark::State& state)
{
    benchmarkCollides(state, narrowPassage(), freeFlyingStarts());
}
BENCHMARK(BM_FreeFlyingCollides);

void BM_FreeFlyingCollidesEdge(benchmark::State& state)
{
    benchmarkCollidesEdge(state, narrowPassage(), freeFlyingStarts(), freeFlyingEnds());
}
BENCHMARK(BM_FreeFlyingCollidesEdge);

void BM_FreeFlyingPlaceAt(benchmark::State& state)
{
    benchmarkPlacing(state, narrowPassage(), freeFlyingStarts());
}
BENCHMARK(BM_FreeFlyingPlaceAt);

void BM_PointCollides(benchmark::State& state)
{
    benchmarkCollides(state, maze(), pointStarts());
}
BENCHMARK(BM_PointCollides);

void BM_PointCollidesEdge(benchmark::State& state)
{
    benchmarkCollidesEdge(state, maze(), pointStarts(), pointEnds());
}
BENCHMARK(BM_PointCollidesEdge);

} // namespace

BENCHMARK_MAIN();
