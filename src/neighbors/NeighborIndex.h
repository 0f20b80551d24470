#pragma once

#include "neighbors/MetricTree.h"
#include "robots/RobotDof.h"
#include "util/CVector.h"

#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

namespace planex
{

class CGraph;
class CVertex;
class Metric;

/// A spatial index over the roadmap's vertices that answers a neighbor method's nearest-vertex
/// question exactly as the linear scan does (`Neighbor::nearestNeighbors`: every vertex in
/// position order offered to a `NeighborCollector`), list, order and ties included, so that
/// roadmaps built with a given seed do not change.
///
/// The scan's answer is not simply "the k + 1 nearest": once its list overflows, the scan
/// shrinks its bound to the k-th distance, so the last entry is whichever vertex held place
/// k + 1 when the last of the k nearest came in, possibly replaced later by a vertex at
/// exactly the k-th distance. The index reproduces that from a few exact searches of its
/// metric tree (see `nearest` in the source); the configurations it measures are those the
/// scan measures, with the same metric calls, so every distance is the scan's to the bit.
///
/// The index mirrors the graph lazily: before answering it takes in the vertices appended
/// since the last answer, drops those removed (each vertex's serial tells), and starts over
/// when the robot, its DOFs or their weights (the metric) changed. It answers only for the
/// "Weighted Euclidean" metric on configurations it can bound the rounding of (complete,
/// finite, unit quaternions, angles within one and a half turns of each other); otherwise `nearest`
/// says no and the caller scans.
class NeighborIndex : private MetricTree::Space
{
public:
    static constexpr float kNoLimit = std::numeric_limits<float>::infinity();

    NeighborIndex();
    ~NeighborIndex() override;

    NeighborIndex(const NeighborIndex&) = delete;
    NeighborIndex& operator=(const NeighborIndex&) = delete;

    /// The candidates the linear scan with `limit` (below 0: none) and `maxDistance` (0 or
    /// below: none) would return for `newVertex` over `graph`, into `result`. False, with
    /// `result` untouched, when the index cannot answer this question (the caller scans) or
    /// when it would first have to take in more than `mostPending` vertices (a start over
    /// counts every vertex).
    bool nearest(const CVertex& newVertex, const CGraph& graph, Metric& metric, int limit,
                 float maxDistance, std::vector<CVertex*>& result, int mostPending = INT_MAX);

    /// Forgets everything.
    void clear();

    /// The index's own evaluation of the scan's squared distance from `a` to `b` under the
    /// metric of its last answer (for tests, which compare it with the metric bit for bit).
    float squaredDistance(const CVector& a, const CVector& b)
    {
        return scanDistance(a.data(), b.data());
    }

    /// Heap bytes held (configurations, tree, tables), for the memory measurements.
    std::size_t memoryBytes() const;

    /// Metric evaluations since construction (the tree's and the queries').
    long long distanceCount() const { return distanceCount_; }

private:
    /// A vertex found by a search: its scan distance (the root), the squared distance the
    /// metric returned and its position.
    struct Found
    {
        float distance;
        float squared;
        int id;
    };
    class KNearest;
    class Within;

    // MetricTree::Space
    float distance(int a, int b) override;

    /// The squared distance the scan computes from `a` (the new vertex) to `b`, over the
    /// robot's values: the metric's sum, term by term, through the same routines. With a
    /// `limit`, the walk stops at the first partial sum above it and returns that sum.
    float scanDistance(const float* a, const float* b, float limit = kNoLimit);

    /// How many vertices the index would take in before answering for `graph`: the appended
    /// ones, or every vertex when it must start over.
    int pendingVertices(const CGraph& graph, Metric& metric, bool bounded);
    /// The scan's answer with a limit of at least 1 and a maximum distance.
    void answerBounded(int limit, float maxSquared, int count, std::vector<Found>& answer);

