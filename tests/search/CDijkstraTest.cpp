#include "search/CDijkstra.h"
#include "core/MessageLog.h"
#include "metrics/Metric.h"
#include "roadmap/CGraph.h"
#include "search/PriorityQueue.h"
#include "util/CVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace planex;

namespace
{

/// Squared Euclidean distance over every value; the first `translationCount` values are the
/// translation and weighted by `translationWeight`, the rest count as rotation.
class TestMetric : public Metric
{
public:
    TestMetric(std::size_t translationCount, float translationWeight)
        : Metric(std::string("Test")), translationCount_(translationCount),
          translationWeight_(translationWeight)
    {
    }

    float distance(const CVector& a, const CVector& b, bool /*rotations*/) override
    {
        float sum = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            const float weight = i < translationCount_ ? translationWeight_ : 1.0f;
            sum += (a[i] - b[i]) * (a[i] - b[i]) * weight * weight;
        }
        return sum;
    }

    float distanceTranslation(const CVector& a, const CVector& b) override
    {
        float sum = 0.0f;
        for (std::size_t i = 0; i < translationCount_; ++i)
        {
            sum += (a[i] - b[i]) * (a[i] - b[i]);
        }
        return sum;
    }

private:
    std::size_t translationCount_;
    float translationWeight_;
};

/// A roadmap of points in the plane, the metric family and the engine.
struct Fixture
{
    MessageLog log{false};
    Metric metricFamily{&log};
    CGraph graph;
    CDijkstra dijkstra{&metricFamily};

    Fixture() { metricFamily.addMethod(std::make_unique<TestMetric>(2, 1.0f), &log, true); }

    int addPoint(float x, float y)
    {
        const CVector point{x, y};
        const int id = graph.getNumVertices();
        graph.addVertex(id, &point);
        return id;
    }

    /// An edge weighted with the points' Euclidean distance.
    void connect(int a, int b)
    {
        const CVector& p = graph.getVertex(a)->getConfiguration();
        const CVector& q = graph.getVertex(b)->getConfiguration();
        graph.addEdge(a, b, std::hypot(p[0] - q[0], p[1] - q[1]));
    }

    float key(int id) const { return dijkstra.getRecords()[static_cast<std::size_t>(id)].key; }

    /// The ids of the path's vertices, read back from the configuration pointers.
    std::vector<int> pathIDs() const
    {
        std::vector<int> ids;
        for (const CVector* configuration : dijkstra.getPath())
        {
            for (int id = 0; id < graph.getNumVertices(); ++id)
            {
                if (&graph.getVertex(id)->getConfiguration() == configuration)
                {
                    ids.push_back(id);
                }
            }
        }
        return ids;
    }
};

std::vector<PriorityQueue::Record> recordsWithKeys(const std::vector<float>& keys)
{
    std::vector<PriorityQueue::Record> records(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
    {
        records[i].vertexID = static_cast<int>(i);
        records[i].key = keys[i];
    }
    return records;
}

std::vector<int> extractAll(PriorityQueue& queue)
{
    std::vector<int> order;
    while (!queue.empty())
    {
        order.push_back(queue.extractMinRecord());
    }
    return order;
}

} // namespace

