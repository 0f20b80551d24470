// The local planners side by side: "Straight line - resolution" (at the default step) and
// "Straight line - certified".
//
// Edge/<problem>/<planner>: one edge test of the problem's robot among its obstacles, over a
// fixed set of 200 motions between free configurations (1 to 6 metric units long, seeded).
// Counters: the share found free and the collision checks (distance queries for the
// certified test) per edge.
//
// Plan/<problem>/<planner>: the whole run of the host (roadmap, query, optimization) over
// seeds 1 to 5; milliseconds per stage, median over the seeds, and the seeds solved.
//
// One planner lives at a time (the collision layer is process-wide).
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "planner/PRM.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "metrics/RigidBodyInterpolator.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "sampling/Sampling.h"
#include "util/CVector.h"
#include "util/RandomGenerator.h"
#include "util/Stopwatch.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace planex;

// Each problem file is looked up under the source tree's problems directory, and main pairs it
// with each entry of kPlanners, so 5 problems give 10 Edge and 10 Plan benchmarks.
const char* const kProblems[] = {"maze_point.xml", "maze_planar_body.xml",
                                 "narrow_passage_rigid_body.xml", "arm.xml", "rope.xml"};
// These strings go to selectMethod of the "Local planner" component, so they must match that
// component's method names exactly.
const char* const kPlanners[] = {"Straight line - resolution", "Straight line - certified"};
constexpr int kMotions = 200;
constexpr uint32_t kPlanningSeeds = 5;

std::string problemPath(const std::string& problem)
{
    return std::string(PLANEX_SOURCE_DIR) + "/problems/" + problem;
}

// Returns null when loadXML fails. The local planner is chosen after the problem is loaded and
// before the environment is built.
std::unique_ptr<PRM> loadPlanner(const std::string& problem, const std::string& localPlanner)
{
    auto prm = std::make_unique<PRM>(false);
    if (!prm->loadXML(problemPath(problem)))
        return nullptr;
    prm->getComponent("Local planner")->selectMethod(localPlanner);
    prm->createEnvironment();
    return prm;
}

Robot& activeRobot(PRM& prm)
{
    return *prm.getComponent("Robot")->activeAs<Robot>();
}

/// The current problem's planner and its motions, replaced when another one is asked for.
struct EdgeSetup
{
    // Holds "problem/planner". edgeSetup compares it to decide whether the held planner and
    // motions can be reused.
    std::string key;
    std::unique_ptr<PRM> prm;
    // The motion pairs (start, end) that edgeTest cycles through. Both ends are collision-free
    // against the scene group.
    std::vector<std::pair<CVector, CVector>> motions;
};
// The single setup kept between benchmarks, so only one PRM exists at a time. planning and main
// reset it to destroy its planner.
EdgeSetup current;

// A repeat of the same problem and planner returns the held setup unchanged. Any other key builds
// a new planner and a new set of kMotions motions.
EdgeSetup& edgeSetup(const std::string& problem, const std::string& localPlanner)
{
    const std::string key = problem + "/" + localPlanner;
    if (current.key == key)
        return current;
    // Destroys the old planner before loadPlanner creates the new one, so two planners never exist
    // at once in the process-wide collision layer.
    current.prm.reset();
    current = EdgeSetup{key, loadPlanner(problem, localPlanner), {}};
    Robot& robot = activeRobot(*current.prm);
    auto& metric = *current.prm->getComponent("Metric")->activeAs<Metric>();
    const int scene = robot.getEnvironment()->getSceneGroup();
    // The seed is set after the planner is loaded, so the draws below always start from the same
    // generator state.
    seedRandom(20261213u); // the same motions for both planners
    const auto& sampling = *static_cast<Sampling*>(current.prm->getComponent("Sampling"));
    // The loop keeps drawing until kMotions pairs are accepted. A pair is dropped when its start
    // or its end collides.
    while (current.motions.size() < kMotions)
    {
        const CVector a = sampling.uniformRandomConfiguration(*robot.getInfo());
        const CVector towards = sampling.uniformRandomConfiguration(*robot.getInfo());
        // 1 plus rand(5.0f): the wanted length, 1 to 6 units.
        const float length = 1.0f + rand(5.0f);
        if (robot.collides(a, scene))
            continue;
        const RigidBodyInterpolator line(a, towards, metric, 1.0f, false);
        // The end lies at the fraction length / total of the line, capped at 1. With total 10 and
        // length 3, the fraction is 0.3 and b lies 3 units along. With total 2, the fraction is 1
        // and b equals towards, so the motion is shorter than length.
        CVector b = line.at(std::min(1.0f, length / line.getTotal()));
        if (!robot.collides(b, scene))
            current.motions.emplace_back(a, std::move(b));
    }
    return current;
}

