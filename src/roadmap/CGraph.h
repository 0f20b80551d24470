#pragma once

#include "roadmap/CVertex.h"
#include "util/XMLInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CConnectedComponents;
class CVector;
class XMLNode;

/// The roadmap: an undirected weighted graph whose vertices carry robot configurations.
///
/// Vertex ids are dense and equal positions: a vertex is always added with id = current
/// vertex count, and only the last one is ever removed. Every edge is stored at both of its
/// ends with the same weight. Vertices are held through owning pointers so that their
/// addresses (and those of their configurations, which paths point into) stay fixed while
/// the roadmap grows.
///
/// Operations whose misuse would break these rules (connecting unknown or equal vertices,
/// connecting twice, adding out of order, removing another than the last vertex) end the
/// process through `fatalError`: they are programming errors, and callers check ids first.
class CGraph : public XMLInterface
{
public:
    CGraph();
    ~CGraph() override;

    CGraph(const CGraph&) = delete;
    CGraph& operator=(const CGraph&) = delete;

    /// Appends a vertex with a copy of the configuration (empty for null). `id` must be the
    /// current vertex count.
    void addVertex(int id, const CVector* configuration);

    /// One directed connection from `from` to `to`. Both must be existing, distinct vertices
    /// that are not yet connected in this direction.
    void addConnection(int from, int to, float weight);

    /// Both directions of the undirected edge a-b.
    void addEdge(int a, int b, float weight);

    /// Removes the last vertex (`id` must be count - 1) and every edge that touches it.
    void removeVertex(int id);

    /// The vertex at `position` in 0 ... count - 1.
    CVertex* getVertex(int position) const;

    /// The position of the vertex with this id, or -1. Ids equal positions, so the answer is
    /// found at once; a binary search over the ids is the fallback.
    int findVertex(int id) const;

    int getNumVertices() const { return static_cast<int>(vertices_.size()); }
    /// Undirected edges: each is stored as two directed connections.
    int getNumEdges() const { return connectionCount_ / 2; }
    int getNumConnections() const { return connectionCount_; }

    /// Sum of the weights of all undirected edges, each counted once; 0 for an empty graph.
    float getTotalEdgeLength() const;

    void clear();

    /// Reads the element form: every child element, whatever its name, is one vertex read by
    /// `CVertex::fromXMLNode`. The vertices must carry ids 0, 1, 2 ... in order, and every
    /// edge must be listed at both ends with the same weight and lead to another existing
    /// vertex; otherwise the graph is left empty and the result is false.
    bool fromXMLNode(XMLNode* node) override;

    /// The `graph` element of the graph file: attributes `dimension` (values per
    /// configuration, taken from vertex 0; 0 when empty) and `directed` ("0"), one `vertex`
    /// child per vertex in position order. `flag` is not used.
    XMLNode* toXMLNode(bool flag) override;

private:
    /// True when ids equal positions and every edge is stored at both ends with one weight.
    bool isConsistent() const;

    std::vector<std::unique_ptr<CVertex>> vertices_;
    int connectionCount_ = 0;
};

/// The text of a graph file: an XML declaration line, then a `scene` root element holding
/// the graph's `graph` element. Weights and values are written with three decimals.
std::string graphFileText(CGraph& graph);

/// Writes `graphFileText` to `fileName`; false when the file cannot be written.
bool writeGraphFile(CGraph& graph, const std::string& fileName);

/// Replaces the roadmap and its connected components with the graph file `fileName`.
/// See `readGraphDocument`; a file that cannot be read or holds no element gives false and
/// leaves both untouched.
bool readGraphFile(CGraph& graph, CConnectedComponents& components, const std::string& fileName,
                   std::string* problem = nullptr);

/// Replaces the roadmap and its connected components with the graph held in a parsed graph
/// file whose root element is `root`.
///
/// The `graph` element is looked for below the root's first child and, when it is not
/// there, directly below the root (where `graphFileText` puts it). Vertices get ids 0, 1,
/// 2 ... in document order; each `conf` child sets the next value of a configuration of
/// `dimension` zeros, and each `succ` child names a neighbour. An edge listed at both ends is
/// added once, from its lower end, and every added edge merges two components.
///
/// The file is outside input, so nothing in it can end the process: a document that ends
/// inside an element (`root` has a parent), a missing `graph` element or `dimension`, `val`,
/// `dist` or `id` attribute, a number that is not one, an unreasonable dimension, more `conf`
/// children than the dimension, a neighbour out of range, the vertex itself, a neighbour
/// listed twice by one vertex, or a negative or non-finite weight gives false.
/// After any false result the graph and the components are empty; a null root leaves them
/// untouched. `problem`, when given, receives what is wrong with the file after a false result.
bool readGraphDocument(CGraph& graph, CConnectedComponents& components, const XMLNode* root,
                       std::string* problem = nullptr);

} // namespace planex
