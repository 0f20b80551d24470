/*
 * Tests the roadmap graph, its vertices, the XML graph-file reader and writer, and the element
 * form that CGraph::fromXMLNode reads. Helper graphs give vertex i the id i and the configuration
 * (i, 10i), and successor ids are read back in stored order so they can be compared as vectors.
 * The Roadmap fixture starts every read from three vertices, two edges and one component, so a
 * test can tell whether a read replaced, cleared or kept those contents. TempFile gives each file
 * test its own path under the temporary directory and removes that path when it goes out of scope.
 * Misuse of the graph is checked with death tests, because it ends the process instead of
 * returning an error.
 */
#include "roadmap/CGraph.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CVertex.h"
#include "util/CVector.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace planex;

namespace
{

/// Adds `count` vertices whose configuration is (id, 10 * id).
void addVertices(CGraph& graph, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The address of this loop-local is enough because a vertex copies its configuration, as
        // ConfigurationIsCopiedAndNullGivesAnEmptyOne shows.
        const CVector configuration{static_cast<float>(i), 10.0f * static_cast<float>(i)};
        // The id passed is the current vertex count, so ids run 0..n-1 in insertion order; any
        // other id aborts, as the addVertex(5) death case shows.
        graph.addVertex(graph.getNumVertices(), &configuration);
    }
}

// Copies the successor ids in the vertex's stored order; comparing these vectors relies on
// successors being kept sorted by id.
std::vector<int> successorIDs(const CVertex& vertex)
{
    std::vector<int> ids;
    for (int i = 0; i < vertex.getSuccessorCount(); ++i)
    {
        ids.push_back(vertex.getSuccessorID(i));
    }
    return ids;
}

/// A roadmap of three vertices, two edges and one component, to show that a failed read
/// does not leave old contents behind.
struct Roadmap
{
    CGraph graph;
    CConnectedComponents components;

    // Both edges are merged into the components as they are added, so the fixture starts with a
    // single component covering vertices 0, 1 and 2.
    Roadmap()
    {
        addVertices(graph, 3);
        for (int i = 0; i < 3; ++i)
        {
            // Each vertex is first registered as its own set; only the two merges below join them.
            components.registerVertex(i);
        }
        graph.addEdge(0, 1, 1.0f);
        components.merge(0, 1);
        graph.addEdge(1, 2, 2.0f);
        components.merge(1, 2);
    }

    bool read(const std::string& text)
    {
        // The parser lives only for this call, and its root is used only while readGraphDocument
        // runs.
        const XMLParser parser = XMLParser::fromString(text);
        return readGraphDocument(graph, components, parser.getRoot());
    }

    // Every counter must be zero, which is what an empty graph file or any rejected document must
    // leave behind.
    void expectEmpty() const
    {
        EXPECT_EQ(graph.getNumVertices(), 0);
        EXPECT_EQ(graph.getNumEdges(), 0);
        EXPECT_EQ(graph.getNumConnections(), 0);
        EXPECT_EQ(components.getNumComponents(), 0);
        EXPECT_EQ(components.getHighestSet(), 0);
    }
};

/// A temporary file name that is removed at the end of the test.
class TempFile
{
public:
    // The process id and the per-process counter together keep names apart across parallel test
    // processes and across several TempFile objects in one process.
    TempFile()
        : path_((std::filesystem::temp_directory_path() /
                 ("planex_graph_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) +
                  ".xml"))
                    .string())
    {
    }
    // std::remove's result is ignored, so a test that fails before writing the file still ends
    // cleanly.
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    // The counter is shared by all instances and grows with each construction.
    static inline int counter_ = 0;
    std::string path_;
};

} // namespace

TEST(CVertexTest, SuccessorsStaySortedByIdWithTheirWeights)
{
    CGraph graph;
    addVertices(graph, 4);
    // Edges are added in the id order 1, 0, 2 so the test shows that the successor list is
    // re-sorted and each weight moves with its id.
    graph.addEdge(3, 1, 0.5f);
    graph.addEdge(3, 0, 0.25f);
    graph.addEdge(3, 2, 0.75f);

    const CVertex& vertex = *graph.getVertex(3);
    EXPECT_EQ(successorIDs(vertex), (std::vector<int>{0, 1, 2}));
    EXPECT_FLOAT_EQ(vertex.getSuccessorDist(0), 0.25f);
    EXPECT_FLOAT_EQ(vertex.getSuccessorDist(1), 0.5f);
    EXPECT_FLOAT_EQ(vertex.getSuccessorDist(2), 0.75f);
    EXPECT_TRUE(vertex.hasSuccessor(1));
    EXPECT_FALSE(vertex.hasSuccessor(3));
    // addEdge also records the edge at the other end, so vertex 1 lists 3.
    EXPECT_EQ(successorIDs(*graph.getVertex(1)), (std::vector<int>{3}));
    EXPECT_EQ(graph.getNumEdges(), 3);
    // Six connections for three edges: each undirected edge is stored once at each end.
    EXPECT_EQ(graph.getNumConnections(), 6);
}