TEST(PriorityQueueTest, ExtractionOrderFollowsTheKeyAndTieRules)
{
    // As in a search: build with one start (key 0) and infinite keys, then lower keys.
    struct Lowering
    {
        int record;
        float key;
    };
    struct Case
    {
        const char* what;
        std::vector<float> keys;
        std::vector<Lowering> lowerings;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        // After the root leaves, record 2 moves up from the end; its equal-keyed child
        // record 1 is not swapped above it.
        {"equal keys are not swapped", {0.0f, -1.0f, -1.0f}, {{1, 1.0f}, {2, 1.0f}}, {0, 2, 1}},
        // Sifting down an infinite key: of two equal children the left one rises.
        {"left child wins a tie",
         {0.0f, -1.0f, -1.0f, -1.0f},
         {{1, 1.0f}, {2, 1.0f}},
         {0, 1, 2, 3}},
        {"start lifted to the root, infinite keys last",
         {-1.0f, -1.0f, -1.0f, 0.0f},
         {{2, 4.0f}, {1, 2.0f}},
         {3, 1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<PriorityQueue::Record> records = recordsWithKeys(c.keys);
        PriorityQueue queue;
        queue.build(records);
        for (const Lowering& lowering : c.lowerings)
        {
            PriorityQueue::Record& record = records[static_cast<std::size_t>(lowering.record)];
            record.key = lowering.key;
            queue.reSort(record.heapPosition);
        }
        EXPECT_EQ(extractAll(queue), c.order);
    }
}

TEST(PriorityQueueTest, DecreaseKeyKeepsTheHeapOrderedOnRandomKeys)
{
    // As in a search: one start, every other key infinite, keys lowered while entries are
    // extracted. Small integer keys give many ties.
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round)
    {
        std::vector<float> keys(1 + random() % 60, -1.0f);
        keys[random() % keys.size()] = 0.0f;
        std::vector<PriorityQueue::Record> records = recordsWithKeys(keys);
        PriorityQueue queue;
        queue.build(records);
        float lastExtracted = 0.0f;
        std::vector<int> order;
        while (!queue.empty())
        {
            for (int change = 0; change < 3; ++change)
            {
                PriorityQueue::Record& record = records[random() % records.size()];
                const float lower = lastExtracted + static_cast<float>(random() % 8);
                if (record.heapPosition != PriorityQueue::kNotInHeap &&
                    (record.key == -1.0f || lower < record.key))
                {
                    record.key = lower;
                    queue.reSort(record.heapPosition);
                }
            }
            const int extracted = queue.extractMinRecord();
            const float key = records[static_cast<std::size_t>(extracted)].key;
            ASSERT_EQ(records[static_cast<std::size_t>(extracted)].heapPosition,
                      PriorityQueue::kNotInHeap);
            // Nothing left in the heap may be smaller than what came out.
            for (const PriorityQueue::Record& other : records)
            {
                if (other.heapPosition != PriorityQueue::kNotInHeap && other.key != -1.0f)
                {
                    ASSERT_NE(key, -1.0f);
                    ASSERT_LE(key, other.key);
                }
            }
            lastExtracted = key == -1.0f ? lastExtracted : key;
            order.push_back(extracted);
        }
        std::sort(order.begin(), order.end());
        ASSERT_EQ(order.size(), records.size());
        ASSERT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
    }
}

TEST(PriorityQueueDeathTest, MisuseEndsTheProcess)
{
    std::vector<PriorityQueue::Record> records = recordsWithKeys({-1.0f, 2.0f});
    PriorityQueue queue;
    EXPECT_DEATH(queue.build(records), "priorityqueue: startvertex not found");
    EXPECT_DEATH(queue.extractMin(), "extractMin, heap underflow");
    EXPECT_DEATH(queue.reSort(0), "reSort, trying to resort when no elements present");
}

TEST(CDijkstraTest, PathRunsFromTheQueryVertexBackToTheStart)
{
    Fixture f;
    for (int i = 0; i < 4; ++i)
    {
        f.addPoint(static_cast<float>(i), 0.0f);
    }
    f.graph.addEdge(0, 1, 1.0f);
    f.graph.addEdge(1, 2, 2.0f);
    // Vertex 3 lies in another component.

    f.dijkstra.computeDijkstra(f.graph, 0);
    EXPECT_EQ(f.key(2), 3.0f);
    EXPECT_EQ(f.key(3), -1.0f);
    EXPECT_EQ(f.dijkstra.getRecords()[3].predecessor, nullptr);

    f.dijkstra.QueryDijkstra(2);
    EXPECT_EQ(f.pathIDs(), (std::vector<int>{2, 1, 0}));
    f.dijkstra.QueryDijkstra(0);
    EXPECT_EQ(f.pathIDs(), (std::vector<int>{0}));
    f.dijkstra.QueryDijkstra(3);
    EXPECT_FALSE(f.dijkstra.hasPath());
    EXPECT_TRUE(f.log.empty());

    f.dijkstra.QueryDijkstra(1);
    f.dijkstra.reset();
    EXPECT_FALSE(f.dijkstra.hasPath());
    EXPECT_TRUE(f.dijkstra.getRecords().empty());
}

TEST(CDijkstraTest, OnlyAStrictlyShorterRouteReplacesThePredecessor)
{
    Fixture f;
    for (int i = 0; i < 5; ++i)
    {
        f.addPoint(static_cast<float>(i), 0.0f);
    }
    // Two routes of length 2 to vertex 3: through 1 (found first) and through 2.
    f.graph.addEdge(0, 1, 1.0f);
    f.graph.addEdge(0, 2, 1.0f);
    f.graph.addEdge(1, 3, 1.0f);
    f.graph.addEdge(2, 3, 1.0f);
    // Vertex 4: reached directly with 3.5 first, then through 3 with 3.
    f.graph.addEdge(0, 4, 3.5f);
    f.graph.addEdge(3, 4, 1.0f);

    f.dijkstra.computeDijkstra(f.graph, 0);
    f.dijkstra.QueryDijkstra(4);
    EXPECT_EQ(f.pathIDs(), (std::vector<int>{4, 3, 1, 0}));
    EXPECT_EQ(f.key(4), 3.0f);
}

TEST(CDijkstraTest, KeysAreShortestDistancesOnRandomRoadmaps)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(0.0f, 10.0f);
    Fixture f;
    const int count = 60;
    for (int i = 0; i < count; ++i)
    {
        f.addPoint(coordinate(random), coordinate(random));
    }
    for (int edge = 0; edge < 120; ++edge)
    {
        const int a = static_cast<int>(random() % count);
        const int b = static_cast<int>(random() % count);
        if (a != b && !f.graph.getVertex(a)->hasSuccessor(b))
        {
            f.connect(a, b);
        }
    }

    // Reference: Floyd-Warshall in double.
    const double infinity = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> shortest(count, std::vector<double>(count, infinity));
    for (int v = 0; v < count; ++v)
    {
        shortest[v][v] = 0.0;
        const CVertex& vertex = *f.graph.getVertex(v);
        for (int s = 0; s < vertex.getSuccessorCount(); ++s)
        {
            shortest[v][vertex.getSuccessorID(s)] = vertex.getSuccessorDist(s);
        }
    }
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j)
                shortest[i][j] = std::min(shortest[i][j], shortest[i][k] + shortest[k][j]);

    for (const int start : {0, 17, 59})
    {
        f.dijkstra.computeDijkstra(f.graph, start);
        for (int v = 0; v < count; ++v)
        {
            if (shortest[start][v] == infinity)
            {
                ASSERT_EQ(f.key(v), -1.0f);
                continue;
            }
            ASSERT_NEAR(f.key(v), shortest[start][v], 1e-4);
            // The path found is as long as its key says.
            f.dijkstra.QueryDijkstra(v);
            const std::vector<int> path = f.pathIDs();
            ASSERT_EQ(path.back(), start);
            double length = 0.0;
            for (std::size_t i = 0; i + 1 < path.size(); ++i)
            {
                const CVertex& from = *f.graph.getVertex(path[i]);
                ASSERT_TRUE(from.hasSuccessor(path[i + 1]));
                length += shortest[path[i]][path[i + 1]];
            }
            ASSERT_NEAR(length, shortest[start][v], 1e-4);
        }
    }
    EXPECT_TRUE(f.log.empty());
}

