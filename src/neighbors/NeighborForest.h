#pragma once

#include "neighbors/Neighbor.h"

namespace planex
{

/// "Forest": the nearest vertices, but never an edge inside a component, so the roadmap
/// stays a forest (no cycles).
class NeighborForest : public Neighbor
{
public:
    NeighborForest();

    /// The nearest vertices within the maximum distance.
    std::vector<CVertex*> getNeighbors(const CVertex& newVertex, CGraph& graph, Metric& metric,
                                       bool queryVertex) override;
};

} // namespace planex
