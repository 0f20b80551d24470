/*
 * Tests PRMComponent as a family of interchangeable methods, each of which is itself a
 * PRMComponent with its own PRMParameters. addMethod hands each method the family's MessageLog and
 * may make it active. setMethodParameters and fromXMLNode pick a method by exact name and apply
 * parameter texts to it; refused values go to the log, and an unknown method prints a warning to
 * standard output. toXMLNode writes either the active method alone or, in catalogue form, every
 * method, and fromXMLNode reads the single-method form back.
 */
#include "core/PRMComponent.h"
#include "core/MessageLog.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <gtest/gtest.h>

#include <memory>

using namespace planex;

namespace
{

// A method with one parameter of each common kind.
class TestMethod : public PRMComponent
{
public:
    // Registers three parameters bound to the public fields below. steps lets one method start
    // with a different count, which the catalogue test checks.
    explicit TestMethod(const std::string& name, const std::string& steps = "10")
        : PRMComponent(name)
    {
        // The bounds 0 to 100 are what makes "1e9" a refused value later.
        parameters_.addInt("Step count", steps, "0", "100", &stepCount);
        parameters_.addScalar("Step size", "0.5", "0", "1", &stepSize);
        parameters_.addBool("Line check", "0", "0", "1", &lineCheck);
    }

    int stepCount = 0;
    float stepSize = 0.0f;
    bool lineCheck = false;
};

struct Family
{
    // addMethod shares this log with every method, so refusals raised inside a method land here,
    // where the tests read them.
    MessageLog log{false};
    PRMComponent family{"Local planner"};

    // Adds the methods in a fixed order; the catalogue test relies on that order and on the second
    // method's default count of 20.
    Family()
    {
        family.addMethod(std::make_unique<TestMethod>("Straight line - resolution"), &log);
        family.addMethod(std::make_unique<TestMethod>("Straight line - incremental", "20"), &log);
        family.addMethod(std::make_unique<TestMethod>("Rotate-At-S"), &log);
    }

