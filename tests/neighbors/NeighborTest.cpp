/*
 * Checks the catalogue of neighbour-selection methods held by a Neighbor against a roadmap built
 * by hand. The fixture adds each vertex to a CGraph and registers it in CConnectedComponents.
 * `join` adds an edge and merges components, so the graph and the component sets stay in step.
 * `select` then asks one named method for the candidates of the most recent vertex. The tests
 * cover the catalogue defaults, how parameters and fields are tied together, and empty graphs.
 * They also cover distance ordering and per-component choice, and how the visibility-filtering
 * method keeps, discards or promotes the new vertex while counting rejections.
 */
#include "robots/RobotsTestSupport.h"

#include "neighbors/Neighbor.h"
#include "neighbors/NeighborCC.h"
#include "neighbors/NeighborVisibilitySampling.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

/// The point robot in a scene with one wall across the x axis at x = 5, and a roadmap built
/// by hand. The new vertex is always the last vertex added.
class NeighborTest : public RobotsTest
{
protected:
    void SetUp() override
    {
        RobotsTest::SetUp();
        ASSERT_NE(robots_->getActiveRobot(), nullptr);
        // The box spans x from 4.5 to 5.5 and ±10 in y and z. A straight motion between a vertex
        // left of x = 4.5 and one right of x = 5.5, with |y| < 10, crosses it.
        addObstacle(4.5f, -10.0f, -10.0f, 5.5f, 10.0f, 10.0f);
        // The Neighbor is built with pointers to the base fixture's log and to `components_`, so
        // both must outlive it.
        neighbors_ = std::make_unique<Neighbor>(log_.get(), &components_);
    }

    void TearDown() override
    {
        // Destroyed before the base teardown because it was built with `log_` from the base and
        // with `components_`.
        neighbors_.reset();
        RobotsTest::TearDown();
    }

    int addVertex(float x, float y, float z = 0.0f)
    {
        // The id equals the current vertex count, so ids run 0, 1, 2, … in insertion order, and
        // the last vertex sits at index count − 1.
        const int id = graph_.getNumVertices();
        const CVector configuration{x, y, z};
        graph_.addVertex(id, &configuration);
        // Every vertex starts in its own component set; only `join` merges sets.
        components_.registerVertex(id);
        return id;
    }

    void join(int a, int b)
    {
        // The edge weight is fixed at 1 whatever the distance. The edge and the merge are always
        // made together, so graph connectivity matches the component sets.
        graph_.addEdge(a, b, 1.0f);
        components_.merge(a, b);
    }

