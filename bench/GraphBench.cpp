// Roadmap graph benchmarks: the single-source search over a large roadmap, and the memory a
// roadmap takes per vertex and per edge.
#include "components/MessageLog.h"
#include "graph/CDijkstra.h"
#include "graph/CGraph.h"
#include "robots/Metric.h"
#include "util/CVector.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>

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