TEST(CVertexTest, ConfigurationIsCopiedAndNullGivesAnEmptyOne)
{
    CVector configuration{1.0f, 2.0f};
    const CVertex vertex(0, &configuration);
    // Changing the caller's vector after construction must not reach the vertex.
    configuration[0] = 5.0f;
    EXPECT_TRUE(vertex.getConfiguration().equals(CVector{1.0f, 2.0f}));
    EXPECT_TRUE(CVertex(1, nullptr).getConfiguration().empty());
}

TEST(CGraphTest, RemovingTheLastVertexRemovesItsEdgesAtBothEnds)
{
    CGraph graph;
    addVertices(graph, 3);
    graph.addEdge(0, 1, 1.0f);
    graph.addEdge(1, 2, 2.0f);

    // Only the vertex with the highest id may be removed; removing vertex 1 of three aborts in the
    // death test below.
    graph.removeVertex(2);

    EXPECT_EQ(graph.getNumVertices(), 2);
    EXPECT_EQ(graph.getNumEdges(), 1);
    // Vertex 1's connection to the removed vertex is also gone, which leaves only its edge to 0.
    EXPECT_EQ(successorIDs(*graph.getVertex(1)), (std::vector<int>{0}));
    // Only the 0-1 edge of weight 1 remains after the 2.0 edge is dropped with its vertex.
    EXPECT_FLOAT_EQ(graph.getTotalEdgeLength(), 1.0f);

    // The freed id is taken by the next vertex.
    addVertices(graph, 1);
    // The re-added vertex accepts an edge immediately, showing that no stale connection to id 2
    // survived.
    graph.addEdge(2, 0, 4.0f);
    EXPECT_EQ(graph.getVertex(2)->getID(), 2);
    EXPECT_EQ(graph.getNumEdges(), 2);
}

TEST(CGraphTest, TotalEdgeLengthCountsEachEdgeOnce)
{
    CGraph graph;
    // An empty graph sums to exactly zero.
    EXPECT_EQ(graph.getTotalEdgeLength(), 0.0f);
    addVertices(graph, 3);
    graph.addEdge(0, 1, 1.0f);
    graph.addEdge(1, 2, 2.0f);
    graph.addEdge(2, 0, 3.0f);
    // 1 + 2 + 3 = 6; summing both stored ends would give 12.
    EXPECT_FLOAT_EQ(graph.getTotalEdgeLength(), 6.0f);
}

TEST(CGraphTest, FindVertexAndClear)
{
    CGraph graph;
    addVertices(graph, 3);
    // Ids equal indices here, so a known id returns its own index, while ids past the end or below
    // zero both return -1.
    EXPECT_EQ(graph.findVertex(2), 2);
    EXPECT_EQ(graph.findVertex(3), -1);
    EXPECT_EQ(graph.findVertex(-1), -1);

    graph.addEdge(0, 2, 1.0f);
    // clear drops edges as well as vertices, so no connection of the 0-2 edge remains.
    graph.clear();
    EXPECT_EQ(graph.getNumVertices(), 0);
    EXPECT_EQ(graph.getNumEdges(), 0);
    EXPECT_EQ(graph.findVertex(0), -1);
}

TEST(CGraphDeathTest, MisuseEndsTheProcessWithTheOperationsMessage)
{
    struct Case
    {
        int from;
        int to;
        const char* message;
    };
    const Case cases[] = {
        {0, 3, "addConnection, vertex id out of bound"},
        {-1, 1, "addConnection, vertex id out of bound"},
        {1, 1, "addConnection, vertex connection to itself refused"},
        {0, 1, "addConnection, connection already exists"},
    };
    // Each case gets a fresh graph that already holds edge 0-1, so the case {0, 1} hits the
    // duplicate check while the others fail on bounds or a self-loop.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        CGraph graph;
        addVertices(graph, 3);
        graph.addEdge(0, 1, 1.0f);
        // addConnection is called directly, so the checks guard it alone and not only addEdge.
        EXPECT_DEATH(graph.addConnection(c.from, c.to, 1.0f), c.message);
    }

    CGraph graph;
    addVertices(graph, 3);
    EXPECT_DEATH(graph.getVertex(-1), "Index of vertex is less than 0!");
    // An index equal to the count aborts too; only the common prefix of the message is matched.
    EXPECT_DEATH(graph.getVertex(3), "Index of vertex");
    EXPECT_DEATH(graph.removeVertex(1), "removeVertex");
    const CVector configuration{0.0f};
    EXPECT_DEATH(graph.addVertex(5, &configuration), "addVertex");
}

