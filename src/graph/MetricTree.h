#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace planex
{

/// A geometric near-neighbor access tree (GNAT, Brin 1995, as OMPL's NearestNeighborsGNAT
/// builds it) over points known only through a distance function that obeys the triangle
/// inequality up to a stated error.
///
/// Points are numbered by the caller (0, 1, 2 ... as they are added; a number is never
/// reused). An inner node splits its points among `degree` children, each led by a pivot
/// point, and keeps for every child the range of distances from each sibling's pivot to the
/// child's points; a search skips a child whose range, seen from the query, lies beyond the
/// search radius. Leaves hold up to `kMaxLeafSize` points with their distance to the leaf's
/// pivot, which skips single points the same way.
///
/// Distances are computed values (floats from the caller's metric). `Space::error` bounds
/// how far a computed distance may lie from the true metric distance, so that nothing the
/// caller wants is ever skipped: a search visits a superset of the points within its radius,
/// and the caller decides with its own exact test. Removing a point only hides it; the tree
/// keeps it as a pivot and for its ranges.
class MetricTree
{
public:
    /// The points the tree is built over.
    class Space
    {
    public:
        virtual ~Space() = default;
        /// The computed distance between points `a` and `b`.
        virtual float distance(int a, int b) = 0;
        /// A bound on |computed - true| for a computed distance `computed` (non-decreasing in
        /// it).
        virtual float error(float computed) const = 0;
    };

    /// One search: where the query is and what it wants.
    class Query
    {
    public:
        virtual ~Query() = default;
        /// The computed distance from the query to point `point` (the query may cache it).
        virtual float distance(int point) = 0;
        /// A point that is not hidden, with its computed distance; the search offers every
        /// point it cannot rule out, in no particular order.
        virtual void offer(int point, float distance) = 0;
        /// The largest computed distance still wanted; it may shrink as points are offered.
        virtual float radius() const = 0;
    };

    explicit MetricTree(Space& space);
    ~MetricTree();

    MetricTree(const MetricTree&) = delete;
    MetricTree& operator=(const MetricTree&) = delete;

    /// Adds point `point`, which must be the number of points added so far.
    void add(int point);

    /// Hides a point from searches.
    void hide(int point);

    /// Forgets every point.
    void clear();

    /// Offers the query every visible point that may lie within its radius.
    void search(Query& query) const;

    /// Points added, hidden ones included.
    int size() const { return static_cast<int>(hidden_.size()); }
    int hiddenCount() const { return hiddenCount_; }
    bool isHidden(int point) const { return hidden_[static_cast<std::size_t>(point)] != 0; }

    /// Heap bytes held by the nodes (for the memory measurements).
    std::size_t nodeBytes() const;

private:
    struct Node;

    void addBelow(Node& node, int point, float distanceToPivot);
    void split(Node& node);
    void searchNode(const Node& node, float distanceToPivot, Query& query) const;
    /// A lower bound on the true distance from the query to any point whose computed distance
    /// to a pivot lies in [low, high], given the query's computed distance to that pivot.
    float lowerBound(float toPivot, float low, float high) const;
    /// The largest true distance of a point the query wants.
    float trueRadius(const Query& query) const;
    std::size_t nodeBytes(const Node& node) const;

    Space& space_;
    std::unique_ptr<Node> root_;
    std::vector<std::uint8_t> hidden_;
    int hiddenCount_ = 0;
};

} // namespace planex
