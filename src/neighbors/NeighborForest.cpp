/*
 * Forest method: limits of 15 neighbors and distance 20, edges inside a component forbidden, and
 * the nearest-neighbor scan as its answer.
 */
#include "neighbors/NeighborForest.h"

namespace planex
{

NeighborForest::NeighborForest() : Neighbor("Forest")
{
    setLimits("15", "20");
    cycleFactor_ = kNoCycles;
}

std::vector<CVertex*> NeighborForest::getNeighbors(const CVertex& newVertex, CGraph& graph,
                                                   Metric& metric, bool /*queryVertex*/)
{
    return nearestNeighbors(newVertex, graph, metric);
}

} // namespace planex