void edgeTest(benchmark::State& state, const std::string& problem, const std::string& planner)
{
    EdgeSetup& setup = edgeSetup(problem, planner);
    Robot& robot = activeRobot(*setup.prm);
    const int scene = robot.getEnvironment()->getSceneGroup();
    std::size_t next = 0;
    int64_t edges = 0;
    int64_t free = 0;
    // The baselines are read after edgeSetup, so the collision checks spent generating motions are
    // left out of the per-edge counts.
    const int checksBefore = robot.getCollisionChecks();
    const int64_t testsBefore = robot.getEnvironment()->getCollisionTests();
    for (auto _ : state)
    {
        const auto& [a, b] = setup.motions[next];
        // Wraps after the last motion, so a run longer than 200 iterations repeats the same edges
        // in the same order.
        next = (next + 1) % setup.motions.size();
        const bool collides = robot.collidesEdge(a, b, scene);
        benchmark::DoNotOptimize(collides);
        ++edges;
        free += collides ? 0 : 1;
    }
    // Each counter is a total over all timed iterations divided by the edge count.
    state.counters["free_share"] = static_cast<double>(free) / static_cast<double>(edges);
    state.counters["checks_per_edge"] =
        static_cast<double>(robot.getCollisionChecks() - checksBefore) / static_cast<double>(edges);
    // Every query the collision layer answered, the resolution walk's included.
    state.counters["tests_per_edge"] =
        static_cast<double>(robot.getEnvironment()->getCollisionTests() - testsBefore) /
        static_cast<double>(edges);
}

double milliseconds(int64_t ticks)
{
    // For example, 3 000 000 ticks at 1 000 000 ticks per second give 3000 ms.
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(ticksPerSecond());
}

// Takes the values by copy, so sorting leaves the caller's vector in its order. Returns 0 for no
// values. For an even count it takes the upper middle value: with 4 values, index 2.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void planning(benchmark::State& state, const std::string& problem, const std::string& planner)
{
    // Drops the held edge planner before any planning planner is loaded. It also clears the key,
    // so the next Edge benchmark rebuilds its setup.
    current = EdgeSetup{};
    for (auto _ : state)
    {
        std::vector<double> construction, query, optimization, total;
        int solved = 0;
        for (uint32_t seed = 1; seed <= kPlanningSeeds; ++seed)
        {
            // Seeding before loading makes each seed's whole run, loading included, repeat the
            // same random draws.
            seedRandom(seed);
            const int64_t start = counter();
            std::unique_ptr<PRM> prm = loadPlanner(problem, planner);
            Statistic statistic(false);
            // Construction time is measured from here, so loading falls only into total_ms, which
            // starts at start.
            const int64_t built = counter();
            prm->createPRM(&statistic);
            const int64_t constructed = counter();
            const bool found = prm->queryPRM(&statistic);
            const int64_t answered = counter();
            // An unsolved seed still records an optimization time of about zero, which enters the
            // median.
            if (found)
                prm->optimizePath(&statistic);
            const int64_t optimized = counter();
            solved += found ? 1 : 0;
            construction.push_back(milliseconds(constructed - built));
            query.push_back(milliseconds(answered - constructed));
            optimization.push_back(milliseconds(optimized - answered));
            total.push_back(milliseconds(optimized - start));
        }
        state.counters["construction_ms"] = median(construction);
        state.counters["query_ms"] = median(query);
        state.counters["optimization_ms"] = median(optimization);
        state.counters["total_ms"] = median(total);
        // Counts the seeds, out of kPlanningSeeds, whose query found a path.
        state.counters["solved"] = solved;
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const char* problem : kProblems)
        for (const char* planner : kPlanners)
            benchmark::RegisterBenchmark((std::string("Edge/") + problem + "/" + planner).c_str(),
                                         [problem, planner](benchmark::State& state)
                                         { edgeTest(state, problem, planner); })
                ->Unit(benchmark::kMicrosecond);
    // Iterations(1) runs planning's body once, so each Plan benchmark is one pass over the 5
    // seeds.
    for (const char* problem : kProblems)
        for (const char* planner : kPlanners)
            benchmark::RegisterBenchmark((std::string("Plan/") + problem + "/" + planner).c_str(),
                                         [problem, planner](benchmark::State& state)
                                         { planning(state, problem, planner); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the last edge planner before main returns, rather than leaving it to static
    // destruction.
    current = EdgeSetup{};
    return 0;
}
