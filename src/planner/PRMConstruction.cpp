// The roadmap construction loop of the planner: new roadmaps, extension, vertices, edges,
// the cycle test and the query vertices.
#include "planner/PRM.h"

#include "core/MessageLog.h"
#include "core/Statistic.h"
#include "environment/CEnvironment.h"
#include "environment/Construction.h"
#include "graphconstruction/GraphConstruction.h"
#include "metrics/Metric.h"
#include "neighbors/Neighbor.h"
#include "neighbors/NeighborForest.h"
#include "planner/PRMComponents.h"
#include "queries/Queries.h"
#include "queries/QueryAdding.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "roadmap/CVertex.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "sampling/Sampling.h"
#include "search/CDijkstra.h"
#include "termination/Termination.h"
#include "util/Stopwatch.h"

namespace planex
{

namespace
{

/// The termination criteria receive this value; none reads it.
constexpr int kTerminationCallValue = 4;

/// Query vertices are joined to the roadmap through the nearest of this many candidates.
constexpr const char* kQueryNeighborCount = "50";

} // namespace

void PRM::createPRM(Statistic* statistic)
{
    reset(PRM_EVENT_CONSTRUCTION);
    auto* construction = components_->getConstruction()->activeAs<Construction>();
    Robot* robot = components_->getRobot()->getActiveRobot();
    CEnvironment* environment = components_->getEnvironment();
    if (robot != nullptr && robot->getInfo() != nullptr)
        robot->getInfo()->setWorkspaceBounds(construction->getWorkspaceSize());

    environment->suspend();
    if (robot != nullptr)
        environment->setClearance(robot->getGroup(), robot->getClearance());
    environment->emptyDisplays();
    environment->resume();

    if (components_->getQueryAdding()->activeAs<QueryAdding>()->addsQueriesInConstruction())
    {
        if (!addQueries(false))
        {
            components_->getLog()->addMessage("There are no valid queries present.");
            return;
        }
    }
    addToPRM(statistic);
}

void PRM::addToPRM(Statistic* statistic)
{
    if (components_->getQueryAdding()->activeAs<QueryAdding>()->pathFromFile())
    {
        constructionTime_ = 0;
        return;
    }
    CEnvironment* environment = components_->getEnvironment();
    CGraph* graph = components_->getGraph();
    auto* graphConstruction = components_->getGraphConstruction()->activeAs<GraphConstruction>();
    if (!graphConstruction->fromComponents())
    {
        constructionTime_ = 0;
        std::string problem;
        if (!replaceRoadmap(graphConstruction->getFilename(), problem))
            components_->getLog()->addMessage("Graph " + graphConstruction->getFilename() +
                                              " cannot be loaded! (" + problem + ")");
        if (graphConstruction->getDrawGraphMode() > 0)
            drawRoadmap(graphConstruction->getDrawGraphMode());
        if (statistic != nullptr)
            statistic->setFloatEntry("graph_length", graph->getTotalEdgeLength());
        return;
    }

    running_ = true;
    const int64_t start = counter();
    Robot* robot = components_->getRobot()->getActiveRobot();
    if (robot != nullptr && robot->getInfo() != nullptr)
        environment->setVisibility(robot->getInfo()->getRootGroup(), false);

    Sampling* samplings = components_->getSampling();
    Termination* terminations = components_->getTermination();
    MessageLog* log = components_->getLog();
    while (true)
    {
        auto* sampler = samplings->activeAs<Sampling>();
        if (robot != nullptr && sampler != nullptr)
        {
            CVector sample = sampler->getSample(*robot);
            if (sample.size() > 0)
                addVertex(&sample, false, sampler->returnsFreeSamples());
        }
        if (stopRequested_ || !log->empty() ||
            terminations->activeAs<Termination>()->terminate(kTerminationCallValue))
            break;
    }

    terminations->activeAs<Termination>()->addStatistics(statistic);
    constructionTime_ += elapsedMilliseconds(start);
    if (graphConstruction->getDrawGraphMode() > 0)
        drawRoadmap(graphConstruction->getDrawGraphMode());
    if (statistic != nullptr)
        statistic->setFloatEntry("graph_length", graph->getTotalEdgeLength());
    // Clearing `running` is the loop's last touch of the planner: a destructor waiting on
    // another thread may go on at once.
    stopRequested_ = false;
    running_ = false;
}

void PRM::drawRoadmap(int edgeForm)
{
    CEnvironment* environment = components_->getEnvironment();
    const auto* construction = components_->getConstruction()->activeAs<Construction>();
    environment->suspend();
    environment->startRoadmapExtension();
    environment->drawRoadmap(*components_->getGraph(),
                             static_cast<int>(construction->getWorkspaceSize().size()), edgeForm);
    environment->resume();
}

bool PRM::addVertex(CVector* configuration, bool queryVertex, bool alreadyFree)
{
    Robot* robot = components_->getRobot()->getActiveRobot();
    CEnvironment* environment = components_->getEnvironment();
    if (robot == nullptr)
        return false;
    if (!alreadyFree && robot->collides(*configuration, environment->getSceneGroup()))
        return false;
    CGraph* graph = components_->getGraph();
    const int id = graph->getNumVertices();
    graph->addVertex(id, configuration);
    components_->getConnectedComponents()->registerVertex(id);
    addToGraph(graph->getVertex(id), queryVertex);
    return true;
}

void PRM::addToGraph(CVertex* vertex, bool queryVertex)
{
    auto* neighbor = components_->getNeighbor()->activeAs<Neighbor>();
    auto* metric = components_->getMetric()->activeAs<Metric>();
    CGraph* graph = components_->getGraph();
    CConnectedComponents* connectedComponents = components_->getConnectedComponents();
    Robot* robot = components_->getRobot()->getActiveRobot();
    const int obstacles = components_->getEnvironment()->getSceneGroup();

    const int id = vertex->getID();
    const std::vector<CVertex*> candidates =
        neighbor->getNeighbors(*vertex, *graph, *metric, queryVertex);
    // A method may have discarded the new vertex; then the list is empty and `vertex` gone.
    if (candidates.empty())
        return;
    const bool cyclesAllowed = neighbor->getCycleFactor() != Neighbor::kNoCycles;
    const CVector& configuration = vertex->getConfiguration();
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        CVertex* candidate = candidates[i];
        const bool tryIt = i == 0 || !connectedComponents->sameComponent(id, candidate->getID()) ||
                           (cyclesAllowed && cycleEdgeWanted(vertex, candidate));
        if (tryIt && canConnect(*vertex, *candidate) &&
            (neighbor->edgesVerified() ||
             !robot->collidesEdge(configuration, candidate->getConfiguration(), obstacles)))
        {
            graph->addEdge(
                id, candidate->getID(),
                metric->distanceRoot(configuration, candidate->getConfiguration(), false));
            connectedComponents->merge(id, candidate->getID());
        }
        if (stopRequested_)
            break;
    }
}

