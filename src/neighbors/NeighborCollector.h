#pragma once

#include <vector>

namespace planex
{

class CVertex;
class Metric;

/// Collects the roadmap vertices nearest to a new vertex, sorted by increasing distance.
///
/// With a limit k, the squared bound starts at the maximum distance squared and, once more
/// than k + 1 candidates have been offered, shrinks to the squared distance of candidate k - 1;
/// the metric's bounded distance then gives up early on vertices beyond it. The list holds at
/// most k + 1 candidates (not k), and its last one may lie beyond the bound.
///
/// The collector keeps its buffers between collections, so a collector that is reused for
/// every new vertex allocates only while its lists grow to their largest size. It owns no
/// vertex: candidates stay the graph's.
class NeighborCollector
{
public:
    /// No limit on the count is written -1.
    static constexpr int kUnlimited = -1;

    NeighborCollector() = default;

    /// Starts a collection at once (see `begin`).
    NeighborCollector(const CVertex& newVertex, int limit, float maxDistance, Metric& metric);

    /// Empties the lists and starts a collection around `newVertex`: at most `limit` + 1
    /// candidates (a limit below 0 means no limit), none farther than `maxDistance` (a value
    /// of 0 or below means no maximum), measured with `metric`. The vertex and the metric
    /// must outlive the collection.
    void begin(const CVertex& newVertex, int limit, float maxDistance, Metric& metric);

    /// Measures `vertex` and inserts it when it is within reach: with a maximum distance the
    /// bounded distance is used, which stops early beyond the current bound.
    void consider(CVertex& vertex, bool allowRepeat);

    /// Inserts `vertex` at `distance`, after every candidate that is not farther, so that
    /// among equal distances the earlier one stays first. The new vertex itself is ignored,
    /// and so is `vertex` when `allowRepeat` is false and it is already the candidate right
    /// before that place.
    void insert(CVertex& vertex, float distance, bool allowRepeat);

    /// Drops every candidate; the collection goes on with the same bound.
    void clear();

    const std::vector<CVertex*>& getCandidates() const { return candidates_; }
    const std::vector<float>& getDistances() const { return distances_; }
    int size() const { return static_cast<int>(candidates_.size()); }
    bool empty() const { return candidates_.empty(); }

    /// The current squared bound (the maximum distance squared until the list overflows).
    float getBound() const { return bound_; }

private:
    const CVertex* newVertex_ = nullptr;
    Metric* metric_ = nullptr;
    int limit_ = kUnlimited;
    float maxDistance_ = 0.0f;
    float bound_ = 0.0f;
    std::vector<CVertex*> candidates_;
    std::vector<float> distances_;
};

} // namespace planex
