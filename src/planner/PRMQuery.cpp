// Answering the query, improving the path and playing it back.
#include "planner/PRM.h"

#include "core/MessageLog.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "environment/Construction.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "optimization/Optimization.h"
#include "planner/PRMComponents.h"
#include "queries/Queries.h"
#include "queries/QueryAdding.h"
#include "roadmap/CGraph.h"
#include "robots/Robot.h"
#include "search/CDijkstra.h"
#include "util/Stopwatch.h"

#include <cmath>

namespace planex
{

namespace
{

/// The default walk of `checkPath` tests this many configurations per workspace diagonal.
constexpr float kCheckStepsPerDiagonal = 1000.0f;

} // namespace

// Does nothing when no robot is active; otherwise the environment is suspended while it starts the
// query display and draws the path into its path group, then resumed.
void PRM::showPath(const std::vector<CVector>& path)
{
    Robot* robot = components_->getRobot()->getActiveRobot();
    CEnvironment* environment = components_->getEnvironment();
    if (robot == nullptr)
        return;
    environment->suspend();
    environment->startQuery(false);
    robot->drawPath(path, environment->getPathGroup());
    environment->resume();
}

// Both outputs are zeroed first, then the shortest-path engine's pathLength fills in the
// translational and rotational parts measured with the active metric; the two are reported
// separately and as their sum.
void PRM::measurePath(const std::vector<CVector>& path, float& translation, float& rotation)
{
    translation = 0.0f;
    rotation = 0.0f;
    CDijkstra::pathLength(path, *components_->getMetric()->activeAs<Metric>(), translation,
                          rotation);
}

// Does nothing unless a statistic is given with some clearance measurement enabled and both a
// robot and a local planner are active; the optimizer then records the path's clearances at the
// local planner's step size against the robot's bad-clearance threshold.
void PRM::recordClearance(const std::vector<CVector>& path, Statistic* statistic)
{
    if (statistic == nullptr || !statistic->anyClearanceStatisticEnabled())
        return;
    Robot* robot = components_->getRobot()->getActiveRobot();
    auto* localPlanner = components_->getLocalPlanner()->activeAs<LocalPlanner>();
    if (robot == nullptr || localPlanner == nullptr)
        return;
    components_->getOptimization()->activeAs<Optimization>()->addClearanceStatistics(
        path, localPlanner->getStepSize(), robot->getBadClearance(), statistic);
}

// Returns true with nothing done when there are no queries. A path read from a file is loaded,
// rejected if it collides, and measured with a query time of zero. Otherwise queries are added
// unless construction adds them, the timed search answers the first start-goal pair, and the
// result is measured. Returns false when no path results.
bool PRM::queryPRM(Statistic* statistic)
{
    auto* adding = components_->getQueryAdding()->activeAs<QueryAdding>();
    if (!adding->hasQueries())
        return true;
    // The previous current path and smoothed lengths are cleared so that no statistics from an
    // earlier run survive into this query.
    path_.clear();
    smoothedTranslationLength_ = 0.0f;
    smoothedRotationLength_ = 0.0f;
    MessageLog* log = components_->getLog();

    if (adding->pathFromFile())
    {
        // A loaded path costs no search, so the query time is zero.
        queryTime_ = 0;
        std::string problem;
        if (!readPath(adding->getFilename(), problem))
        {
            log->addMessage("Error loading path: " + adding->getFilename() + " (" + problem + ")");
            return false;
        }
        // A path that loads but collides is cleared as well as rejected, so path_ never keeps a
        // colliding file path.
        if (const std::string collision = firstCollisionOf(path_); !collision.empty())
        {
            log->addMessage("Error loading path: " + adding->getFilename() + " (" + collision +
                            ")");
            path_.clear();
            return false;
        }
        if (adding->getDrawPath())
            showPath(path_);
        measurePath(path_, queryTranslationLength_, queryRotationLength_);
        recordClearance(path_, statistic);
        return true;
    }

    const int64_t start = counter();
    // Queries are added here only when the adding method does not add them during construction; a
    // failed addition ends the query.
    if (!adding->addsQueriesInConstruction() && !addQueries(false))
    {
        log->addMessage("There are no valid queries present.");
        return false;
    }
    CDijkstra* dijkstra = components_->getDijkstra();
    dijkstra->reset();
    const Queries* queries = components_->getQueries();
    if (queries->getStartVertices().empty())
    {
        log->addMessage("There are no queries present.");
        return false;
    }
    // The search runs from the first goal vertex, then the first start vertex is looked up in its
    // result; only that one start-goal pair is answered.
    dijkstra->computeDijkstra(*components_->getGraph(), queries->getGoalVertices().front());
    dijkstra->QueryDijkstra(queries->getStartVertices().front());
    queryTime_ = elapsedMilliseconds(start);

    const std::vector<CVector> queryPath = getPath();
    // Lengths and clearance are recorded before the empty check, so a failed query still has its
    // statistics written.
    measurePath(queryPath, queryTranslationLength_, queryRotationLength_);
    recordClearance(queryPath, statistic);
    if (queryPath.empty())
        return false;
    if (adding->getDrawPath())
        showPath(queryPath);
    return true;
}

bool PRM::connectStartToGoal()
{
    // No neighbor method of the catalogue asks for a direct start-goal connection.
    return false;
}

// Skips optimizing when there are queries but neither a current path nor a search result, or when
// the robot, local planner or optimizer is missing. Otherwise the timed optimizer result replaces
// path_, with stopRequested_ as its stop flag. An empty result leaves path_ empty and records the
// input's clearance instead. running_ stays true throughout.
void PRM::optimizePath(Statistic* statistic)
{
    running_ = true;
    auto* adding = components_->getQueryAdding()->activeAs<QueryAdding>();
    CDijkstra* dijkstra = components_->getDijkstra();
    const bool noQueryPath =
        !adding->pathFromFile() && adding->hasQueries() && path_.empty() && !dijkstra->hasPath();
    Robot* robot = components_->getRobot()->getActiveRobot();
    auto* localPlanner = components_->getLocalPlanner()->activeAs<LocalPlanner>();
    auto* optimizer = components_->getOptimization()->activeAs<Optimization>();
    if (!noQueryPath && robot != nullptr && localPlanner != nullptr && optimizer != nullptr)
    {
        CEnvironment* environment = components_->getEnvironment();
        const std::vector<CVector> input = getPath();
        // The robot's own group is hidden while optimizing and is not shown again here.
        if (robot->getInfo() != nullptr)
            environment->setVisibility(robot->getInfo()->getRootGroup(), false);
        const int64_t start = counter();
        path_ = optimizer->optimize(*localPlanner, input, stopRequested_, statistic);
        // The optimization time is stored in milliseconds.
        if (statistic != nullptr)
            statistic->setIntEntry("optimization_time",
                                   static_cast<int>(elapsedMilliseconds(start)));
        if (!path_.empty())
        {
            recordClearance(path_, statistic);
            measurePath(path_, smoothedTranslationLength_, smoothedRotationLength_);
            if (visualise_ && adding->getDrawOptimizedPath())
            {
                environment->suspend();
                environment->startOptimization();
                optimizer->drawPath(path_);
                environment->resume();
            }
        }
        else
        {
            recordClearance(input, statistic);
        }
    }
    // The stop flag is cleared afterwards so that a stop which arrived during this run does not
    // end the next one.
    stopRequested_ = false;
    running_ = false;
}

// Plays path_, or the search result when path_ is empty, which then becomes path_; it reports and
// returns when neither exists. The camera follows only when the adding method asks for it and the
// robot has at least two translations.
void PRM::animate(float stepSize, float timeStep, std::string& text)
{
    CDijkstra* dijkstra = components_->getDijkstra();
    if (path_.empty() && !dijkstra->hasPath())
    {
        components_->getLog()->addMessage("There's nothing to animate!");
        return;
    }
    running_ = true;
    // The flag is cleared before playing so that a stop left from an earlier run does not end this
    // one at once.
    stopRequested_ = false;
    if (path_.empty())
        path_ = getPath();
    CEnvironment* environment = components_->getEnvironment();
    environment->suspend();
    environment->startAnimation();
    environment->resume();

    Robot* robot = components_->getRobot()->getActiveRobot();
    auto* localPlanner = components_->getLocalPlanner()->activeAs<LocalPlanner>();
    if (robot != nullptr && localPlanner != nullptr && robot->getInfo() != nullptr)
    {
        const bool camera =
            components_->getQueryAdding()->activeAs<QueryAdding>()->getUpdateCameraView() &&
            robot->getInfo()->getNumTranslations() >= 2;
        // stopRequested_ is passed in so another thread can end the playback.
        localPlanner->animate(path_, *robot, stopRequested_, stepSize, timeStep, text, camera);
    }
    // Clearing `running` last: a destructor waiting on another thread may go on at once.
    stopRequested_ = false;
    running_ = false;
}

// Returns an empty string for no robot, an empty path or a free path, and a reason otherwise. A
// single configuration is tested on its own because checkPath needs two. Longer paths are walked
// with the default step, and the first colliding motion is named counting from 1: three
// configurations give two motions, and a collision between the second and third reads "motion 2 of
// 2 collides".
std::string PRM::firstCollisionOf(const std::vector<CVector>& path)
{
    Robot* robot = components_->getRobot()->getActiveRobot();
    if (robot == nullptr || path.empty())
        return {};
    const int obstacles = components_->getEnvironment()->getSceneGroup();
    if (path.size() == 1)
        return robot->collides(path.front(), obstacles) ? "its configuration collides" : "";
    std::string problem;
    const std::vector<MotionCheck> checks = checkPath(path, 0.0f, problem);
    if (!problem.empty())
        return problem;
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (!checks[i].free())
            return "motion " + std::to_string(i + 1) + " of " + std::to_string(checks.size()) +
                   " collides";
    return {};
}

// Returns one MotionCheck per consecutive pair of configurations. It returns none, with problem
// set, when no robot or metric is active, the step cannot be made positive, or the path is
// invalid. A step that is not positive is replaced by the workspace diagonal over 1000, so a
// diagonal of 50 gives a step of 0.05.
std::vector<MotionCheck> PRM::checkPath(const std::vector<CVector>& path, float step,
                                        std::string& problem)
{
    Robot* robot = components_->getRobot()->getActiveRobot();
    Metric* metric = components_->getMetric()->activeAs<Metric>();
    if (robot == nullptr || metric == nullptr)
    {
        problem = "no robot or metric is active";
        return {};
    }
    // Writing the test as !(step > 0) also catches NaN, which step <= 0 would let through.
    if (!(step > 0.0f))
    {
        const Construction* construction = components_->getConstruction()->activeAs<Construction>();
        const float diagonal =
            construction != nullptr ? construction->getWorkspaceSize().length() : 0.0f;
        step = diagonal / kCheckStepsPerDiagonal;
    }
    // Without a construction the diagonal, and so the step, is zero; that case and an infinite
    // step are refused here instead of being walked.
    if (!(step > 0.0f) || !std::isfinite(step))
    {
        problem = "the walk needs a positive step";
        return {};
    }
    PathChecker checker(*robot, *metric, components_->getEnvironment()->getSceneGroup());
    problem = checker.invalidity(path);
    if (!problem.empty())
        return {};
    std::vector<MotionCheck> checks;
    for (std::size_t i = 1; i < path.size(); ++i)
        checks.push_back(checker.check(path[i - 1], path[i], step));
    return checks;
}

} // namespace planex
