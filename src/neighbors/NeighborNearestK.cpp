/*
 * Builds the "Nearest-k" neighbour method, which answers each new vertex with the base class's
 * nearest vertices, ignoring the query flag.
 */
#include "neighbors/NeighborNearestK.h"

namespace planex
{

NeighborNearestK::NeighborNearestK() : Neighbor("Nearest-k")
{
    setLimits("5", "20");
    cycleFactor_ = 1.0f;
}

std::vector<CVertex*> NeighborNearestK::getNeighbors(const CVertex& newVertex, CGraph& graph,
                                                     Metric& metric, bool /*queryVertex*/)
{
    return nearestNeighbors(newVertex, graph, metric);
}

} // namespace planex
