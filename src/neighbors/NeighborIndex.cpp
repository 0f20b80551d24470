#include "neighbors/NeighborIndex.h"

#include "metrics/MetricWeightedEuclidean.h"
#include "roadmap/CGraph.h"
#include "roadmap/CVertex.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/Messages.h"
#include "util/Quaternion.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <typeinfo>

namespace planex
{

namespace
{

constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// MetricWeightedEuclidean's share of the rotation angle between two orientations.
constexpr float kQuaternionAngleShare = 0.5f;

/// The index sums the metric's terms itself. Where the compiler may fuse a multiply and an
/// add (FMA), it could fuse them differently here than in the metric, and the sums could
/// differ in the last bit: such builds leave every question to the scan.
#if defined(__FMA__) || defined(__FP_FAST_FMAF)
constexpr bool kSumsAsTheMetric = false;
#else
constexpr bool kSumsAsTheMetric = true;
#endif

/// Quaternions whose squared norm is farther than this from 1 are not indexed: the angle
/// between them would need so wide a rounding margin that the tree would prune little.
constexpr double kLargestQuaternionDeviation = 1e-4;
/// Values larger than this could overflow the squared sums; such configurations are scanned.
constexpr float kLargestValue = 1e12f;
/// The widest spread of an angle DOF's values the index takes: up to one and a half turns
/// apart, angularDistance is the distance on the circle (a metric); beyond, it is not.
constexpr float kWidestAngleSpread = 1.5f * kTwoPi;
/// A tree carrying more hidden points than this, and more hidden than visible ones, is
/// rebuilt from the roadmap.
constexpr int kHiddenBeforeRebuild = 64;

/// How a DOF's values enter the metric.
enum Kind : int
{
    kDifference = 0,
    kAngle = 1,
    kQuaternion = 2,
    kNotMeasured = 3
};

/// A lower bound of angleBetween(a, b) as the float routine computes it, without acos: the
/// turn is 2·acos(|c|) for the cosine c of the two quaternions, and acos(x) ≥ √(2(1 − x))
/// because cos t ≥ 1 − t²/2. The relative and absolute margins cover the rounding of acos
/// and of the turn folded beyond π (up to a few float steps of 2π).
float quaternionAngleLowerBound(const float* a, const float* b)
{
    constexpr float kRelativeMargin = 1.0f - 1e-4f;
    constexpr float kAbsoluteMargin = 1e-5f;
    // The same sum, in the same order, as angleBetween's, so the same cosine.
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float cosine = std::min(std::fabs(dot), 1.0f);
    const float bound =
        2.0f * std::sqrt(2.0f * (1.0f - cosine)) * kRelativeMargin - kAbsoluteMargin;
    return std::max(bound, 0.0f);
}

/// The scan's order: nearer first, the earlier position first on equal distances.
bool scanOrder(float distanceA, int idA, float distanceB, int idB)
{
    return distanceA != distanceB ? distanceA < distanceB : idA < idB;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Searches

/// The `count` nearest points that pass the filter and lie within the squared bound.
class NeighborIndex::KNearest : public MetricTree::Query
{
public:
    KNearest(NeighborIndex& index, int count, float squaredBound, std::vector<Found>& best)
        : index_(index), count_(static_cast<std::size_t>(count)), squaredBound_(squaredBound),
          boundRadius_(std::sqrt(squaredBound)), best_(best)
    {
        best_.clear();
        radius_ = boundRadius_;
    }

    float distance(int point) override { return std::sqrt(index_.querySquared(point)); }

    void offer(int point, float distance) override
    {
        // Beyond the radius (which is the k-th distance once k are found) nothing is wanted;
        // at it, a vertex earlier than the k-th still is.
        if (distance > radius_)
            return;
        const int id = index_.pointIDs_[static_cast<std::size_t>(point)];
        if (!index_.passes(id))
            return;
        const float squared = index_.querySquared(point);
        if (!(squared <= squaredBound_))
            return;
        if (best_.size() == count_ &&
            !scanOrder(distance, id, best_.back().distance, best_.back().id))
            return;
        const auto place =
            std::upper_bound(best_.begin(), best_.end(), Found{distance, squared, id},
                             [](const Found& a, const Found& b)
                             { return scanOrder(a.distance, a.id, b.distance, b.id); });
        best_.insert(place, Found{distance, squared, id});
        if (best_.size() > count_)
            best_.pop_back();
        if (best_.size() == count_)
            radius_ = best_.back().distance;
    }

    void offer(int point) override
    {
        // A squared distance above r² (1 + 1e-6) has a root above r: such a point is not
        // wanted, and its walk may stop there.
        const float beyondRadius =
            best_.size() < count_
                ? kNoLimit
                : static_cast<float>(static_cast<double>(radius_) * radius_ * (1.0 + 1e-6));
        const float limit = std::min(squaredBound_, beyondRadius);
        const float squared = index_.querySquared(point, limit);
        if (squared > limit)
            return;
        offer(point, std::sqrt(squared));
    }

private:
    NeighborIndex& index_;
    std::size_t count_;
    float squaredBound_;
    float boundRadius_;
    std::vector<Found>& best_;
};

/// Every point that passes the filter and lies within the squared bound.
class NeighborIndex::Within : public MetricTree::Query
{
public:
    Within(NeighborIndex& index, float squaredBound, std::vector<Found>& found)
        : index_(index), squaredBound_(squaredBound), found_(found)
    {
        found_.clear();
        radius_ = std::sqrt(squaredBound);
    }

    float distance(int point) override { return std::sqrt(index_.querySquared(point)); }

    void offer(int point, float distance) override
    {
        const int id = index_.pointIDs_[static_cast<std::size_t>(point)];
        if (!index_.passes(id))
            return;
        const float squared = index_.querySquared(point);
        if (squared <= squaredBound_)
            found_.push_back(Found{distance, squared, id});
    }

    void offer(int point) override
    {
        const float squared = index_.querySquared(point, squaredBound_);
        if (squared <= squaredBound_)
            offer(point, std::sqrt(squared));
    }

private:
    NeighborIndex& index_;
    float squaredBound_;
    std::vector<Found>& found_;
};

// ---------------------------------------------------------------------------------------

NeighborIndex::NeighborIndex() : tree_(*this) {}

NeighborIndex::~NeighborIndex() = default;

void NeighborIndex::clear()
{
    tree_.clear();
    metric_ = nullptr;
    dofs_.clear();
    layout_.clear();
    valueCount_ = 0;
    values_.clear();
    pointIDs_.clear();
    vertices_.clear();
    serials_.clear();
    pointOfVertex_.clear();
    unindexable_ = 0;
    quaternionDeviation_ = 0.0;
    angleMin_.clear();
    angleMax_.clear();
    cache_.clear();
    leftOutStamp_.clear();
    query_ = nullptr;
}

float NeighborIndex::scanDistance(const float* a, const float* b, float limit)
{
    ++distanceCount_;
    // MetricWeightedEuclidean's walk (distanceBounded with a maximum distance, distance
    // without), with the DOF layout looked up once: the same operations in the same order
    // and the same angle routines, so the same float. The bounded walk's early exit never
    // happens with the infinite limit the scan's comparisons need. A DOF that is not
    // measured adds 0 and is skipped.
    float sum = 0.0f;
    for (const DofLayout& dof : layout_)
    {
        const std::size_t v = static_cast<std::size_t>(dof.firstValue);
        float term = 0.0f;
        switch (dof.kind)
        {
        case kDifference:
            term = a[v] - b[v];
            break;
        case kAngle:
            term = angularDistance(a[v], b[v]);
            break;
        case kQuaternion:
            if (limit < kNoLimit)
            {
                // Most candidates a bounded walk meets lie beyond the limit; a bound of the
                // turn that already passes it spares the acos. The sum returned is then at
                // most the full one (rounding is monotone), so it stays a lower bound.
                float lower = kQuaternionAngleShare * quaternionAngleLowerBound(a + v, b + v);
                lower *= dof.weight;
                const float lowerSum = sum + lower * lower;
                if (lowerSum > limit)
                    return lowerSum;
            }
            term = kQuaternionAngleShare * angleBetween(quaternionAt(a + v), quaternionAt(b + v));
            break;
        default:
            continue;
        }
        term *= dof.weight;
        sum += term * term;
        // The terms are not negative, so a partial sum above the limit stays above it.
        if (sum > limit)
            return sum;
    }
    return sum;
}

float NeighborIndex::distance(int a, int b)
{
    const auto stride = static_cast<std::size_t>(valueCount_);
    return std::sqrt(scanDistance(values_.data() + static_cast<std::size_t>(a) * stride,
                                  values_.data() + static_cast<std::size_t>(b) * stride));
}

float NeighborIndex::querySquared(int point, float limit)
{
    CachedDistance& cached = cache_[static_cast<std::size_t>(point)];
    if (cached.stamp == stamp_ && (!cached.partial || cached.squared > limit))
        return cached.squared;
    cached.squared = scanDistance(query_,
                                  values_.data() + static_cast<std::size_t>(point) *
                                                       static_cast<std::size_t>(valueCount_),
                                  limit);
    cached.partial = cached.squared > limit;
    cached.stamp = stamp_;
    return cached.squared;
}

// ---------------------------------------------------------------------------------------
// The mirror of the roadmap

bool NeighborIndex::sameMetric(Metric& metric, bool bounded) const
{
    if (&metric != metric_ || bounded != bounded_)
        return false;
    const RobotInfo* info = metric.getRobot()->getInfo();
    if (info == nullptr || info->getDofs().size() != dofs_.size())
        return false;
    for (std::size_t d = 0; d < dofs_.size(); ++d)
    {
        const RobotDof& dof = info->getDof(d);
        const DofKey& known = dofs_[d];
        if (dof.getType() != known.type || dof.getWeight() != known.weight ||
            dof.isPeriodic() != known.periodic)
            return false;
    }
    return true;
}

bool NeighborIndex::admits(const CVector& configuration) const
{
    if (configuration.size() < static_cast<std::size_t>(valueCount_))
        return false;
    const float* values = configuration.data();
    for (int i = 0; i < valueCount_; ++i)
        if (!(std::fabs(values[i]) <= kLargestValue))
            return false;
    for (const DofLayout& dof : layout_)
    {
        if (dof.kind != kQuaternion)
            continue;
        const float* q = values + dof.firstValue;
        const double norm = static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                            static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3];
        if (!(std::fabs(norm - 1.0) <= kLargestQuaternionDeviation))
            return false;
    }
    return true;
}

double NeighborIndex::quaternionDeviation(const CVector& configuration) const
{
    double deviation = 0.0;
    for (const DofLayout& dof : layout_)
    {
        if (dof.kind != kQuaternion)
            continue;
        const float* q = configuration.data() + dof.firstValue;
        const double norm = static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                            static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3];
        deviation = std::max(deviation, std::fabs(norm - 1.0));
    }
    return deviation;
}

bool NeighborIndex::withinAngleSpread(const CVector& configuration) const
{
    // angularDistance measures on the circle only while every pair of values lies within
    // one and a half turns.
    for (std::size_t d = 0; d < layout_.size(); ++d)
    {
        if (layout_[d].kind != kAngle)
            continue;
        const float value = configuration[static_cast<std::size_t>(layout_[d].firstValue)];
        if (std::max(angleMax_[d], value) - std::min(angleMin_[d], value) > kWidestAngleSpread)
            return false;
    }
    return true;
}

void NeighborIndex::addVertex(const CVertex& vertex)
{
    vertices_.push_back(&vertex);
    serials_.push_back(vertex.getSerial());
    leftOutStamp_.push_back(0);
    const CVector& configuration = vertex.getConfiguration();
    // A value that would stretch an angle's spread beyond what angularDistance measures on
    // the circle is left to the scan.
    if (!admits(configuration) || !withinAngleSpread(configuration))
    {
        pointOfVertex_.push_back(-1);
        ++unindexable_;
        return;
    }
    for (std::size_t d = 0; d < layout_.size(); ++d)
    {
        if (layout_[d].kind != kAngle)
            continue;
        const float value = configuration[static_cast<std::size_t>(layout_[d].firstValue)];
        angleMin_[d] = std::min(angleMin_[d], value);
        angleMax_[d] = std::max(angleMax_[d], value);
    }
    quaternionDeviation_ = std::max(quaternionDeviation_, quaternionDeviation(configuration));
    const int point = static_cast<int>(pointIDs_.size());
    values_.insert(values_.end(), configuration.data(), configuration.data() + valueCount_);
    pointIDs_.push_back(vertex.getID());
    pointOfVertex_.push_back(point);
    cache_.push_back(CachedDistance{0, false, 0.0f});
    // The tree measures the new point against pivots: the error bounds must cover it.
    recomputeError(nullptr);
    tree_.add(point);
}

bool NeighborIndex::synchronize(const CGraph& graph, Metric& metric, bool bounded)
{
    if (typeid(metric) != typeid(MetricWeightedEuclidean))
        return false;
    if (!sameMetric(metric, bounded))
    {
        clear();
        metric_ = &metric;
        bounded_ = bounded;
        const RobotInfo* info = metric.getRobot()->getInfo();
        if (info == nullptr)
            return false;
        int value = 0;
        for (const RobotDof& dof : info->getDofs())
        {
            int kind = kNotMeasured;
            switch (dof.getType())
            {
            case DofType::Translation:
                kind = kDifference;
                break;
            case DofType::Scaling:
                kind = bounded ? kNotMeasured : kDifference;
                break;
            case DofType::Rotation:
                kind = bounded || dof.isPeriodic() ? kAngle : kDifference;
                break;
            case DofType::Quaternion:
                kind = kQuaternion;
                break;
            case DofType::Unknown:
                break;
            }
            layout_.push_back(DofLayout{value, kind, dof.getWeight()});
            dofs_.push_back(DofKey{dof.getType(), dof.getWeight(), dof.isPeriodic()});
            value += dof.valueCount();
        }
        valueCount_ = value;
        angleMin_.assign(layout_.size(), kInfinity);
        angleMax_.assign(layout_.size(), -kInfinity);
    }

    const int count = graph.getNumVertices();
    int kept = unchangedVertices(graph);
    for (int id = static_cast<int>(serials_.size()) - 1; id >= kept; --id)
    {
        const int point = pointOfVertex_[static_cast<std::size_t>(id)];
        if (point >= 0)
            tree_.hide(point);
        else
            --unindexable_;
        vertices_.pop_back();
        serials_.pop_back();
        pointOfVertex_.pop_back();
        leftOutStamp_.pop_back();
    }
    if (kept == 0 ||
        (tree_.hiddenCount() > kHiddenBeforeRebuild && 2 * tree_.hiddenCount() > tree_.size()))
    {
        // Start the mirror over (keeping the metric's layout).
        tree_.clear();
        values_.clear();
        pointIDs_.clear();
        vertices_.clear();
        serials_.clear();
        pointOfVertex_.clear();
        leftOutStamp_.clear();
        cache_.clear();
        unindexable_ = 0;
        quaternionDeviation_ = 0.0;
        angleMin_.assign(layout_.size(), kInfinity);
        angleMax_.assign(layout_.size(), -kInfinity);
        kept = 0;
    }
    for (int id = kept; id < count; ++id)
        addVertex(*graph.getVertex(id));
    return unindexable_ == 0;
}

void NeighborIndex::recomputeError(const CVector* query)
{
    const double deviation =
        std::max(quaternionDeviation_, query != nullptr ? quaternionDeviation(*query) : 0.0);

    // Per term, the computed difference is off by a share of itself (relative) or, for an
    // angle and a quaternion, by an amount of its own (absolute); the Euclidean sum of the
    // terms is then off by at most the sum of the absolute amounts plus a share of itself.
    // The dot product of two quaternions is off by the norms' deviation plus rounding; acos
    // near 1 turns a deviation η of the cosine into up to √(2η) of angle.
    const double cosineError = 1.01 * deviation + 3e-7;
    const double quaternionError = 1.5 * std::sqrt(2.0 * cosineError) + 2e-6;
    double absolute = 0.0;
    for (std::size_t d = 0; d < layout_.size(); ++d)
    {
        const DofLayout& dof = layout_[d];
        if (dof.kind == kAngle)
        {
            float magnitude = std::max(std::fabs(angleMin_[d]), std::fabs(angleMax_[d]));
            if (query != nullptr)
                magnitude = std::max(magnitude,
                                     std::fabs((*query)[static_cast<std::size_t>(dof.firstValue)]));
            const double angleError =
                (std::isfinite(magnitude) ? magnitude + kTwoPi : kTwoPi) * std::ldexp(1.0, -20);
            absolute += std::fabs(dof.weight) * angleError;
        }
        else if (dof.kind == kQuaternion)
        {
            absolute += std::fabs(dof.weight) * quaternionError;
        }
    }
    // Rounding of the differences, the weights, the squares, the sum and the root: a few
    // units of the last place per value, taken generously.
    const double relative = (valueCount_ + 12) * std::ldexp(1.0, -22);
    tree_.setError(static_cast<float>(absolute * (1.0 + 4.0 * relative)),
                   static_cast<float>(2.0 * relative));
}

// ---------------------------------------------------------------------------------------
// Answers

void NeighborIndex::searchNearest(int count, float squaredBound, std::vector<Found>& found)
{
    KNearest query(*this, count, squaredBound, found);
    tree_.search(query);
}

void NeighborIndex::searchWithin(float squaredBound, std::vector<Found>& found)
{
    Within query(*this, squaredBound, found);
    tree_.search(query);
}

bool NeighborIndex::nearest(const CVertex& newVertex, const CGraph& graph, Metric& metric,
                            int limit, float maxDistance, std::vector<CVertex*>& result,
                            int mostPending)
{
    const bool bounded = maxDistance > 0.0f;
    // Without a limit and a maximum every vertex is a candidate: nothing to skip.
    if (!kSumsAsTheMetric || (limit < 0 && !bounded))
        return false;
    if (mostPending < INT_MAX && pendingVertices(graph, metric, bounded) > mostPending)
        return false;
    if (!synchronize(graph, metric, bounded))
        return false;
    const CVector& query = newVertex.getConfiguration();
    if (!admits(query) || !withinAngleSpread(query))
        return false;
    recomputeError(&query);

    if (++stamp_ == 0)
    {
        for (CachedDistance& cached : cache_)
            cached.stamp = 0;
        std::fill(leftOutStamp_.begin(), leftOutStamp_.end(), 0u);
        stamp_ = 1;
    }
    query_ = query.data();
    const int count = graph.getNumVertices();
    const int ownID = newVertex.getID();
    excludedID_ = ownID >= 0 && ownID < count && graph.getVertex(ownID) == &newVertex ? ownID : -1;
    setFilter(0, count - 1);

    std::vector<Found>& answer = answer_;
    answer.clear();
    if (!bounded)
    {
        // Every vertex is measured and inserted: the list is the k + 1 nearest (the nearest
        // one with a limit of 0).
        searchNearest(limit == 0 ? 1 : limit + 1, kInfinity, answer);
    }
    else
    {
        // The collector's bound: the maximum distance squared, as a float.
        const float maxSquared = maxDistance * maxDistance;
        if (limit < 0)
        {
            searchWithin(maxSquared, answer);
            std::sort(answer.begin(), answer.end(),
                      [](const Found& a, const Found& b)
                      { return scanOrder(a.distance, a.id, b.distance, b.id); });
        }
        else if (limit == 0)
        {
            searchNearest(1, maxSquared, answer);
        }
        else
        {
            answerBounded(limit, maxSquared, count, answer);
        }
    }
    query_ = nullptr;
    result.clear();
    result.reserve(answer.size());
    for (const Found& found : answer)
        result.push_back(graph.getVertex(found.id));
    return true;
}

void NeighborIndex::answerBounded(int limit, float maxSquared, int count,
                                  std::vector<Found>& answer)
{
    // The scan (see NeighborCollector) takes in every vertex within the maximum distance
    // until it holds k + 2; from then on its bound is the k-th distance squared, so its first
    // k entries are the k nearest (distance, then position), and entry k + 1 is the one that
    // held that place when the last of the k nearest came in (position P), or when the list
    // first overflowed if that was later; a vertex after P within the bound (at exactly the
    // k-th distance) then takes the place when it is nearer.
    const auto k = static_cast<std::size_t>(limit);
    std::vector<Found>& first = answer;
    searchNearest(limit + 2, maxSquared, first);
    if (first.size() <= k + 1)
        return;
    const float kth = first[k - 1].distance;
    int lastOfNearest = 0;
    for (std::size_t i = 0; i < k; ++i)
    {
        lastOfNearest = std::max(lastOfNearest, first[i].id);
        leftOutStamp_[static_cast<std::size_t>(first[i].id)] = stamp_;
    }
    const auto nearer = [](const Found& a, const Found& b)
    { return scanOrder(a.distance, a.id, b.distance, b.id); };

    Found place = first[k];
    int lastTakenIn = lastOfNearest;
    if (!(first[k].id < lastOfNearest && first[k + 1].id < lastOfNearest))
    {
        std::vector<Found>& before = before_;
        setFilter(0, lastOfNearest);
        searchNearest(2, maxSquared, before);
        if (before.size() == 2)
        {
            place = before[0];
        }
        else
        {
            // Fewer than k + 2 vertices within the maximum distance up to the last of the k
            // nearest: the list overflowed later, at the (k + 2)-th such vertex.
            std::vector<Found>& after = after_;
            setFilter(lastOfNearest + 1, count - 1);
            searchWithin(maxSquared, after);
            std::sort(after.begin(), after.end(),
                      [](const Found& a, const Found& b) { return a.id < b.id; });
            const std::size_t needed = 2 - before.size();
            if (after.size() < needed)
                fatalError("NeighborIndex: fewer vertices within reach than found before");
            lastTakenIn = after[needed - 1].id;
            place = after[0];
            for (std::size_t i = 1; i < needed; ++i)
                if (nearer(after[i], place))
                    place = after[i];
            for (const Found& candidate : before)
                if (nearer(candidate, place))
                    place = candidate;
        }
    }

    // Vertices after that point whose squared distance is within the final bound: only ties
    // with the k-th distance can be (a nearer one would have joined the k nearest). Among
    // the vertices within the maximum distance, they come right after the k nearest.
    const float kthSquared = kth * kth;
    bool searchTies = true;
    if (kthSquared <= maxSquared)
    {
        if (first[k].distance > kth)
        {
            searchTies = false;
        }
        else if (first[k + 1].distance > kth)
        {
            searchTies = false;
            if (first[k].id > lastTakenIn && first[k].squared <= kthSquared &&
                nearer(first[k], place))
                place = first[k];
        }
    }
    if (searchTies)
    {
        std::vector<Found>& ties = after_;
        setFilter(lastTakenIn + 1, count - 1);
        searchWithin(kthSquared, ties);
        for (const Found& tie : ties)
            if (nearer(tie, place))
                place = tie;
    }
    first.resize(k);
    first.push_back(place);
}

int NeighborIndex::pendingVertices(const CGraph& graph, Metric& metric, bool bounded)
{
    const int count = graph.getNumVertices();
    if (typeid(metric) != typeid(MetricWeightedEuclidean) || !sameMetric(metric, bounded))
        return count;
    const int kept = unchangedVertices(graph);
    return kept == 0 ? count : count - kept;
}

int NeighborIndex::unchangedVertices(const CGraph& graph) const
{
    int kept = std::min(static_cast<int>(serials_.size()), graph.getNumVertices());
    // Vertices are removed from the end only: once the one at kept - 1 is still the one
    // mirrored, so are all before it.
    while (kept > 0)
    {
        const CVertex* vertex = graph.getVertex(kept - 1);
        const auto last = static_cast<std::size_t>(kept - 1);
        if (vertex == vertices_[last] && vertex->getSerial() == serials_[last])
            break;
        --kept;
    }
    return kept;
}

std::size_t NeighborIndex::memoryBytes() const
{
    std::size_t bytes = tree_.nodeBytes();
    bytes += values_.capacity() * sizeof(float);
    bytes += (pointIDs_.capacity() + pointOfVertex_.capacity()) * sizeof(int);
    bytes += serials_.capacity() * sizeof(std::uint32_t);
    bytes += vertices_.capacity() * sizeof(const CVertex*);
    bytes += cache_.capacity() * sizeof(CachedDistance);
    bytes += leftOutStamp_.capacity() * sizeof(std::uint32_t);
    bytes += static_cast<std::size_t>(tree_.size());
    return bytes;
}

} // namespace planex