TEST(CDijkstraTest, IdsThatCannotBeLocatedAreLoggedAndStopTheOperation)
{
    Fixture f;
    f.addPoint(0.0f, 0.0f);
    f.addPoint(1.0f, 0.0f);
    f.graph.addEdge(0, 1, 1.0f);

    for (const int start : {-1, 2, 9})
    {
        SCOPED_TRACE(start);
        f.log.clear();
        f.dijkstra.computeDijkstra(f.graph, start);
        EXPECT_EQ(f.log.getMessages(),
                  (std::vector<std::string>{"computeDijkstra, startID not found in graph",
                                            "searchByID, vertex not found"}));
        EXPECT_EQ(f.key(0), -1.0f);
        EXPECT_EQ(f.key(1), -1.0f);
        EXPECT_FALSE(f.dijkstra.computeDijkstra(f.graph, start, 1, 2.0f));
    }

    f.dijkstra.computeDijkstra(f.graph, 0);
    f.dijkstra.QueryDijkstra(1);
    for (const int query : {-1, 2})
    {
        f.log.clear();
        f.dijkstra.QueryDijkstra(query);
        EXPECT_FALSE(f.dijkstra.hasPath());
        EXPECT_EQ(f.log.getMessages(),
                  (std::vector<std::string>{"QueryDijkstra: query vertex not in list.",
                                            "searchByID, vertex not found"}));
    }

    f.log.clear();
    EXPECT_FALSE(f.dijkstra.computeDijkstra(f.graph, 0, 5, 2.0f));
    EXPECT_EQ(f.log.getMessages(), (std::vector<std::string>{"searchByID, vertex not found"}));
}

