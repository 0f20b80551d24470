#include "search/CDijkstra.h"

#include "core/MessageLog.h"
#include "metrics/Metric.h"
#include "roadmap/CGraph.h"
#include "roadmap/CVertex.h"
#include "util/CVector.h"
#include "util/Messages.h"

#include <algorithm>
#include <cmath>

namespace planex
{

namespace
{
using Record = PriorityQueue::Record;
constexpr float kInfinite = PriorityQueue::kInfinite;
} // namespace

CDijkstra::CDijkstra(Metric* metricFamily) : metricFamily_(metricFamily) {}

CDijkstra::~CDijkstra() = default;

Metric& CDijkstra::activeMetric() const
{
    Metric* active = metricFamily_ != nullptr ? metricFamily_->activeAs<Metric>() : nullptr;
    if (active == nullptr)
    {
        fatalError("CDijkstra, no active metric to measure with");
    }
    return *active;
}

void CDijkstra::addMessage(const std::string& message) const
{
    if (metricFamily_ != nullptr && metricFamily_->getLog() != nullptr)
    {
        metricFamily_->getLog()->addMessage(message);
    }
}

float CDijkstra::distance(const CVector& a, const CVector& b)
{
    return std::sqrt(activeMetric().distance(a, b, false));
}

float CDijkstra::potential(Record& record, const CVector& target)
{
    // Measured once per search: a vertex is relaxed from several neighbours and extracted
    // later, each time with the same distance.
    if (!(record.potential >= 0.0f))
        record.potential = distance(record.vertex->getConfiguration(), target);
    return record.potential;
}

void CDijkstra::prefetchNeighbours(const CVertex& vertex) const
{
    const std::vector<CVertex::Successor>& successors = vertex.getSuccessors();
    // Measuring a neighbour's potential reads its vertex, then the vertex's configuration:
    // two cache misses in a large roadmap, one after the other. Asking for all neighbours'
    // vertices first, then all their configurations, lets the misses overlap.
    const int count = recordCount();
    for (const CVertex::Successor& successor : successors)
        if (successor.id >= 0 && successor.id < count)
            __builtin_prefetch(records_[static_cast<std::size_t>(successor.id)].vertex);
    for (const CVertex::Successor& successor : successors)
        if (successor.id >= 0 && successor.id < count)
            __builtin_prefetch(
                records_[static_cast<std::size_t>(successor.id)].vertex->getConfiguration().data());
}

void CDijkstra::reset()
{
    // The table itself stays for the next search; it only counts as empty.
    searched_ = false;
    queue_.clear();
    path_.clear();
}

const std::vector<PriorityQueue::Record>& CDijkstra::getRecords() const
{
    static const std::vector<PriorityQueue::Record> none;
    if (!searched_)
        return none;
    for (int index = 0; index < static_cast<int>(records_.size()); ++index)
        queue_.record(index);
    return records_;
}

void CDijkstra::followGraph(const CGraph& graph)
{
    const int count = graph.getNumVertices();
    int kept = std::min(static_cast<int>(records_.size()), count);
    // Vertices are removed from the end only: once the one at kept - 1 is still the one in
    // the table, so are all before it.
    while (kept > 0)
    {
        const CVertex* vertex = graph.getVertex(kept - 1);
        const auto last = static_cast<std::size_t>(kept - 1);
        if (vertex == records_[last].vertex && vertex->getSerial() == serials_[last])
        {
            break;
        }
        --kept;
    }
    records_.resize(static_cast<std::size_t>(kept));
    serials_.resize(static_cast<std::size_t>(kept));
    for (int position = kept; position < count; ++position)
    {
        CVertex* vertex = graph.getVertex(position);
        records_.push_back(
            Record{vertex, vertex->getID(), kInfinite, nullptr, PriorityQueue::kNotInHeap});
        serials_.push_back(vertex->getSerial());
    }
}

int CDijkstra::searchByID(int id)
{
    const int count = recordCount();
    if (id >= 0 && id < count && records_[static_cast<std::size_t>(id)].vertexID == id)
    {
        return id;
    }
    const auto end = records_.begin() + count;
    const auto found =
        std::lower_bound(records_.begin(), end, id,
                         [](const Record& record, int key) { return record.vertexID < key; });
    if (found == end || found->vertexID != id)
    {
        addMessage("searchByID, vertex not found");
        return -1;
    }
    return static_cast<int>(found - records_.begin());
}

int CDijkstra::locateStart(CGraph& graph, int startID)
{
    graph_ = &graph;
    const int vertexCount = graph.getNumVertices();
    if (startID < 0 || startID >= vertexCount)
    {
        addMessage("computeDijkstra, startID not found in graph");
    }
    followGraph(graph);
    // Every record unreached (and, for the full search, in the heap as a full build would lay
    // them out).
    queue_.startLazily(records_);
    searched_ = true;
    const int start = searchByID(startID);
    if (start < 0)
    {
        queue_.clear();
        return -1;
    }
    Record& startRecord = record(start);
    startRecord.predecessor = startRecord.vertex;
    return start;
}

int CDijkstra::prepareSearch(CGraph& graph, int startID)
{
    const int start = locateStart(graph, startID);
    if (start < 0)
    {
        return -1;
    }
    Record& startRecord = record(start);
    startRecord.key = 0.0f;
    queue_.reSort(startRecord.heapPosition);
    return start;
}

void CDijkstra::computeDijkstra(CGraph& graph, int startID)
{
    if (prepareSearch(graph, startID) < 0)
    {
        return;
    }
    while (!queue_.empty())
    {
        const Record& u = record(queue_.extractMinRecord());
        // Infinite keys come out last; the vertices left are all unreachable.
        if (u.key == kInfinite)
        {
            break;
        }
        for (const CVertex::Successor& successor : u.vertex->getSuccessors())
        {
            const int index = locateRecord(successor.id);
            if (index < 0)
            {
                continue;
            }
            Record& v = record(index);
            // A settled vertex is never relaxed again: its heap position is gone, and its
            // predecessor chain must stay a chain.
            if (v.heapPosition == PriorityQueue::kNotInHeap)
            {
                continue;
            }
            const float newKey = u.key + successor.dist;
            if (v.key == kInfinite || v.key > newKey)
            {
                v.predecessor = u.vertex;
                v.key = newKey;
                queue_.reSort(v.heapPosition);
            }
        }
    }
}

bool CDijkstra::computeDijkstra(CGraph& graph, int startID, int targetID, float factor)
{
    const int start = locateStart(graph, startID);
    if (start < 0)
    {
        return false;
    }
    // The full heap stays lazy and unused: the search keeps only what it reached.
    queue_.clear();
    const int target = locateRecord(targetID);
    if (target < 0)
    {
        return false;
    }
    const CVector& targetConfiguration = record(target).vertex->getConfiguration();
    Record& startRecord = record(start);
    const float direct = distance(targetConfiguration, startRecord.vertex->getConfiguration());
    startRecord.key = direct;
    const float bound = direct * factor;
    frontier_.start(records_);
    frontier_.push(start);

    // Until the frontier is empty: the vertices never reached cannot be reached (the full
    // search reads their infinite keys and stops the same way).
    while (!frontier_.empty())
    {
        Record& u = record(frontier_.extractMinRecord());
        if (u.vertexID == targetID)
        {
            return false;
        }
        if (u.key > bound)
        {
            return true;
        }
        const float potentialU = potential(u, targetConfiguration);
        prefetchNeighbours(*u.vertex);
        for (const CVertex::Successor& successor : u.vertex->getSuccessors())
        {
            const int index = locateRecord(successor.id);
            if (index < 0)
            {
                continue;
            }
            Record& v = record(index);
            if (v.heapPosition == PriorityQueue::kNotInHeap)
            {
                continue;
            }
            const float potentialV = potential(v, targetConfiguration);
            const float newKey = u.key + successor.dist - potentialU + potentialV;
            if (v.key == kInfinite)
            {
                v.predecessor = u.vertex;
                v.key = newKey;
                frontier_.push(index);
            }
            else if (v.key > newKey)
            {
                v.predecessor = u.vertex;
                v.key = newKey;
                frontier_.lowered(v.heapPosition);
            }
        }
    }
    return false;
}

void CDijkstra::QueryDijkstra(int queryID)
{
    path_.clear();
    if (queryID < 0 || queryID >= recordCount())
    {
        addMessage("QueryDijkstra: query vertex not in list.");
    }
    int current = searchByID(queryID);
    if (current < 0 || record(current).predecessor == nullptr)
    {
        return;
    }
    while (true)
    {
        const Record& step = record(current);
        path_.push_back(&step.vertex->getConfiguration());
        const int predecessorID = step.predecessor->getID();
        if (predecessorID == step.vertexID)
        {
            return;
        }
        current = locateRecord(predecessorID);
        if (current < 0)
        {
            path_.clear();
            return;
        }
    }
}

void CDijkstra::pathLength(const std::vector<CVector>& path, Metric& metric,
                           float& translationLength, float& rotationLength)
{
    translationLength = 0.0f;
    rotationLength = 0.0f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
    {
        const float full = metric.distance(path[i], path[i + 1], false);
        const float translation = metric.distanceTranslation(path[i], path[i + 1]);
        translationLength += std::sqrt(translation);
        // The weighted full distance can come out a little below the unweighted
        // translational part (rounding, or translation weights below 1); that leaves no
        // rotation rather than a NaN.
        rotationLength += std::sqrt(std::max(full - translation, 0.0f));
    }
}

} // namespace planex
