/*
 * Tests the PRM planner as a whole: how its base directory is found, lookup of families by exact
 * name, the stop request across a reset, the messages left by failed loads, the layout of the
 * problem document, and the path and graph file formats. Each test builds its own PRM(false), so
 * no state carries over from one test to the next. The file tests write their input with
 * std::ofstream, load it, save it again and then compare either the exact text or the values read
 * back. PRMFilesTest adds a read helper on top of a temporary-directory fixture whose path() names
 * files inside that directory.
 */
#include "planner/PRM.h"

#include "TemporaryDirectoryTest.h"
#include "core/PRMComponent.h"
#include "core/Statistic.h"
#include "util/Quaternion.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

using namespace planex;

namespace
{

TEST(PRMTest, BaseDirectoryIsTheParentOfTheExecutablesDirectory)
{
    // Each case pairs an executable with the parent of its folder, plus a trailing slash. Both
    // "/bin/planex" and "/planex" give "/", because the root has no parent above it.
    const struct
    {
        const char* executable;
        const char* expected;
    } cases[] = {
        {"/repo/build/bin/planex", "/repo/build/"},
        {"/bin/planex", "/"},
        {"/planex", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PRM::baseDirectoryOf(c.executable), c.expected) << c.executable;

    // The live planner must derive the same directory from the running test binary, which is read
    // through the /proc/self/exe link.
    PRM prm(false);
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(prm.getBaseDirectory(), self.parent_path().parent_path().string() + "/");
}

TEST(PRMTest, GetComponentMatchesFamilyNamesExactly)
{
    PRM prm(false);
    // Family names as getComponent takes them, with blanks. The problem document writes some of
    // them with underscores instead.
    const char* families[] = {
        "Construction",  "Robot",         "Sampling",     "Neighbor",    "Metric",
        "Local planner", "Adding method", "Optimization", "Termination", "Graph construction"};
    for (const char* name : families)
    {
        PRMComponent* family = prm.getComponent(name);
        ASSERT_NE(family, nullptr) << name;
        EXPECT_EQ(family->getName(), name);
    }
    // The underscored form, another letter case, an unknown family and the empty string all give
    // null, so matching is exact.
    for (const char* name : {"Local_planner", "local planner", "Queries", ""})
        EXPECT_EQ(prm.getComponent(name), nullptr) << name;
}

TEST(PRMTest, StopRequestedWhileIdleStaysUntilReset)
{
    // With no run in progress, nothing ends a run that could clear the request; only reset clears
    // it.
    PRM prm(false);
    EXPECT_FALSE(prm.isRunning());
    prm.requestStop();
    EXPECT_TRUE(prm.isStopRequested());
    EXPECT_FALSE(prm.isRunning());
    prm.reset(PRM_EVENT_CONSTRUCTION);
    EXPECT_FALSE(prm.isStopRequested());
}

TEST(PRMTest, LoadXMLReportsFilesItCannotUse)
{
    // The folder has a fixed name; it is created if it is absent and removed when the test ends.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "planex_prm_test";
    std::filesystem::create_directories(dir);
    const std::string notProblem = (dir / "other.xml").string();
    // A well-formed XML file whose root is not a problem document, so the load gets past opening
    // the file and fails on the kind of document.
    std::ofstream(notProblem) << "<Graph/>\n";

    // Each case gives a file and the exact list of messages it leaves. The ".txt" name and the
    // missing file give only the opening error. The other document first reports its kind and then
    // gives the same opening error.
    const struct
    {
        std::string file;
        std::vector<std::string> messages;
    } cases[] = {
        {"problem.txt", {"Error opening 'problem.txt '."}},
        {(dir / "missing.xml").string(),
         {"Error opening '" + (dir / "missing.xml").string() + " '."}},
        {notProblem, {"This is no 'Single run' file.", "Error opening '" + notProblem + " '."}},
    };
    for (const auto& c : cases)
    {
        PRM prm(false);
        // A pending stop is set before loading, to show that loadXML resets the planner even when
        // the load fails.
        prm.requestStop();
        EXPECT_FALSE(prm.loadXML(c.file));
        EXPECT_EQ(prm.getMessages(), c.messages);
        // The load reset the planner, so a following construction would run normally.
        EXPECT_FALSE(prm.isStopRequested());
        // Messages pile up across calls until clearMessages empties them.
        prm.clearMessages();
        EXPECT_TRUE(prm.getMessages().empty());
    }
    std::filesystem::remove_all(dir);
}

TEST(PRMTest, ProblemDocumentHasInfoSceneAndPrmInOrder)
{
    PRM prm(false);
    // The false argument gives the problem form; the catalogue form is toXMLNode(true). The caller
    // owns the returned node, which is why it is held in a unique_ptr.
    std::unique_ptr<XMLNode> problem(prm.toXMLNode(false));
    ASSERT_EQ(problem->getName(), "Problem");
    const auto children = problem->getChildren();
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0]->getName(), "Info");
    EXPECT_EQ(children[1]->getName(), "Scene");
    EXPECT_EQ(children[2]->getName(), "Prm");

