// Graph files: a roadmap read from any bytes is searched, and a roadmap that was accepted is
// written in the graph file format and must read back with the same vertices and edges.
#include "FuzzSandbox.h"

#include "roadmap/CConnectedComponents.h"
#include "search/CDijkstra.h"
#include "roadmap/CGraph.h"
#include "util/XMLParser.h"

#include <cstdlib>

using namespace planex;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::silenceStandardOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const XMLParser parser = XMLParser::fromString(fuzz::inputText(data, size));
    CGraph graph;
    CConnectedComponents components;
    if (!readGraphDocument(graph, components, parser.getRoot()) || graph.getNumVertices() == 0)
        return 0;

    CDijkstra search(nullptr);
    search.computeDijkstra(graph, 0);
    search.QueryDijkstra(graph.getNumVertices() - 1);
    components.getNumComponents();

    const XMLParser written = XMLParser::fromString(graphFileText(graph));
    CGraph again;
    CConnectedComponents againComponents;
    if (!readGraphDocument(again, againComponents, written.getRoot()) ||
        again.getNumVertices() != graph.getNumVertices() ||
        again.getNumEdges() != graph.getNumEdges())
        std::abort();
    return 0;
}
