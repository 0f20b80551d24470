/*
 * Tests `CConnectedComponents`, which gives each registered vertex a set of its own and merges
 * sets by moving the smaller member list onto the end of the larger one. Set numbers are never
 * reused after a merge; `getHighestSet` counts them. Withdrawing the last vertex is allowed only
 * while it is alone. XML reading either restores the full state or leaves the object empty. A
 * randomized test compares the results with a plain union-find reference.
 */
#include "roadmap/CConnectedComponents.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace planex;

namespace
{

// Ids 0 to count-1 are registered in order; as the tests show, each vertex starts in a set with
// its own number.
CConnectedComponents registered(int count)
{
    CConnectedComponents components;
    for (int id = 0; id < count; ++id)
    {
        components.registerVertex(id);
    }
    return components;
}

std::string xmlText(CConnectedComponents& components)
{
    const std::unique_ptr<XMLNode> node(components.toXMLNode(false));
    return node->toString(0);
}

/// Plain union-find: the reference for which vertices are connected.
struct ReferenceSets
{
    std::vector<int> parent;

    int add()
    {
        parent.push_back(static_cast<int>(parent.size()));
        return parent.back();
    }
    // Path compression: each vertex on the way is pointed straight at the root.
    int find(int v) { return parent[v] == v ? v : parent[v] = find(parent[v]); }
    // Joining a vertex with itself, or two already joined, leaves the reference unchanged.
    void join(int a, int b) { parent[find(a)] = find(b); }
};

} // namespace

// Merging vertices 0 and 1, both in sets of size 1, moves set 0 into set 1 and gives [1, 0].
TEST(CConnectedComponentsTest, MergeMovesTheSmallerSetAndKeepsMemberOrder)
{
    CConnectedComponents components = registered(3);
    EXPECT_EQ(components.getNumComponents(), 3);

    // Equal sizes: the first argument's set moves.
    components.merge(0, 1);
    EXPECT_TRUE(components.getSetMembers(0).empty());
    EXPECT_EQ(components.getSetMembers(1), (std::vector<int>{1, 0}));
    EXPECT_EQ(components.getSet(0), 1);
    EXPECT_EQ(components.getNumComponents(), 2);

    // The smaller set moves even when it is the first argument's.
    components.merge(2, 0);
    EXPECT_EQ(components.getSetMembers(1), (std::vector<int>{1, 0, 2}));
    EXPECT_TRUE(components.getSetMembers(2).empty());
    EXPECT_EQ(components.getHighestSet(), 3);
    EXPECT_EQ(components.getNumComponents(), 1);
    EXPECT_TRUE(components.sameComponent(2, 1));

    // Merging what is already joined changes nothing.
    components.merge(0, 2);
    components.merge(1, 1);
    EXPECT_EQ(components.getSetMembers(1), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(components.getNumComponents(), 1);

    EXPECT_EQ(xmlText(components), "<ConnectedComponents highestSet=\"3\">\n"
                                   "  <Vertices>\n"
                                   "    <Vertex id=\"0\" set=\"1\"/>\n"
                                   "    <Vertex id=\"1\" set=\"1\"/>\n"
                                   "    <Vertex id=\"2\" set=\"1\"/>\n"
                                   "  </Vertices>\n"
                                   "</ConnectedComponents>\n");
}

// The first argument's vertex is merged into the larger set, which keeps its number and receives
// the members.
TEST(CConnectedComponentsTest, LargerSetReceivesWhenTheSecondArgumentsIsSmaller)
{
    CConnectedComponents components = registered(4);
    components.merge(0, 1); // set 1: [1, 0]
    components.merge(0, 2); // set 2 (size 1) moves into set 1: [1, 0, 2]
    EXPECT_EQ(components.getSetMembers(1), (std::vector<int>{1, 0, 2}));
    // Vertex 2 now belongs to set 1, so vertex 3's single-member set moves there and is appended
    // last.
    components.merge(3, 2);
    EXPECT_EQ(components.getSetMembers(1), (std::vector<int>{1, 0, 2, 3}));
}

TEST(CConnectedComponentsTest, LastVertexCanBeWithdrawnWhileAlone)
{
    CConnectedComponents components = registered(2);
    // Vertex 1 was never merged, so its set is removed too and both the highest set and the count
    // drop by one.
    components.withdrawLastVertex();
    EXPECT_EQ(components.getHighestSet(), 1);
    EXPECT_EQ(components.getNumComponents(), 1);

    // The withdrawn id and set number are given out again.
    components.registerVertex(1);
    EXPECT_EQ(components.getSet(1), 1);
    EXPECT_EQ(components.getNumComponents(), 2);
}

TEST(CConnectedComponentsDeathTest, WithdrawingAMergedVertexEndsTheProcess)
{
    CConnectedComponents components = registered(2);
    components.merge(0, 1);
    // A failed withdrawal ends the process with this message instead of throwing. Registering id 5
    // while only 0 and 1 exist also ends it.
    EXPECT_DEATH(components.withdrawLastVertex(),
                 "Fatal error in Connected components - cannot remove last component!");
    CConnectedComponents empty;
    EXPECT_DEATH(empty.withdrawLastVertex(), "cannot remove last component");
    EXPECT_DEATH(components.registerVertex(5), "registerVertex");
}

TEST(CConnectedComponentsTest, XMLRoundTripRestoresSetsAndCounts)
{
    CConnectedComponents components = registered(5);
    // This gives sets {0, 1} in 1 and {3, 4} in 4; the final merge has equal sizes, so set 1 moves
    // into set 4, leaving two components.
    components.merge(0, 1);
    components.merge(3, 4);
    components.merge(1, 4);

    const std::unique_ptr<XMLNode> node(components.toXMLNode(false));
    // The object read into already holds a vertex; a successful read replaces it completely.
    CConnectedComponents read = registered(1);
    ASSERT_TRUE(read.fromXMLNode(node.get()));
    EXPECT_EQ(xmlText(read), xmlText(components));
    EXPECT_EQ(read.getNumComponents(), 2);
    EXPECT_EQ(read.getHighestSet(), 5);
    EXPECT_TRUE(read.sameComponent(0, 3));
    EXPECT_FALSE(read.sameComponent(2, 3));
    // The next vertex gets a fresh set.
    read.registerVertex(5);
    EXPECT_EQ(read.getSet(5), 5);
}

TEST(CConnectedComponentsTest, MalformedXMLIsRejectedAndLeavesNothing)
{
    // Cases in order: no highestSet, no Vertices, a vertex without a set, a set equal to
    // highestSet, a negative set, ids out of order, a negative highestSet, and a very large
    // highestSet.
    const char* cases[] = {
        R"(<C><Vertices><Vertex id="0" set="0"/></Vertices></C>)",
        R"(<C highestSet="1"/>)",
        R"(<C highestSet="1"><Vertices><Vertex id="0"/></Vertices></C>)",
        R"(<C highestSet="1"><Vertices><Vertex id="0" set="1"/></Vertices></C>)",
        R"(<C highestSet="1"><Vertices><Vertex id="0" set="-1"/></Vertices></C>)",
        R"(<C highestSet="2"><Vertices><Vertex id="1" set="0"/><Vertex id="0" set="1"/></Vertices></C>)",
        R"(<C highestSet="-1"><Vertices/></C>)",
        R"(<C highestSet="2000000000"><Vertices><Vertex id="0" set="0"/></Vertices></C>)",
    };
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        const XMLParser parser = XMLParser::fromString(text);
        CConnectedComponents components = registered(2);
        EXPECT_FALSE(components.fromXMLNode(parser.getRoot()));
        // A rejected read also clears the two vertices registered beforehand.
        EXPECT_EQ(components.getHighestSet(), 0);
        EXPECT_EQ(components.getNumComponents(), 0);
    }
}

