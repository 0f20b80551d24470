/*
 * Tests the query-adding and graph-construction families, each a `PRMComponent` holding named
 * methods with one active at a time. A fixed table lists the four adding methods in order and
 * checks the flags each one reports. Other tests load a family from problem XML through
 * `readFamily` and check that the active method and its parameters change. The last test checks
 * the order of top-level sections in a written problem document.
 */
#include "support/ComponentsTestSupport.h"

#include "graphconstruction/GraphConstruction.h"
#include "queries/QueryAdding.h"
#include "util/XMLNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace planex;
using namespace planex::testing;

namespace
{

// Collects method names in the family's stored order, so comparisons also check that order.
std::vector<std::string> methodNames(const PRMComponent& family)
{
    std::vector<std::string> names;
    for (const auto& method : family.getMethods())
        names.push_back(method->getName());
    return names;
}

class FamiliesTest : public ComponentsTest
{
};

} // namespace

TEST_F(FamiliesTest, QueryAddingMethodsAnswerAsTheirNamesSay)
{
    QueryAdding& family = *components_->getQueryAdding();
    EXPECT_EQ(family.getName(), "Adding method");
    // Before any problem is read, the first method is the active one.
    EXPECT_EQ(family.getActiveAdding()->getName(), "In construction step");

    struct Expected
    {
        const char* name;
        bool inConstruction;
        bool fromFile;
        bool hasQueries;
    };
    const Expected table[] = {
        {"In construction step", true, false, true},
        {"In query phase", false, false, true},
        {"Load from file", false, true, true},
        {"Add no queries", false, false, false},
    };
    // The table must match the method list both in length and in order, because entries are
    // compared by index.
    ASSERT_EQ(family.getMethods().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i)
    {
        SCOPED_TRACE(table[i].name);
        // Methods are stored as `PRMComponent`; each one in this family is cast to `QueryAdding`
        // to reach its flags.
        const auto& method = static_cast<const QueryAdding&>(*family.getMethods()[i]);
        EXPECT_EQ(method.getName(), table[i].name);
        EXPECT_EQ(method.addsQueriesInConstruction(), table[i].inConstruction);
        EXPECT_EQ(method.pathFromFile(), table[i].fromFile);
        EXPECT_EQ(method.hasQueries(), table[i].hasQueries);
        EXPECT_TRUE(method.getDrawPath());
        EXPECT_TRUE(method.getDrawOptimizedPath());
        EXPECT_FALSE(method.getUpdateCameraView());
    }
    // The family gives its own answers: false for adding in construction, even though its default
    // active method returns true.
    EXPECT_FALSE(family.addsQueriesInConstruction());
    EXPECT_TRUE(family.hasQueries());

    const PRMComponent& fromFile = *family.findMethod("Load from file");
    // The file method adds `Filename` after the three drawing flags shared by every adding method,
    // with an empty default.
    EXPECT_EQ(fromFile.getParameters().getParameterNames(),
              (std::vector<std::string>{"Draw path", "Draw optimized path", "Update camera view",
                                        "Filename"}));
    EXPECT_EQ(fromFile.getParameters().getParameterValues(),
              (std::vector<std::string>{"1", "1", "0", ""}));
}

TEST_F(FamiliesTest, QueryAddingReadsItsMethodAndFileFromAProblem)
{
    QueryAdding& family = *components_->getQueryAdding();
    // The element's `name` attribute selects the active method; parameters not listed keep their
    // defaults.
    readFamily(family, "<Adding_method name=\"Load from file\">"
                       "<Param name=\"Filename\" value=\"paths/a.xml\"/>"
                       "<Param name=\"Draw path\" value=\"0\"/></Adding_method>");
    QueryAdding* active = family.getActiveAdding();
    EXPECT_TRUE(active->pathFromFile());
    EXPECT_EQ(active->getFilename(), "paths/a.xml");
    EXPECT_FALSE(active->getDrawPath());
    // Only the file method has a file.
    EXPECT_EQ(static_cast<QueryAdding*>(family.findMethod("In query phase"))->getFilename(), "");
}

TEST_F(FamiliesTest, GraphConstructionBuildsOrLoads)
{
    GraphConstruction& family = *components_->getGraphConstruction();
    EXPECT_EQ(family.getName(), "Graph construction");
    EXPECT_EQ(methodNames(family), (std::vector<std::string>{"From components", "Load from file"}));
    EXPECT_TRUE(family.getActiveGraphConstruction()->fromComponents());
    EXPECT_EQ(family.getActiveGraphConstruction()->getDrawGraphMode(), 0);
    EXPECT_EQ(family.findMethod("From components")->getParameters().getParameterNames(),
              std::vector<std::string>{"Draw graph"});

    // After reading, the file method becomes active and takes both its file name and its draw mode
    // from the element.
    readFamily(family, "<Graph_construction name=\"Load from file\">"
                       "<Param name=\"Filename\" value=\"g.xml\"/>"
                       "<Param name=\"Draw graph\" value=\"2\"/></Graph_construction>");
    GraphConstruction* active = family.getActiveGraphConstruction();
    EXPECT_FALSE(active->fromComponents());
    EXPECT_EQ(active->getFilename(), "g.xml");
    EXPECT_EQ(active->getDrawGraphMode(), 2);
}

TEST_F(FamiliesTest, TheProblemDocumentHoldsQueriesBetweenPrmAndVisualizer)
{
    // Sections are listed in the order the components write them; queries come after `Prm` and
    // before `Visualizer`.
    std::unique_ptr<XMLNode> problem(components_->toXMLNode(false));
    std::vector<std::string> sections;
    for (const XMLNode* child : problem->getChildren())
        sections.push_back(child->getName());
    EXPECT_EQ(sections,
              (std::vector<std::string>{"Info", "Scene", "Prm", "Queries", "Visualizer"}));
}
