#pragma once

#include "neighbors/Neighbor.h"

namespace planex
{

/// "Nearest-k": the few nearest vertices; an edge inside a component is added when the
/// roadmap offers no path between its ends as short as the edge itself.
class NeighborNearestK : public Neighbor
{
public:
    NeighborNearestK();

    /// The nearest vertices within the maximum distance.
    std::vector<CVertex*> getNeighbors(const CVertex& newVertex, CGraph& graph, Metric& metric,
                                       bool queryVertex) override;
};

} // namespace planex