TEST(CConnectedComponentsTest, AgreesWithUnionFindOnRandomMerges)
{
    std::mt19937 random(7);
    CConnectedComponents components;
    ReferenceSets reference;
    for (int step = 0; step < 2000; ++step)
    {
        // Each step registers the next id, then makes two random merges, which may pair a vertex
        // with itself or repeat an earlier merge.
        const int count = reference.add() + 1;
        components.registerVertex(count - 1);
        for (int m = 0; m < 2; ++m)
        {
            const int a = static_cast<int>(random() % count);
            const int b = static_cast<int>(random() % count);
            components.merge(a, b);
            reference.join(a, b);
        }
    }
    const int count = static_cast<int>(reference.parent.size());
    int roots = 0;
    for (int v = 0; v < count; ++v)
    {
        roots += reference.find(v) == v ? 1 : 0;
        const int other = static_cast<int>(random() % count);
        ASSERT_EQ(components.sameComponent(v, other), reference.find(v) == reference.find(other));
        // Each vertex must appear in the member list of the set it reports.
        const std::vector<int>& members = components.getSetMembers(components.getSet(v));
        ASSERT_NE(std::find(members.begin(), members.end(), v), members.end());
    }
    EXPECT_EQ(components.getNumComponents(), roots);
    std::size_t total = 0;
    // Members summed over all set numbers equal the vertex count, and every vertex was found in
    // its list, so each vertex appears in exactly one list.
    for (int set = 0; set < components.getHighestSet(); ++set)
    {
        total += components.getSetMembers(set).size();
    }
    EXPECT_EQ(total, static_cast<std::size_t>(count));
}
