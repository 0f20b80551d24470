/*
 * Sets up the heuristic-loop neighbor method with its default limits and cycle factor, and answers
 * every neighbor request with the plain nearest-vertex search.
 */
#include "neighbors/NeighborHeuristicLoop.h"

namespace planex
{

NeighborHeuristicLoop::NeighborHeuristicLoop() : Neighbor("Heuristic loop")
{
    setLimits("20", "25");
    // The factor ranges from -1 to 1000, defaults to 4 and is bound to cycleFactor_.
    parameters_.addScalar("Factor for adding cycles", "4", "-1", "1000", &cycleFactor_);
}

std::vector<CVertex*> NeighborHeuristicLoop::getNeighbors(const CVertex& newVertex, CGraph& graph,
                                                          Metric& metric, bool /*queryVertex*/)
{
    // The query flag is ignored, so query vertices get the same candidates as roadmap vertices.
    return nearestNeighbors(newVertex, graph, metric);
}

} // namespace planex