TEST(GraphFileTest, EmptyGraphIsAnEmptyGraphElement)
{
    CGraph graph;
    // With no vertices the dimension is written as 0 and the graph element is self-closing.
    EXPECT_EQ(graphFileText(graph), "<?xml version=\"1.0\" ?>\n"
                                    "<scene>\n"
                                    "  <graph dimension=\"0\" directed=\"0\"/>\n"
                                    "</scene>\n");
}

TEST(GraphFileTest, WriterListsExactValuesThenSuccessorsWithThreeDecimals)
{
    CGraph graph;
    const CVector a{0.5f, -1.0f};
    const CVector b{2.0f, 0.12345f};
    graph.addVertex(0, &a);
    graph.addVertex(1, &b);
    graph.addEdge(1, 0, 0.12345f);

    // Configuration values are written in their shortest exact form (0.12345 stays whole), while
    // each successor's dist is rounded to three decimals and its penalty is written as 0.000; the
    // single edge 1-0 appears under both vertices.
    EXPECT_EQ(graphFileText(graph), "<?xml version=\"1.0\" ?>\n"
                                    "<scene>\n"
                                    "  <graph dimension=\"2\" directed=\"0\">\n"
                                    "    <vertex id=\"0\">\n"
                                    "      <conf val=\"0.5\"/>\n"
                                    "      <conf val=\"-1\"/>\n"
                                    "      <succ dist=\"0.123\" id=\"1\" penalty=\"0.000\"/>\n"
                                    "    </vertex>\n"
                                    "    <vertex id=\"1\">\n"
                                    "      <conf val=\"2\"/>\n"
                                    "      <conf val=\"0.12345\"/>\n"
                                    "      <succ dist=\"0.123\" id=\"0\" penalty=\"0.000\"/>\n"
                                    "    </vertex>\n"
                                    "  </graph>\n"
                                    "</scene>\n");
}

TEST(GraphFileTest, SavedGraphLoadsBackRoundedToThreeDecimals)
{
    CGraph saved;
    addVertices(saved, 4);
    saved.addEdge(0, 1, 0.12345f);
    saved.addEdge(1, 2, 2.0f);
    // Three edges join vertices 0, 1 and 2, and vertex 3 has none, so loading should yield two
    // components.
    saved.addEdge(0, 2, 7.5f);
    // Vertex 3 stays alone.
    TempFile file;
    ASSERT_TRUE(writeGraphFile(saved, file.path()));

    CGraph loaded;
    CConnectedComponents components;
    ASSERT_TRUE(readGraphFile(loaded, components, file.path()));

    ASSERT_EQ(loaded.getNumVertices(), 4);
    EXPECT_EQ(loaded.getNumEdges(), 3);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(
            loaded.getVertex(i)->getConfiguration().equals(saved.getVertex(i)->getConfiguration()));
        EXPECT_EQ(successorIDs(*loaded.getVertex(i)), successorIDs(*saved.getVertex(i)));
    }
    // The 0.12345 weight comes back as 0.123, because the file holds only three decimals;
    // configurations come back exactly.
    EXPECT_FLOAT_EQ(loaded.getVertex(0)->getSuccessorDist(0), 0.123f);
    EXPECT_FLOAT_EQ(loaded.getVertex(1)->getSuccessorDist(0), 0.123f);
    // Reading the file also builds the components: {0, 1, 2} and {3}.
    EXPECT_EQ(components.getNumComponents(), 2);
    EXPECT_TRUE(components.sameComponent(0, 2));
    EXPECT_FALSE(components.sameComponent(0, 3));
    // Re-writing the loaded graph reproduces the saved text, since the rounded weights print the
    // same way again.
    EXPECT_EQ(graphFileText(loaded), graphFileText(saved));
}

