/*
 * Exercises the robot family held in the fixture's robots_: loading the point robot from the
 * lookup table, importing robot files, reading the problem's family element, applying workspace
 * bounds, removing robots and rebuilding the rope robot. Every fixture starts with a family whose
 * only member is the point robot. addRobotFile and readFamily add members in order and make the
 * newest one active. The checks read the results back through the family's method list, the
 * environment's group labels and point-collision queries. Bounds given by a problem or a
 * definition only show up after setWorkspaceBounds, so each bounds test calls it after reading.
 */
#include "RobotsTestSupport.h"

#include "robots/PointRobot.h"
#include "robots/RopeRobot.h"
#include "robots/XMLRobot.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

// Adds helpers that read the family back: member names in stored order, the rope member, and
// whether the rope's geometry covers a point.
class RobotFamilyTest : public RobotsTest
{
protected:
    /// Reads a family element as a problem file would.
    void readFamily(const std::string& element)
    {
        // Parses the element text and hands its root to the family. A refused element marks the
        // test failed but lets it run on, so later checks still report.
        const XMLParser parser = XMLParser::fromString(element);
        EXPECT_TRUE(robots_->fromXMLNode(parser.getRoot()));
    }

    // Names in the family's stored order, which the tests compare with insertion order: the point
    // robot first, then each import or created robot.
    std::vector<std::string> methodNames() const
    {
        std::vector<std::string> names;
        for (const auto& method : robots_->getMethods())
            names.push_back(method->getName());
        return names;
    }

    // Precondition: a member named "Rope" exists, for example after readFamily with name="Rope".
    // The result of findMethod is dereferenced and cast without a check.
    RopeRobot& rope() { return static_cast<RopeRobot&>(*robots_->findMethod("Rope")); }

    // A positive count from checkPointCollision on the group labelled "rope" means the rope's
    // shapes contain the point. The answer reflects the rope's last placeAt.
    bool ropeCovers(float x, float y, float z)
    {
        return environment_->checkPointCollision(environment_->getID("rope"), x, y, z) > 0;
    }
};

/// Visualisation on, so that removing robots also has drawing state to remove.
class VisualRobotFamilyTest : public RobotFamilyTest
{
protected:
    // SetUp passes this to both the log and the environment, so they are built with drawing
    // enabled.
    bool visualise() const override { return true; }
};

} // namespace

// Only the fixture has run, so the family holds just the lookup table's point robot: three values,
// all translations, in the group labelled "Robot - Point", with a default bad clearance of 0.5.
TEST_F(RobotFamilyTest, ThePointRobotComesFromTheLookupTable)
{
    EXPECT_EQ(methodNames(), std::vector<std::string>{"Point"});
    Robot& point = *robots_->getActiveRobot();
    EXPECT_EQ(point.getInfo()->getConfigSize(), 3);
    EXPECT_EQ(point.getInfo()->getNumTranslations(), 3);
    EXPECT_EQ(point.getGroup(), environment_->getID("Robot - Point"));
    EXPECT_EQ(point.getParameters().getParameterNames(),
              (std::vector<std::string>{"Clearance", "Bad clearance", "Position bounds"}));
    EXPECT_EQ(point.getBadClearance(), 0.5f);
}

