// The planner's measurements of its stages and of the scene.
#include "planner/PRM.h"

#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "localplanners/LocalPlanner.h"
#include "planner/PRMComponents.h"
#include "queries/Queries.h"
#include "queries/QueryAdding.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "robots/Robot.h"
#include "sampling/Sampling.h"
#include "util/Stopwatch.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace planex
{

namespace
{

/// Samples drawn by `getEnvironmentStatistics`: many for the cheap collision test, few for
/// the clearance test.
constexpr int kCollisionTestSamples = 10000;
constexpr int kClearanceTestSamples = 100;

// These convert the collision layer's nanosecond total to milliseconds for the time entry and to
// seconds for the rate.
constexpr double kNanosecondsPerMillisecond = 1e6;
constexpr double kNanosecondsPerSecond = 1e9;

} // namespace

// Writes entries according to how far the run has gone. Optimization adds the smoothed lengths;
// query and optimization add the query time, query lengths and solved flag. Those two, plus
// construction and roadmap, add roadmap sizes, call counts and collision-layer totals. Any other
// event only refreshes the settings, and a null statistic writes nothing.
void PRM::getStatistics(Statistic* statistic, PRM_EVENT event)
{
    if (statistic == nullptr)
        return;
    // The switches are read once for the stage recorded here, not once per measurement.
    statistic->refreshSettings();
    if (event == PRM_EVENT_OPTIMIZATION)
    {
        // The total is the plain sum of the rotational and translational parts, which are also
        // stored separately.
        statistic->setFloatEntry("length_smoothed_path",
                                 smoothedRotationLength_ + smoothedTranslationLength_);
        statistic->setFloatEntry("length_smoothed_path_rotation", smoothedRotationLength_);
        statistic->setFloatEntry("length_smoothed_path_translation", smoothedTranslationLength_);
    }
    if (event == PRM_EVENT_QUERY || event == PRM_EVENT_OPTIMIZATION)
    {
        statistic->setIntEntry("time_query", static_cast<int>(queryTime_));
        statistic->setFloatEntry("length_query_path",
                                 queryTranslationLength_ + queryRotationLength_);
        statistic->setFloatEntry("length_query_path_rotation", queryRotationLength_);
        statistic->setFloatEntry("length_query_path_translation", queryTranslationLength_);
        const auto* adding = components_->getQueryAdding()->activeAs<QueryAdding>();
        // A path read from a file counts as solved without consulting the queries.
        statistic->setBoolEntry("query_solved", adding->pathFromFile() ||
                                                    components_->getQueries()->allConnected());
    }
    if (event == PRM_EVENT_CONSTRUCTION || event == PRM_EVENT_ROADMAP || event == PRM_EVENT_QUERY ||
        event == PRM_EVENT_OPTIMIZATION)
    {
        const CGraph* graph = components_->getGraph();
        const Robot* robot = components_->getRobot()->getActiveRobot();
        statistic->setIntEntry("time_construction", static_cast<int>(constructionTime_));
        statistic->setIntEntry("nr_nodes", graph->getNumVertices());
        statistic->setIntEntry("nr_edges", graph->getNumEdges());
        statistic->setIntEntry("nr_samples", components_->getSampling()->getTotalNrSamples());
        statistic->setIntEntry("nr_connected_components",
                               components_->getConnectedComponents()->getNumComponents());
        statistic->setIntEntry("nr_local_planner_calls",
                               components_->getLocalPlanner()->getTotalEdgeChecks());
        // Without an active robot the collision-check count is 0.
        statistic->setIntEntry("nr_collision_checks",
                               robot != nullptr ? robot->getCollisionChecks() : 0);

        // Every query the collision layer answered, the local planners' included, and the
        // time they took: comparable with the collision checks other planners count. Recorded
        // after the older measurements, so that a new record lists those in their old order.
        const CEnvironment* environment = components_->getEnvironment();
        const int64_t tests = environment->getCollisionTests();
        const auto nanoseconds = static_cast<double>(environment->getCollisionTestNanoseconds());
        // The count is written as text through setEntry, keeping its full 64-bit value instead of
        // narrowing it to int like the entries above.
        statistic->setEntry("nr_collision_tests", std::to_string(tests));
        statistic->setFloatEntry("time_collision_tests",
                                 static_cast<float>(nanoseconds / kNanosecondsPerMillisecond));
        // The rate is tests × 1e9 / nanoseconds, rounded to the nearest integer; for example,
        // 2,000 tests in 4,000,000 ns give 500,000 per second. A zero time gives 0 instead of a
        // division by zero.
        const double perSecond =
            nanoseconds > 0.0 ? static_cast<double>(tests) * kNanosecondsPerSecond / nanoseconds
                              : 0.0;
        statistic->setEntry("collision_tests_per_second",
                            std::to_string(static_cast<int64_t>(std::llround(perSecond))));
    }
}

// Draws samples from the active sampler and reports the percentage not counted as bad, plus the
// mean milliseconds per sample, which includes the sampling itself. With collisionTest a sample
// counts when it collides, otherwise when its clearance is zero or less. Without a sampler or
// robot both numbers are 0 and the names are left untouched.
void PRM::getEnvironmentStatistics(float& freePercentage, float& timePerTest,
                                   std::string& samplerName, std::string& robotName,
                                   bool collisionTest)
{
    auto* sampler = components_->getSampling()->activeAs<Sampling>();
    Robot* robot = components_->getRobot()->getActiveRobot();
    freePercentage = 0.0f;
    timePerTest = 0.0f;
    if (sampler == nullptr || robot == nullptr)
        return;
    CEnvironment* environment = components_->getEnvironment();
    environment->suspend();
    // The robot's group is hidden while sampling and shown again before the environment resumes.
    if (robot->getInfo() != nullptr)
        environment->setVisibility(robot->getInfo()->getRootGroup(), false);

    const int samples = collisionTest ? kCollisionTestSamples : kClearanceTestSamples;
    const int obstacles = environment->getSceneGroup();
    int counted = 0;
    const int64_t start = counter();
    for (int i = 0; i < samples; ++i)
    {
        const CVector sample = sampler->getSample(*robot);
        // An empty sample counts against the free share without being tested.
        if (sample.size() == 0)
            ++counted;
        else if (collisionTest ? robot->collides(sample, obstacles)
                               : robot->clearance(sample) <= 0.0f)
            ++counted;
    }
    // For example, 10,000 samples with 2,500 counted give 75 percent free.
    freePercentage = static_cast<float>(samples - counted) * 100.0f / static_cast<float>(samples);
    timePerTest = static_cast<float>(elapsedMilliseconds(start)) / static_cast<float>(samples);
    samplerName = sampler->getName();
    robotName = robot->getName();

    // The display is restored here rather than left for the host's next drawing call.
    if (robot->getInfo() != nullptr)
        environment->setVisibility(robot->getInfo()->getRootGroup(), true);
    environment->resume();
}

} // namespace planex
