#pragma once

#include "search/FrontierQueue.h"
#include "search/PriorityQueue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace planex
{

class CGraph;
class CVector;
class Metric;

/// Shortest paths over the roadmap.
///
/// `computeDijkstra (graph, start)` finds the shortest roadmap distance from one vertex to
/// every other, using the edge weights stored in the graph; `QueryDijkstra` then follows the
/// predecessors from a query vertex back to the start. The bounded form is a goal-directed
/// (A*) search with the metric distance to the target as potential; it tells whether the
/// roadmap already joins two vertices by a path not much longer than their direct distance,
/// which decides whether an edge that closes a cycle is worth adding.
///
/// The metric family supplies the distance (its active method's `distance`, so switching the
/// metric takes effect at once) and the message log. Ids that cannot be located are reported
/// in the log and stop the operation; nothing here ends the process on bad ids.
///
/// The record table and the heap keep their storage between searches, so repeated searches
/// on a roadmap of unchanged size allocate nothing. A search costs what it explores, not the
/// size of the roadmap: the table follows the graph's appended and removed vertices (their
/// serials tell) and its records are reset as a search first touches them. The single-source
/// search's heap starts lazily (see `PriorityQueue::startLazily`), with the same results,
/// ties included, as a table and heap built in full. The bounded search keeps only the
/// vertices it reached in its heap (`FrontierQueue`), so one that settles a few vertices
/// costs what those and their neighbours cost; it visits equal keys in another order than a
/// full heap would, which leaves its answers as they were under the conditions given at
/// `computeDijkstra`. Records and the path point into the searched graph's vertices: they
/// are valid until the graph loses a vertex or `reset`.
class CDijkstra
{
public:
    /// `metricFamily` is the "Metric" family (not owned); it must outlive the engine.
    explicit CDijkstra(Metric* metricFamily);
    virtual ~CDijkstra();

    CDijkstra(const CDijkstra&) = delete;
    CDijkstra& operator=(const CDijkstra&) = delete;

    /// Single-source search from `startID` over `graph`. Afterwards every record holds its
    /// shortest distance from the start, or -1 when unreachable. A start that is not in the
    /// graph is logged and leaves every record unreached.
    void computeDijkstra(CGraph& graph, int startID);

    /// Goal-directed search from `startID` towards `targetID`. True when the search frontier
    /// passed `factor` times the direct distance of the two vertices before reaching the
    /// target (so a direct edge would shorten the roadmap); false when the target was reached
    /// first, when it cannot be reached at all without passing that bound, or when an id is
    /// not in the graph (logged).
    ///
    /// The answer does not depend on the order in which vertices of equal key are settled
    /// as long as no relaxation lowers a key below its source's (the potential is the
    /// metric's own distance, consistent with edge weights measured by that metric; float
    /// rounding can break this by an ulp) and the target does not share its key with the
    /// first vertex settled beyond the bound. Afterwards the records hold the keys and
    /// predecessors of the vertices the search touched.
    bool computeDijkstra(CGraph& graph, int startID, int targetID, float factor);

    /// After the single-source search: the path from vertex `queryID` back to the start, as
    /// pointers to the vertices' configurations. Empty when the vertex was not reached or is
    /// not in the table (logged).
    void QueryDijkstra(int queryID); // NOLINT(readability-identifier-naming): established name

    /// A copy of the last extracted path (query vertex first, start last).
    std::vector<const CVector*> getPath() const { return path_; }
    bool hasPath() const { return !path_.empty(); }

    /// Empties the record table, the heap and the path.
    void reset();

    /// The length of a configuration list measured with `metric`, split into translation
    /// and rotation: per consecutive pair, the root of `distanceTranslation` goes to the
    /// translation sum and the root of what `distance` measures beyond it to the rotation sum.
    /// Fewer than two configurations give 0 for both.
    static void pathLength(const std::vector<CVector>& path, Metric& metric,
                           float& translationLength, float& rotationLength);

    /// The index of the record of vertex `id`, or -1 (logged) when there is none.
    int searchByID(int id);

    /// The search records of the last search in vertex position order (empty after `reset`);
    /// records the search never touched are brought up to date here.
    const std::vector<PriorityQueue::Record>& getRecords() const;

protected:
    /// The distance the goal-directed search uses as potential: the root of the active
    /// metric's squared `distance`.
    virtual float distance(const CVector& a, const CVector& b);

private:
    /// Brings the record table up to `graph` for a search from `startID` (every record
    /// unreached, the start its own predecessor); the start's record index, or -1 when the
    /// start cannot be located.
    int locateStart(CGraph& graph, int startID);

    /// `locateStart` and the full heap with the start at its root, at key 0.
    int prepareSearch(CGraph& graph, int startID);

    /// `searchByID` with the usual case (ids equal positions) answered inline.
    int locateRecord(int id)
    {
        if (id >= 0 && id < recordCount() && records_[static_cast<std::size_t>(id)].vertexID == id)
        {
            return id;
        }
        return searchByID(id);
    }

    /// Records of the last search: the table's, or none after `reset`.
    int recordCount() const { return searched_ ? static_cast<int>(records_.size()) : 0; }

    /// Makes the table's vertices those of `graph`: keeps the leading ones that are still
    /// the same vertices and takes in the rest.
    void followGraph(const CGraph& graph);

    PriorityQueue::Record& record(int index) { return queue_.record(index); }

    /// Asks the memory system for the configurations of `vertex`'s neighbours (found by
    /// position, as `locateRecord` usually finds them; a miss only costs the hint).
    void prefetchNeighbours(const CVertex& vertex) const;

    /// The record's distance to `target` (`distance`), measured at most once per search.
    float potential(PriorityQueue::Record& record, const CVector& target);

    Metric& activeMetric() const;
    void addMessage(const std::string& message) const;

    Metric* metricFamily_;
    CGraph* graph_ = nullptr;
    // Mutable: `getRecords` brings the records a search never touched up to date.
    mutable PriorityQueue queue_;
    /// The bounded search's heap of reached vertices.
    FrontierQueue frontier_;
    mutable std::vector<PriorityQueue::Record> records_;
    /// The serial of each table vertex: with its address, it tells whether the graph still
    /// holds it.
    std::vector<std::uint32_t> serials_;
    /// False after `reset`: the table then counts as empty.
    bool searched_ = false;
    std::vector<const CVector*> path_;
};

} // namespace planex