// Each shipped file must import without printing anything and become the active robot. Its group
// and every DOF group must resolve to a label in the environment.
TEST_F(RobotFamilyTest, EveryShippedRobotLoadsWithItsGroups)
{
    struct Case
    {
        const char* file;
        const char* name;
        int configSize;
        RobotType type;
    };
    const Case cases[] = {
        {"../robots/rigid_body.xml", "Rigid body", 7, RobotType::Freeflying},
        {"../robots/planar_body.xml", "Planar body", 3, RobotType::Carlike},
        {"../robots/cube.xml", "Cube", 3, RobotType::Translating3D},
        {"../robots/arm.xml", "Arm", 3, RobotType::Manipulator},
    };
    // The rigid body's seven values are three translations followed by a quaternion in x, y, z, w
    // order, so its rest pose is {0, 0, 0, 0, 0, 0, 1}. The other robots use CVector(configSize).
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(robots_->addRobotFile(c.file)) << c.file;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << c.file;
        Robot& robot = *robots_->getActiveRobot();
        EXPECT_EQ(robot.getName(), c.name);
        EXPECT_EQ(robot.getInfo()->getConfigSize(), c.configSize) << c.file;
        EXPECT_EQ(robot.getInfo()->getRobotType(), c.type) << c.file;
        EXPECT_EQ(robot.getGroup(), environment_->getID(c.name));
        EXPECT_GE(robot.getGroup(), 0);
        for (const RobotDof& dof : robot.getInfo()->getDofs())
            EXPECT_GE(dof.getGroup(), 0) << c.file << " " << dof.getName();
        // Free in an empty scene.
        EXPECT_FALSE(robot.collides(
            CVector(c.configSize == 7 ? CVector{0, 0, 0, 0, 0, 0, 1} : CVector(c.configSize)),
            environment_->getSceneGroup()));
    }
    // Imported names pile up across the loop in import order, one per successful addRobotFile.
    EXPECT_EQ(robots_->getImportedNames(),
              (std::vector<std::string>{"Rigid body", "Planar body", "Cube", "Arm"}));
}

TEST_F(RobotFamilyTest, TheRigidBodyMeshIsASolid)
{
    // ASSERT is used because every later line dereferences the active robot as the rigid body.
    ASSERT_TRUE(robots_->addRobotFile("../robots/rigid_body.xml"));
    Robot& robot = *robots_->getActiveRobot();
    addObstacle(-0.1f, -0.1f, -0.1f, 0.1f, 0.1f, 0.1f);
    const int scene = environment_->getSceneGroup();
    // The small box lies deep inside the rod (no triangle touches it).
    EXPECT_TRUE(robot.collides(CVector{0, 0, 0, 0, 0, 0, 1}, scene));
    // Moved 3 along y without turning, the rod no longer reaches the ±0.1 box at the origin.
    EXPECT_FALSE(robot.collides(CVector{0, 3, 0, 0, 0, 0, 1}, scene));
    // Turned a quarter about z, the rod lies along y and reaches the box from (0, 1.5, 0).
    const Quaternion quarter = fromEuler(0.0f, 0.0f, kPi / 2.0f);
    EXPECT_TRUE(
        robot.collides(CVector{0, 1.5f, 0, quarter.x, quarter.y, quarter.z, quarter.w}, scene));
}

TEST_F(RobotFamilyTest, ImportsAreRefusedWhenRepeatedOrUndescribed)
{
    ASSERT_TRUE(robots_->addRobotFile("../robots/cube.xml"));
    ::testing::internal::CaptureStdout();
    // A second import of the same path is refused, and so is a file with no description. Neither
    // refusal changes the family.
    EXPECT_FALSE(robots_->addRobotFile("../robots/cube.xml"));
    EXPECT_FALSE(robots_->addRobotFile("../robots/unknown.xml"));
    const std::string warnings = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(warnings.find("Warning: File ../robots/cube.xml has already been added!\n"),
              std::string::npos);
    EXPECT_NE(warnings.find("../robots/unknown.xml"), std::string::npos);
    // Only the first cube import counts: one new member and one recorded file.
    EXPECT_EQ(methodNames(), (std::vector<std::string>{"Point", "Cube"}));
    EXPECT_EQ(robots_->getImportedFiles(), std::vector<std::string>{"../robots/cube.xml"});
}

