#pragma once

#include "neighbors/Neighbor.h"

namespace planex
{

/// "Heuristic loop": the nearest vertices; an edge inside a component is added when the
/// roadmap's detour between its ends is longer than "Factor for adding cycles" times the
/// edge, so cycles close only where they shorten the roadmap noticeably.
class NeighborHeuristicLoop : public Neighbor
{
public:
    NeighborHeuristicLoop();

    /// The nearest vertices within the maximum distance.
    std::vector<CVertex*> getNeighbors(const CVertex& newVertex, CGraph& graph, Metric& metric,
                                       bool queryVertex) override;
};

} // namespace planex
