// Neighbor selection benchmark: the nearest-neighbor question of "Heuristic loop" (its
// initial limits) for a new free-flying configuration over roadmaps of random free-flying
// configurations, as roadmap construction asks it once per new vertex, answered by the
// linear scan (index 0) and by the spatial index (index 1). BM_HeuristicLoopNeighbors asks
// about configurations outside a fixed roadmap: roadmap vertices per second (equivalent
// scan rate), candidates returned and heap allocations per question (the scan itself must
// not allocate). BM_GrowingRoadmapNeighbors grows a roadmap vertex by vertex
// as construction does (without collision tests), asking for each new vertex: the time per
// vertex includes keeping the index up to date.
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "roadmap/CVertex.h"
#include "neighbors/Neighbor.h"
#include "util/CVector.h"
#include "util/Quaternion.h"

#include "AllocationCounter.h"
#include "RobotFamilies.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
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

/// Half the side of the workspace the configurations are drawn in.
constexpr float kHalfWorkspace = 20.0f;
/// New vertices drawn before timing; the loop cycles through them.
constexpr int kProbeCount = 256;
constexpr unsigned kSeed = 20240613u;

/// The robot families of a planner with the free-flying rigid body active, and a roadmap.
struct Fixture : bench::RobotFamilies
{
    std::unique_ptr<CConnectedComponents> components;
    std::unique_ptr<Neighbor> neighbors;
    CGraph graph;
    std::vector<std::unique_ptr<CVertex>> probes;

    explicit Fixture(int vertexCount)
    {
        load("", "../robots/rigid_body.xml");
        components = std::make_unique<CConnectedComponents>();
        neighbors = std::make_unique<Neighbor>(log.get(), components.get());

        std::mt19937 random(kSeed);
        for (int id = 0; id < vertexCount; ++id)
        {
            const CVector configuration = randomConfiguration(random);
            graph.addVertex(id, &configuration);
            components->registerVertex(id);
        }
        for (int i = 0; i < kProbeCount; ++i)
        {
            const CVector configuration = randomConfiguration(random);
            probes.push_back(std::make_unique<CVertex>(vertexCount, &configuration));
        }
    }

    /// A position in the workspace and a uniformly random unit quaternion.
    static CVector randomConfiguration(std::mt19937& random)
    {
        std::uniform_real_distribution<float> position(-kHalfWorkspace, kHalfWorkspace);
        std::normal_distribution<float> normal(0.0f, 1.0f);
        float q[4];
        float norm = 0.0f;
        do
        {
            norm = 0.0f;
            for (float& value : q)
            {
                value = normal(random);
                norm += value * value;
            }
        } while (norm < 1e-6f);
        norm = std::sqrt(norm);
        return CVector{position(random), position(random), position(random), q[0] / norm,
                       q[1] / norm,      q[2] / norm,      q[3] / norm};
    }
};

/// Questions asked before timing: enough for the index to decide to build itself.
constexpr int kWarmUpQuestions = 40;

void BM_HeuristicLoopNeighbors(benchmark::State& state)
{
    const int vertexCount = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) != 0;
    Fixture fixture(vertexCount);
    fixture.neighbors->setSpatialIndex(indexed);
    Neighbor& method = *fixture.neighbors->getActiveNeighbor();
    auto& metric = *fixture.metrics->activeAs<Metric>();

    // Let the collector's buffers reach their size and the index build itself.
    for (int i = 0; i < kWarmUpQuestions; ++i)
        method.getNeighbors(*fixture.probes[0], fixture.graph, metric, false);

    std::size_t probe = 0;
    long long candidates = 0;
    const long long allocationsBefore = allocationCount.load();
    for (auto _ : state)
    {
        const std::vector<CVertex*> result =
            method.getNeighbors(*fixture.probes[probe], fixture.graph, metric, false);
        candidates += static_cast<long long>(result.size());
        benchmark::DoNotOptimize(result.data());
        probe = (probe + 1) % fixture.probes.size();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * vertexCount);
    state.counters["candidates"] = static_cast<double>(candidates) / iterations;
    state.counters["allocs/call"] =
        kCountingAllocations
            ? static_cast<double>(allocationCount.load() - allocationsBefore) / iterations
            : -1.0;
}

BENCHMARK(BM_HeuristicLoopNeighbors)
    ->ArgNames({"vertices", "index"})
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_GrowingRoadmapNeighbors(benchmark::State& state)
{
    const int vertexCount = static_cast<int>(state.range(0));
    const bool indexed = state.range(1) != 0;
    Fixture fixture(0);
    auto& metric = *fixture.metrics->activeAs<Metric>();
    std::mt19937 random(kSeed);
    std::vector<CVector> configurations;
    for (int i = 0; i < vertexCount; ++i)
        configurations.push_back(Fixture::randomConfiguration(random));

    long long candidates = 0;
    double cpuSeconds = 0.0;
    for (auto _ : state)
    {
        const std::clock_t began = std::clock();
        Neighbor neighbors(fixture.log.get(), fixture.components.get());
        neighbors.setSpatialIndex(indexed);
        Neighbor& method = *neighbors.getActiveNeighbor();
        CGraph graph;
        for (int id = 0; id < vertexCount; ++id)
        {
            graph.addVertex(id, &configurations[static_cast<std::size_t>(id)]);
            candidates += static_cast<long long>(
                method.getNeighbors(*graph.getVertex(id), graph, metric, false).size());
        }
        cpuSeconds += static_cast<double>(std::clock() - began) / CLOCKS_PER_SEC;
    }
    state.SetItemsProcessed(state.iterations() * vertexCount);
    state.counters["cpu_us/vertex"] =
        1e6 * cpuSeconds / static_cast<double>(state.iterations() * vertexCount);
    state.counters["candidates"] =
        static_cast<double>(candidates) / static_cast<double>(state.iterations() * vertexCount);
}

BENCHMARK(BM_GrowingRoadmapNeighbors)
    ->ArgNames({"vertices", "index"})
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