TEST(GraphFileTest, DeeperNestingIsReadAndEdgesListedAtBothEndsCountOnce)
{
    // The graph one level below the root's first child; vertex ids in the file, penalties
    // and unknown children play no part, and missing values stay 0.
    Roadmap roadmap;
    // The file's vertex ids 7 and 8 are ignored: vertices take their position as id. The first
    // vertex has one value for dimension 3, and the note element and penalty have no effect.
    ASSERT_TRUE(roadmap.read(R"(<doc><scene><graph dimension="3" directed="1">
        <vertex id="7"><conf val="1.5"/><note x="1"/><succ dist="2.5" id="1" penalty="9"/></vertex>
        <vertex id="8"><succ id="0" dist="2.5"/><conf val="4"/><conf val="5"/><conf val="6"/></vertex>
        </graph></scene></doc>)"));

    const CGraph& graph = roadmap.graph;
    ASSERT_EQ(graph.getNumVertices(), 2);
    EXPECT_EQ(graph.getNumEdges(), 1);
    // The second vertex gets id 1 from its position, not the 8 written in the file.
    EXPECT_EQ(graph.getVertex(1)->getID(), 1);
    // Values missing up to the dimension are filled with 0, giving (1.5, 0, 0).
    EXPECT_TRUE(graph.getVertex(0)->getConfiguration().equals(CVector{1.5f, 0.0f, 0.0f}));
    EXPECT_TRUE(graph.getVertex(1)->getConfiguration().equals(CVector{4.0f, 5.0f, 6.0f}));
    // The 0-1 edge is listed at both ends with dist 2.5 but is stored as a single edge.
    EXPECT_FLOAT_EQ(graph.getVertex(1)->getSuccessorDist(0), 2.5f);
    EXPECT_EQ(roadmap.components.getNumComponents(), 1);
    EXPECT_EQ(roadmap.components.getHighestSet(), 2);
}

TEST(GraphFileTest, EmptyGraphFileGivesAnEmptyRoadmap)
{
    Roadmap roadmap;
    // The fixture's three vertices and its component must be gone after a successful read of an
    // empty graph.
    ASSERT_TRUE(roadmap.read("<?xml version=\"1.0\" ?>\n<scene><graph dimension=\"0\" "
                             "directed=\"0\"/></scene>"));
    roadmap.expectEmpty();
}

TEST(GraphFileTest, MalformedFilesAreRejectedAndLeaveAnEmptyRoadmap)
{
    struct Case
    {
        const char* what;
        const char* graph;
    };
    // Cases about succ elements list the edge at both ends, so only the named defect can cause the
    // rejection.
    const Case cases[] = {
        {"no graph element", R"(<x><vertex id="0"/></x>)"},
        {"no dimension", R"(<graph directed="0"><vertex/></graph>)"},
        {"negative dimension", R"(<graph dimension="-1"><vertex/></graph>)"},
        {"absurd dimension", R"(<graph dimension="2000000000"><vertex/></graph>)"},
        {"conf without val", R"(<graph dimension="1"><vertex><conf value="1"/></vertex></graph>)"},
        {"more conf than dimension",
         R"(<graph dimension="1"><vertex><conf val="1"/><conf val="2"/></vertex></graph>)"},
        {"succ without id", R"(<graph dimension="0"><vertex><succ dist="1"/></vertex>
                               <vertex><succ dist="1" id="0"/></vertex></graph>)"},
        {"succ without dist", R"(<graph dimension="0"><vertex><succ id="1"/></vertex>
                                 <vertex><succ dist="1" id="0"/></vertex></graph>)"},
        {"edge beyond the last vertex",
         R"(<graph dimension="0"><vertex><succ dist="1" id="2"/></vertex><vertex/></graph>)"},
        {"edge to a negative id",
         R"(<graph dimension="0"><vertex/><vertex><succ dist="1" id="-1"/></vertex></graph>)"},
        {"edge to itself",
         R"(<graph dimension="0"><vertex><succ dist="1" id="0"/></vertex></graph>)"},
        {"edge listed twice at one end", R"(<graph dimension="0">
            <vertex><succ dist="1" id="1"/><succ dist="2" id="1"/></vertex>
            <vertex><succ dist="1" id="0"/></vertex></graph>)"},
        {"twice at the higher end", R"(<graph dimension="0"><vertex><succ dist="1" id="1"/></vertex>
            <vertex><succ dist="1" id="0"/><succ dist="1" id="0"/></vertex></graph>)"},
        {"negative weight", R"(<graph dimension="0"><vertex><succ dist="-1" id="1"/></vertex>
                               <vertex><succ dist="-1" id="0"/></vertex></graph>)"},
        {"weight not a number", R"(<graph dimension="0"><vertex><succ dist="nan" id="1"/></vertex>
                                   <vertex><succ dist="nan" id="0"/></vertex></graph>)"},
        {"weight as text", R"(<graph dimension="0"><vertex><succ dist="one" id="1"/></vertex>
                              <vertex><succ dist="one" id="0"/></vertex></graph>)"},
        {"value as text", R"(<graph dimension="1"><vertex><conf val="x"/></vertex></graph>)"},
        {"value beyond a float",
         R"(<graph dimension="1"><vertex><conf val="1e39"/></vertex></graph>)"},
        {"id with trailing text", R"(<graph dimension="0"><vertex><succ dist="1" id="1x"/></vertex>
                                     <vertex><succ dist="1" id="0"/></vertex></graph>)"},
        {"dimension as text", R"(<graph dimension="three"><vertex/></graph>)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Roadmap roadmap;
        // Each fragment is wrapped in a scene element, so the graph sits where a valid file would
        // put it.
        EXPECT_FALSE(roadmap.read(std::string("<scene>") + c.graph + "</scene>"));
        // A document that parses but is rejected still empties the roadmap; contrast this with the
        // unreadable cases below.
        roadmap.expectEmpty();
    }
}

TEST(GraphFileTest, UnreadableFileLeavesTheRoadmapAsItWas)
{
    Roadmap roadmap;
    // Text with no element and a path that cannot be opened are refused before anything is
    // touched, so the fixture's three vertices and one component survive.
    EXPECT_FALSE(roadmap.read("no element here"));
    EXPECT_FALSE(readGraphFile(roadmap.graph, roadmap.components, "/nonexistent/graph.xml"));
    EXPECT_EQ(roadmap.graph.getNumVertices(), 3);
    EXPECT_EQ(roadmap.components.getNumComponents(), 1);
    // Writing to a path that cannot be opened reports false.
    EXPECT_FALSE(writeGraphFile(roadmap.graph, "/nonexistent/graph.xml"));
}

TEST(CGraphXMLTest, ElementFormReadsVerticesAndCountsTheirConnections)
{
    // In this form each v carries its id and space-separated coords, and each s names a successor
    // id a with weight b; both edges are listed at both ends.
    const XMLParser parser = XMLParser::fromString(R"(<g>
        <v id="0" coords="1 2"><s a="2" b="0.5"/><s a="1" b="1.5"/></v>
        <v id="1" coords="3 4"><s a="0" b="1.5"/></v>
        <v id="2" coords="5 6"><s a="0" b="0.5"/></v></g>)");
    CGraph graph;
    ASSERT_TRUE(graph.fromXMLNode(parser.getRoot()));
    ASSERT_EQ(graph.getNumVertices(), 3);
    EXPECT_EQ(graph.getNumEdges(), 2);
    EXPECT_TRUE(graph.getVertex(1)->getConfiguration().equals(CVector{3.0f, 4.0f}));
    // Vertex 0 lists successors 2 then 1, but they are stored sorted, so index 1 is the edge to 2
    // with weight 0.5.
    EXPECT_EQ(successorIDs(*graph.getVertex(0)), (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(graph.getVertex(0)->getSuccessorDist(1), 0.5f);
}

TEST(CGraphXMLTest, InconsistentElementFormIsRejected)
{
    // The cases are: an edge listed at one end only, weights that disagree between the ends, a
    // successor past the last vertex, a first id other than 0, missing coords, and an s without a
    // weight.
    const char* cases[] = {
        R"(<g><v id="0" coords="1"><s a="1" b="1"/></v><v id="1" coords="2"/></g>)",
        R"(<g><v id="0" coords="1"><s a="1" b="1"/></v><v id="1" coords="2"><s a="0" b="2"/></v></g>)",
        R"(<g><v id="0" coords="1"><s a="5" b="1"/></v></g>)",
        R"(<g><v id="1" coords="1"/></g>)",
        R"(<g><v id="0"/></g>)",
        R"(<g><v id="0" coords="1"><s a="1"/></v><v id="1" coords="2"><s a="0" b="1"/></v></g>)",
    };
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        const XMLParser parser = XMLParser::fromString(text);
        CGraph graph;
        EXPECT_FALSE(graph.fromXMLNode(parser.getRoot()));
        // A rejected element leaves no vertices and no connections behind.
        EXPECT_EQ(graph.getNumVertices(), 0);
        EXPECT_EQ(graph.getNumConnections(), 0);
    }
}