TEST_F(RobotFamilyTest, TheFamilyElementImportsSelectsAndSetsParameters)
{
    ::testing::internal::CaptureStdout();
    // The repeated import attribute triggers only the duplicate warning, and the captured output
    // must be exactly that line. Underscores in attribute names stand for spaces in parameter
    // names, so Number_of_segments sets "Number of segments". The name attribute creates the rope
    // and selects it.
    readFamily("<Robot import=\"../robots/planar_body.xml\" name=\"Rope\" "
               "Number_of_segments=\"3\" import=\"../robots/planar_body.xml\" "
               "Bad_clearance=\"2\"/>");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: File ../robots/planar_body.xml has already been added!\n");
    EXPECT_EQ(methodNames(), (std::vector<std::string>{"Point", "Planar body", "Rope"}));
    EXPECT_EQ(robots_->getActiveRobot()->getName(), "Rope");
    EXPECT_EQ(rope().getBadClearance(), 2.0f);
    EXPECT_EQ(rope().getParameters().find("Number of segments")->getValue(), "3");

    // A second element naming the rope reuses it.
    readFamily("<Robot name=\"Rope\"><Param name=\"Radius\" value=\"0.5\"/></Robot>");
    // Still three members, so naming an existing robot does not add another. Nested Param elements
    // set its parameters.
    EXPECT_EQ(methodNames().size(), 3u);
    EXPECT_EQ(rope().getParameters().find("Radius")->getValue(), "0.5");

    // The written element lists the import before the selected name.
    std::unique_ptr<XMLNode> written(robots_->toXMLNode(false));
    const auto attributes = written->getAttributes();
    ASSERT_GE(attributes.size(), 2u);
    EXPECT_EQ(attributes[0]->first, "import");
    EXPECT_EQ(attributes[0]->second, "../robots/planar_body.xml");
    EXPECT_EQ(attributes[1]->first, "name");
    EXPECT_EQ(attributes[1]->second, "Rope");
}

