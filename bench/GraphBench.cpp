// Roadmap graph benchmarks: the single-source search over a large roadmap, the bounded search
// of the cycle test (which must cost what it explores, not the roadmap's size), and the
// memory a roadmap takes per vertex and per edge.
#include "core/MessageLog.h"
#include "search/CDijkstra.h"
#include "roadmap/CGraph.h"
#include "metrics/Metric.h"
#include "util/CVector.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <random>
#include <string>

// Live heap bytes of the whole process (usable size of every block), counted by replacing
// the global allocation functions. The library's allocations come through here too.
namespace
{
std::atomic<long long> liveHeapBytes{0};

void* countedAllocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    liveHeapBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

void countedRelease(void* block) noexcept
{
    if (block != nullptr)
    {
        liveHeapBytes -= static_cast<long long>(malloc_usable_size(block));
        std::free(block);
    }
}
} // namespace

void* operator new(std::size_t size)
{
    return countedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAllocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept
{
    countedRelease(block);
}
void operator delete[](void* block) noexcept
{
    countedRelease(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    countedRelease(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    countedRelease(block);
}

namespace
{

using namespace planex;

// Roadmaps of this size are what a long construction run produces.
constexpr int kRoadmapVertices = 100000;
// Each new vertex joins this many earlier ones: about 10 edges per vertex in all.
constexpr int kEdgesPerNewVertex = 5;
constexpr unsigned kSeed = 42;

/// Random free-flying configurations (position in a 100-unit box, unit quaternion).
void addRandomVertices(CGraph& graph, int count, std::mt19937& random)
{
    std::uniform_real_distribution<float> position(0.0f, 100.0f);
    std::normal_distribution<float> gaussian(0.0f, 1.0f);
    for (int i = 0; i < count; ++i)
    {
        CVector configuration{position(random), position(random), position(random)};
        float q[4];
        float norm = 0.0f;
        for (float& value : q)
        {
            value = gaussian(random);
            norm += value * value;
        }
        norm = std::sqrt(norm);
        for (const float value : q)
        {
            configuration.append(value / norm);
        }
        graph.addVertex(graph.getNumVertices(), &configuration);
    }
}

/// Joins every vertex to `kEdgesPerNewVertex` distinct random earlier vertices, weighted
/// with the positions' distance. Random ends are the cache-unfriendly case.
void addRandomEdges(CGraph& graph, std::mt19937& random)
{
    for (int v = 1; v < graph.getNumVertices(); ++v)
    {
        const int wanted = std::min(v, kEdgesPerNewVertex);
        int added = 0;
        while (added < wanted)
        {
            const int u = static_cast<int>(random() % static_cast<unsigned>(v));
            if (graph.getVertex(v)->hasSuccessor(u))
            {
                continue;
            }
            const CVector& a = graph.getVertex(u)->getConfiguration();
            const CVector& b = graph.getVertex(v)->getConfiguration();
            const float dx = a[0] - b[0];
            const float dy = a[1] - b[1];
            const float dz = a[2] - b[2];
            graph.addEdge(u, v, std::sqrt(dx * dx + dy * dy + dz * dz));
            ++added;
        }
    }
}

void BM_ComputeDijkstra(benchmark::State& state)
{
    std::mt19937 random(kSeed);
    CGraph graph;
    addRandomVertices(graph, kRoadmapVertices, random);
    addRandomEdges(graph, random);
    MessageLog log(false);
    Metric metricFamily(&log);
    CDijkstra dijkstra(&metricFamily);

    int start = 0;
    for (auto _ : state)
    {
        dijkstra.computeDijkstra(graph, start);
        benchmark::DoNotOptimize(dijkstra.getRecords().data());
        start = (start + 7919) % kRoadmapVertices;
    }
    state.counters["vertices"] = graph.getNumVertices();
    state.counters["edges"] = graph.getNumEdges();
    state.SetItemsProcessed(state.iterations() * graph.getNumVertices());
}
BENCHMARK(BM_ComputeDijkstra)->Unit(benchmark::kMillisecond);

/// Euclidean distance of the first three values (the positions), for the bounded search's
/// potential.
class PositionMetric : public Metric
{
public:
    PositionMetric() : Metric(std::string("Position")) {}

    float distance(const CVector& a, const CVector& b, bool /*rotations*/) override
    {
        const float dx = a[0] - b[0];
        const float dy = a[1] - b[1];
        const float dz = a[2] - b[2];
        return dx * dx + dy * dy + dz * dz;
    }
};

// A roadmap as construction leaves it: vertices spread through space, each joined to its
// near neighbours (a jittered lattice of side kLatticeSide, edges to the six lattice
// neighbours).
constexpr int kLatticeSide = 46;

int latticeIndex(int x, int y, int z)
{
    return (x * kLatticeSide + y) * kLatticeSide + z;
}

void buildLatticeRoadmap(CGraph& graph, std::mt19937& random)
{
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (int x = 0; x < kLatticeSide; ++x)
        for (int y = 0; y < kLatticeSide; ++y)
            for (int z = 0; z < kLatticeSide; ++z)
            {
                const CVector position{static_cast<float>(x) + jitter(random),
                                       static_cast<float>(y) + jitter(random),
                                       static_cast<float>(z) + jitter(random)};
                graph.addVertex(graph.getNumVertices(), &position);
            }
    const auto join = [&graph](int a, int b)
    {
        const CVector& p = graph.getVertex(a)->getConfiguration();
        const CVector& q = graph.getVertex(b)->getConfiguration();
        const float dx = p[0] - q[0];
        const float dy = p[1] - q[1];
        const float dz = p[2] - q[2];
        graph.addEdge(a, b, std::sqrt(dx * dx + dy * dy + dz * dz));
    };
    for (int x = 0; x < kLatticeSide; ++x)
        for (int y = 0; y < kLatticeSide; ++y)
            for (int z = 0; z < kLatticeSide; ++z)
            {
                if (x + 1 < kLatticeSide)
                    join(latticeIndex(x, y, z), latticeIndex(x + 1, y, z));
                if (y + 1 < kLatticeSide)
                    join(latticeIndex(x, y, z), latticeIndex(x, y + 1, z));
                if (z + 1 < kLatticeSide)
                    join(latticeIndex(x, y, z), latticeIndex(x, y, z + 1));
            }
}

// The cycle test of roadmap construction ("Heuristic loop", factor 4): is there a roadmap
// path from a vertex to one two lattice steps away within four times their distance? The
// search settles a few dozen vertices of a 97 336-vertex roadmap.
void BM_CycleTest(benchmark::State& state)
{
    std::mt19937 random(kSeed);
    CGraph graph;
    buildLatticeRoadmap(graph, random);
    MessageLog log(false);
    Metric metricFamily(&log);
    metricFamily.addMethod(std::make_unique<PositionMetric>(), &log, true);
    CDijkstra dijkstra(&metricFamily);

    std::uniform_int_distribution<int> coordinate(0, kLatticeSide - 3);
    long long joined = 0;
    for (auto _ : state)
    {
        const int x = coordinate(random);
        const int y = coordinate(random);
        const int z = coordinate(random);
        dijkstra.reset();
        joined += dijkstra.computeDijkstra(graph, latticeIndex(x, y, z),
                                           latticeIndex(x + 2, y + 1, z), 4.0f)
                      ? 0
                      : 1;
    }
    state.counters["vertices"] = graph.getNumVertices();
    state.counters["joined_share"] =
        static_cast<double>(joined) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CycleTest)->Unit(benchmark::kMicrosecond);

void BM_RoadmapMemory(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::mt19937 random(kSeed);
        const long long before = liveHeapBytes.load();
        {
            CGraph graph;
            addRandomVertices(graph, kRoadmapVertices, random);
            const long long withVertices = liveHeapBytes.load();
            addRandomEdges(graph, random);
            const long long withEdges = liveHeapBytes.load();

            MessageLog log(false);
            Metric metricFamily(&log);
            CDijkstra dijkstra(&metricFamily);
            dijkstra.computeDijkstra(graph, 0);
            const long long withSearch = liveHeapBytes.load();

            state.counters["bytes_per_vertex"] =
                static_cast<double>(withVertices - before) / graph.getNumVertices();
            state.counters["bytes_per_edge"] =
                static_cast<double>(withEdges - withVertices) / graph.getNumEdges();
            state.counters["total_MB"] = static_cast<double>(withEdges - before) / 1e6;
            state.counters["search_bytes_per_vertex"] =
                static_cast<double>(withSearch - withEdges) / graph.getNumVertices();
        }
    }
}
BENCHMARK(BM_RoadmapMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
