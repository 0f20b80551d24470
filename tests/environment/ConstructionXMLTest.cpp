/*
 * Tests the "Load from file" construction method. The fixture writes a scene with one unit cube
 * into a per-process temporary directory, points the environment's base directory there, and takes
 * the family's active method as a Construction. Each test sets parameters by name through the
 * family, calls construct on the environment, then reads the message log and probes points against
 * the scene group. The log is expected to stay empty on success and to hold exactly one message on
 * failure.
 */
#include "environment/ConstructionXML.h"
#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "environment/Construction.h"
#include "util/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace planex;

namespace
{

// A scene with one unit cube at the origin.
class ConstructionXMLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes that run at the same time from sharing,
        // or removing, each other's scene directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("planex_construction_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(File::write((dir_ / "cube.xml").string(),
                                "<scene version=\"1\"><group label=\"Cube\">"
                                "<box size=\"1 1 1\" center=\"0 0 0\"/></group></scene>\n"));
        // The relative file names set later, such as "cube.xml", are resolved against this base.
        environment_.setBaseDirectory(dir_.string() + "/");
        construction_ = family_.activeAs<Construction>();
    }

    // gtest still calls TearDown when an assertion in SetUp fails, so a half-made directory is
    // removed too.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void set(const std::string& name, const std::string& value)
    {
        // Every parameter change goes through the family by the method's name, never through
        // construction_ directly.
        family_.setMethodParameters("Load from file", {name}, {value}, true);
    }

    bool solidAt(float x, float y, float z)
    {
        // A positive result counts as solid and zero as free.
        return environment_.checkPointCollision(environment_.getSceneGroup(), x, y, z) > 0;
    }

    std::filesystem::path dir_;
    // log_ and environment_ are declared before family_, which takes &log_, so both exist when
    // family_ is constructed.
    MessageLog log_{false};
    CEnvironment environment_{false};
    Construction family_{&log_};
    // Borrowed from family_ in SetUp and null until then.
    Construction* construction_ = nullptr;
};

TEST_F(ConstructionXMLTest, DefaultsMatchTheCorridorScene)
{
    ASSERT_EQ(construction_->getName(), "Load from file");
    EXPECT_EQ(construction_->getParameters().getParameterNames(),
              (std::vector<std::string>{"Size of workspace", "Filename", "Create bounding box",
                                        "Transformation (t r s)", "Width outline bounding box"}));
    EXPECT_EQ(construction_->getWorkspaceSize().size(), 3u);
    EXPECT_EQ(construction_->getTransformation().size(), 0u);
}

TEST_F(ConstructionXMLTest, WithoutWallsTheSceneItselfIsMoved)
{
    set("Filename", "cube.xml");
    set("Create bounding box", "0");
    set("Transformation (t r s)", "5 0 0");
    // With the bounding box off, neither a walls group nor a "Data" group exists (both ids are
    // -1), so the translation of 5 moves the scene itself and the cube leaves the origin.
    construction_->construct(&environment_);
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(environment_.getWallsGroup(), -1);
    EXPECT_EQ(environment_.getID("Data"), -1);
    EXPECT_TRUE(solidAt(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(solidAt(0.0f, 0.0f, 0.0f));
}

TEST_F(ConstructionXMLTest, WithWallsTheDataGroupIsMovedAndTheWallsStay)
{
    set("Filename", "cube.xml");
    set("Size of workspace", "20 20 20");
    set("Transformation (t r s)", "5 0 0 0 0 -1.5708 2 2 2");
    construction_->construct(&environment_);
    // The walls are built by a separate call, fed from the construction's workspace size and
    // outline width.
    environment_.createBoundingBox(construction_->getWorkspaceSize(),
                                   construction_->getOutlineWidth());
    EXPECT_TRUE(log_.empty());
    EXPECT_GT(environment_.getWallsGroup(), 0);
    EXPECT_GT(environment_.getID("Data"), 0);
    // Scaling the unit cube by 2 about x = 5 makes it span 4 to 6 in x, so 5.9 lies inside.
    EXPECT_TRUE(solidAt(5.9f, 0.0f, 0.0f)); // cube scaled by 2 around x = 5
    EXPECT_FALSE(solidAt(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(solidAt(10.05f, 0.0f, 0.0f)); // wall slab outside the +x face
}

// A transformation that would take the scene beyond what the collision structures resolve
// (a scene scaled by 1e30 collided with nothing) or flatten it is refused with the file's name.
TEST_F(ConstructionXMLTest, TransformationsBeyondTheSceneLimitsAreRefused)
{
    set("Filename", "cube.xml");
    for (const char* transformation :
         {"2e6 0 0", "0 0 0 0 0 0 1e30 1 1", "0 0 0 0 0 0 1 0 1", "0 0 0 -1e7 0 0"})
    {
        SCOPED_TRACE(transformation);
        // Clearing the log for each case ties the single expected message to that one
        // transformation.
        log_.clear();
        set("Transformation (t r s)", transformation);
        construction_->construct(&environment_);
        ASSERT_EQ(log_.getMessages().size(), 1u);
        // rfind with position 0 returns 0 only when the message starts with the prefix.
        EXPECT_EQ(log_.getMessages().front().rfind("Error loading file cube.xml: ", 0), 0u)
            << log_.getMessages().front();
    }
    log_.clear();
    set("Transformation (t r s)", "1e6 0 0 0 0 0 -1 1e-6 1");
    construction_->construct(&environment_);
    EXPECT_TRUE(log_.empty());
}

TEST_F(ConstructionXMLTest, ReconstructionReplacesTheScene)
{
    set("Filename", "cube.xml");
    construction_->construct(&environment_);
    // A second construct on the same environment must neither log an error nor lose the cube.
    construction_->construct(&environment_);
    EXPECT_TRUE(log_.empty()) << log_.getMessages().front();
    EXPECT_TRUE(solidAt(0.0f, 0.0f, 0.0f));
}

TEST_F(ConstructionXMLTest, MissingSceneFileIsReportedWithTheNameAsSet)
{
    set("Filename", "../Scenes/Nowhere.xml");
    construction_->construct(&environment_);
    ASSERT_EQ(log_.getMessages().size(), 1u);
    // The name as set and the code name, then the layer's account of the cause.
    const std::string& message = log_.getMessages().front();
    // The message starts with the file name exactly as it was set, relative path included.
    EXPECT_EQ(message.rfind("Error loading file ../Scenes/Nowhere.xml (FILE_ERROR: scene file ", 0),
              0u)
        << message;
    EXPECT_NE(message.find("Nowhere.xml does not exist)"), std::string::npos) << message;
    // The walls group was made before the load failed and stays.
    EXPECT_GT(environment_.getWallsGroup(), 0);
}

} // namespace