bool PRM::cycleEdgeWanted(CVertex* a, CVertex* b)
{
    CDijkstra* dijkstra = components_->getDijkstra();
    dijkstra->reset();
    const auto* neighbor = components_->getNeighbor()->activeAs<Neighbor>();
    return dijkstra->computeDijkstra(*components_->getGraph(), a->getID(), b->getID(),
                                     neighbor->getCycleFactor());
}

bool PRM::canConnect(const CVertex& a, const CVertex& b)
{
    // A neighbor list may name the vertex itself or one it already joined (a query vertex
    // that its own start or goal joined first, or a candidate listed twice); a second edge
    // would break the roadmap's one-edge-per-pair rule.
    return a.getID() != b.getID() && !a.hasSuccessor(b.getID());
}

bool PRM::replaceRoadmap(const std::string& fileName, std::string& problem)
{
    components_->getDijkstra()->reset(); // its path points into the graph being replaced
    CGraph* graph = components_->getGraph();
    CConnectedComponents* connectedComponents = components_->getConnectedComponents();
    bool loaded = readGraphFile(*graph, *connectedComponents, fileName, &problem);
    // A roadmap of another robot (other values, or values outside this robot's ranges) would
    // be measured and moved along as if it were this robot's.
    const Robot* robot = components_->getRobot()->getActiveRobot();
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    for (int id = 0; loaded && info != nullptr && id < graph->getNumVertices(); ++id)
    {
        if (!info->admits(graph->getVertex(id)->getConfiguration()))
        {
            problem = "vertex " + std::to_string(id) + " is no configuration of the robot";
            graph->clear();
            connectedComponents->reset();
            loaded = false;
        }
    }
    // A file that cannot be read leaves the roadmap as it was; any other failure empties it.
    const bool replaced = loaded || graph->getNumVertices() == 0;
    // The inserted query vertices were ids of the old roadmap. They are put into the new one
    // now when the queries belong to the construction step, else at the next query.
    if (replaced && queriesAdded_)
    {
        components_->getQueries()->clearQueries(false);
        queriesAdded_ = false;
        if (components_->getQueryAdding()->activeAs<QueryAdding>()->addsQueriesInConstruction())
            addQueries(true);
    }
    return loaded;
}

bool PRM::addQueries(bool connectNow)
{
    if (queriesAdded_)
        return true;
    Queries* queries = components_->getQueries();
    Robot* robot = components_->getRobot()->getActiveRobot();
    if (robot == nullptr || !queries->validate(robot))
        return false;

    CGraph* graph = components_->getGraph();
    const std::vector<int> toConnect = queries->insertQueries(graph, connectNow);
    if (!toConnect.empty())
    {
        auto* metric = components_->getMetric()->activeAs<Metric>();
        CConnectedComponents* connectedComponents = components_->getConnectedComponents();
        const int obstacles = components_->getEnvironment()->getSceneGroup();
        NeighborForest forest;
        forest.getParameters().setParameter(Neighbor::kMaxNeighbors, kQueryNeighborCount);
        forest.getParameters().setParameter(Neighbor::kMaxDistance, "-1");
        for (const int id : toConnect)
        {
            CVertex* query = graph->getVertex(id);
            for (CVertex* candidate : forest.getNeighbors(*query, *graph, *metric, true))
            {
                if (!canConnect(*query, *candidate) ||
                    robot->collidesEdge(query->getConfiguration(), candidate->getConfiguration(),
                                        obstacles))
                    continue;
                graph->addEdge(id, candidate->getID(),
                               metric->distanceRoot(query->getConfiguration(),
                                                    candidate->getConfiguration(), false));
                connectedComponents->merge(id, candidate->getID());
                break;
            }
        }
    }
    queriesAdded_ = true;
    return true;
}

} // namespace planex