TEST(CDijkstraTest, BoundedSearchTellsWhetherTheRoadmapAlreadyJoinsTwoVertices)
{
    Fixture f;
    const int a = f.addPoint(0.0f, 0.0f);
    const int b = f.addPoint(1.0f, 0.0f);
    const int detour = f.addPoint(0.5f, 5.0f);
    const int far = f.addPoint(3.0f, 0.0f);
    const int alone = f.addPoint(0.5f, 0.0f);
    f.connect(a, detour);
    f.connect(detour, b);
    f.connect(b, far);

    struct Case
    {
        const char* what;
        int start;
        int target;
        float factor;
        bool expected;
    };
    const Case cases[] = {
        // b-far is an edge as long as the distance: the target is reached.
        {"adjacent", b, far, 1.5f, false},
        // a-b is joined only by a detour about ten times the direct distance.
        {"detour beyond the bound", a, b, 2.0f, true},
        {"detour within the bound", a, b, 20.0f, false},
        // No roadmap path: the bound decides whether the search gives up early.
        {"other component, frontier passes the bound", a, alone, 2.0f, true},
        {"other component, heap runs out first", a, alone, 100.0f, false},
        {"start is the target", a, a, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.dijkstra.computeDijkstra(f.graph, c.start, c.target, c.factor), c.expected);
    }
    EXPECT_TRUE(f.log.empty());
}

TEST(CDijkstraTest, PathLengthSplitsTranslationFromRotation)
{
    TestMetric metric(2, 1.0f);
    float translation = -1.0f;
    float rotation = -1.0f;
    CDijkstra::pathLength({CVector{0, 0, 0}, CVector{3, 4, 0}, CVector{3, 4, 2}}, metric,
                          translation, rotation);
    EXPECT_FLOAT_EQ(translation, 5.0f);
    EXPECT_FLOAT_EQ(rotation, 2.0f);

    CDijkstra::pathLength({CVector{1, 1, 1}}, metric, translation, rotation);
    EXPECT_EQ(translation, 0.0f);
    EXPECT_EQ(rotation, 0.0f);

    // Translation weighted below 1: the full distance is smaller than the translational
    // part, which gives no rotation rather than NaN.
    TestMetric light(2, 0.5f);
    CDijkstra::pathLength({CVector{0, 0, 0}, CVector{3, 4, 0}}, light, translation, rotation);
    EXPECT_FLOAT_EQ(translation, 5.0f);
    EXPECT_EQ(rotation, 0.0f);
}

namespace
{

// The implementation before the lazy table and heap, kept as the oracle: a record for every
// vertex and a heap built over all of them before each search.
class ReferenceQueue
{
public:
    using Record = PriorityQueue::Record;
    static constexpr float kInfinite = PriorityQueue::kInfinite;

    void build(std::vector<Record>& records)
    {
        records_ = &records;
        heap_.clear();
        int start = -1;
        for (std::size_t index = 0; index < records.size(); ++index)
        {
            heap_.push_back(Entry{records[index].key, static_cast<int>(index)});
            records[index].heapPosition = static_cast<int>(index);
            if (records[index].key == 0.0f)
                start = static_cast<int>(index);
        }
        reSort(start);
    }

    void reSort(int position)
    {
        Entry& moved = heap_[static_cast<std::size_t>(position)];
        moved.key = (*records_)[static_cast<std::size_t>(moved.record)].key;
        int child = position;
        while (child > 0)
        {
            const int parent = (child - 1) / 2;
            const float parentKey = heap_[static_cast<std::size_t>(parent)].key;
            const float childKey = heap_[static_cast<std::size_t>(child)].key;
            if (parentKey == childKey)
                return;
            if (parentKey != kInfinite && (childKey == kInfinite || parentKey <= childKey))
                return;
            swap(parent, child);
            child = parent;
        }
    }

    int extractMinRecord()
    {
        const int minimum = heap_.front().record;
        swap(0, static_cast<int>(heap_.size()) - 1);
        heap_.pop_back();
        (*records_)[static_cast<std::size_t>(minimum)].heapPosition = PriorityQueue::kNotInHeap;
        if (!heap_.empty())
            siftDown(0);
        return minimum;
    }

    bool empty() const { return heap_.empty(); }

private:
    struct Entry
    {
        float key;
        int record;
    };

    bool less(int i, int j) const
    {
        const float keyI = heap_[static_cast<std::size_t>(i)].key;
        const float keyJ = heap_[static_cast<std::size_t>(j)].key;
        if (keyI == keyJ || keyI == kInfinite)
            return false;
        if (keyJ == kInfinite)
            return true;
        return keyI < keyJ;
    }

