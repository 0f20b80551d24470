#include "neighbors/MetricTree.h"

#include "util/Messages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace planex
{

namespace
{

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The shape of the tree, OMPL's defaults for its GNAT: children per split, and the bounds
// a child's own degree is kept in (a child gets the share of the degree its points have).
constexpr int kDegree = 8;
constexpr int kMinDegree = 4;
constexpr int kMaxDegree = 12;
/// Points a leaf holds before it splits.
constexpr std::size_t kMaxLeafSize = 50;

} // namespace

struct MetricTree::Node
{
    explicit Node(int pivotPoint, int childDegree) : pivot(pivotPoint), degree(childDegree) {}

    int pivot;
    /// Children the next split creates.
    int degree;
    /// Computed distances from the pivot to the points below it (the pivot excluded).
    float minRadius = kInfinity;
    float maxRadius = -kInfinity;
    /// For each child j of the parent: the computed distances from this pivot to child j's
    /// points, child j's pivot included.
    std::vector<float> minRange;
    std::vector<float> maxRange;
    /// A leaf's points and their computed distances to the pivot.
    std::vector<int> points;
    std::vector<float> pointDistances;
    std::vector<std::unique_ptr<Node>> children;
    /// The leaf size at which a split found no second centre (every point at distance 0
    /// from the first); the next try waits until the leaf has doubled.
    std::size_t failedSplitSize = 0;

    bool isLeaf() const { return children.empty(); }
    bool needsSplit() const
    {
        return points.size() > kMaxLeafSize && points.size() > static_cast<std::size_t>(degree) &&
               points.size() >= 2 * failedSplitSize;
    }
    void widenRadius(float distance)
    {
        minRadius = std::min(minRadius, distance);
        maxRadius = std::max(maxRadius, distance);
    }
    void widenRange(std::size_t child, float distance)
    {
        minRange[child] = std::min(minRange[child], distance);
        maxRange[child] = std::max(maxRange[child], distance);
    }
};

MetricTree::MetricTree(Space& space) : space_(space) {}

MetricTree::~MetricTree() = default;

void MetricTree::clear()
{
    root_.reset();
    hidden_.clear();
    hiddenCount_ = 0;
}

void MetricTree::hide(int point)
{
    std::uint8_t& flag = hidden_[static_cast<std::size_t>(point)];
    if (flag == 0)
    {
        flag = 1;
        ++hiddenCount_;
    }
}

void MetricTree::add(int point)
{
    if (point != size())
        fatalError("MetricTree::add, points must be numbered in the order they are added");
    hidden_.push_back(0);
    if (!root_)
    {
        root_ = std::make_unique<Node>(point, kDegree);
        return;
    }
    addBelow(*root_, point, space_.distance(root_->pivot, point));
}

void MetricTree::addBelow(Node& node, int point, float distanceToPivot)
{
    Node* current = &node;
    float distance = distanceToPivot;
    std::vector<float> toChildren;
    while (!current->isLeaf())
    {
        const std::size_t count = current->children.size();
        toChildren.resize(count);
        std::size_t nearest = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            toChildren[i] = space_.distance(current->children[i]->pivot, point);
            if (toChildren[i] < toChildren[nearest])
                nearest = i;
        }
        for (std::size_t i = 0; i < count; ++i)
            current->children[i]->widenRange(nearest, toChildren[i]);
        Node& child = *current->children[nearest];
        child.widenRadius(toChildren[nearest]);
        current = &child;
        distance = toChildren[nearest];
    }
    current->points.push_back(point);
    current->pointDistances.push_back(distance);
    if (current->needsSplit())
        split(*current);
}

void MetricTree::split(Node& node)
{
    const std::size_t count = node.points.size();
    const auto wanted = static_cast<std::size_t>(std::max(node.degree, 2));

    // Greedy k-centres: the point farthest from the pivot first, then each time the point
    // farthest from the centres chosen so far. `matrix[j * wanted + c]` is the distance from
    // centre c to point j.
    std::vector<std::size_t> centres;
    std::vector<float> matrix(count * wanted, kInfinity);
    std::vector<float> nearestCentre(count, kInfinity);
    std::size_t next = static_cast<std::size_t>(
        std::max_element(node.pointDistances.begin(), node.pointDistances.end()) -
        node.pointDistances.begin());
    while (centres.size() < wanted)
    {
        const std::size_t c = centres.size();
        centres.push_back(next);
        float farthest = -1.0f;
        for (std::size_t j = 0; j < count; ++j)
        {
            const float distance = space_.distance(node.points[next], node.points[j]);
            matrix[j * wanted + c] = distance;
            nearestCentre[j] = std::min(nearestCentre[j], distance);
        }
        nearestCentre[next] = 0.0f;
        for (std::size_t j = 0; j < count; ++j)
        {
            if (nearestCentre[j] > farthest)
            {
                farthest = nearestCentre[j];
                next = j;
            }
        }
        if (!(farthest > 0.0f))
            break;
    }
    if (centres.size() < 2)
    {
        node.failedSplitSize = count;
        return;
    }

    const std::size_t degree = centres.size();
    std::vector<std::size_t> owner(count);
    for (std::size_t j = 0; j < count; ++j)
    {
        std::size_t best = 0;
        for (std::size_t c = 1; c < degree; ++c)
            if (matrix[j * wanted + c] < matrix[j * wanted + best])
                best = c;
        owner[j] = best;
    }
    // A centre leads its own child even when another centre is as near.
    for (std::size_t c = 0; c < degree; ++c)
        owner[centres[c]] = c;

    for (std::size_t c = 0; c < degree; ++c)
    {
        auto child = std::make_unique<Node>(node.points[centres[c]], kDegree);
        child->minRange.assign(degree, kInfinity);
        child->maxRange.assign(degree, -kInfinity);
        node.children.push_back(std::move(child));
    }
    for (std::size_t j = 0; j < count; ++j)
    {
        const std::size_t k = owner[j];
        Node& child = *node.children[k];
        if (centres[k] != j)
        {
            const float distance = matrix[j * wanted + k];
            child.points.push_back(node.points[j]);
            child.pointDistances.push_back(distance);
            child.widenRadius(distance);
        }
        for (std::size_t i = 0; i < degree; ++i)
            node.children[i]->widenRange(k, matrix[j * wanted + i]);
    }
    for (const auto& child : node.children)
    {
        const auto share = static_cast<int>(degree * child->points.size() / count);
        child->degree = std::clamp(share, kMinDegree, kMaxDegree);
    }
    node.points = {};
    node.pointDistances = {};
    for (const auto& child : node.children)
        if (child->needsSplit())
            split(*child);
}

