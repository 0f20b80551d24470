// Path optimizer benchmarks: each optimizer with its default settings on one fixed zig-zag
// path of the point robot through the maze, over 20 seeds of the random generator. Besides
// the time per call, the counters show the path length before and after (median, smallest
// and largest over the seeds) and the median number of nodes after. The comparison on every
// example problem, with clearances, is optimizer_table_bench.
#include "optimization/Optimization.h"
#include "util/CVector.h"
#include "util/RandomGenerator.h"

#include "RobotFamilies.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace planex;

/// Seeds 1 to this many, one per iteration.
constexpr int kSeeds = 20;

/// The maze: 8 x 8 cells of 5 units from -20 to 20 in x and y.
constexpr int kCells = 8;
constexpr float kCellSize = 5.0f;
constexpr float kMazeLow = -20.0f;
/// Side step of the zig-zag points put between cell centres.
constexpr float kZigZagOffset = 1.5f;

struct Planner : bench::RobotFamilies
{
    std::unique_ptr<Optimization> optimizations;
    std::vector<CVector> zigZag;

    Planner()
    {
        optimizations = std::make_unique<Optimization>(log.get(), metrics.get(), nullptr, nullptr,
                                                       environment.get(), nullptr, nullptr);
        load("../scenes/maze.xml", "");
        zigZag = makeZigZag();
        if (zigZag.size() < 3)
            std::abort();
    }

    bool motionFree(const CVector& a, const CVector& b) const
    {
        return !robot().collidesEdge(a, b, scene());
    }

    static CVector centre(int cell)
    {
        return CVector{kMazeLow + kCellSize * (static_cast<float>(cell % kCells) + 0.5f),
                       kMazeLow + kCellSize * (static_cast<float>(cell / kCells) + 0.5f), 0.0f};
    }

    /// The shortest cell-centre path from the start cell to the goal cell, with a point
    /// stepped aside between every two centres, alternating left and right, where free.
    std::vector<CVector> makeZigZag() const
    {
        const int start = 0;
        const int goal = kCells * kCells - 1;
        std::array<int, kCells * kCells> from;
        from.fill(-1);
        from[start] = start;
        std::deque<int> open{start};
        while (!open.empty() && from[goal] < 0)
        {
            const int cell = open.front();
            open.pop_front();
            const int x = cell % kCells;
            const int y = cell / kCells;
            const std::array<std::array<int, 2>, 4> moves{{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
            for (const auto& move : moves)
            {
                const int nx = x + move[0];
                const int ny = y + move[1];
                if (nx < 0 || ny < 0 || nx >= kCells || ny >= kCells)
                    continue;
                const int next = ny * kCells + nx;
                if (from[next] >= 0 || !motionFree(centre(cell), centre(next)))
                    continue;
                from[next] = cell;
                open.push_back(next);
            }
        }
        if (from[goal] < 0)
            return {};
        std::vector<int> cells{goal};
        while (cells.back() != start)
            cells.push_back(from[cells.back()]);
        std::reverse(cells.begin(), cells.end());

        std::vector<CVector> path{centre(cells.front())};
        float side = 1.0f;
        for (std::size_t i = 1; i < cells.size(); ++i)
        {
            const CVector a = centre(cells[i - 1]);
            const CVector b = centre(cells[i]);
            // Halfway, stepped aside across the direction of the move.
            const CVector aside{
                (a[0] + b[0]) / 2.0f - side * (b[1] - a[1]) / kCellSize * kZigZagOffset,
                (a[1] + b[1]) / 2.0f + side * (b[0] - a[0]) / kCellSize * kZigZagOffset, 0.0f};
            if (motionFree(a, aside) && motionFree(aside, b))
                path.push_back(aside);
            path.push_back(b);
            side = -side;
        }
        return path;
    }
};

Planner& planner()
{
    static Planner instance;
    return instance;
}

float median(std::vector<float> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void optimizePath(benchmark::State& state, const std::string& name)
{
    Planner& p = planner();
    auto& optimizer = static_cast<Optimization&>(*p.optimizations->findMethod(name));
    LocalPlanner& localPlanner = *p.planners->getActivePlanner();
    const std::atomic<bool> stop{false};
    std::vector<float> lengths;
    std::vector<float> nodes;
    uint32_t seed = 0;
    for (auto _ : state)
    {
        seedRandom(++seed);
        const std::vector<CVector> result =
            optimizer.optimize(localPlanner, p.zigZag, stop, nullptr);
        benchmark::DoNotOptimize(result.data());
        state.PauseTiming();
        lengths.push_back(optimizer.pathLength(result));
        nodes.push_back(static_cast<float>(result.size()));
        state.ResumeTiming();
    }
    state.counters["length_before"] = optimizer.pathLength(p.zigZag);
    state.counters["nodes_before"] = static_cast<double>(p.zigZag.size());
    state.counters["length_median"] = median(lengths);
    state.counters["length_min"] = *std::min_element(lengths.begin(), lengths.end());
    state.counters["length_max"] = *std::max_element(lengths.begin(), lengths.end());
    state.counters["nodes_median"] = median(nodes);
}

BENCHMARK_CAPTURE(optimizePath, NoOptimization, std::string("No optimization"))
    ->Iterations(kSeeds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(optimizePath, SmoothSingleDofs, std::string("Smooth single dofs"))
    ->Iterations(kSeeds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(optimizePath, SmoothAllDofs, std::string("Smooth all dofs"))
    ->Iterations(kSeeds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(optimizePath, RemoveUselessNodes, std::string("Remove useless nodes"))
    ->Iterations(kSeeds)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(optimizePath, RemoveRedundantConfigs, std::string("Remove redundant configs"))
    ->Iterations(kSeeds)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
