/*
 * Tests NeighborCollector with a one-dimensional metric that counts its calls, placing each vertex
 * on a line at its given distance from the new vertex at 0. The collector keeps candidates sorted
 * by distance and holds one more than the limit. Once the list is full, its bound becomes the
 * squared distance of the candidate at the limit; before that, the bound is the squared maximum
 * distance. A positive maximum distance makes every measurement use the bounded form. The collect
 * helper builds a fresh collector, considers every vertex in id order, records the bound and
 * returns the candidate ids.
 */
#include "neighbors/NeighborCollector.h"
#include "metrics/Metric.h"
#include "roadmap/CVertex.h"
#include "util/CVector.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace planex;

namespace
{

/// Distance along the first value only, counting which of the two forms was asked.
class LineMetric : public Metric
{
public:
    LineMetric() : Metric(std::string("Line")) {}

    // Returns the squared difference of the first values and counts each call, so tests can tell
    // whether the collector asked for the plain or the bounded form.
    float distance(const CVector& a, const CVector& b, bool /*rotations*/) override
    {
        ++plainCalls;
        const float difference = a[0] - b[0];
        return difference * difference;
    }

    float distanceBounded(const CVector& a, const CVector& b, float limit,
                          bool /*rotations*/) override
    {
        ++boundedCalls;
        const float difference = a[0] - b[0];
        const float squared = difference * difference;
        // A squared distance equal to the limit is still returned; -1 marks one beyond it.
        return squared <= limit ? squared : -1.0f;
    }

    int plainCalls = 0;
    int boundedCalls = 0;
};

class NeighborCollectorTest : public ::testing::Test
{
protected:
    /// One vertex per distance from the new vertex at 0, with ids 1, 2, ... in that order.
    void makeVertices(const std::vector<float>& distances)
    {
        for (const float distance : distances)
        {
            const CVector configuration{distance};
            // Ids are the vector size before the push plus one, so they start at 1 again after
            // vertices_ is cleared.
            vertices_.push_back(
                std::make_unique<CVertex>(static_cast<int>(vertices_.size()) + 1, &configuration));
        }
    }

    std::vector<int> collect(int limit, float maxDistance)
    {
        NeighborCollector collector(newVertex_, limit, maxDistance, metric_);
        for (const auto& vertex : vertices_)
            collector.consider(*vertex, true);
        bound_ = collector.getBound();
        return ids(collector);
    }

    static std::vector<int> ids(const NeighborCollector& collector)
    {
        std::vector<int> result;
        for (const CVertex* vertex : collector.getCandidates())
            result.push_back(vertex->getID());
        return result;
    }

    // Must be declared before newVertex_, because members are initialized in declaration order and
    // newVertex_ takes its address.
    const CVector origin_{0.0f};
    CVertex newVertex_{0, &origin_};
    LineMetric metric_;
    // The fixture owns the vertices, while the collector hands back raw pointers to them.
    std::vector<std::unique_ptr<CVertex>> vertices_;
    float bound_ = 0.0f;
};

} // namespace

