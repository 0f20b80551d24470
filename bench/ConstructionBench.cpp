// Roadmap construction against roadmap size: example problems, and the free-flying body in
// the twisting passage among a 50 000-triangle mesh (written at run time), built to 1 000 ...
// 20 000 vertices with a fixed seed (uniform random sampling, the problem's neighbor method and
// local planner), one run each. Counters: milliseconds for the whole construction,
// microseconds per vertex over the whole run, edges, collision checks, and the time per
// vertex of the last fifth of the run (the marginal cost of a vertex at that size, which is
// what grows when the planner's own work is linear in the roadmap), the share of the wall time
// spent outside the collision layer's queries (the layer's own clock of its queries against
// the wall time of the construction), and the heap the construction keeps per vertex (the
// roadmap with its edges, the spatial index, the shortest-path tables).
//
// Times are the CPU time of the constructing thread, so that other load on the machine does
// not count. One planner lives at a time (the collision layer is process-wide).
#include "GeneratedProblems.h"
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>

namespace
{

using namespace planex;

const char* const kProblems[] = {"corridor.xml", "maze_planar_body.xml",
                                 "narrow_passage_rigid_body.xml", "twisting passage",
                                 "twisting passage, resolution"};
constexpr int kTwistingPassage = 3;
/// The twisting passage with "Straight line - resolution" (collision tests at the step size)
/// instead of the certified local planner (distance queries): cheaper geometry per check.
constexpr int kTwistingPassageResolution = 4;
constexpr uint32_t kSeed = 20261213u;

std::string problemPath(int problem)
{
    if (problem == kTwistingPassage || problem == kTwistingPassageResolution)
    {
        static const std::string path = bench::writeTwistingPassage(
            std::filesystem::temp_directory_path() / "planex_construction_bench");
        return path;
    }
    return std::string(PLANEX_SOURCE_DIR) + "/problems/" + kProblems[problem];
}

std::unique_ptr<PRM> loadPlanner(int problem, int vertices)
{
    auto prm = std::make_unique<PRM>(false);
    if (!prm->loadXML(problemPath(problem)))
        return nullptr;
    prm->createEnvironment();
    prm->getComponent("Sampling")->selectMethod("Uniform random");
    if (problem == kTwistingPassageResolution)
        prm->getComponent("Local planner")->selectMethod("Straight line - resolution");
    PRMComponent* termination = prm->getComponent("Termination");
    termination->selectMethod("Maximal nodes");
    termination->getActiveMethod()->getParameters().setParameter("Max number of nodes",
                                                                 std::to_string(vertices));
    termination->getActiveMethod()->getParameters().setParameter("Maximum running time", "-1");
    // Queries go in at the query stage, so that the roadmap is the sampler's alone.
    prm->getComponent("Adding method")->selectMethod("In query phase");
    return prm;
}

double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1e3 * static_cast<double>(now.tv_sec) + 1e-6 * static_cast<double>(now.tv_nsec);
}

/// Heap bytes in use (the construction runs on the calling thread, in the main arena).
double liveHeapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double statisticValue(const Statistic& statistic, const char* name)
{
    const std::string* value = statistic.find(name);
    return value != nullptr ? std::stod(*value) : -1.0;
}

void BM_Construction(benchmark::State& state)
{
    const int problem = static_cast<int>(state.range(0));
    const int vertices = static_cast<int>(state.range(1));
    state.SetLabel(kProblems[problem]);
    for (auto _ : state)
    {
        // The last fifth: the same seed up to 4/5 of the size, then the whole size.
        double milliseconds[2] = {0.0, 0.0};
        double wallMilliseconds = 0.0;
        double heapBytes = 0.0;
        Statistic statistic(true);
        for (int pass = 0; pass < 2; ++pass)
        {
            const int size = pass == 0 ? vertices * 4 / 5 : vertices;
            std::unique_ptr<PRM> prm = loadPlanner(problem, size);
            if (!prm)
            {
                state.SkipWithError("the problem does not load");
                return;
            }
            seedRandom(kSeed);
            const double heapBefore = liveHeapBytes();
            const auto wallStart = std::chrono::steady_clock::now();
            const double start = threadMilliseconds();
            prm->createPRM(&statistic);
            milliseconds[pass] = threadMilliseconds() - start;
            wallMilliseconds = std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - wallStart)
                                   .count();
            heapBytes = liveHeapBytes() - heapBefore;
            prm->getStatistics(&statistic, PRM_EVENT_CONSTRUCTION);
        }
        const double built = statisticValue(statistic, "nr_nodes");
        state.counters["ms"] = milliseconds[1];
        state.counters["vertices"] = built;
        state.counters["edges"] = statisticValue(statistic, "nr_edges");
        state.counters["checks"] = statisticValue(statistic, "nr_collision_checks");
        state.counters["us/vertex"] = 1e3 * milliseconds[1] / built;
        state.counters["last_fifth_us/vertex"] =
            1e3 * (milliseconds[1] - milliseconds[0]) / (built / 5.0);
        state.counters["outside_collision_%"] =
            100.0 * (1.0 - statisticValue(statistic, "time_collision_tests") / wallMilliseconds);
        state.counters["heap_B/vertex"] = heapBytes / built;
    }
}

BENCHMARK(BM_Construction)
    ->ArgNames({"problem", "vertices"})
    ->ArgsProduct({{0, 1, 2, kTwistingPassage, kTwistingPassageResolution},
                   {1000, 2000, 5000, 10000, 20000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
