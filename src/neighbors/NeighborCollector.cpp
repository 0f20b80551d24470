/*
 * Keeps the candidate and distance lists in step, sorted by distance. consider measures a vertex
 * and insert places it; once the list overflows, insert trims the tail and tightens the bound.
 */
#include "neighbors/NeighborCollector.h"

#include "metrics/Metric.h"
#include "roadmap/CVertex.h"

#include <algorithm>
#include <cmath>

namespace planex
{

NeighborCollector::NeighborCollector(const CVertex& newVertex, int limit, float maxDistance,
                                     Metric& metric)
{
    begin(newVertex, limit, maxDistance, metric);
}

void NeighborCollector::begin(const CVertex& newVertex, int limit, float maxDistance,
                              Metric& metric)
{
    newVertex_ = &newVertex;
    metric_ = &metric;
    limit_ = limit < 0 ? kUnlimited : limit;
    maxDistance_ = maxDistance;
    // The bound is squared, to match the squared distances the metric returns.
    bound_ = maxDistance * maxDistance;
    clear();
}

void NeighborCollector::consider(CVertex& vertex, bool allowRepeat)
{
    const CVector& from = newVertex_->getConfiguration();
    const CVector& to = vertex.getConfiguration();
    const float squared = maxDistance_ > 0.0f ? metric_->distanceBounded(from, to, bound_, false)
                                              : metric_->distance(from, to, false);
    // A negative result marks a vertex the bounded distance gave up on, so it is left out.
    if (squared >= 0.0f)
        insert(vertex, std::sqrt(squared), allowRepeat);
}

void NeighborCollector::insert(CVertex& vertex, float distance, bool allowRepeat)
{
    if (&vertex == newVertex_)
        return;
    const auto place = std::upper_bound(distances_.begin(), distances_.end(), distance);
    const auto position = place - distances_.begin();
    if (!allowRepeat && position > 0 && candidates_[position - 1] == &vertex)
        return;

    const int countBefore = size();
    distances_.insert(place, distance);
    candidates_.insert(candidates_.begin() + position, &vertex);
    // Example with limit 2: a fourth insert gives distances [1, 2, 3, 4]. countBefore is 3, which
    // exceeds 2, so the bound becomes 2 squared, taken from index 1. The 4 is dropped, which
    // leaves three candidates.
    if (limit_ != kUnlimited && countBefore > limit_)
    {
        // With a limit of 0 there is no candidate k - 1: the bound comes from the one kept.
        const float boundDistance = distances_[static_cast<std::size_t>(std::max(limit_ - 1, 0))];
        bound_ = boundDistance * boundDistance;
        distances_.pop_back();
        candidates_.pop_back();
    }
}

void NeighborCollector::clear()
{
    candidates_.clear();
    distances_.clear();
}

} // namespace planex
