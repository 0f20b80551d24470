/*
 * Tests the query record through the shared component fixture: reading and writing queries as XML,
 * validating them against the active robot, and inserting them into the roadmap graph. Each test
 * fills the record with `addQuery` or `readQueries`, then inspects `getConfigurations()`, where
 * starts and goals alternate, so entry 2k is the start of query k and entry 2k+1 its goal.
 * Validation may delete queries, log counted messages or resize rope configurations. Insertion
 * depends on the selected adding method, and free-flying robots turn stored Euler angles into a
 * quaternion on the way into the graph.
 */
#include "support/ComponentsTestSupport.h"

#include "queries/Queries.h"
#include "queries/QueryAdding.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"
#include "util/XMLNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

/// Free space on either side of the corridor block, and a point inside the block.
const CVector kFreeLeft{-18.0f, -15.0f, 0.0f};
const CVector kFreeRight{18.0f, -15.0f, 0.0f};
// Used as a start or goal to make a query collide during `validate`, while the two free points let
// the others pass.
const CVector kInsideBlock{0.0f, 10.0f, 0.0f};

class QueriesTest : public ComponentsTest
{
protected:
    // The record under test, owned by the fixture's components; every call in a test reaches the
    // same object.
    Queries& queries() { return *components_->getQueries(); }
    // Validation is always checked against the currently active robot, so a test that loads
    // another robot sees that robot here afterwards.
    Robot* activeRobot() { return components_->getRobot()->getActiveRobot(); }

    // An `ASSERT` inside a void helper ends only the helper, so a failed read does not stop the
    // calling test; it is still recorded as a failure.
    void readQueries(const std::string& element)
    {
        const XMLParser parser = XMLParser::fromString(element);
        ASSERT_TRUE(queries().fromXMLNode(parser.getRoot()));
    }

    // The selected method decides what `insertQueries` returns: nothing in the construction step,
    // the new vertex ids in the query phase.
    void selectAdding(const std::string& method)
    {
        ASSERT_TRUE(components_->getQueryAdding()->selectMethod(method));
    }
};

// Every `Param` is named "v" because reading ignores names; for example {"1", "2"} gives
// `<Configuration><Param name="v" value="1"/><Param name="v" value="2"/></Configuration>`.
std::string configuration(const std::vector<std::string>& values)
{
    std::string text = "<Configuration>";
    for (const std::string& value : values)
        text += "<Param name=\"v\" value=\"" + value + "\"/>";
    return text + "</Configuration>";
}

// Passing "" leaves a `Start` or `Goal` element with no configuration inside it, which reading
// treats as incomplete.
std::string query(const std::string& start, const std::string& goal)
{
    return "<Query><Start>" + start + "</Start><Goal>" + goal + "</Goal></Query>";
}

} // namespace

// Five elements are read. The first has an unknown element name, a `nr` attribute and its goal
// before its start, and is kept. The next three lack a goal configuration, lack a goal, or hold a
// `Param` without a value, and are dropped. The last has an empty start and is kept.
TEST_F(QueriesTest, ReadingIgnoresNamesAndNumbersAndSkipsIncompleteQueries)
{
    const std::string good = configuration({"1", "2", "3.5"});
    readQueries("<Queries>"
                "<Whatever nr=\"7\"><Goal>" +
                configuration({"4", "5", "6"}) + "</Goal><Start>" + good + "</Start></Whatever>" +
                query(good, "") +                              // goal without configuration
                "<Query><Start>" + good + "</Start></Query>" + // no goal
                query(good, "<Configuration><Param name=\"x\"/></Configuration>") +
                query("<Configuration/>", good) + "</Queries>");

    // The incomplete ones are skipped; an empty configuration is a (wrong-sized) query.
    ASSERT_EQ(queries().getNumQueries(), 2u);
    EXPECT_TRUE(queries().getConfigurations()[0].equals(CVector{1, 2, 3.5f}));
    EXPECT_TRUE(queries().getConfigurations()[1].equals(CVector{4, 5, 6}));
    // Entry 2 is the start of the second kept query, read from an empty `<Configuration/>`; it is
    // only rejected later by `validate`.
    EXPECT_TRUE(queries().getConfigurations()[2].empty());

    // Reading again replaces what was there.
    readQueries("<Queries/>");
    // An empty `Queries` element clears the record rather than adding nothing to it.
    EXPECT_EQ(queries().getNumQueries(), 0u);
}