    Neighbor& method(const std::string& name)
    {
        // EXPECT_NE records a failure that names the method but does not end the test.
        auto* found = static_cast<Neighbor*>(neighbors_->findMethod(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }

    NeighborVisibilitySampling& visibility()
    {
        // Cast to the concrete type to reach the guard list and the rejection count.
        return static_cast<NeighborVisibilitySampling&>(method("Visibility filtering"));
    }

    /// The ids of the candidates `name` selects for the last vertex.
    std::vector<int> select(const std::string& name, bool queryVertex = false)
    {
        const CVertex& newVertex = *graph_.getVertex(graph_.getNumVertices() - 1);
        auto& metric = *metrics_->activeAs<Metric>();
        // Only ids are kept, in the order the method returned its candidates, so the comparisons
        // below check order as well as membership.
        std::vector<int> ids;
        for (const CVertex* vertex :
             method(name).getNeighbors(newVertex, graph_, metric, queryVertex))
            ids.push_back(vertex->getID());
        return ids;
    }

    CGraph graph_;
    CConnectedComponents components_;
    std::unique_ptr<Neighbor> neighbors_;
};

// Listed in catalogue order; the catalogue test compares each entry by index.
const char* const kMethodNames[] = {
    "Heuristic loop",        "Nearest-k", "Forest", "Visibility filtering", "Connected components",
    "Connected components-n"};

} // namespace

TEST_F(NeighborTest, CatalogueHoldsTheSixMethodsWithTheirInitialValues)
{
    struct Expected
    {
        float maxNeighbors;
        float maxDistance;
        float cycleFactor;
        bool edgesVerified;
        std::vector<std::string> parameters;
        std::vector<std::string> values;
    };
    // Rows follow kMethodNames. The fields list neighbours before distance, while the parameter
    // lists give "Max distance" first. So for Nearest-k the fields 5 and 20 appear as values
    // {"20", "5"}.
    const Expected expected[] = {
        {20,
         25,
         4,
         false,
         {"Max distance", "Max neighbors", "Factor for adding cycles"},
         {"25", "20", "4"}},
        {5, 20, 1, false, {"Max distance", "Max neighbors"}, {"20", "5"}},
        {15, 20, -1, false, {"Max distance", "Max neighbors"}, {"20", "15"}},
        {-1, -1, -1, true, {"Max distance", "Max neighbors"}, {"-1", "-1"}},
        {15,
         15,
         -1,
         true,
         {"Max distance", "Max neighbors", "Max trials per component"},
         {"15", "15", "1"}},
        {15,
         15,
         -1,
         true,
         {"Max distance", "Max neighbors", "Max trials per component"},
         {"15", "15", "3"}},
    };
    EXPECT_EQ(neighbors_->getName(), "Neighbor");
    ASSERT_EQ(neighbors_->getMethods().size(), std::size(kMethodNames));
    // The first catalogue entry is the one active at construction.
    EXPECT_EQ(neighbors_->getActiveNeighbor(), &method("Heuristic loop"));
    for (std::size_t i = 0; i < std::size(kMethodNames); ++i)
    {
        const auto& m = static_cast<const Neighbor&>(*neighbors_->getMethods()[i]);
        EXPECT_EQ(m.getName(), kMethodNames[i]);
        EXPECT_EQ(m.getMaxNeighbors(), expected[i].maxNeighbors) << kMethodNames[i];
        EXPECT_EQ(m.getMaxDistance(), expected[i].maxDistance) << kMethodNames[i];
        EXPECT_EQ(m.getCycleFactor(), expected[i].cycleFactor) << kMethodNames[i];
        EXPECT_EQ(m.edgesVerified(), expected[i].edgesVerified) << kMethodNames[i];
        EXPECT_EQ(m.getParameters().getParameterNames(), expected[i].parameters);
        EXPECT_EQ(m.getParameters().getParameterValues(), expected[i].values);
    }
    // The trial limit is also the third parameter value, "1" and "3", checked in the loop above.
    EXPECT_EQ(static_cast<NeighborCC&>(method("Connected components")).getMaxTrials(), 1);
    EXPECT_EQ(static_cast<NeighborCC&>(method("Connected components-n")).getMaxTrials(), 3);
}

TEST_F(NeighborTest, ParametersDriveTheFields)
{
    Neighbor& loop = method("Heuristic loop");
    // Setting the parameter string changes the field it backs.
    loop.getParameters().setParameter("Factor for adding cycles", "-1");
    EXPECT_EQ(loop.getCycleFactor(), -1.0f);

    Neighbor& forest = method("Forest");
    // The setters also rewrite the parameter strings, now with three decimals, in
    // distance-then-neighbours order.
    forest.setMaxNeighbors(50.0f);
    forest.setMaxDistance(-1.0f);
    EXPECT_EQ(forest.getMaxNeighbors(), 50.0f);
    EXPECT_EQ(forest.getMaxDistance(), -1.0f);
    EXPECT_EQ(forest.getParameters().getParameterValues(),
              (std::vector<std::string>{"-1.000", "50.000"}));
}

TEST_F(NeighborTest, AGraphHoldingOnlyTheNewVertexGivesNoCandidates)
{
    for (const char* name : kMethodNames)
    {
        // All three are reset for each method, so each starts from a one-vertex graph with no
        // guards left from the previous run.
        graph_.clear();
        components_.reset();
        neighbors_->reset();
        addVertex(0.0f, 0.0f);
        EXPECT_TRUE(select(name).empty()) << name;
        // Even visibility filtering keeps the lone vertex.
        EXPECT_EQ(graph_.getNumVertices(), 1) << name;
    }
    // The first vertex becomes a guard.
    neighbors_->reset();
    // After the reset, only this call adds guards, so the list holds just vertex 0.
    select("Visibility filtering");
    EXPECT_EQ(visibility().getGuards(), (std::vector<int>{0}));
    EXPECT_TRUE(
        neighbors_->getNeighbors(*graph_.getVertex(0), graph_, *metrics_->activeAs<Metric>(), false)
            .empty());
}

TEST_F(NeighborTest, NearestScanOrdersByDistanceWithoutTestingEdges)
{
    // Vertex i lies at distance i + 1; vertex 10 is behind the wall, vertex 11 beyond reach.
    for (int i = 0; i < 10; ++i)
        addVertex(-static_cast<float>(i + 1), 0.0f);
    // Distance 6.5 places vertex 10 between vertices 5 and 6 in the orderings below, although the
    // wall hides it.
    addVertex(6.5f, 0.0f);
    // At distance 30, vertex 11 is past every default maximum distance (25 for Heuristic loop, 20
    // for Forest).
    addVertex(-30.0f, 0.0f);
    // Vertices 0 and 1 share a component yet both appear in every list below.
    join(0, 1);
    addVertex(0.0f, 0.0f);

    // Eleven vertices within distance 10 — fewer than the neighbour limits of 20 and 15 — so only
    // distance excludes vertex 11.
    const std::vector<int> nearest{0, 1, 2, 3, 4, 5, 10, 6, 7, 8, 9};
    // k = 5 keeps k + 1 candidates.
    EXPECT_EQ(select("Nearest-k"), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(select("Heuristic loop"), nearest);
    EXPECT_EQ(select("Forest"), nearest);

    // With max distance 0 and the query flag set, vertex 11 is returned too, last.
    method("Forest").setMaxDistance(0.0f);
    std::vector<int> unlimited = nearest;
    unlimited.push_back(11);
    EXPECT_EQ(select("Forest", true), unlimited);
}

TEST_F(NeighborTest, ConnectedComponentsOffersTheNearestVisibleVertexOfEachComponent)
{
    // Component {0, 1} lies in the open, component {2, 3} behind the wall.
    addVertex(-3.0f, 0.0f);
    // Vertex 1 is √5 ≈ 2.24 away and vertex 0 is 3 away, so vertex 1 is the nearer member of its
    // component.
    addVertex(-2.0f, 1.0f);
    join(0, 1);
    // Both members lie past x = 5.5, so the wall hides every motion to them from the origin.
    addVertex(7.0f, 0.0f);
    addVertex(8.0f, 1.0f);
    join(2, 3);
    addVertex(0.0f, 0.0f);

    EXPECT_EQ(select("Connected components"), (std::vector<int>{1}));
    // A trial limit of 3 changes nothing here, because the first member tried in the open
    // component is already visible.
    EXPECT_EQ(select("Connected components-n"), (std::vector<int>{1}));
}

TEST_F(NeighborTest, ConnectedComponentsTriesAsManyMembersAsAllowed)
{
    // A block hides the two nearest members of component {1, 2, 3} from the origin; the
    // third is visible past its side. One trial per component still tries two members.
    addObstacle(2.5f, -0.5f, -0.5f, 3.0f, 0.5f, 0.5f);
    // Vertex 0 is alone in its component, at distance 6.
    addVertex(-6.0f, 0.0f);
    // Vertex 1 is at distance 4 and vertex 2 at about 4.005. Both motions pass x = 2.5 with |y| ≤
    // 0.125, through the block. Vertex 3 at distance 5 passes at y = 1.875, clear of it.
    addVertex(4.0f, 0.0f);
    addVertex(4.0f, 0.2f);
    addVertex(4.0f, 3.0f);
    join(1, 2);
    join(3, 2);
    addVertex(0.0f, 0.0f);

    // With a limit of 1, the component {1, 2, 3} contributes nothing, since vertex 3 lies past its
    // two hidden members. Visible vertex 0 is still offered.
    EXPECT_EQ(select("Connected components"), (std::vector<int>{0}));
    // Vertex 3 (distance 5) comes before vertex 0 (distance 6), matching distance order.
    EXPECT_EQ(select("Connected components-n"), (std::vector<int>{3, 0}));
    // The string "-1" lifts the limit and gives the same result as three trials.
    method("Connected components").getParameters().setParameter("Max trials per component", "-1");
    EXPECT_EQ(select("Connected components"), (std::vector<int>{3, 0}));
}

TEST_F(NeighborTest, ConnectedComponentsVisitsEveryNonEmptySet)
{
    // After the merges the components are the sets 1, 3 and 4 (the new vertex): a loop over
    // the first three set numbers would miss set 3.
    addVertex(-2.0f, 0.0f);
    addVertex(-3.0f, 0.0f);
    addVertex(0.0f, 1.5f);
    addVertex(0.0f, 3.0f);
    join(0, 1);
    join(2, 3);
    addVertex(0.0f, 0.0f);
    // The three components are {0, 1}, {2, 3} and the new vertex alone.
    ASSERT_EQ(components_.getNumComponents(), 3);
    ASSERT_FALSE(components_.getSetMembers(3).empty());

    // Vertex 2 at (0, 1.5), distance 1.5, is nearest in {2, 3}. Vertex 0 at distance 2 is nearest
    // in {0, 1}. The new vertex's own set adds nothing.
    EXPECT_EQ(select("Connected components"), (std::vector<int>{2, 0}));
}

TEST_F(NeighborTest, VisibilityConnectorJoinsGuardsOfTwoComponents)
{
    addVertex(-3.0f, 0.0f);
    addVertex(2.0f, 0.0f);
    addVertex(0.0f, 0.0f);

    // The new vertex sees guards in two different components. It is kept as a connector, and its
    // candidates come nearest first: 1 at distance 2, then 0 at distance 3.
    EXPECT_EQ(select("Visibility filtering"), (std::vector<int>{1, 0}));
    // The connector itself is not added to the guard list.
    EXPECT_EQ(visibility().getGuards(), (std::vector<int>{0, 1}));
    EXPECT_EQ(visibility().getRejectionCount(), 0);
    EXPECT_EQ(graph_.getNumVertices(), 3);
}

TEST_F(NeighborTest, VisibilityDiscardsVerticesThatSeeOneComponent)
{
    addVertex(-3.0f, 0.0f);
    addVertex(-2.0f, 1.0f);
    join(0, 1);

    // Both guards are seen, but they belong to one component.
    addVertex(0.0f, 0.0f);
    EXPECT_TRUE(select("Visibility filtering").empty());
    // Seeing only one component, the new vertex is removed from the graph, leaving two vertices.
    EXPECT_EQ(graph_.getNumVertices(), 2);
    EXPECT_EQ(components_.getHighestSet(), 2);
    // The count rises by 1 for each discarded vertex (1, then 2) and falls back to 0 whenever a
    // vertex becomes a guard.
    EXPECT_EQ(visibility().getRejectionCount(), 1);
    // The removed vertex freed index 2, so this vertex takes id 2 again.
    addVertex(0.0f, 1.0f);
    EXPECT_TRUE(select("Visibility filtering").empty());
    EXPECT_EQ(graph_.getNumVertices(), 2);
    EXPECT_EQ(visibility().getRejectionCount(), 2);

    // Behind the wall no guard is seen: the vertex stays as a new guard.
    addVertex(7.0f, 0.0f);
    EXPECT_TRUE(select("Visibility filtering").empty());
    EXPECT_EQ(graph_.getNumVertices(), 3);
    EXPECT_EQ(visibility().getGuards(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(visibility().getRejectionCount(), 0);

    // From (0, −1), guards 0 and 1 are in view and guard 2 is behind the wall. That is one
    // component, so this vertex is discarded too.
    addVertex(0.0f, -1.0f);
    EXPECT_TRUE(select("Visibility filtering").empty());
    EXPECT_EQ(visibility().getRejectionCount(), 1);

    // A query vertex becomes a guard without looking.
    addVertex(0.0f, -1.0f);
    EXPECT_TRUE(select("Visibility filtering", true).empty());
    EXPECT_EQ(visibility().getGuards(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(visibility().getRejectionCount(), 0);

    // reset clears the guards and the count even when the count was set from outside.
    visibility().setRejectionCount(5);
    neighbors_->reset();
    EXPECT_TRUE(visibility().getGuards().empty());
    EXPECT_EQ(visibility().getRejectionCount(), 0);
}

TEST_F(NeighborTest, VisibilityIgnoresGuardsBeyondTheMaximumDistance)
{
    addVertex(-3.0f, 0.0f);
    addVertex(2.0f, 0.0f);
    addVertex(0.0f, 0.0f);
    // Guard 0 is 3 away and guard 1 is 2 away, so a limit of 2.5 leaves only guard 1 within range.
    visibility().setMaxDistance(2.5f);

    // Only guard 1 is near enough: the vertex sees one component and is discarded.
    EXPECT_TRUE(select("Visibility filtering").empty());
    EXPECT_EQ(graph_.getNumVertices(), 2);

    // At 1.5 neither guard is within range, so the unobstructed vertex at the origin becomes guard
    // 2.
    visibility().setMaxDistance(1.5f);
    addVertex(0.0f, 0.0f);
    EXPECT_TRUE(select("Visibility filtering").empty());
    EXPECT_EQ(graph_.getNumVertices(), 3);
    EXPECT_EQ(visibility().getGuards(), (std::vector<int>{0, 1, 2}));
}