    // Info holds exactly three Param children, in the order date, time, author. The date's value
    // is checked only by its length: ten characters for dd-mm-yyyy.
    const auto info = children[0]->getChildren("Param");
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0]->getAttributes("name").front()->second, "date");
    const std::string date = info[0]->getAttributes("value").front()->second;
    EXPECT_EQ(date.size(), 10u); // dd-mm-yyyy
    EXPECT_EQ(info[1]->getAttributes("name").front()->second, "time");
    EXPECT_EQ(info[2]->getAttributes("name").front()->second, "author");

    const auto scene = children[1]->getChildren();
    ASSERT_EQ(scene.size(), 2u);
    EXPECT_EQ(scene[0]->getName(), "Construction");
    EXPECT_EQ(scene[1]->getName(), "Robot");
    // Prm holds eight families. Positions 3, 4 and 7 are the ones whose element names use
    // underscores where the family names have blanks.
    const auto prmFamilies = children[2]->getChildren();
    ASSERT_EQ(prmFamilies.size(), 8u);
    EXPECT_EQ(prmFamilies[3]->getName(), "Local_planner");
    EXPECT_EQ(prmFamilies[4]->getName(), "Adding_method");
    EXPECT_EQ(prmFamilies[7]->getName(), "Graph_construction");
}

} // namespace

namespace
{

TEST(PRMProblemFileTest, FamilySettingsRoundTripThroughAProblemFile)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "planex_prm_rt";
    std::filesystem::create_directories(dir);
    // The upper-case ".XML" extension still loads.
    const std::string file = (dir / "Problem.XML").string();
    {
        PRM source(false);
        // Only three of the method's parameters are set. After the round trip this method must be
        // the active Construction method of the loaded planner.
        source.getComponent("Construction")
            ->setMethodParameters("Load from file",
                                  {"Filename", "Create bounding box", "Size of workspace"},
                                  {"../scenes/Maze.xml", "no", "30 30"}, true);
        source.saveXML(file);
    }
    PRM target(false);
    ASSERT_TRUE(target.loadXML(file))
        << (target.getMessages().empty() ? "" : target.getMessages()[0]);
    const PRMComponent* method = target.getComponent("Construction")->getActiveMethod();
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->getName(), "Load from file");
    // Values come back in the parameters' own order, not the order they were set: the workspace
    // size first, then the file name and the bounding-box flag, then two parameters that were not
    // set, holding "" and "1".
    EXPECT_EQ(method->getParameters().getParameterValues(),
              (std::vector<std::string>{"30 30", "../scenes/Maze.xml", "no", "", "1"}));

    // Every family of the catalogue form lists each method once and marks one active.
    std::unique_ptr<XMLNode> catalogue(target.toXMLNode(true));
    // In the catalogue form every method is listed. The count below adds up the children that
    // carry an "active" attribute, and a family without methods must have none.
    for (const char* section : {"Scene", "Prm"})
        for (const XMLNode* family : catalogue->getChildren(section).at(0)->getChildren())
        {
            int active = 0;
            for (const XMLNode* child : family->getChildren())
                active += child->getAttributes("active").size();
            EXPECT_EQ(active, family->getChildren().empty() ? 0 : 1) << family->getName();
        }
    std::filesystem::remove_all(dir);
}

TEST(PRMProblemFileTest, CreateEnvironmentReportsAMissingScene)
{
    PRM prm(false);
    // The scene file named here does not exist, so the failure shows up only in createEnvironment,
    // not when the parameters are set.
    prm.getComponent("Construction")
        ->setMethodParameters("Load from file", {"Filename"}, {"no/such/scene.xml"}, true);
    prm.createEnvironment();
    ASSERT_EQ(prm.getMessages().size(), 1u);
    // rfind(prefix, 0) == 0 tests for a prefix: the text after the error code is not pinned.
    EXPECT_EQ(
        prm.getMessages().front().rfind("Error loading file no/such/scene.xml (FILE_ERROR: ", 0),
        0u)
        << prm.getMessages().front();
}

} // namespace

