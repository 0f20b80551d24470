#include "planner/PRM.h"
#include "components/PRMComponent.h"
#include "util/XMLNode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace planex;

namespace
{

TEST(PRMTest, BaseDirectoryIsTheParentOfTheExecutablesDirectory)
{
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

    PRM prm(false);
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(prm.getBaseDirectory(), self.parent_path().parent_path().string() + "/");
}

TEST(PRMTest, GetComponentMatchesFamilyNamesExactly)
{
    PRM prm(false);
    const char* families[] = {
        "Construction",  "Robot",         "Sampling",     "Neighbor",    "Metric",
        "Local planner", "Adding method", "Optimization", "Termination", "Graph construction"};
    for (const char* name : families)
    {
        PRMComponent* family = prm.getComponent(name);
        ASSERT_NE(family, nullptr) << name;
        EXPECT_EQ(family->getName(), name);
    }
    for (const char* name : {"Local_planner", "local planner", "Queries", ""})
        EXPECT_EQ(prm.getComponent(name), nullptr) << name;
}

TEST(PRMTest, StopRequestedWhileIdleStaysUntilReset)
{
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
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "planex_prm_test";
    std::filesystem::create_directories(dir);
    const std::string notProblem = (dir / "other.xml").string();
    std::ofstream(notProblem) << "<Graph/>\n";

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
        prm.requestStop();
        EXPECT_FALSE(prm.loadXML(c.file));
        EXPECT_EQ(prm.getMessages(), c.messages);
        // The load reset the planner, so a following construction would run normally.
        EXPECT_FALSE(prm.isStopRequested());
        prm.clearMessages();
        EXPECT_TRUE(prm.getMessages().empty());
    }
    std::filesystem::remove_all(dir);
}

TEST(PRMTest, ProblemDocumentHasInfoSceneAndPrmInOrder)
{
    PRM prm(false);
    std::unique_ptr<XMLNode> problem(prm.toXMLNode(false));
    ASSERT_EQ(problem->getName(), "Problem");
    const auto children = problem->getChildren();
    ASSERT_GE(children.size(), 3u);
    EXPECT_EQ(children[0]->getName(), "Info");
    EXPECT_EQ(children[1]->getName(), "Scene");
    EXPECT_EQ(children[2]->getName(), "Prm");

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
    const auto prmFamilies = children[2]->getChildren();
    ASSERT_EQ(prmFamilies.size(), 8u);
    EXPECT_EQ(prmFamilies[3]->getName(), "Local_planner");
    EXPECT_EQ(prmFamilies[4]->getName(), "Adding_method");
    EXPECT_EQ(prmFamilies[7]->getName(), "Graph_construction");
}

} // namespace
