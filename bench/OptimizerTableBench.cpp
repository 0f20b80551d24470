// The optimizer table: every path optimizer on the query paths of every example problem.
// For each problem the planner builds a roadmap and answers the problem's query once per
// seed (1 to 20); each optimizer then improves each of those paths with its default
// settings. The counters give, over the seeds, the query path's length, the optimized
// path's length, its smallest and average clearance (median, with the smallest and largest
// value where the spread matters) and the time per call in milliseconds. This is the table
// to choose an optimizer by.
//
// One planner lives at a time (the collision layer is process-wide), so the benchmarks are
// registered problem by problem and the current problem's planner is replaced when the next
// problem's first benchmark starts.
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "optimization/Optimization.h"
#include "planner/PRM.h"
#include "localplanners/LocalPlanner.h"
#include "robots/Robot.h"
#include "util/CVector.h"
#include "util/RandomGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace planex;

constexpr int kSeeds = 20;

const char* const kProblems[] = {
    "corridor.xml", "maze_point.xml", "maze_planar_body.xml", "narrow_passage_rigid_body.xml",
    "arm.xml",      "rope.xml"};

const char* const kOptimizers[] = {
    "No optimization",          "Smooth single dofs", "Smooth all dofs", "Remove useless nodes",
    "Remove redundant configs", "Retract to MA",      "Clearance",       "Clearance*"};

/// The planner of one problem and the query paths it found, one per solved seed.
struct ProblemPaths
{
    std::string problem;
    std::unique_ptr<PRM> prm;
    std::vector<uint32_t> seeds;
    std::vector<std::vector<CVector>> paths;

    explicit ProblemPaths(const std::string& name)
        : problem(name), prm(std::make_unique<PRM>(false))
    {
        if (!prm->loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/" + name))
            return;
        prm->createEnvironment();
        for (uint32_t seed = 1; seed <= kSeeds; ++seed)
        {
            seedRandom(seed);
            Statistic statistic(false);
            prm->createPRM(&statistic);
            if (!prm->queryPRM(&statistic) || prm->getPath().size() < 2)
                continue;
            seeds.push_back(seed);
            paths.push_back(prm->getPath());
        }
    }

    Robot* robot() const { return prm->getComponent("Robot")->activeAs<Robot>(); }

    LocalPlanner* localPlanner() const
    {
        return prm->getComponent("Local planner")->activeAs<LocalPlanner>();
    }

    Optimization* optimizer(const std::string& name) const
    {
        return static_cast<Optimization*>(prm->getComponent("Optimization")->findMethod(name));
    }
};

/// The planner of the problem being measured; replaced when another problem is asked for.
ProblemPaths& pathsOf(const std::string& problem)
{
    static std::unique_ptr<ProblemPaths> current;
    if (!current || current->problem != problem)
    {
        current.reset(); // the previous planner must be gone before the next one starts
        current = std::make_unique<ProblemPaths>(problem);
    }
    return *current;
}

struct Spread
{
    double median;
    double min;
    double max;
};

Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {0.0, 0.0, 0.0};
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

void optimizeQueryPaths(benchmark::State& state, const std::string& problem,
                        const std::string& name)
{
    ProblemPaths& problemPaths = pathsOf(problem);
    Robot* robot = problemPaths.robot();
    LocalPlanner* localPlanner = problemPaths.localPlanner();
    Optimization* optimizer = problemPaths.optimizer(name);
    if (problemPaths.paths.empty() || robot == nullptr || localPlanner == nullptr ||
        optimizer == nullptr)
    {
        state.SkipWithError("the problem has no query path or no such optimizer");
        for (auto _ : state)
        {
        }
        return;
    }

    const float step = localPlanner->getStepSize();
    const float badClearance = robot->getBadClearance();
    const std::atomic<bool> stop{false};
    std::vector<double> queryLengths, lengths, minClearances, avgClearances, milliseconds;
    std::size_t next = 0;
    for (auto _ : state)
    {
        const std::size_t index = next++ % problemPaths.paths.size();
        const std::vector<CVector>& input = problemPaths.paths[index];
        seedRandom(problemPaths.seeds[index]);
        const auto started = std::chrono::steady_clock::now();
        const std::vector<CVector> result =
            optimizer->optimize(*localPlanner, input, stop, nullptr);
        const auto finished = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(result.data());

        state.PauseTiming();
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(finished - started).count());
        queryLengths.push_back(optimizer->pathLength(input));
        lengths.push_back(optimizer->pathLength(result));
        const PathClearance clearance = optimizer->pathClearance(result, step, badClearance);
        minClearances.push_back(clearance.minimum);
        avgClearances.push_back(clearance.average);
        state.ResumeTiming();
    }

    const Spread query = spreadOf(queryLengths);
    const Spread length = spreadOf(lengths);
    const Spread minimum = spreadOf(minClearances);
    const Spread average = spreadOf(avgClearances);
    const Spread time = spreadOf(milliseconds);
    state.counters["solved_seeds"] = static_cast<double>(problemPaths.paths.size());
    state.counters["query_len"] = query.median;
    state.counters["len"] = length.median;
    state.counters["len_min"] = length.min;
    state.counters["len_max"] = length.max;
    state.counters["min_clear"] = minimum.median;
    state.counters["min_clear_lo"] = minimum.min;
    state.counters["avg_clear"] = average.median;
    state.counters["avg_clear_lo"] = average.min;
    state.counters["avg_clear_hi"] = average.max;
    state.counters["ms"] = time.median;
    state.counters["ms_max"] = time.max;
}

/// Registers one benchmark per problem and optimizer, problem by problem.
const bool registered = []
{
    for (const char* problem : kProblems)
        for (const char* optimizer : kOptimizers)
        {
            std::string shortProblem(problem);
            shortProblem.erase(shortProblem.find(".xml"));
            benchmark::RegisterBenchmark((shortProblem + "/" + optimizer).c_str(),
                                         optimizeQueryPaths, std::string(problem),
                                         std::string(optimizer))
                ->Iterations(kSeeds)
                ->Unit(benchmark::kMillisecond);
        }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
