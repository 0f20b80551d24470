// Roadmap construction against roadmap size: example problems built to 1 000 ... 20 000
// vertices with a fixed seed (uniform random sampling, the problem's neighbor method and
// local planner), one run each. Counters: milliseconds for the whole construction,
// microseconds per vertex over the whole run, edges, collision checks, and the time per
// vertex of the last fifth of the run (the marginal cost of a vertex at that size, which is
// what grows when the planner's own work is linear in the roadmap).
//
// Times are the CPU time of the constructing thread, so that other load on the machine does
// not count. One planner lives at a time (the collision layer is process-wide).
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "planner/PRM.h"
#include "util/RandomGenerator.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

namespace
{

using namespace planex;

const char* const kProblems[] = {"corridor.xml", "maze_planar_body.xml",
                                 "narrow_passage_rigid_body.xml"};
constexpr uint32_t kSeed = 20261213u;

std::unique_ptr<PRM> loadPlanner(const std::string& problem, int vertices)
{
    auto prm = std::make_unique<PRM>(false);
    if (!prm->loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/" + problem))
        return nullptr;
    prm->createEnvironment();
    prm->getComponent("Sampling")->selectMethod("Uniform random");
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

double statisticValue(const Statistic& statistic, const char* name)
{
    const std::string* value = statistic.find(name);
    return value != nullptr ? std::stod(*value) : -1.0;
}

void BM_Construction(benchmark::State& state)
{
    const std::string problem = kProblems[state.range(0)];
    const int vertices = static_cast<int>(state.range(1));
    state.SetLabel(problem);
    for (auto _ : state)
    {
        // The last fifth: the same seed up to 4/5 of the size, then the whole size.
        double milliseconds[2] = {0.0, 0.0};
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
            const double start = threadMilliseconds();
            prm->createPRM(&statistic);
            milliseconds[pass] = threadMilliseconds() - start;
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
    }
}

BENCHMARK(BM_Construction)
    ->ArgNames({"problem", "vertices"})
    ->ArgsProduct({{0, 1, 2}, {1000, 2000, 5000, 10000, 20000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