    /// How many leading vertices of `graph` are still the ones mirrored.
    int unchangedVertices(const CGraph& graph) const;
    /// Brings the mirror up to date; false when the index cannot answer for this graph.
    bool synchronize(const CGraph& graph, Metric& metric, bool bounded);
    /// True when the metric (and the scan's use of it) is the one mirrored: the same method,
    /// the same variant, and the active robot's DOFs of the same types, weights and
    /// periodicity.
    bool sameMetric(Metric& metric, bool bounded) const;
    /// Measures a configuration's rounding (angles, quaternion norms); false when the index
    /// cannot bound it.
    bool admits(const CVector& configuration) const;
    /// The largest deviation from 1 of the squared norm of a configuration's quaternions.
    double quaternionDeviation(const CVector& configuration) const;
    /// False when a value of the configuration would stretch an angle DOF's values over
    /// more than one and a half turns.
    bool withinAngleSpread(const CVector& configuration) const;
    void addVertex(const CVertex& vertex);
    void recomputeError(const CVector* query);

    /// The `count` nearest visible vertices (scan order: distance, then position) whose
    /// squared distance is at most `squaredBound` and whose position passes the filter.
    void searchNearest(int count, float squaredBound, std::vector<Found>& found);
    /// Every visible vertex with squared distance at most `squaredBound` that passes the
    /// filter, in no particular order.
    void searchWithin(float squaredBound, std::vector<Found>& found);
    /// The filter of the next searches: positions in [first, last], not excluded.
    void setFilter(int first, int last) { filterFirst_ = first, filterLast_ = last; }
    bool passes(int id) const
    {
        return id != excludedID_ && id >= filterFirst_ && id <= filterLast_ &&
               leftOutStamp_[static_cast<std::size_t>(id)] != stamp_;
    }
    /// The squared distance from the query to point `point`, or, when it exceeds `limit`,
    /// a partial sum above `limit`; cached for the query.
    float querySquared(int point, float limit = kNoLimit);

    MetricTree tree_;
    Metric* metric_ = nullptr;
    bool bounded_ = true;
    /// What the metric depends on, per DOF of the robot mirrored.
    struct DofKey
    {
        DofType type;
        float weight;
        bool periodic;
    };
    std::vector<DofKey> dofs_;
    /// Per DOF (by index): where its values start and how it is measured.
    struct DofLayout
    {
        int firstValue;
        int kind; // 0: difference, 1: angle (angularDistance), 2: quaternion, 3: not measured
        float weight;
    };
    std::vector<DofLayout> layout_;
    int valueCount_ = 0;

    /// Per point (tree numbering): its values (`valueCount_` each, one block) and vertex
    /// position.
    std::vector<float> values_;
    std::vector<int> pointIDs_;
    /// Per vertex position: the vertex mirrored (address and serial) and its point (-1: not
    /// indexable).
    std::vector<const CVertex*> vertices_;
    std::vector<std::uint32_t> serials_;
    std::vector<int> pointOfVertex_;
    int unindexable_ = 0;

    /// Rounding bounds over every point taken in.
    double quaternionDeviation_ = 0.0;
    std::vector<float> angleMin_;
    std::vector<float> angleMax_;

    /// The query being answered and its distance cache per point (valid where the stamp is
    /// current).
    struct CachedDistance
    {
        std::uint32_t stamp;
        /// The squared distance, or only a partial sum of it (a lower bound).
        bool partial;
        float squared;
    };
    const float* query_ = nullptr;
    std::vector<CachedDistance> cache_;
    std::uint32_t stamp_ = 0;
    int excludedID_ = -1;
    int filterFirst_ = 0;
    int filterLast_ = 0;
    /// Positions left out of the next searches besides the excluded vertex.
    std::vector<std::uint32_t> leftOutStamp_;
    long long distanceCount_ = 0;
    /// Search results, kept between questions so that a question allocates nothing.
    std::vector<Found> answer_;
    std::vector<Found> before_;
    std::vector<Found> after_;
};

} // namespace planex
