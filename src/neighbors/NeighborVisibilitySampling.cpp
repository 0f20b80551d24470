/*
 * Classifies each new vertex as a guard, a connector or a rejected vertex by testing edges to the
 * stored guard IDs. getNeighbors gathers visible guards through the base collector and skips a
 * guard whose component already has a collected candidate, so each component gives at most one.
 * Guards are kept as vertex IDs and checked against the current vertex count. The rejection count
 * returns to 0 whenever a guard or connector appears, and reset clears both.
 */
#include "neighbors/NeighborVisibilitySampling.h"

#include "metrics/Metric.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"

namespace planex
{

NeighborVisibilitySampling::NeighborVisibilitySampling(CConnectedComponents* components)
    : Neighbor("Visibility filtering"), components_(components)
{
    setLimits("-1", "-1");
    cycleFactor_ = kNoCycles;
}

std::vector<CVertex*> NeighborVisibilitySampling::getNeighbors(const CVertex& newVertex,
                                                               CGraph& graph, Metric& metric,
                                                               bool queryVertex)
{
    const float maxDistance = getMaxDistance();
    collector_.begin(newVertex, candidateLimit(), maxDistance, metric);
    const int newID = newVertex.getID();
    if (queryVertex)
    {
        guards_.push_back(newID);
        rejectionCount_ = 0;
        return {};
    }

    const int vertexCount = graph.getNumVertices();
    // With no guards yet, every vertex except the one in the last position becomes a guard; with
    // four vertices, the IDs at positions 0, 1 and 2 are added.
    if (guards_.empty())
        for (int position = 0; position + 1 < vertexCount; ++position)
            guards_.push_back(graph.getVertex(position)->getID());

    bool guardSeen = false;
    for (const int guardID : guards_)
    {
        // Guards left behind by a roadmap that has since shrunk are not looked at.
        if (guardID < 0 || guardID >= vertexCount || guardID == newID)
            continue;
        CVertex& guard = *graph.getVertex(guardID);
        float distance = 0.0f;
        // Without a positive maximum distance no distance is measured, and guards go to the
        // collector through consider instead of insert.
        if (maxDistance > 0.0f)
        {
            distance =
                metric.distanceRoot(newVertex.getConfiguration(), guard.getConfiguration(), false);
            if (distance > maxDistance)
                continue;
        }
        if (!edgeIsFree(metric, newVertex.getConfiguration(), guard.getConfiguration()))
            continue;
        // This is set before the component check, so a vertex that sees guards of only one
        // component is rejected rather than made a guard.
        guardSeen = true;
        if (componentSeen(guardID))
            continue;
        if (maxDistance > 0.0f)
            collector_.insert(guard, distance, true);
        else
            collector_.consider(guard, true);
    }

    if (!guardSeen)
    {
        guards_.push_back(newID);
        collector_.clear();
        rejectionCount_ = 0;
        return {};
    }
    if (collector_.size() == 1)
    {
        // The vertex sees a single component: it would add nothing to the roadmap.
        collector_.clear();
        // Only a vertex in the last position is removed, so the IDs of earlier vertices and guards
        // stay valid.
        if (newID == vertexCount - 1)
        {
            graph.removeVertex(newID);
            components_->withdrawLastVertex();
        }
        ++rejectionCount_;
        return {};
    }
    rejectionCount_ = 0;
    return collector_.getCandidates();
}

void NeighborVisibilitySampling::reset()
{
    guards_.clear();
    rejectionCount_ = 0;
}

bool NeighborVisibilitySampling::componentSeen(int id) const
{
    for (const CVertex* candidate : collector_.getCandidates())
        if (components_->sameComponent(candidate->getID(), id))
            return true;
    return false;
}

} // namespace planex
