#pragma once

#include <algorithm>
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
/// Distances are computed values (floats from the caller's metric). `setError` bounds how far
/// a computed distance may lie from the true metric distance, so that nothing the caller
/// wants is ever skipped: a search visits a superset of the points within its radius,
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
    };

    /// One search: where the query is and what it wants.
    class Query
    {
    public:
        virtual ~Query() = default;
        /// The computed distance from the query to point `point` (the query may cache it).
        virtual float distance(int point) = 0;
        /// A pivot that is not hidden, with its computed distance. The search offers every
        /// point it cannot rule out, in no particular order: pivots this way, since it needs
        /// their distance anyway, ...
        virtual void offer(int point, float distance) = 0;
        /// ... and the points of leaves this way, without a distance: the query measures
        /// them only as far as it needs to.
        virtual void offer(int point) = 0;
        /// The largest computed distance still wanted.
        float radius() const { return radius_; }

    protected:
        /// Set by the query; it may shrink as points are offered.
        float radius_ = 0.0f;
    };

    explicit MetricTree(Space& space);
    ~MetricTree();

    MetricTree(const MetricTree&) = delete;
    MetricTree& operator=(const MetricTree&) = delete;

    /// How far a computed distance c may lie from the true metric distance:
    /// |c - true| <= absolute + relative * c. Searches rely on it to skip nothing they want;
    /// it may change between searches (it must hold for every point in the tree).
    void setError(float absolute, float relative)
    {
        absoluteError_ = absolute;
        relativeError_ = relative;
    }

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
    float lowerBound(float toPivot, float low, float high) const
    {
        const float queryError = absoluteError_ + relativeError_ * toPivot;
        return std::max(toPivot - queryError - high - (absoluteError_ + relativeError_ * high),
                        low - (absoluteError_ + relativeError_ * low) - toPivot - queryError);
    }
    /// The largest true distance of a point the query wants.
    float trueRadius(const Query& query) const
    {
        const float radius = query.radius();
        return radius + absoluteError_ + relativeError_ * radius;
    }
    std::size_t nodeBytes(const Node& node) const;

    Space& space_;
    std::unique_ptr<Node> root_;
    std::vector<std::uint8_t> hidden_;
    float absoluteError_ = 0.0f;
    float relativeError_ = 0.0f;
    int hiddenCount_ = 0;
};

} // namespace planex