TEST_F(QueriesTest, WritingNumbersQueriesFromOneAndNamesValuesAfterTheDofs)
{
    queries().addQuery(CVector{1, 2, 3}, CVector{4.0004f, 5, 6});
    queries().addQuery(CVector{7, 8, 9}, CVector{10, 11, 12});
    std::unique_ptr<XMLNode> element(queries().toXMLNode(false));

    ASSERT_EQ(element->getName(), "Queries");
    const auto written = element->getChildren("Query");
    ASSERT_EQ(written.size(), 2u);
    // The `nr` attribute counts from 1 although queries are indexed from 0 elsewhere.
    EXPECT_EQ(written[0]->getAttributes("nr").front()->second, "1");
    EXPECT_EQ(written[1]->getAttributes("nr").front()->second, "2");
    const XMLNode* goal =
        written[0]->getChildren("Goal").front()->getChildren("Configuration").front();
    const auto params = goal->getChildren("Param");
    ASSERT_EQ(params.size(), 3u);
    // For this robot the first value is named "point" rather than the "v" names used when reading.
    EXPECT_EQ(params[0]->getAttributes("name").front()->second, "point");
    // The value is written with enough digits to keep 4.0004 and not round it to 4.
    EXPECT_EQ(params[0]->getAttributes("value").front()->second, "4.0004");

    // Read back into the same record: the same configurations.
    queries().fromXMLNode(element.get());
    ASSERT_EQ(queries().getNumQueries(), 2u);
    EXPECT_TRUE(queries().getConfigurations()[3].equals(CVector{10, 11, 12}));
}

TEST_F(QueriesTest, WritingKeepsValuesTheRobotDoesNotDescribe)
{
    // A four-value start and a one-value goal fit no robot; writing and reading must still keep
    // every value unchanged.
    queries().addQuery(CVector{1, 2, 3, 4}, CVector{1});
    std::unique_ptr<XMLNode> element(queries().toXMLNode(false));
    queries().fromXMLNode(element.get());
    ASSERT_EQ(queries().getNumQueries(), 1u);
    EXPECT_TRUE(queries().getConfigurations()[0].equals(CVector{1, 2, 3, 4}));
    EXPECT_TRUE(queries().getConfigurations()[1].equals(CVector{1}));
}

TEST_F(QueriesTest, WrongSizedQueriesAreAllDeleted)
{
    // The first query is right; the wrong size of the second alone deletes both.
    queries().addQuery(kFreeLeft, kFreeRight);
    queries().addQuery(kFreeLeft, CVector{1, 2});
    // One wrong-sized query makes `validate` return false and delete the whole record, not just
    // that query, logging `kInvalidMessage` once.
    EXPECT_FALSE(queries().validate(activeRobot()));
    EXPECT_EQ(queries().getNumQueries(), 0u);
    EXPECT_EQ(messages(), std::vector<std::string>{Queries::kInvalidMessage});

    // Without queries there is nothing to validate and nothing to say.
    components_->getLog()->clear();
    // An empty record also returns false, but logs nothing.
    EXPECT_FALSE(queries().validate(activeRobot()));
    EXPECT_TRUE(messages().empty());
}

