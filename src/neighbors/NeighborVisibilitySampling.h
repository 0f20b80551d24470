#pragma once

#include "neighbors/Neighbor.h"

#include <vector>

namespace planex
{

/// "Visibility filtering": the visibility-based roadmap of Siméon, Laumond and Nissoux
/// (2000). The roadmap keeps two kinds of vertices: guards, which see no other guard, and
/// connectors, which see guards of at least two components and join them. A new vertex that
/// sees no guard becomes a guard; one that sees guards of only one component adds nothing
/// and is removed from the roadmap again. The run of such removals measures how well the
/// guards already cover the free space. Edges to the guards are tested here, so the
/// candidates come back verified.
class NeighborVisibilitySampling : public Neighbor
{
public:
    /// `components` are the roadmap's connected components (not owned).
    explicit NeighborVisibilitySampling(CConnectedComponents* components);

    /// For a connector, the nearest visible guard of each component it sees, nearest first;
    /// otherwise an empty list, and the new vertex has either become a guard or been removed
    /// from the graph and the components (it must be the last vertex of both). A query
    /// vertex always becomes a guard.
    std::vector<CVertex*> getNeighbors(const CVertex& newVertex, CGraph& graph, Metric& metric,
                                       bool queryVertex) override;

    /// Forgets the guards and the run of removed vertices.
    void reset() override;

    bool edgesVerified() const override { return true; }

    const std::vector<int>& getGuards() const { return guards_; }

    /// The number of consecutive new vertices removed since the last guard or connector.
    int getRejectionCount() const { return rejectionCount_; }
    void setRejectionCount(int count) { rejectionCount_ = count; }

private:
    /// True when a candidate collected so far lies in the component of vertex `id`.
    bool componentSeen(int id) const;

    CConnectedComponents* components_;
    std::vector<int> guards_;
    int rejectionCount_ = 0;
};

} // namespace planex