    // Callers pass only names added in the constructor, and the cast holds because each of those
    // is a TestMethod.
    TestMethod& method(const std::string& name)
    {
        return static_cast<TestMethod&>(*family.findMethod(name));
    }
};

TEST(PRMComponentTest, FirstMethodIsActiveUnlessAnotherIsAddedActive)
{
    Family f;
    // While no method has been added as active, the first one added stays active.
    EXPECT_EQ(f.family.getActiveMethod()->getName(), "Straight line - resolution");
    // Passing true makes the new method active at once, and it receives the same log as the
    // others.
    f.family.addMethod(std::make_unique<TestMethod>("Extra"), &f.log, true);
    EXPECT_EQ(f.family.getActiveMethod()->getName(), "Extra");
    EXPECT_EQ(f.family.getActiveMethod()->getLog(), &f.log);
    // Method lookup is case-sensitive.
    EXPECT_EQ(f.family.findMethod("rotate-at-s"), nullptr);
}

TEST(PRMComponentTest, ActiveMethodRoundTripsThroughTheFamilyElement)
{
    Family source;
    // Makes Rotate-At-S active and sets two of its three parameters; Step size keeps its default
    // of 0.5.
    source.family.setMethodParameters("Rotate-At-S", {"Step count", "Line check"}, {"42", "yes"},
                                      true);
    // In the single-method form, the element name is the family name with the blank written as an
    // underscore.
    std::unique_ptr<XMLNode> element(source.family.toXMLNode(false));
    EXPECT_EQ(element->getName(), "Local_planner");
    const std::string text = element->toString(0);

    // The element is parsed again from text, so the round trip goes through the written form and
    // not the node objects.
    XMLParser parser = XMLParser::fromString(text);
    ASSERT_NE(parser.getRoot(), nullptr);
    Family target;
    // Standard output is captured to prove that reading a well-formed element back prints no
    // warning.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(target.family.fromXMLNode(parser.getRoot()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(target.family.getActiveMethod()->getName(), "Rotate-At-S");
    EXPECT_EQ(target.method("Rotate-At-S").stepCount, 42);
    EXPECT_TRUE(target.method("Rotate-At-S").lineCheck);
    // "yes" comes back exactly as typed, while the bound lineCheck reads it as true.
    EXPECT_EQ(target.method("Rotate-At-S").getParameters().getParameterValues(),
              (std::vector<std::string>{"42", "0.5", "yes"}));
}

TEST(PRMComponentTest, CatalogueFormHasOneChildPerMethodAndOneActive)
{
    Family f;
    // Empty name and value lists only switch the active method.
    f.family.setMethodParameters("Straight line - incremental", {}, {}, true);
    std::unique_ptr<XMLNode> element(f.family.toXMLNode(true));
    const auto children = element->getChildren();
    ASSERT_EQ(children.size(), 3u);
    int active = 0;
    // Each child carries the family element name and all three parameters. Only the active child
    // has an "active" attribute, and its value is "true".
    for (const XMLNode* child : children)
    {
        EXPECT_EQ(child->getName(), "Local_planner");
        EXPECT_EQ(child->getChildren("Param").size(), 3u);
        const auto flags = child->getAttributes("active");
        if (!flags.empty())
        {
            ++active;
            EXPECT_EQ(flags.front()->second, "true");
            EXPECT_EQ(child->getAttributes("name").front()->second, "Straight line - incremental");
        }
    }
    EXPECT_EQ(active, 1);
    // Children follow addMethod order, so the second child is the incremental method with its
    // default count of 20.
    EXPECT_EQ(children[1]->getChildren("Param")[0]->getAttributes("value").front()->second, "20");
}

// One element to read, the method that must be active afterwards, how many "doesn't exist!"
// warnings are printed, and whether fromXMLNode reports that it understood everything.
struct ReadCase
{
    const char* element;
    const char* expectedActive;
    int expectedWarnings;
    bool expectedUnderstood;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.element;
}

class FamilyElementReadTest : public testing::TestWithParam<ReadCase>
{
};

TEST_P(FamilyElementReadTest, KeepsAValidActiveMethod)
{
    Family f;
    // Rotate-At-S is made active first, so each case shows whether the element replaces it.
    f.family.setMethodParameters("Rotate-At-S", {}, {}, true);
    XMLParser parser = XMLParser::fromString(GetParam().element);
    ASSERT_NE(parser.getRoot(), nullptr);

    testing::internal::CaptureStdout();
    EXPECT_EQ(f.family.fromXMLNode(parser.getRoot()), GetParam().expectedUnderstood);
    // Whatever was not understood is said once in the log.
    EXPECT_EQ(f.log.empty(), GetParam().expectedUnderstood) << GetParam().element;
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(f.family.getActiveMethod()->getName(), GetParam().expectedActive);
    int warnings = 0;
    // Each search starts one past the previous hit, so each printed warning is counted once.
    for (std::size_t at = output.find("doesn't exist!"); at != std::string::npos;
         at = output.find("doesn't exist!", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, GetParam().expectedWarnings) << output;
}

// An unknown or missing method name leaves the active method unchanged and gives false, and each
// Param under it prints one warning. A bad value or an unknown parameter for a known method is
// logged without a warning.
INSTANTIATE_TEST_SUITE_P(
    Elements, FamilyElementReadTest,
    testing::Values(
        // A known method without parameters switches silently.
        ReadCase{R"(<Local_planner name="Straight line - resolution"/>)",
                 "Straight line - resolution", 0, true},
        // An unknown method keeps the previous one; one warning per "Param".
        ReadCase{R"(<Local_planner name="Nope"><Param name="Step count" value="3"/>)"
                 R"(<Param name="Step size" value="1"/></Local_planner>)",
                 "Rotate-At-S", 2, false},
        ReadCase{R"(<Local_planner name="Nope"/>)", "Rotate-At-S", 0, false},
        // No "name" at all.
        ReadCase{R"(<Local_planner><Param name="Step count" value="3"/></Local_planner>)",
                 "Rotate-At-S", 1, false},
        // A "Param" without "value" gives the empty text, which is no number; a parameter
        // the method lacks is reported too.
        ReadCase{R"(<Local_planner name="Straight line - incremental"><Param name="Step count"/>)"
                 R"(</Local_planner>)",
                 "Straight line - incremental", 0, false},
        ReadCase{R"(<Local_planner name="Straight line - incremental">)"
                 R"(<Param name="Unknown" value="1"/></Local_planner>)",
                 "Straight line - incremental", 0, false}));

TEST(PRMComponentTest, UnknownMethodWarningNamesFamilyAndMethod)
{
    Family f;
    testing::internal::CaptureStdout();
    // The warning joins the family and method names with a hyphen, and no method is switched.
    f.family.setMethodParameters("Teleport", {"Step count"}, {"1"}, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: Component Local planner-Teleport doesn't exist!\n");
    EXPECT_EQ(f.family.getActiveMethod()->getName(), "Straight line - resolution");
}

// Values a method's parameter cannot take are refused with one message each naming the
// family, the method, the parameter, the value and what it must be; the rest is applied.
TEST(PRMComponentTest, RefusedValuesAreNamedAndNotApplied)
{
    Family f;
    // Both values go through one call. The out-of-range count is refused and logged, the size is
    // still applied, and the call returns false.
    EXPECT_FALSE(f.family.setMethodParameters("Rotate-At-S", {"Step count", "Step size"},
                                              {"1e9", "0.25"}, true));
    EXPECT_EQ(f.method("Rotate-At-S").stepCount, 10);
    EXPECT_FLOAT_EQ(f.method("Rotate-At-S").stepSize, 0.25f);
    EXPECT_EQ(
        f.log.getMessages(),
        std::vector<std::string>{"Component Local planner-Rotate-At-S: \"Step count\" = "
                                 "\"1e9\" refused, it must be a whole number from 0 to 100."});
    // A refused value does not undo the switch to the named method.
    EXPECT_EQ(f.family.getActiveMethod()->getName(), "Rotate-At-S");

    f.log.clear();
    // The refused nan comes first, yet the later Step count is still applied, and Step size keeps
    // the 0.25 set above.
    XMLParser parser = XMLParser::fromString(
        R"(<Local_planner name="Rotate-At-S"><Param name="Step size" value="nan"/>)"
        R"(<Param name="Step count" value="7"/></Local_planner>)");
    EXPECT_FALSE(f.family.fromXMLNode(parser.getRoot()));
    EXPECT_EQ(f.method("Rotate-At-S").stepCount, 7);
    EXPECT_FLOAT_EQ(f.method("Rotate-At-S").stepSize, 0.25f);
    // Scalar parameters are described as "a number", whole-number kinds as "a whole number", each
    // with its bounds.
    EXPECT_EQ(f.log.getMessages(),
              std::vector<std::string>{"Component Local planner-Rotate-At-S: \"Step size\" = "
                                       "\"nan\" refused, it must be a number from 0 to 1."});
}

} // namespace
