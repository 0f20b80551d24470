/*
 * Picks at most one neighbor per connected component. For each non-empty component, a second
 * collector gathers its nearest members, and their edges to the new vertex are tested nearest
 * first. The first free one goes into the main collector, which sorts the picks across components
 * and applies Max neighbors.
 */
#include "neighbors/NeighborCC.h"

#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"

namespace planex
{

NeighborCC::NeighborCC(std::string methodName, const std::string& trials,
                       CConnectedComponents* components)
    : Neighbor(std::move(methodName)), components_(components)
{
    setLimits("15", "15");
    cycleFactor_ = kNoCycles;
    parameters_.addInt("Max trials per component", trials, "-1", "1000", &maxTrials_);
}

std::vector<CVertex*> NeighborCC::getNeighbors(const CVertex& newVertex, CGraph& graph,
                                               Metric& metric, bool /*queryVertex*/)
{
    const float maxDistance = getMaxDistance();
    collector_.begin(newVertex, candidateLimit(), maxDistance, metric);
    const int vertexCount = graph.getNumVertices();
    const int setCount = components_->getHighestSet();
    for (int set = 0; set < setCount; ++set)
    {
        const std::vector<int>& members = components_->getSetMembers(set);
        if (members.empty())
            continue;
        // Max trials is the limit here: with 1, up to two members are tried; with -1, all of them
        // are.
        componentCollector_.begin(newVertex, maxTrials_, maxDistance, metric);
        for (const int member : members)
            if (member < vertexCount)
                componentCollector_.consider(*graph.getVertex(member), true);

        const auto& candidates = componentCollector_.getCandidates();
        const auto& distances = componentCollector_.getDistances();
        for (std::size_t i = 0; i < candidates.size(); ++i)
        {
            if (edgeIsFree(metric, newVertex.getConfiguration(), candidates[i]->getConfiguration()))
            {
                // It keeps its measured distance, so the picks stay sorted across components; the
                // break leaves one pick per component.
                collector_.insert(*candidates[i], distances[i], true);
                break;
            }
        }
    }
    return collector_.getCandidates();
}

} // namespace planex