void MetricTree::search(Query& query) const
{
    if (!root_)
        return;
    const float distance = query.distance(root_->pivot);
    if (!isHidden(root_->pivot))
        query.offer(root_->pivot, distance);
    searchNode(*root_, distance, query);
}

void MetricTree::searchNode(const Node& node, float distanceToPivot, Query& query) const
{
    if (node.isLeaf())
    {
        // |d(q, p) - d(p, x)| is a lower bound on d(q, x): with the errors of both measured
        // distances, a point is skipped when that exceeds the radius plus those errors.
        const float queryError = absoluteError_ + relativeError_ * distanceToPivot;
        const std::size_t count = node.points.size();
        for (std::size_t j = 0; j < count; ++j)
        {
            const float distanceToPoint = node.pointDistances[j];
            const float slack =
                trueRadius(query) + queryError + absoluteError_ + relativeError_ * distanceToPoint;
            if (std::fabs(distanceToPivot - distanceToPoint) > slack)
                continue;
            const int point = node.points[j];
            if (!isHidden(point))
                query.offer(point);
        }
        return;
    }

    const std::size_t count = node.children.size();
    // Small fixed arrays: degrees never exceed kMaxDegree.
    float toChild[kMaxDegree];
    bool measured[kMaxDegree];
    bool active[kMaxDegree];
    for (std::size_t i = 0; i < count; ++i)
    {
        measured[i] = false;
        active[i] = true;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!active[i])
            continue;
        const Node& child = *node.children[i];
        toChild[i] = query.distance(child.pivot);
        measured[i] = true;
        if (!isHidden(child.pivot))
            query.offer(child.pivot, toChild[i]);
        const float radius = trueRadius(query);
        for (std::size_t j = 0; j < count; ++j)
            if (j != i && active[j] &&
                lowerBound(toChild[i], child.minRange[j], child.maxRange[j]) > radius)
                active[j] = false;
    }

    // Nearest pivots first, so that a shrinking radius rules out the far ones.
    std::size_t order[kMaxDegree];
    std::size_t activeCount = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (active[i])
            order[activeCount++] = i;
    for (std::size_t n = 1; n < activeCount; ++n)
        for (std::size_t m = n; m > 0 && toChild[order[m]] < toChild[order[m - 1]]; --m)
            std::swap(order[m], order[m - 1]);
    for (std::size_t n = 0; n < activeCount; ++n)
    {
        const std::size_t j = order[n];
        const Node& child = *node.children[j];
        if (child.isLeaf() && child.points.empty())
            continue;
        const float radius = trueRadius(query);
        if (lowerBound(toChild[j], child.minRadius, child.maxRadius) > radius)
            continue;
        bool ruledOut = false;
        for (std::size_t i = 0; i < count && !ruledOut; ++i)
            ruledOut = measured[i] && i != j &&
                       lowerBound(toChild[i], node.children[i]->minRange[j],
                                  node.children[i]->maxRange[j]) > radius;
        if (!ruledOut)
            searchNode(child, toChild[j], query);
    }
}

std::size_t MetricTree::nodeBytes() const
{
    return root_ ? nodeBytes(*root_) : 0;
}

std::size_t MetricTree::nodeBytes(const Node& node) const
{
    std::size_t bytes =
        sizeof(Node) +
        (node.minRange.capacity() + node.maxRange.capacity() + node.pointDistances.capacity()) *
            sizeof(float) +
        node.points.capacity() * sizeof(int) +
        node.children.capacity() * sizeof(std::unique_ptr<Node>);
    for (const auto& child : node.children)
        bytes += nodeBytes(*child);
    return bytes;
}

} // namespace planex