TEST_F(RobotFamilyTest, PositionBoundsComeFromTheProblemTheDefinitionOrTheWorkspace)
{
    // The problem's "Position bounds" win over the lookup table; a translation without
    // them, and a robot without them, keeps the centred workspace bounds.
    readFamily("<Robot import=\"../robots/rigid_body.xml\" name=\"Rigid body\" "
               "Position_bounds=\"-5 15 0 2\"/>");
    readFamily("<Robot import=\"../robots/cube.xml\"/>");
    // A workspace of 40 centres the default bounds on the origin: -20 to 20 on each axis.
    robots_->setWorkspaceBounds(CVector{40, 40, 40});
    // Reads the current min and max of one DOF of a named member. findMethod must find the member.
    const auto bounds = [&](const char* robot, std::size_t dof)
    {
        const RobotDof& d = static_cast<Robot&>(*robots_->findMethod(robot)).getInfo()->getDof(dof);
        return std::pair<float, float>(d.getMin(), d.getMax());
    };
    EXPECT_EQ(bounds("Rigid body", 0), std::make_pair(-5.0f, 15.0f));
    EXPECT_EQ(bounds("Rigid body", 1), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(bounds("Rigid body", 2), std::make_pair(-20.0f, 20.0f));
    EXPECT_EQ(bounds("Cube", 0), std::make_pair(-20.0f, 20.0f));

    // A minimum above its maximum is refused with a warning.
    readFamily("<Robot name=\"Cube\" Position_bounds=\"3 1\"/>");
    ::testing::internal::CaptureStdout();
    // Capture starts only after the element is read, so the bounds are checked, and the warning
    // printed, when setWorkspaceBounds applies them. The refused pair leaves the workspace bounds
    // in place.
    robots_->setWorkspaceBounds(CVector{40, 40, 40});
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Position bounds"), std::string::npos);
    EXPECT_EQ(bounds("Cube", 0), std::make_pair(-20.0f, 20.0f));
}

TEST_F(RobotFamilyTest, ARobotDefinedNextToItsFileNeedsNoGlobalEntry)
{
    // A robot scene and its definition (with off-centre bounds) in a directory of their own:
    // the entry names the file relative to that directory.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("planex_beside_" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "brick.xml")
        << "<scene><group label=\"Brick\"><box size=\"1 1 1\"/></group></scene>";
    std::ofstream(directory / "RobotLookupTable.xml")
        << "<RobotLookupTable><Entry filename=\"brick.xml\"><Name value=\"Brick\"/>"
           "<DOFS type=\"translating3d\">"
           "<DOF name=\"Brick\" type=\"translation\" axis=\"x\" min=\"2\" max=\"30\"/>"
           "<DOF name=\"Brick\" type=\"translation\" axis=\"y\"/>"
           "<DOF name=\"Brick\" type=\"translation\" axis=\"z\"/></DOFS></Entry>"
           "</RobotLookupTable>";
    // The path is absolute, and the directory holds its own lookup table, so the entry's relative
    // filename resolves beside the scene.
    const bool added = robots_->addRobotFile((directory / "brick.xml").string());
    // The directory is removed before any check. What the later checks read must already be held
    // by the family, and the temporary files are cleaned up even if the ASSERT stops the test.
    std::filesystem::remove_all(directory);
    ASSERT_TRUE(added);
    // The x DOF keeps its own 2 to 30. The y DOF has no bounds in its definition, so it takes the
    // workspace's -5 to 5 from a size of 10.
    robots_->setWorkspaceBounds(CVector{10, 10, 10});
    const RobotInfo& info = *robots_->getActiveRobot()->getInfo();
    EXPECT_EQ(robots_->getActiveRobot()->getName(), "Brick");
    EXPECT_EQ(info.getDof(0).getMin(), 2.0f);
    EXPECT_EQ(info.getDof(0).getMax(), 30.0f);
    EXPECT_EQ(info.getDof(1).getMin(), -5.0f);
}

TEST_F(VisualRobotFamilyTest, RemovingRobotsLeavesOnlyThePoint)
{
    ASSERT_TRUE(robots_->addRobotFile("../robots/cube.xml"));
    ASSERT_TRUE(robots_->addRobotFile("../robots/arm.xml"));
    readFamily("<Robot name=\"Rope\"/>");
    ASSERT_GE(environment_->getID("rope"), 0);

    // Removal must also clear the imported-file list and every group the removed robots created,
    // including sub-groups such as links and joints.
    robots_->removeRobots();
    EXPECT_EQ(methodNames(), std::vector<std::string>{"Point"});
    EXPECT_EQ(robots_->getActiveRobot()->getName(), "Point");
    for (const char* label : {"Cube", "Arm", "Arm link2", "rope", "joint1"})
        EXPECT_EQ(environment_->getID(label), -1) << label;
    EXPECT_TRUE(robots_->getImportedFiles().empty());
    std::unique_ptr<XMLNode> written(robots_->toXMLNode(false));
    EXPECT_TRUE(written->getAttributes("import").empty());

    // The same file can be imported again.
    EXPECT_TRUE(robots_->addRobotFile("../robots/cube.xml"));
}

// With default parameters the rope has three base translations plus three rotations at joint1.
// Only the joint rotations carry bounds (-1 to 1), and the base x translation has none.
TEST_F(RobotFamilyTest, TheRopeIsBuiltFromItsParameters)
{
    readFamily("<Robot name=\"Rope\"/>");
    RopeRobot& robot = rope();
    const RobotInfo& info = *robot.getInfo();
    // Length 10 in two segments: the joint sits at (0, 5, 0).
    EXPECT_EQ(info.getConfigSize(), 6);
    EXPECT_EQ(info.getNumTranslations(), 3);
    EXPECT_EQ(info.getNumRotations(), 3);
    EXPECT_EQ(info.getRobotType(), RobotType::Rope);
    EXPECT_EQ(info.getName(), "rope");
    EXPECT_EQ(robot.getGroup(), environment_->getID("rope"));
    EXPECT_GE(environment_->getID("joint1"), 0);
    EXPECT_GE(environment_->getID("link1"), 0);
    EXPECT_EQ(environment_->getID("joint2"), -1);
    EXPECT_EQ(info.getDof(3).getGroup(), environment_->getID("joint1"));
    EXPECT_EQ(info.getDof(3).getMin(), -1.0f);
    EXPECT_EQ(info.getDof(5).getMax(), 1.0f);
    EXPECT_FALSE(info.getDof(0).hasMin());

    // Straight, the second link covers y from 5 to 10; turned a quarter about z at the
    // joint, it points along -x.
    robot.placeAt(CVector{0, 0, 0, 0, 0, 0}, info);
    // Straight along y, the point y = 2 lies on the first link and y = 7 on the second.
    EXPECT_TRUE(ropeCovers(0.0f, 2.0f, 0.0f));
    EXPECT_TRUE(ropeCovers(0.0f, 7.0f, 0.0f));
    // The sixth value is the joint's rotation about z. A quarter turn swings the second link off
    // the y axis, so (0, 7) is left and (-2, 5) is reached.
    robot.placeAt(CVector{0, 0, 0, 0, 0, kPi / 2.0f}, info);
    EXPECT_FALSE(ropeCovers(0.0f, 7.0f, 0.0f));
    EXPECT_TRUE(ropeCovers(-2.0f, 5.0f, 0.0f));
}

TEST_F(RobotFamilyTest, RopeJointBoundsFollowAdjustAngles)
{
    // Adjust_angles only takes effect when reset rebuilds the rope on PRM_EVENT_ENVIRONMENT. After
    // that the joint range is ±2π, and the DOFs inherit it.
    readFamily("<Robot name=\"Rope\" Adjust_angles=\"1\"/>");
    RopeRobot& robot = rope();
    robot.reset(PRM_EVENT_ENVIRONMENT);
    EXPECT_FLOAT_EQ(robot.getJointMax(), kTwoPi);
    EXPECT_FLOAT_EQ(robot.getJointMin(), -kTwoPi);
    EXPECT_FLOAT_EQ(robot.getInfo()->getDof(4).getMax(), kTwoPi);

    // One segment: no joint, three values, and a bound shared by no joint.
    readFamily("<Robot name=\"Rope\" Number_of_segments=\"1\"/>");
    // A single segment has no joint. The robot is left with the three base values, and the joint
    // bound stays at +infinity.
    robot.reset(PRM_EVENT_ENVIRONMENT);
    EXPECT_EQ(robot.getInfo()->getConfigSize(), 3);
    EXPECT_EQ(robot.getInfo()->getDofCount(), 3u);
    EXPECT_EQ(environment_->getID("joint1"), -1);
    EXPECT_EQ(robot.getJointMax(), std::numeric_limits<float>::infinity());
}

TEST_F(RobotFamilyTest, TheRopeIsRebuiltOnlyOnEventOneAfterAChange)
{
    readFamily("<Robot name=\"Rope\"/>");
    RopeRobot& robot = rope();
    // Placed before any change, the default radius does not reach 0.4 off the axis at y = 2.
    robot.placeAt(CVector(6), *robot.getInfo());
    EXPECT_FALSE(ropeCovers(0.4f, 2.0f, 0.0f));

    robot.getParameters().setParameter("Radius", "0.5");
    const RobotInfo* before = robot.getInfo();
    // Init, construction and load events must neither replace the RobotInfo nor apply the new
    // radius. The pointer comparison shows no rebuild happened.
    for (PRM_EVENT event : {PRM_EVENT_INIT, PRM_EVENT_CONSTRUCTION, PRM_EVENT_LOAD})
    {
        robot.reset(event);
        EXPECT_EQ(robot.getInfo(), before);
        EXPECT_FALSE(ropeCovers(0.4f, 2.0f, 0.0f));
    }
    // The environment event rebuilds with a radius of 0.5, so a new RobotInfo appears and the rope
    // now covers (0.4, 2, 0).
    robot.reset(PRM_EVENT_ENVIRONMENT);
    EXPECT_NE(robot.getInfo(), before);
    EXPECT_TRUE(ropeCovers(0.4f, 2.0f, 0.0f));

    const RobotInfo* rebuilt = robot.getInfo();
    // A second environment event with no parameter change keeps the same RobotInfo, so rebuilding
    // depends on a pending change.
    robot.reset(PRM_EVENT_ENVIRONMENT);
    EXPECT_EQ(robot.getInfo(), rebuilt);
}

// Builds its own components instead of using the fixture, because the family constructor loads the
// point robot from the table under the base directory given here.
TEST(RobotLookupTableTest, AFamilyWithoutADescribedPointHasNoRobot)
{
    // A base directory whose "../robots" holds a table that describes no point robot: no
    // "point" entry, one without "DOFS" (which once ended the process), or one whose DOF
    // has a weight that is no number.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("planex_robots_" + std::to_string(getpid()));
    // The base directory is root/bin/, so the "../robots" table resolves to root/robots.
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "robots");
    const struct
    {
        const char* table;
        const char* warning;
    } cases[] = {
        {"<RobotLookupTable><Entry filename=\"other\"/></RobotLookupTable>\n",
         "no valid entry for the point robot"},
        {"<RobotLookupTable><Entry filename=\"point\"><DOF5 type=\"translating3d\"/></Entry>"
         "</RobotLookupTable>\n",
         "In RobotInfo: the robot type doesn't exist!"},
        {"<RobotLookupTable><Entry filename=\"point\"><DOFS type=\"translating3d\">"
         "<DOF name=\"point\" type=\"translation\" axis=\"x\" weight=\"nan\"/></DOFS></Entry>"
         "</RobotLookupTable>\n",
         "In RobotInfo: degree of freedom 1 of  is not valid!"},
    };
    for (const auto& c : cases)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the table before the family constructor reads it. Each case overwrites the previous
        // table.
        std::ofstream(root / "robots" / "RobotLookupTable.xml") << c.table;
        MessageLog log(false);
        CEnvironment environment(false);
        environment.setBaseDirectory((root / "bin").string() + "/");
        Metric metrics(&log);
        LocalPlanner planners(&log, &metrics);
        ::testing::internal::CaptureStdout();
        // Constructing the family reads the table and prints the case's warning, so the capture
        // brackets only this line.
        Robot robots(&log, &planners, &environment);
        const std::string warnings = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        EXPECT_TRUE(robots.getMethods().empty());
        EXPECT_EQ(robots.getActiveRobot(), nullptr);
        // The log holds exactly one message, which quotes the table path built from the base
        // directory.
        EXPECT_EQ(log.getMessages(),
                  std::vector<std::string>{"The point robot cannot be made: The robot lookup "
                                           "table " +
                                           (root / "bin").string() +
                                           "/../robots/RobotLookupTable.xml has no valid entry "
                                           "for the point robot!"});
        // Removing robots from a family that has no members must leave it without an active robot.
        robots.removeRobots();
        EXPECT_EQ(robots.getActiveRobot(), nullptr);
    }
    std::filesystem::remove_all(root);
}