TEST_F(QueriesTest, CollidingQueriesAreDeletedWithACountedMessage)
{
    struct Case
    {
        int colliding;
        std::vector<std::string> expectedMessages;
    };
    // The message counts the deleted queries and switches between singular and plural forms; no
    // collisions means no message.
    const Case cases[] = {
        {0, {}},
        {1, {"1 query collides. It has been deleted!"}},
        {2, {"2 queries collide. They have been deleted!"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colliding);
        components_->getLog()->clear();
        queries().clearQueries(true);
        // Three queries; the first `colliding` of them start or end inside the block.
        for (int i = 0; i < 3; ++i)
        {
            const bool collides = i < c.colliding;
            // Even-indexed colliding queries start inside the block and odd-indexed ones end
            // there, so both endpoints are checked; with 2 colliding, query 0 starts and query 1
            // ends in the block.
            queries().addQuery(collides && i % 2 == 0 ? kInsideBlock : kFreeLeft,
                               collides && i % 2 == 1 ? kInsideBlock : kFreeRight);
        }
        // `validate` stays true while at least one query survives the deletion.
        EXPECT_TRUE(queries().validate(activeRobot()));
        EXPECT_EQ(messages(), c.expectedMessages);
        EXPECT_EQ(queries().getNumQueries(), static_cast<std::size_t>(3 - c.colliding));
    }

    // All colliding: nothing remains.
    components_->getLog()->clear();
    queries().clearQueries(true);
    queries().addQuery(kInsideBlock, kFreeRight);
    // With every query deleted, `validate` reports false.
    EXPECT_FALSE(queries().validate(activeRobot()));
    EXPECT_EQ(queries().getNumQueries(), 0u);
}

TEST_F(QueriesTest, RopeQueriesArePaddedOrCutToTheSegmentCount)
{
    // Three segments give the rope nine configuration values, which the assertion below confirms.
    readFamily(*components_->getRobot(), "<Robot name=\"Rope\" Number_of_segments=\"3\"/>");
    activeRobot()->reset(PRM_EVENT_ENVIRONMENT);
    ASSERT_EQ(activeRobot()->getInfo()->getRobotType(), RobotType::Rope);
    ASSERT_EQ(activeRobot()->getInfo()->getConfigSize(), 9);

    // Start and goal of different lengths are each fitted to nine values; the new values
    // repeat the value two places before them.
    queries().addQuery(CVector{-18, -15, 0, 0.1f, 0.2f, 0.3f, 0.4f},
                       CVector{18, -15, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f});
    // Start has 7 values, so entries 7 and 8 copy entries 5 and 6 (0.3, 0.4). Goal has 11 values
    // and is cut after the ninth (0.6).
    EXPECT_TRUE(queries().validate(activeRobot())) << ::testing::PrintToString(messages());
    ASSERT_EQ(queries().getNumQueries(), 1u);
    EXPECT_TRUE(queries().getConfigurations()[0].equals(
        CVector{-18, -15, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.4f}));
    EXPECT_TRUE(queries().getConfigurations()[1].equals(
        CVector{18, -15, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
}

TEST_F(QueriesTest, InsertingAddsVerticesAndListsThemOnlyForTheQueryPhase)
{
    queries().addQuery(kFreeLeft, kFreeRight);
    queries().addQuery(kFreeRight, kFreeLeft);
    CGraph& graph = *components_->getGraph();
    CConnectedComponents& connected = *components_->getConnectedComponents();

    // With this method insertion returns an empty list, even though it still adds the vertices to
    // the graph.
    selectAdding("In construction step");
    EXPECT_FALSE(queries().allConnected()); // not inserted yet
    // Vertices are added in query order, start then goal: query 0 gets 0 and 1, query 1 gets 2 and
    // 3, each in its own component.
    EXPECT_TRUE(queries().insertQueries(&graph, false).empty());
    EXPECT_EQ(graph.getNumVertices(), 4);
    EXPECT_EQ(connected.getNumComponents(), 4);
    EXPECT_EQ(queries().getStartVertices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(queries().getGoalVertices(), (std::vector<int>{1, 3}));
    EXPECT_TRUE(graph.getVertex(1)->getConfiguration().equals(kFreeRight));

    int start = 0;
    int goal = 0;
    // `getQuery` gives the vertex ids of a query; index 2 is past the two queries and returns
    // false.
    EXPECT_TRUE(queries().getQuery(1, start, goal));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(goal, 3);
    EXPECT_FALSE(queries().getQuery(2, start, goal));

    EXPECT_FALSE(queries().allConnected());
    connected.merge(0, 1);
    // `allConnected` needs every query's start and goal in one component; after merging 0 and 1
    // only the first query is joined.
    EXPECT_FALSE(queries().allConnected());
    EXPECT_FALSE(queries().insertedConnected());
    connected.merge(2, 3);
    EXPECT_TRUE(queries().allConnected());
    EXPECT_TRUE(queries().insertedConnected());

    // The vertices are forgotten, the configurations kept.
    queries().clearQueries(false);
    EXPECT_FALSE(queries().allConnected());
    EXPECT_TRUE(queries().insertedConnected());
    EXPECT_EQ(queries().getNumQueries(), 2u);

    selectAdding("In query phase");
    // The kept configurations are inserted again as new vertices after the four already in the
    // graph, and this method returns their ids.
    EXPECT_EQ(queries().insertQueries(&graph, false), (std::vector<int>{4, 5, 6, 7}));
}

TEST_F(QueriesTest, FreeFlyingQueriesEnterTheRoadmapWithAQuaternion)
{
    ASSERT_TRUE(components_->getRobot()->addRobotFile("../robots/rigid_body.xml"));
    ASSERT_EQ(activeRobot()->getInfo()->getRobotType(), RobotType::Freeflying);

    // The last three values are Euler angles; the record keeps them as given after validation.
    const CVector start{-18, -15, 0, 0.5f, 0.25f, 1.0f};
    queries().addQuery(start, CVector{18, -15, 0, 0, 0, 0});
    EXPECT_TRUE(queries().validate(activeRobot())) << ::testing::PrintToString(messages());
    // The stored form keeps its angles.
    EXPECT_TRUE(queries().getConfigurations()[0].equals(start));

    CGraph& graph = *components_->getGraph();
    queries().insertQueries(&graph, false);
    const CVector& inserted = graph.getVertex(0)->getConfiguration();
    // In the graph the three angles become a four-value quaternion placed after the position: x,
    // y, z, w from `fromEuler`.
    ASSERT_EQ(inserted.size(), 7u);
    const Quaternion expected = fromEuler(0.5f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(inserted[0], -18.0f);
    EXPECT_FLOAT_EQ(inserted[3], expected.x);
    EXPECT_FLOAT_EQ(inserted[6], expected.w);

    // Written with the quaternion's angle names.
    std::unique_ptr<XMLNode> element(queries().toXMLNode(false));
    const auto params = element->getChildren("Query")
                            .front()
                            ->getChildren("Start")
                            .front()
                            ->getChildren("Configuration")
                            .front()
                            ->getChildren("Param");
    // Written output has six values again, with the angles named rx to rz rather than "v".
    ASSERT_EQ(params.size(), 6u);
    EXPECT_EQ(params[3]->getAttributes("name").front()->second, "rx");
    EXPECT_EQ(params[5]->getAttributes("name").front()->second, "rz");
    EXPECT_EQ(params[5]->getAttributes("value").front()->second, "1");
}

// A configuration may give its rotation as the quaternion the roadmap uses: it enters the
// roadmap exactly as given and is written back in its own form, next to one given as angles.
TEST_F(QueriesTest, QueriesMayGiveTheirRotationAsAQuaternion)
{
    ASSERT_TRUE(components_->getRobot()->addRobotFile("../robots/rigid_body.xml"));
    // `rotation="quaternion"` makes the record take the last four values as qx, qy, qz and qw,
    // here 0, 0.6, 0 and 0.8.
    const std::string quaternionStart =
        "<Configuration rotation=\"quaternion\"><Param name=\"v0\" value=\"-18\"/>"
        "<Param name=\"v1\" value=\"-15\"/><Param name=\"v2\" value=\"0\"/>"
        "<Param name=\"qx\" value=\"0\"/><Param name=\"qy\" value=\"0.6\"/>"
        "<Param name=\"qz\" value=\"0\"/><Param name=\"qw\" value=\"0.8\"/></Configuration>";
    readQueries("<Queries>" +
                query(quaternionStart, configuration({"18", "-15", "0", "0", "0", "1"})) +
                "</Queries>");
    ASSERT_TRUE(queries().validate(activeRobot())) << ::testing::PrintToString(messages());

    CGraph& graph = *components_->getGraph();
    queries().insertQueries(&graph, false);
    // The quaternion start enters the graph unchanged, while the goal's angles are converted with
    // `fromEuler`.
    EXPECT_TRUE(
        graph.getVertex(0)->getConfiguration().equals(CVector{-18, -15, 0, 0, 0.6f, 0, 0.8f}));
    const Quaternion goal = fromEuler(0, 0, 1);
    EXPECT_TRUE(graph.getVertex(1)->getConfiguration().equals(
        CVector{18, -15, 0, goal.x, goal.y, goal.z, goal.w}));

    std::unique_ptr<XMLNode> element(queries().toXMLNode(false));
    const XMLNode* written = element->getChildren("Query").front();
    const XMLNode* start =
        written->getChildren("Start").front()->getChildren("Configuration").front();
    const XMLNode* angles =
        written->getChildren("Goal").front()->getChildren("Configuration").front();
    // Only the quaternion start carries the `rotation` attribute when written; the angle goal has
    // none and keeps its rz name.
    ASSERT_EQ(start->getAttributes("rotation").size(), 1u);
    EXPECT_EQ(start->getAttributes("rotation").front()->second, "quaternion");
    EXPECT_TRUE(angles->getAttributes("rotation").empty());
    const auto params = start->getChildren("Param");
    ASSERT_EQ(params.size(), 7u);
    EXPECT_EQ(params[4]->getAttributes("name").front()->second, "qy");
    EXPECT_EQ(params[4]->getAttributes("value").front()->second, "0.6");
    EXPECT_EQ(angles->getChildren("Param")[5]->getAttributes("name").front()->second, "rz");

    // A quaternion configuration of angles' size is no configuration of the robot; a format
    // that is not known skips its query with a message.
    readQueries("<Queries>" +
                query("<Configuration rotation=\"quaternion\"><Param value=\"-18\"/>"
                      "<Param value=\"-15\"/><Param value=\"0\"/><Param value=\"0\"/>"
                      "<Param value=\"0\"/><Param value=\"0\"/></Configuration>",
                      configuration({"18", "-15", "0", "0", "0", "1"})) +
                "</Queries>");
    // Six values marked as a quaternion fail the size check and cause the usual invalid-query
    // deletion.
    EXPECT_FALSE(queries().validate(activeRobot()));
    EXPECT_EQ(messages().back(), Queries::kInvalidMessage);
    readQueries("<Queries>" +
                query("<Configuration rotation=\"degrees\"><Param value=\"1\"/></Configuration>",
                      configuration({"18", "-15", "0", "0", "0", "1"})) +
                "</Queries>");
    // An unknown rotation format drops its query while reading, before `validate`, and logs
    // `kUnknownRotationMessage`.
    EXPECT_EQ(queries().getNumQueries(), 0u);
    EXPECT_EQ(messages().back(), Queries::kUnknownRotationMessage);
}

TEST_F(QueriesTest, RemovingAQueryDeletesItsPairOnly)
{
    queries().addQuery(CVector{1}, CVector{2});
    queries().addQuery(CVector{3}, CVector{4});
    // Index 5 is past both queries; the final count of one shows that this call removes nothing.
    queries().removeQuery(5);
    queries().removeQuery(0);
    ASSERT_EQ(queries().getNumQueries(), 1u);
    // Removing query 0 moves query 1 to the front, so entry 0 is now its start.
    EXPECT_TRUE(queries().getConfigurations()[0].equals(CVector{3}));
}