namespace
{

class PRMFilesTest : public planex::testing::TemporaryDirectoryTest
{
protected:
    static std::string read(const std::string& file)
    {
        std::ifstream input(file);
        // Reads the whole file into a string; a file that cannot be opened gives an empty string.
        return std::string(std::istreambuf_iterator<char>(input), {});
    }
};

TEST_F(PRMFilesTest, PathsRoundTripExactly)
{
    PRM prm(false);
    // With no path loaded, savePath still writes an empty Path element and reports success.
    EXPECT_TRUE(prm.savePath(path("empty.xml")));
    EXPECT_EQ(read(path("empty.xml")), "<Path/>\n");

    // Any root and any child names are read; only the first attribute matters.
    std::ofstream(path("other.xml"))
        << "<Route><A value=\"1 2.00049 3\"/><B v=\"-4 5 6\"/></Route>\n";
    // Each node is read from its element's first attribute, whatever that attribute is called. The
    // value 2.00049 shows that the saved text keeps the float exactly as it was read.
    ASSERT_TRUE(prm.loadPath(path("other.xml")));
    ASSERT_EQ(prm.getPath().size(), 2u);
    EXPECT_TRUE(prm.savePath(path("saved.xml")));
    EXPECT_EQ(read(path("saved.xml")), "<Path>\n  <Node value=\"1 2.00049 3\"/>\n"
                                       "  <Node value=\"-4 5 6\"/>\n</Path>\n");

    // A file without a document leaves the current path as it was.
    EXPECT_FALSE(prm.loadPath(path("missing.xml")));
    EXPECT_EQ(prm.getPath().size(), 2u);
}

// A path file for the problem's robot: each configuration must be one of the robot's, or
// the motions between them (measured, optimized and checked step by step) never end; and
// the robot must be able to follow it (a motion through an obstacle is refused).
TEST_F(PRMFilesTest, PathsOutsideTheRobotsRangesAreRefused)
{
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/rope.xml"));
    prm.createEnvironment();
    // With "Load from file" as the adding method, queryPRM reads path.xml as its path. The file is
    // rewritten for each case before the query runs.
    ASSERT_TRUE(
        prm.getComponent("Adding method")
            ->setMethodParameters("Load from file", {"Filename"}, {path("path.xml")}, true));
    // Each case is a two-node path and whether the query accepts it. The refused ones include a
    // huge value, an out-of-range last value, an end position differing from the accepted case, a
    // NaN, five values instead of six, unparsable text, a node without a value, and a file with no
    // nodes.
    const struct
    {
        const char* nodes;
        bool accepted;
    } cases[] = {
        {R"(<Node value="-15 0 0 0 0 0"/><Node value="-14 0 0 0.5 -0.5 0"/>)", true},
        {R"(<Node value="-15 0 0 0 0 0"/><Node value="1e30 0 0 0 0 0"/>)", false},
        {R"(<Node value="-15 0 0 0 0 0"/><Node value="15 0 0 0 0 7"/>)", false},
        {R"(<Node value="-15 0 0 0 0 0"/><Node value="15 0 0 0.5 -0.5 0"/>)", false},
        {R"(<Node value="-15 0 0 0 0 0"/><Node value="15 nan 0 0 0 0"/>)", false},
        {R"(<Node value="-15 0 0 0 0 0"/><Node value="15 0 0 0 0"/>)", false},
        {R"(<Node value="-15 0 0 0 0 0"/><Node value="15 abc 0 0 0 0"/>)", false},
        {R"(<Node value="-15 0 0 0 0 0"/><Node/>)", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        std::ofstream(path("path.xml")) << "<Path>" << c.nodes << "</Path>\n";
        Statistic statistic(true);
        prm.clearMessages();
        // An accepted path keeps both nodes and leaves no message. A refused one leaves the path
        // empty and exactly one message, whose prefix names the file and is followed by " (" and
        // the reason.
        EXPECT_EQ(prm.queryPRM(&statistic), c.accepted) << c.nodes;
        EXPECT_EQ(prm.getPath().size(), c.accepted ? 2u : 0u);
        ASSERT_EQ(prm.getMessages().size(), c.accepted ? 0u : 1u);
        if (!c.accepted)
        {
            EXPECT_TRUE(prm.getMessages().front().starts_with(
                "Error loading path: " + path("path.xml") + " ("))
                << prm.getMessages().front();
        }
    }
}

// A rope of many segments has configurations of thousands of values, each node one long
// tag: what the planner writes it must read back.
TEST_F(PRMFilesTest, PathsOfLongRobotsRoundTrip)
{
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/rope.xml"));
    // With 1000 segments the rope's configuration has 3000 values, as the size check at the end
    // confirms.
    ASSERT_TRUE(prm.getComponent("Robot")->setMethodParameters("Rope", {"Number of segments"},
                                                               {"1000"}, true));
    prm.createEnvironment();
    std::ofstream out(path("long.xml"));
    out << "<Path>";
    // Each node holds three leading values and then 2997 copies of 0.125, for 3000 in all. Since
    // 0.125 and 15.125 are exact in binary, the final float comparison is exact after the texts
    // are written and parsed.
    for (const char* x : {"-15.125", "15.125"})
    {
        out << "<Node value=\"" << x << " 0 0";
        for (int value = 3; value < 3000; ++value)
            out << " 0.125";
        out << "\"/>";
    }
    out << "</Path>\n";
    out.close();
    // Load, save and load again: the second load reads exactly what the planner itself wrote.
    ASSERT_TRUE(prm.loadPath(path("long.xml")));
    ASSERT_TRUE(prm.savePath(path("saved.xml")));
    ASSERT_TRUE(prm.loadPath(path("saved.xml")));
    const std::vector<CVector> loaded = prm.getPath();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded.back().size(), 3000u);
    EXPECT_FLOAT_EQ(loaded.back()[0], 15.125f);
}

// A free-flying robot's path written with roll, pitch and yaw (the angles queries use) says
// so and reads back as the same rotations; the quaternion form stays the plain file it was.
TEST_F(PRMFilesTest, PathsOfAFreeFlyingRobotRoundTripInEitherRotationFormat)
{
    PRM prm(false);
    ASSERT_TRUE(
        prm.loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/narrow_passage_rigid_body.xml"));
    // floatToExactString writes each quaternion component exactly, so the loaded rotation is the
    // one fromEuler produced from angles 0.5, -0.25 and 2.0.
    const Quaternion turned = fromEuler(0.5f, -0.25f, 2.0f);
    std::ofstream(path("quaternion.xml"))
        << "<Path><Node value=\"-7 5 3 0 0 0.70710677 0.70710677\"/><Node value=\"1 2 3 "
        << floatToExactString(turned.x) << ' ' << floatToExactString(turned.y) << ' '
        << floatToExactString(turned.z) << ' ' << floatToExactString(turned.w) << "\"/></Path>\n";
    ASSERT_TRUE(prm.loadPath(path("quaternion.xml")));
    const std::vector<CVector> original = prm.getPath();

    // The default save keeps the quaternion form and adds no rotation attribute.
    ASSERT_TRUE(prm.savePath(path("saved.xml")));
    EXPECT_EQ(read(path("saved.xml")).rfind("<Path>\n  <Node value=\"-7 5 3 0 0 0.70710677 ", 0),
              0u);

    // In Euler form the root is marked rotation="euler". The first node's quaternion, a quarter
    // turn about z, is written as yaw 1.57079….
    ASSERT_TRUE(prm.savePath(path("euler.xml"), RotationFormat::Euler));
    const std::string euler = read(path("euler.xml"));
    EXPECT_EQ(euler.rfind("<Path rotation=\"euler\">\n  <Node value=\"-7 5 3 0 0 1.57079", 0), 0u)
        << euler;
    const XMLParser parser = XMLParser::fromString(euler);
    // Constructing a CVector from the last node reads its value: three positions and then the
    // three angles, each expected within 1e-6 of the one given to fromEuler.
    const CVector angles(parser.getRoot()->getChildren().back());
    ASSERT_EQ(angles.size(), 6u);
    const float expected[] = {1, 2, 3, 0.5f, -0.25f, 2.0f};
    for (std::size_t i = 0; i < angles.size(); ++i)
        EXPECT_NEAR(angles[i], expected[i], 1e-6f) << i;

    // Reading the Euler file back must give seven-value nodes again: equal positions, and
    // rotations equal up to sign.
    ASSERT_TRUE(prm.loadPath(path("euler.xml")));
    const std::vector<CVector> loaded = prm.getPath();
    ASSERT_EQ(loaded.size(), original.size());
    for (std::size_t i = 0; i < loaded.size(); ++i)
    {
        ASSERT_EQ(loaded[i].size(), 7u);
        EXPECT_TRUE(loaded[i].prefix(3).equals(original[i].prefix(3)));
        // q and -q are the same rotation.
        const float sign = loaded[i].threeFrom(3, 3).dot(original[i].threeFrom(3, 3)) +
                                       loaded[i][6] * original[i][6] <
                                   0.0f
                               ? -1.0f
                               : 1.0f;
        for (std::size_t k = 3; k < 7; ++k)
            EXPECT_NEAR(loaded[i][k], sign * original[i][k], 1e-6f) << i << ", " << k;
    }

    // An unknown format, or Euler nodes holding a quaternion, leave the path as it was.
    std::ofstream(path("degrees.xml"))
        << "<Path rotation=\"degrees\"><Node value=\"-7 5 3 0 0 90\"/></Path>\n";
    EXPECT_FALSE(prm.loadPath(path("degrees.xml")));
    std::ofstream(path("mixed.xml"))
        << "<Path rotation=\"euler\"><Node value=\"-7 5 3 0 0 0.70710677 0.70710677\"/></Path>\n";
    EXPECT_FALSE(prm.loadPath(path("mixed.xml")));
    EXPECT_EQ(prm.getPath().size(), original.size());
}

TEST_F(PRMFilesTest, GraphsRoundTripThroughTheGraphFileFormat)
{
    // The text is in exactly the layout saveGraph writes, so loading and then saving must
    // reproduce it byte for byte.
    const std::string text = "<?xml version=\"1.0\" ?>\n"
                             "<scene>\n"
                             "  <graph dimension=\"3\" directed=\"0\">\n"
                             "    <vertex id=\"0\">\n"
                             "      <conf val=\"0.5\"/>\n"
                             "      <conf val=\"-1\"/>\n"
                             "      <conf val=\"0\"/>\n"
                             "      <succ dist=\"0.123\" id=\"1\" penalty=\"0.000\"/>\n"
                             "    </vertex>\n"
                             "    <vertex id=\"1\">\n"
                             "      <conf val=\"2\"/>\n"
                             "      <conf val=\"0.123\"/>\n"
                             "      <conf val=\"0\"/>\n"
                             "      <succ dist=\"0.123\" id=\"0\" penalty=\"0.000\"/>\n"
                             "    </vertex>\n"
                             "  </graph>\n"
                             "</scene>\n";
    std::ofstream(path("graph.xml")) << text;
    PRM prm(false);
    ASSERT_TRUE(prm.loadGraph(path("graph.xml")));
    ASSERT_TRUE(prm.saveGraph(path("again.xml")));
    EXPECT_EQ(read(path("again.xml")), text);
    // A missing graph file returns false.
    EXPECT_FALSE(prm.loadGraph(path("missing.xml")));
}

// A roadmap must be one of the active robot's: the point robot has three values, bounded by
// the corridor's workspace.
TEST_F(PRMFilesTest, GraphsOfAnotherRobotAreRefused)
{
    PRM prm(false);
    ASSERT_TRUE(prm.loadXML(std::string(PLANEX_SOURCE_DIR) + "/problems/corridor.xml"));
    prm.createEnvironment();
    // Builds a one-vertex graph document with the given dimension attribute and conf elements.
    const auto graph = [](const char* dimension, const char* values)
    {
        return std::string("<scene><graph dimension=\"") + dimension + "\"><vertex>" + values +
               "</vertex></graph></scene>\n";
    };
    // Only three values inside the corridor's workspace are accepted. Two or four values are
    // refused even when the dimension attribute matches their number, and so is a value of 1e30.
    const struct
    {
        std::string text;
        bool accepted;
    } cases[] = {
        {graph("3", R"(<conf val="1"/><conf val="2"/><conf val="3"/>)"), true},
        {graph("2", R"(<conf val="1"/><conf val="2"/>)"), false},
        {graph("4", R"(<conf val="1"/><conf val="2"/><conf val="3"/><conf val="4"/>)"), false},
        {graph("3", R"(<conf val="1e30"/><conf val="2"/><conf val="3"/>)"), false},
    };
    for (const auto& c : cases)
    {
        std::ofstream(path("graph.xml")) << c.text;
        EXPECT_EQ(prm.loadGraph(path("graph.xml")), c.accepted) << c.text;
        Statistic statistic(true);
        // The node count is 0 after each refused load, even after an accepted one came before it,
        // so a refused load leaves an empty roadmap rather than the earlier one.
        prm.getStatistics(&statistic, PRM_EVENT_ROADMAP);
        EXPECT_EQ(*statistic.find("nr_nodes"), c.accepted ? "1" : "0");
    }
}

} // namespace