TEST_F(RobotFamilyTest, EveryShippedRobotFitsItsScene)
{
    // For each robot: its scene, a free start and goal, and a free straight motion (the
    // narrow passage, the corridor) or a blocked one that shows the scene is there.
    struct Case
    {
        const char* scene;
        const char* robot;
        CVector start;
        CVector goal;
        bool motionFree;
    };
    const Case cases[] = {
        {"../scenes/narrow_passage.xml", "../robots/rigid_body.xml", CVector{-5, 0, 0, 0, 0, 0, 1},
         CVector{5, 0, 0, 0, 0, 0, 1}, true},
        {"../scenes/maze.xml", "../robots/planar_body.xml", CVector{-17.5f, -17.5f, 0},
         CVector{17.5f, 17.5f, 0}, false},
        {"../scenes/corridor.xml", "../robots/cube.xml", CVector{-15, 0, 0}, CVector{15, 0, 0},
         true},
        {"../scenes/arm_open.xml", "../robots/arm.xml", CVector{0, 0, 0},
         CVector{kPi, kPi / 4.0f, 0}, false},
        {"../scenes/maze.xml", "", CVector{-17.5f, -17.5f, 0}, CVector{17.5f, 17.5f, 0}, false},
    };
    const int scene = environment_->getSceneGroup();
    for (const Case& c : cases)
    {
        // Both the previous robot and the previous scene are cleared first. This lets the same
        // file be imported again and stops scenes from piling up in the scene group.
        robots_->removeRobots();
        environment_->emptyGroup(scene);
        ASSERT_GE(environment_->loadScene(c.scene, scene), 0) << c.scene;
        // An empty robot path skips the import, so the point robot left by removeRobots is tested
        // in the maze.
        if (*c.robot != '\0')
        {
            ASSERT_TRUE(robots_->addRobotFile(c.robot)) << c.robot;
        }
        Robot& robot = *robots_->getActiveRobot();
        EXPECT_FALSE(robot.collides(c.start, scene)) << c.robot;
        EXPECT_FALSE(robot.collides(c.goal, scene)) << c.robot;
        // collidesEdge must report a collision exactly when the case expects the straight motion
        // to be blocked.
        EXPECT_EQ(robot.collidesEdge(c.start, c.goal, scene), !c.motionFree) << c.robot;
    }
}
