/*
 * Sets up the neighbor-selection family with its six methods and gives each method the shared
 * machinery: the two limit parameters, the limit handed to the collector, a full scan, and a
 * spatial index made on demand. nearestNeighbors tries the index and falls back to scanNeighbors.
 * The index and the count of fallbacks live in each object, and reset and setSpatialIndex drop
 * them.
 */
#include "neighbors/Neighbor.h"

#include "environment/CEnvironment.h"
#include "metrics/Metric.h"
#include "neighbors/NeighborCC.h"
#include "neighbors/NeighborForest.h"
#include "neighbors/NeighborHeuristicLoop.h"
#include "neighbors/NeighborIndex.h"
#include "neighbors/NeighborNearestK.h"
#include "neighbors/NeighborVisibilitySampling.h"
#include "roadmap/CGraph.h"
#include "robots/Robot.h"
#include "util/StringConversions.h"

#include <climits>

namespace planex
{

namespace
{

/// Trials per component of "Connected components" and of "Connected components-n".
constexpr const char* kSingleTrial = "1";
// The collector keeps up to trials + 1 vertices, so with these texts a component offers 2 and 4
// vertices.
constexpr const char* kSeveralTrials = "3";

/// Roadmaps below this size are scanned: the scan is as fast, and no index is kept.
constexpr int kSmallestIndexedRoadmap = 256;
/// An index at most this many vertices behind the roadmap catches up at once; one further
/// behind (a roadmap read from a file, a method used once) is built only after this many
/// scans, so that a single question never pays for a whole index.
constexpr int kCatchUpAtOnce = 64;
// Example: a 1000-vertex roadmap read from a file leaves a new index 1000 vertices behind, beyond
// 64; if the index declines each time, the 33rd call lifts the cap.
constexpr int kScansBeforeBuilding = 32;

} // namespace

Neighbor::Neighbor(MessageLog* log, CConnectedComponents* components) : PRMComponent("Neighbor")
{
    setLog(log);
    addMethod(std::make_unique<NeighborHeuristicLoop>(), log, true);
    addMethod(std::make_unique<NeighborNearestK>(), log);
    addMethod(std::make_unique<NeighborForest>(), log);
    addMethod(std::make_unique<NeighborVisibilitySampling>(components), log);
    addMethod(std::make_unique<NeighborCC>("Connected components", kSingleTrial, components), log);
    addMethod(std::make_unique<NeighborCC>("Connected components-n", kSeveralTrials, components),
              log);
}

Neighbor::Neighbor(std::string methodName) : PRMComponent(std::move(methodName))
{
    // The defaults are 20 and 15, in a range of -1 to 1000; each method overrides them with
    // setLimits, and the parameters write into the fields.
    parameters_.addScalar(kMaxDistance, "20", "-1", "1000", &maxDistance_);
    parameters_.addScalar(kMaxNeighbors, "15", "-1", "1000", &maxNeighbors_);
}

Neighbor::~Neighbor() = default;

std::vector<CVertex*> Neighbor::getNeighbors(const CVertex& /*newVertex*/, CGraph& /*graph*/,
                                             Metric& /*metric*/, bool /*queryVertex*/)
{
    return {};
}

void Neighbor::reset()
{
    // Each method's own reset then drops that method's index and counter, since nearestNeighbors
    // runs on the method object.
    for (const auto& method : getMethods())
        static_cast<Neighbor&>(*method).reset();
    index_.reset();
    scansWhileBehind_ = 0;
}

void Neighbor::setMaxNeighbors(float maxNeighbors)
{
    parameters_.setParameter(kMaxNeighbors, floatToString(maxNeighbors));
}

void Neighbor::setMaxDistance(float maxDistance)
{
    parameters_.setParameter(kMaxDistance, floatToString(maxDistance));
}

Neighbor* Neighbor::getActiveNeighbor() const
{
    return activeAs<Neighbor>();
}

void Neighbor::setLimits(const std::string& maxNeighbors, const std::string& maxDistance)
{
    parameters_.setParameter(kMaxDistance, maxDistance);
    parameters_.setParameter(kMaxNeighbors, maxNeighbors);
}

int Neighbor::candidateLimit() const
{
    // The negated test sends NaN, like any value at or below -1, to no limit; -0.5 truncates to 0.
    if (!(maxNeighbors_ > -1.0f))
        return NeighborCollector::kUnlimited;
    // Converting a float at or above INT_MAX to int would be undefined, so it is clamped first.
    if (maxNeighbors_ >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(maxNeighbors_);
}

void Neighbor::setSpatialIndex(bool enabled)
{
    spatialIndex_ = enabled;
    for (const auto& method : getMethods())
        static_cast<Neighbor&>(*method).setSpatialIndex(enabled);
    if (!enabled)
        index_.reset();
}

std::vector<CVertex*> Neighbor::nearestNeighbors(const CVertex& newVertex, CGraph& graph,
                                                 Metric& metric)
{
    if (spatialIndex_ && graph.getNumVertices() >= kSmallestIndexedRoadmap)
    {
        if (!index_)
            index_ = std::make_unique<NeighborIndex>();
        // INT_MAX lifts the cap on how many vertices the index may catch up during this call.
        const int mostPending =
            scansWhileBehind_ >= kScansBeforeBuilding ? INT_MAX : kCatchUpAtOnce;
        std::vector<CVertex*> candidates;
        if (index_->nearest(newVertex, graph, metric, candidateLimit(), maxDistance_, candidates,
                            mostPending))
        {
            scansWhileBehind_ = 0;
            return candidates;
        }
        // The index declined, so the scan answers; a later answer from the index sets the count
        // back to 0.
        ++scansWhileBehind_;
    }
    return scanNeighbors(newVertex, graph, metric);
}

std::vector<CVertex*> Neighbor::scanNeighbors(const CVertex& newVertex, CGraph& graph,
                                              Metric& metric)
{
    collector_.begin(newVertex, candidateLimit(), maxDistance_, metric);
    const int count = graph.getNumVertices();
    for (int position = 0; position < count; ++position)
        collector_.consider(*graph.getVertex(position), true);
    return collector_.getCandidates();
}

bool Neighbor::edgeIsFree(Metric& metric, const CVector& a, const CVector& b)
{
    Robot* robot = metric.getRobot();
    return !robot->collidesEdge(a, b, robot->getEnvironment()->getSceneGroup());
}

} // namespace planex