TEST_F(NeighborCollectorTest, KeepsOneMoreThanTheLimitAndBoundsByCandidateKMinusOne)
{
    makeVertices({1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    NeighborCollector collector(newVertex_, 2, 20.0f, metric_);
    for (int i = 0; i < 3; ++i)
        collector.consider(*vertices_[i], true);
    // Three candidates fit in a list of limit + 1 = 3, so the bound is still 20² = 400.
    EXPECT_FLOAT_EQ(collector.getBound(), 400.0f);

    // The fourth overflows the list: the bound becomes the second distance squared.
    collector.consider(*vertices_[3], true);
    EXPECT_EQ(ids(collector), (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(collector.getBound(), 4.0f);

    // The fifth lies beyond the bound and is not inserted at all.
    collector.consider(*vertices_[4], true);
    EXPECT_EQ(ids(collector), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(collector.getDistances(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    // All five considerations measured with the bounded form, because the maximum distance is
    // positive.
    EXPECT_EQ(metric_.boundedCalls, 5);
    EXPECT_EQ(metric_.plainCalls, 0);
}

TEST_F(NeighborCollectorTest, LimitsAndMaximumDistances)
{
    struct Case
    {
        std::vector<float> distances;
        int limit;
        float maxDistance;
        std::vector<int> expected;
    };
    // In the 2.5 case the squared limit is 6.25. The vertex at 3 gives 9 and is dropped, while the
    // one at 2.5 gives exactly 6.25 and is kept, so the ids are 1 (distance 1), 4 (distance 2) and
    // 3 (distance 2.5).
    const Case cases[] = {
        // Farthest first: each overflow drops the farthest and tightens the bound.
        {{5.0f, 4.0f, 3.0f, 2.0f, 1.0f}, 2, 20.0f, {5, 4, 3}},
        // A maximum distance of 0 or below is no maximum.
        {{1.0f, 30.0f, 2.0f}, -1, 0.0f, {1, 3, 2}},
        {{1.0f, 30.0f, 2.0f}, -1, -1.0f, {1, 3, 2}},
        {{1.0f, 3.0f, 2.5f, 2.0f}, -1, 2.5f, {1, 4, 3}},
        // Limits below -1 mean no limit; a limit of 0 keeps the nearest one.
        {{3.0f, 1.0f, 2.0f}, -5, 20.0f, {2, 3, 1}},
        {{3.0f, 1.0f, 2.0f, 0.5f}, 0, 20.0f, {4}},
    };
    for (const Case& c : cases)
    {
        vertices_.clear();
        makeVertices(c.distances);
        EXPECT_EQ(collect(c.limit, c.maxDistance), c.expected)
            << "limit " << c.limit << ", max distance " << c.maxDistance;
    }
}

TEST_F(NeighborCollectorTest, WithoutMaximumDistanceEveryVertexIsMeasuredInFull)
{
    makeVertices({1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    // With no maximum distance, each of the five vertices is measured in full, yet the limit of 2
    // still keeps three.
    EXPECT_EQ(collect(2, 0.0f), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(metric_.plainCalls, 5);
    EXPECT_EQ(metric_.boundedCalls, 0);
}

TEST_F(NeighborCollectorTest, EqualDistancesKeepTheOrderOfConsideration)
{
    makeVertices({2.0f, 1.0f, 2.0f, 1.0f});
    // Ids 2 and 4 share distance 1 and ids 1 and 3 share distance 2; within each pair the
    // earlier-considered vertex comes first.
    EXPECT_EQ(collect(-1, 20.0f), (std::vector<int>{2, 4, 1, 3}));
}

TEST_F(NeighborCollectorTest, RepeatsAndTheNewVertexItself)
{
    makeVertices({1.0f, 2.0f});
    NeighborCollector collector(newVertex_, -1, 0.0f, metric_);
    // The new vertex itself is never taken as its own candidate.
    collector.consider(newVertex_, true);
    EXPECT_TRUE(collector.empty());

    // With false, a second insert of the same vertex at the same distance is rejected; with true,
    // the repeat is kept.
    collector.insert(*vertices_[1], 2.0f, false);
    collector.insert(*vertices_[1], 2.0f, false);
    EXPECT_EQ(ids(collector), (std::vector<int>{2}));
    collector.insert(*vertices_[1], 2.0f, true);
    EXPECT_EQ(ids(collector), (std::vector<int>{2, 2}));

    // A repeat is only noticed right before its place.
    collector.insert(*vertices_[0], 1.0f, false);
    // At 1.0 the vertex goes before the two entries for vertex 2. At 3.0 the entry just before its
    // place is vertex 2, so the repeat is not seen and id 1 appears twice.
    collector.insert(*vertices_[0], 3.0f, false);
    EXPECT_EQ(ids(collector), (std::vector<int>{1, 2, 2, 1}));
}

TEST_F(NeighborCollectorTest, BeginEmptiesTheListsAndRestoresTheBound)
{
    makeVertices({1.0f, 2.0f, 3.0f, 4.0f});
    NeighborCollector collector(newVertex_, 1, 10.0f, metric_);
    for (const auto& vertex : vertices_)
        collector.consider(*vertex, true);
    // With limit 1 the list keeps two candidates, and the bound becomes the first distance
    // squared, 1.
    EXPECT_FLOAT_EQ(collector.getBound(), 1.0f);

    // begin empties the list and sets the bound back to the squared maximum distance, 10² = 100.
    collector.begin(newVertex_, 1, 10.0f, metric_);
    EXPECT_TRUE(collector.empty());
    EXPECT_FLOAT_EQ(collector.getBound(), 100.0f);
}