    void swap(int i, int j)
    {
        Entry& a = heap_[static_cast<std::size_t>(i)];
        Entry& b = heap_[static_cast<std::size_t>(j)];
        std::swap(a, b);
        (*records_)[static_cast<std::size_t>(a.record)].heapPosition = i;
        (*records_)[static_cast<std::size_t>(b.record)].heapPosition = j;
    }

    void siftDown(int position)
    {
        const int count = static_cast<int>(heap_.size());
        int current = position;
        while (true)
        {
            int smallest = current;
            const int left = 2 * current + 1;
            const int right = left + 1;
            if (left < count && less(left, current))
                smallest = left;
            if (right < count && less(right, smallest))
                smallest = right;
            if (smallest == current)
                return;
            swap(current, smallest);
            current = smallest;
        }
    }

    std::vector<Record>* records_ = nullptr;
    std::vector<Entry> heap_;
};

/// The former search: a full record table, the start lifted, then Dijkstra (bounded: A* with
/// the metric distance to the target as potential). Returns the bounded answer; `records`
/// holds every key and predecessor afterwards.
bool referenceSearch(CGraph& graph, Metric& metric, int start, int target, float factor,
                     std::vector<PriorityQueue::Record>& records)
{
    using Record = PriorityQueue::Record;
    constexpr float kInfinite = PriorityQueue::kInfinite;
    const auto distance = [&metric](const CVector& a, const CVector& b)
    { return std::sqrt(metric.distance(a, b, false)); };
    records.clear();
    for (int position = 0; position < graph.getNumVertices(); ++position)
    {
        CVertex* vertex = graph.getVertex(position);
        records.push_back(Record{vertex, vertex->getID(), kInfinite, nullptr, -1});
    }
    Record& startRecord = records[static_cast<std::size_t>(start)];
    startRecord.predecessor = startRecord.vertex;
    startRecord.key = 0.0f;
    ReferenceQueue queue;
    queue.build(records);
    const bool bounded = target >= 0;
    float bound = 0.0f;
    const CVector* targetConfiguration = nullptr;
    if (bounded)
    {
        targetConfiguration = &records[static_cast<std::size_t>(target)].vertex->getConfiguration();
        const float direct = distance(*targetConfiguration, startRecord.vertex->getConfiguration());
        startRecord.key = direct;
        queue.reSort(startRecord.heapPosition);
        bound = direct * factor;
    }
    while (!queue.empty())
    {
        const Record& u = records[static_cast<std::size_t>(queue.extractMinRecord())];
        if (bounded && u.vertexID == target)
            return false;
        if (u.key == kInfinite)
            return false;
        if (bounded && u.key > bound)
            return true;
        const float potentialU =
            bounded ? distance(u.vertex->getConfiguration(), *targetConfiguration) : 0.0f;
        for (const CVertex::Successor& successor : u.vertex->getSuccessors())
        {
            Record& v = records[static_cast<std::size_t>(successor.id)];
            if (v.heapPosition == PriorityQueue::kNotInHeap)
                continue;
            const float newKey =
                bounded ? u.key + successor.dist - potentialU +
                              distance(v.vertex->getConfiguration(), *targetConfiguration)
                        : u.key + successor.dist;
            if (v.key == kInfinite || v.key > newKey)
            {
                v.predecessor = u.vertex;
                v.key = newKey;
                queue.reSort(v.heapPosition);
            }
        }
    }
    return false;
}

} // namespace

