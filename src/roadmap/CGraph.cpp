#include "roadmap/CGraph.h"

#include "roadmap/CConnectedComponents.h"
#include "util/CVector.h"
#include "util/File.h"
#include "util/Messages.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace planex
{

namespace
{

constexpr const char* kXMLDeclaration = "<?xml version=\"1.0\" ?>\n";

// The largest robot the catalogue can build (a rope of 1000 segments) has 3000 values;
// beyond this a dimension can only come from a damaged file, which must not make every
// vertex allocate gigabytes of zeros.
constexpr int kMaxGraphDimension = 4096;

/// The value of the first attribute named `name`, or null.
const std::string* attributeValue(const XMLNode& node, const std::string& name)
{
    const std::vector<XMLAttribute*> attributes = node.getAttributes(name);
    return attributes.empty() ? nullptr : &attributes.front()->second;
}

/// A `succ` entry of the file: vertex `from` lists `to` with this weight.
struct FileEdge
{
    int from;
    int to;
    float weight;
};

/// The `graph` element: below the root's first child, or else directly below the root.
const XMLNode* findGraphElement(const XMLNode& root)
{
    const std::vector<XMLNode*> rootChildren = root.getChildren();
    if (!rootChildren.empty())
    {
        const std::vector<XMLNode*> deeper = rootChildren.front()->getChildren("graph");
        if (!deeper.empty())
        {
            return deeper.front();
        }
    }
    const std::vector<XMLNode*> direct = root.getChildren("graph");
    return direct.empty() ? nullptr : direct.front();
}

/// A number of the graph file: the whole text a finite float, or nothing. Graph files are
/// written by this library, so text that is no number marks a damaged file.
std::optional<float> fileFloat(const std::string& text)
{
    const std::optional<double> value = parseFiniteNumber(text);
    if (!value || std::abs(*value) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*value);
}

/// A whole number of the graph file that fits an int, or nothing.
std::optional<int> fileInt(const std::string& text)
{
    const std::optional<long long> value = parseWholeNumber(text);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

/// Reads one `vertex` element as vertex `index` into its configuration and edge list.
bool readVertexElement(const XMLNode& vertex, int index, int dimension, CVector& configuration,
                       std::vector<FileEdge>& edges, std::string& problem)
{
    configuration = CVector(dimension);
    int nextValue = 0;
    for (const XMLNode* child : vertex.getChildren())
    {
        if (child->getName() == "conf")
        {
            const std::string* text = attributeValue(*child, "val");
            const std::optional<float> value = text ? fileFloat(*text) : std::nullopt;
            if (!value || nextValue >= dimension)
            {
                problem = "vertex " + std::to_string(index) +
                          (value ? " has more values than the dimension"
                                 : " has a value that is no number");
                return false;
            }
            configuration[static_cast<std::size_t>(nextValue++)] = *value;
        }
        else if (child->getName() == "succ")
        {
            const std::string* idText = attributeValue(*child, "id");
            const std::string* distText = attributeValue(*child, "dist");
            const std::optional<int> id = idText ? fileInt(*idText) : std::nullopt;
            const std::optional<float> weight = distText ? fileFloat(*distText) : std::nullopt;
            // Negative weights would break the shortest-path search, where -1 marks an
            // unreached vertex.
            if (!id || !weight || *weight < 0.0f)
            {
                problem = "vertex " + std::to_string(index) +
                          " has a neighbour without a whole-number id or a weight of 0 or more";
                return false;
            }
            edges.push_back(FileEdge{index, *id, *weight});
        }
    }
    return true;
}

/// Every edge leads to another existing vertex, and no vertex lists a neighbour twice.
bool edgesAreValid(const std::vector<FileEdge>& edges, int vertexCount)
{
    std::vector<FileEdge> sorted = edges;
    std::sort(sorted.begin(), sorted.end(),
              [](const FileEdge& a, const FileEdge& b)
              { return a.from != b.from ? a.from < b.from : a.to < b.to; });
    for (std::size_t i = 0; i < sorted.size(); ++i)
    {
        const FileEdge& edge = sorted[i];
        if (edge.to < 0 || edge.to >= vertexCount || edge.to == edge.from)
        {
            return false;
        }
        if (i > 0 && sorted[i - 1].from == edge.from && sorted[i - 1].to == edge.to)
        {
            return false;
        }
    }
    return true;
}

} // namespace

CGraph::CGraph() = default;

CGraph::~CGraph() = default;

void CGraph::addVertex(int id, const CVector* configuration)
{
    if (id != getNumVertices())
    {
        fatalError("addVertex, vertex id must equal the number of vertices");
    }
    vertices_.push_back(std::make_unique<CVertex>(id, configuration));
}

void CGraph::addConnection(int from, int to, float weight)
{
    const int count = getNumVertices();
    if (from < 0 || from >= count || to < 0 || to >= count)
    {
        fatalError("addConnection, vertex id out of bound");
    }
    if (from == to)
    {
        fatalError("addConnection, vertex connection to itself refused");
    }
    CVertex& source = *vertices_[static_cast<std::size_t>(from)];
    if (source.hasSuccessor(to))
    {
        fatalError("addConnection, connection already exists");
    }
    source.addSuccessor(to, weight);
    ++connectionCount_;
}

void CGraph::addEdge(int a, int b, float weight)
{
    addConnection(a, b, weight);
    addConnection(b, a, weight);
}

void CGraph::removeVertex(int id)
{
    if (vertices_.empty() || id != getNumVertices() - 1)
    {
        fatalError("removeVertex, only the last vertex can be removed");
    }
    const CVertex& vertex = *vertices_.back();
    for (const CVertex::Successor& successor : vertex.getSuccessors())
    {
        vertices_[static_cast<std::size_t>(successor.id)]->removeSuccessor(id);
    }
    connectionCount_ -= 2 * vertex.getSuccessorCount();
    vertices_.pop_back();
}

CVertex* CGraph::getVertex(int position) const
{
    if (position < 0)
    {
        fatalError("Index of vertex is less than 0!");
    }
    if (position >= getNumVertices())
    {
        fatalError("Index of vertex is beyond the last vertex!");
    }
    return vertices_[static_cast<std::size_t>(position)].get();
}

int CGraph::findVertex(int id) const
{
    if (id >= 0 && id < getNumVertices() && vertices_[static_cast<std::size_t>(id)]->getID() == id)
    {
        return id;
    }
    const auto found = std::lower_bound(vertices_.begin(), vertices_.end(), id,
                                        [](const std::unique_ptr<CVertex>& vertex, int key)
                                        { return vertex->getID() < key; });
    if (found == vertices_.end() || (*found)->getID() != id)
    {
        return -1;
    }
    return static_cast<int>(found - vertices_.begin());
}

float CGraph::getTotalEdgeLength() const
{
    // Summed in double: a roadmap has up to millions of edges, and a float sum would drop
    // the low digits of each late addition.
    double total = 0.0;
    for (const auto& vertex : vertices_)
    {
        for (const CVertex::Successor& successor : vertex->getSuccessors())
        {
            if (successor.id < vertex->getID())
            {
                total += successor.dist;
            }
        }
    }
    return static_cast<float>(total);
}

void CGraph::clear()
{
    vertices_.clear();
    connectionCount_ = 0;
}

bool CGraph::isConsistent() const
{
    const int count = getNumVertices();
    for (int position = 0; position < count; ++position)
    {
        const CVertex& vertex = *vertices_[static_cast<std::size_t>(position)];
        if (vertex.getID() != position)
        {
            return false;
        }
        for (const CVertex::Successor& successor : vertex.getSuccessors())
        {
            if (successor.id < 0 || successor.id >= count || successor.id == position)
            {
                return false;
            }
            const std::vector<CVertex::Successor>& reverse =
                vertices_[static_cast<std::size_t>(successor.id)]->getSuccessors();
            const auto back =
                std::lower_bound(reverse.begin(), reverse.end(), position,
                                 [](const CVertex::Successor& s, int key) { return s.id < key; });
            if (back == reverse.end() || back->id != position || back->dist != successor.dist)
            {
                return false;
            }
        }
    }
    return true;
}

bool CGraph::fromXMLNode(XMLNode* node)
{
    clear();
    if (node == nullptr)
    {
        return false;
    }
    for (XMLNode* child : node->getChildren())
    {
        auto vertex = std::make_unique<CVertex>(0, nullptr);
        if (!vertex->fromXMLNode(child))
        {
            clear();
            return false;
        }
        connectionCount_ += vertex->getSuccessorCount();
        vertices_.push_back(std::move(vertex));
    }
    if (!isConsistent())
    {
        clear();
        return false;
    }
    return true;
}

XMLNode* CGraph::toXMLNode(bool /*flag*/)
{
    auto node = std::make_unique<XMLNode>("graph", nullptr);
    const int dimension =
        vertices_.empty() ? 0 : static_cast<int>(vertices_.front()->getConfiguration().size());
    node->addAttribute("dimension", intToString(dimension));
    node->addAttribute("directed", "0");
    for (const auto& vertex : vertices_)
    {
        node->addChild(vertex->toXMLNode(false));
    }
    return node.release();
}

std::string graphFileText(CGraph& graph)
{
    XMLNode scene("scene", nullptr);
    scene.addChild(graph.toXMLNode(false));
    return kXMLDeclaration + scene.toString(0);
}

bool writeGraphFile(CGraph& graph, const std::string& fileName)
{
    return File::write(fileName, graphFileText(graph));
}

bool readGraphFile(CGraph& graph, CConnectedComponents& components, const std::string& fileName,
                   std::string* problem)
{
    const XMLParser parser(fileName);
    return readGraphDocument(graph, components, parser.getRoot(), problem);
}

bool readGraphDocument(CGraph& graph, CConnectedComponents& components, const XMLNode* root,
                       std::string* problem)
{
    std::string unused;
    std::string& why = problem != nullptr ? *problem : unused;
    if (root == nullptr)
    {
        why = "no document";
        return false;
    }
    graph.clear();
    components.reset();
    // A root with a parent is the innermost open element of a file that ended early.
    if (root->getParent() != nullptr)
    {
        why = "the file ends inside an element";
        return false;
    }

    const XMLNode* graphElement = findGraphElement(*root);
    if (graphElement == nullptr)
    {
        why = "no graph element";
        return false;
    }
    const std::string* dimensionText = attributeValue(*graphElement, "dimension");
    const int dimension = dimensionText ? fileInt(*dimensionText).value_or(-1) : -1;
    if (dimension < 0 || dimension > kMaxGraphDimension)
    {
        why = "the dimension is no whole number from 0 to " + std::to_string(kMaxGraphDimension);
        return false;
    }

    // Everything is read and checked before the roadmap changes, so a bad file leaves it
    // empty rather than half built.
    const std::vector<XMLNode*> vertexElements = graphElement->getChildren("vertex");
    std::vector<CVector> configurations(vertexElements.size());
    std::vector<FileEdge> edges;
    for (std::size_t i = 0; i < vertexElements.size(); ++i)
    {
        if (!readVertexElement(*vertexElements[i], static_cast<int>(i), dimension,
                               configurations[i], edges, why))
        {
            return false;
        }
    }
    if (!edgesAreValid(edges, static_cast<int>(configurations.size())))
    {
        why = "an edge leads to a missing vertex or the vertex itself, or is listed twice";
        return false;
    }

    for (std::size_t i = 0; i < configurations.size(); ++i)
    {
        const int id = static_cast<int>(i);
        components.registerVertex(id);
        graph.addVertex(id, &configurations[i]);
    }
    // Every edge is listed at both of its ends; the lower end adds it.
    for (const FileEdge& edge : edges)
    {
        if (edge.from <= edge.to)
        {
            components.merge(edge.from, edge.to);
            graph.addEdge(edge.from, edge.to, edge.weight);
        }
    }
    return true;
}

} // namespace planex
