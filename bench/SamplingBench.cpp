// Sampler benchmarks: samples per second of every sampler for the point robot in the maze and
// the free-flying body in the narrow-passage scene. Counters: the share of calls that give a
// sample, the share of samples that lie within a small distance of an obstacle (the point of
// the narrow-passage samplers, compared with "Uniform random"), and heap allocations per
// call, which should stay at one (the returned sample) or below.
#include "robots/RobotInfo.h"
#include "sampling/Sampling.h"
#include "util/CVector.h"
#include "util/RandomGenerator.h"

#include "AllocationCounter.h"
#include "RobotFamilies.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

using planex::bench::allocationCount;
using planex::bench::kCountingAllocations;

namespace
{

using namespace planex;

/// Samples whose obstacle distance is measured after the timed loop.
constexpr int kMeasuredSamples = 300;
/// Calls allowed to find them (the narrow-passage samplers often return nothing).
constexpr int kMeasureCallLimit = 20000;
/// "Near an obstacle": a twentieth of a maze corridor (5 wide), and for the body in the
/// 40-unit workspace about a quarter of its own size.
constexpr float kNearPoint = 0.25f;
constexpr float kNearBody = 0.5f;

/// The robot and sampling families of a planner over one scene, with one robot active.
struct Planner : bench::RobotFamilies
{
    std::unique_ptr<Sampling> samplings;

    Planner(const std::string& scene, const std::string& robotFile, const CVector& workspace)
    {
        samplings = std::make_unique<Sampling>(log.get(), metrics.get(), nullptr, nullptr, nullptr,
                                               nullptr);
        load(scene, robotFile);
        robots->setWorkspaceBounds(workspace);
    }
};

// The collision layer holds one scene tree per process, so only one planner may exist at a
// time: each benchmark run builds its own.
std::unique_ptr<Planner> maze()
{
    return std::make_unique<Planner>("../scenes/maze.xml", "", CVector{40.0f, 40.0f, 0.0f});
}

std::unique_ptr<Planner> narrowPassage()
{
    return std::make_unique<Planner>("../scenes/narrow_passage.xml", "../robots/rigid_body.xml",
                                     CVector{40.0f, 40.0f, 40.0f});
}

void benchmarkSampler(benchmark::State& state, std::unique_ptr<Planner> (*scene)(),
                      const char* name, bool point)
{
    const std::unique_ptr<Planner> owner = scene();
    Planner& planner = *owner;
    seedRandom(12345u);
    planner.samplings->resetMethods(PRM_EVENT_INIT);
    if (!planner.samplings->selectMethod(name))
        std::abort();
    Sampling& sampler = *planner.samplings->getActiveSampler();
    Robot& robot = planner.robot();

    long long produced = 0;
    const long long allocationsBefore = allocationCount.load();
    for (auto _ : state)
    {
        CVector q = sampler.getSample(robot);
        produced += q.empty() ? 0 : 1;
        benchmark::DoNotOptimize(q);
    }
    const long long allocations = allocationCount.load() - allocationsBefore;
    const auto calls = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["sample_share"] = static_cast<double>(produced) / calls;
    state.counters["allocs_per_call"] =
        kCountingAllocations ? static_cast<double>(allocations) / calls : -1.0;

    // Untimed: how many samples lie near an obstacle.
    planner.samplings->resetMethods(PRM_EVENT_INIT);
    const float near = point ? kNearPoint : kNearBody;
    int measured = 0;
    int nearCount = 0;
    for (int call = 0; call < kMeasureCallLimit && measured < kMeasuredSamples; ++call)
    {
        const CVector q = sampler.getSample(robot);
        if (q.empty() || robot.collides(q, planner.environment->getSceneGroup()))
            continue;
        ++measured;
        nearCount += planner.robot().clearance(q) < near ? 1 : 0;
    }
    state.counters["near_share"] = measured > 0 ? static_cast<double>(nearCount) / measured : -1.0;
    planner.log->clear();
}

const char* const kSamplers[] = {"Uniform random", "Uniform grid", "Cell based",
                                 "Halton points",  "OBPRM",        "Gaussian",
                                 "Bridge test",    "Medial axis",  "Nearest contact"};

int registerBenchmarks()
{
    for (const char* name : kSamplers)
    {
        benchmark::RegisterBenchmark((std::string("PointInMaze/") + name).c_str(), benchmarkSampler,
                                     &maze, name, true);
        // The penetration query of the collision layer aborts on an internal assertion for
        // some of the body's contacts in this scene, which ends the whole run; the nearest
        // contact search is the one sampler that asks for penetration depths.
        if (std::string(name) == "Nearest contact")
            continue;
        benchmark::RegisterBenchmark((std::string("RigidBodyInNarrowPassage/") + name).c_str(),
                                     benchmarkSampler, &narrowPassage, name, false);
    }
    return 0;
}

const int registered = registerBenchmarks();

} // namespace

BENCHMARK_MAIN();
