#pragma once

#include "neighbors/Neighbor.h"

#include <string>

namespace planex
{

/// "Connected components" and "Connected components-n": at most one vertex per connected
/// component, the nearest one of the component whose edge to the new vertex is free. Each
/// component offers its nearest "Max trials per component" (+ 1) vertices, tried nearest
/// first. The edges are tested here, so the candidates come back verified.
class NeighborCC : public Neighbor
{
public:
    /// `trials` is the initial text of "Max trials per component"; `components` are the
    /// roadmap's connected components (not owned).
    NeighborCC(std::string methodName, const std::string& trials, CConnectedComponents* components);

    /// Every non-empty component is visited, whatever its set number: merges leave emptied
    /// sets behind, so the non-empty ones are spread over all set numbers.
    std::vector<CVertex*> getNeighbors(const CVertex& newVertex, CGraph& graph, Metric& metric,
                                       bool queryVertex) override;

    bool edgesVerified() const override { return true; }

    int getMaxTrials() const { return maxTrials_; }

private:
    CConnectedComponents* components_;
    int maxTrials_ = 0;
    /// The nearest members of the component being visited.
    NeighborCollector componentCollector_;
};

} // namespace planex
