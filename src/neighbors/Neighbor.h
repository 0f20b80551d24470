#pragma once

#include "core/PRMComponent.h"
#include "neighbors/NeighborCollector.h"

#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CConnectedComponents;
class CGraph;
class CVector;
class CVertex;
class MessageLog;
class Metric;
class NeighborIndex;

/// The "Neighbor" family (neighbor selection: which roadmap vertices a new vertex tries to
/// join, nearest first) and the base class of its methods.
///
/// Every method has a maximum number of neighbors (-1: no limit) and a maximum distance
/// (0 or below: no limit), and a cycle factor that tells the roadmap construction whether an
/// edge may join two vertices of one component: -1 never, any other value when the roadmap
/// offers no path between them shorter than that factor times their distance.
class Neighbor : public PRMComponent
{
public:
    /// The parameter names every method has.
    static constexpr const char* kMaxDistance = "Max distance";
    static constexpr const char* kMaxNeighbors = "Max neighbors";
    /// The cycle factor that forbids edges inside a component.
    static constexpr float kNoCycles = -1.0f;

    /// The family: creates its methods in catalogue order, "Heuristic loop" active.
    /// `components` are the roadmap's connected components (not owned), which the
    /// component-aware methods read.
    Neighbor(MessageLog* log, CConnectedComponents* components);
    ~Neighbor() override;

    /// The vertices of `graph` that `newVertex` (already in the graph) should try to join,
    /// nearest first. `metric` is the active metric; its robot tests edges where a method
    /// does. `queryVertex` marks a start or goal configuration. The vertices stay the graph's.
    /// A method may remove `newVertex` from the graph (see `NeighborVisibilitySampling`): it
    /// then returns an empty list, and `newVertex` must not be used afterwards. The family
    /// itself selects nothing.
    virtual std::vector<CVertex*> getNeighbors(const CVertex& newVertex, CGraph& graph,
                                               Metric& metric, bool queryVertex);

    /// Planner reset: the family resets every method; only methods with state between calls
    /// have something to clear.
    virtual void reset();

    /// True when the returned candidates' edges have already been found free, so that the
    /// roadmap construction need not test them again.
    virtual bool edgesVerified() const { return false; }

    float getCycleFactor() const { return cycleFactor_; }
    float getMaxNeighbors() const { return maxNeighbors_; }
    float getMaxDistance() const { return maxDistance_; }

    /// Set through the parameters, so that the value texts written to problem files follow.
    void setMaxNeighbors(float maxNeighbors);
    void setMaxDistance(float maxDistance);

    /// The active method.
    Neighbor* getActiveNeighbor() const;

    /// Whether the nearest-neighbor scan may be answered by the spatial index (on by
    /// default; the answers are the same either way). The family passes it to every method.
    void setSpatialIndex(bool enabled);
    bool usesSpatialIndex() const { return spatialIndex_; }

protected:
    /// A method of the family, with "Max distance" and "Max neighbors".
    explicit Neighbor(std::string methodName);

    /// Gives the method its own initial values of the two common parameters.
    void setLimits(const std::string& maxNeighbors, const std::string& maxDistance);

    /// Max neighbors as the collector's limit: truncated, and -1 for every value that is not
    /// above -1.
    int candidateLimit() const;

    /// The nearest-neighbor scan: every vertex of the graph, in position order, offered to
    /// the collector. On larger roadmaps the spatial index gives the same answer without
    /// measuring every vertex.
    std::vector<CVertex*> nearestNeighbors(const CVertex& newVertex, CGraph& graph, Metric& metric);

    /// The scan itself, whatever the index could do.
    std::vector<CVertex*> scanNeighbors(const CVertex& newVertex, CGraph& graph, Metric& metric);

    /// True when the straight motion between `a` and `b` of the metric's robot is free of
    /// the scene's obstacles.
    static bool edgeIsFree(Metric& metric, const CVector& a, const CVector& b);

    float cycleFactor_ = kNoCycles;
    /// Reused for every new vertex, so that a scan allocates only its result.
    NeighborCollector collector_;

private:
    float maxDistance_ = 0.0f;
    float maxNeighbors_ = 0.0f;
    bool spatialIndex_ = true;
    /// Made at the first scan of a roadmap large enough for it.
    std::unique_ptr<NeighborIndex> index_;
    /// Scans answered without the index while it was far behind the roadmap.
    int scansWhileBehind_ = 0;
};

} // namespace planex