// The lazy table and heaps against the former implementation: on random roadmaps that grow
// and lose vertices between searches, with weights that tie often and that the potential
// underestimates or overestimates at random, every bounded answer, and every key and
// predecessor of a full search, are the same. (The bounded search settles equal keys in
// another order, so its records may differ where the weights disagree with the metric.)
TEST(CDijkstraTest, SearchesAnswerAsTheFormerFullTableAndHeap)
{
    std::mt19937 random(29);
    Fixture f;
    std::vector<PriorityQueue::Record> expected;
    Metric& metric = *f.metricFamily.activeAs<Metric>();
    for (int round = 0; round < 1000; ++round)
    {
        // Grow (or now and then shrink) the roadmap; small integer coordinates and weights
        // give many equal keys.
        const int change = static_cast<int>(random() % 10);
        if (change == 0 && f.graph.getNumVertices() > 2)
        {
            f.graph.removeVertex(f.graph.getNumVertices() - 1);
        }
        else
        {
            const int added = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < added; ++i)
            {
                const int id = f.addPoint(static_cast<float>(random() % 12),
                                          static_cast<float>(random() % 12));
                for (int edge = 0; edge < 3 && id > 0; ++edge)
                {
                    const int other = static_cast<int>(random() % static_cast<unsigned>(id));
                    if (!f.graph.getVertex(id)->hasSuccessor(other))
                        f.graph.addEdge(id, other, static_cast<float>(1 + random() % 6));
                }
            }
        }
        const int count = f.graph.getNumVertices();
        if (count < 2)
            continue;
        if (random() % 3 == 0)
            f.dijkstra.reset();
        const int start = static_cast<int>(random() % static_cast<unsigned>(count));
        const int target = static_cast<int>(random() % static_cast<unsigned>(count));
        const float factor = 1.0f + static_cast<float>(random() % 5);
        SCOPED_TRACE("round " + std::to_string(round));

        const bool answer = referenceSearch(f.graph, metric, start, target, factor, expected);
        ASSERT_EQ(f.dijkstra.computeDijkstra(f.graph, start, target, factor), answer);

        referenceSearch(f.graph, metric, start, -1, 0.0f, expected);
        f.dijkstra.computeDijkstra(f.graph, start);
        const std::vector<PriorityQueue::Record>& full = f.dijkstra.getRecords();
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_EQ(full[i].key, expected[i].key) << i;
            ASSERT_EQ(full[i].predecessor, expected[i].predecessor) << i;
        }
    }
    EXPECT_TRUE(f.log.empty());
}

// The cycle test as construction runs it, against the former implementation: roadmaps whose
// edges join each vertex to its nearest earlier ones, weighted with the metric's own distance,
// and searches from each new vertex to its neighbours with the cycle factor. Float points
// and points on an integer lattice (where many keys tie exactly) give the same answers.
TEST(CDijkstraTest, CycleTestsOnMetricRoadmapsAnswerAsTheFormerFullHeap)
{
    struct Case
    {
        const char* what;
        bool lattice;
        float factor;
    };
    const Case cases[] = {{"float points, factor 4", false, 4.0f},
                          {"lattice points, factor 4", true, 4.0f},
                          {"lattice points, factor 1.5", true, 1.5f}};
    std::vector<PriorityQueue::Record> expected;
    int searches = 0;
    int wanted = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::mt19937 random(41);
        std::uniform_real_distribution<float> coordinate(0.0f, 20.0f);
        Fixture f;
        Metric& metric = *f.metricFamily.activeAs<Metric>();
        const auto metricDistance = [&](int a, int b)
        {
            return std::sqrt(metric.distance(f.graph.getVertex(a)->getConfiguration(),
                                             f.graph.getVertex(b)->getConfiguration(), false));
        };
        for (int id = 0; id < 400; ++id)
        {
            if (c.lattice)
                f.addPoint(static_cast<float>(random() % 21), static_cast<float>(random() % 21));
            else
                f.addPoint(coordinate(random), coordinate(random));
            // The six nearest earlier vertices, nearest first (earlier on equal distance).
            std::vector<std::pair<float, int>> nearest;
            for (int other = 0; other < id; ++other)
                nearest.emplace_back(metricDistance(id, other), other);
            std::stable_sort(nearest.begin(), nearest.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            nearest.resize(std::min<std::size_t>(nearest.size(), 6));
            for (std::size_t i = 0; i < nearest.size(); ++i)
            {
                const int other = nearest[i].second;
                // The first neighbour always joins; the others are asked about, as
                // construction asks, and joined either way so that cycles exist.
                if (i > 0)
                {
                    const bool answer =
                        referenceSearch(f.graph, metric, id, other, c.factor, expected);
                    ASSERT_EQ(f.dijkstra.computeDijkstra(f.graph, id, other, c.factor), answer)
                        << "vertex " << id << ", neighbour " << other;
                    ++searches;
                    wanted += answer ? 1 : 0;
                }
                if (i == 0 || random() % 2 == 0)
                    f.graph.addEdge(id, other, nearest[i].first);
            }
        }
        EXPECT_TRUE(f.log.empty());
    }
    // Both answers occur often enough to mean something.
    EXPECT_GT(wanted, searches / 10);
    EXPECT_LT(wanted, searches - searches / 10);
}
