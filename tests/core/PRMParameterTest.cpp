/*
 * Tests PRMParameter and the PRMParameters list that holds them. Parameters are registered with a
 * name, a default text, minimum and maximum texts and a pointer to the variable they fill.
 * setParameter parses text into that variable and keeps the text itself. accepts and requirement
 * judge a text against the parameter's kind and bounds and give the phrase used in refusal
 * messages.
 */
#include "core/PRMParameter.h"
#include "core/PRMParameters.h"
#include "util/CVector.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace planex;

namespace
{

struct BoolCase
{
    const char* text;
    bool expected;
};

void PrintTo(const BoolCase& c, std::ostream* out)
{
    *out << "'" << c.text << "'";
}

class BoolParameterTest : public testing::TestWithParam<BoolCase>
{
};

// Each case starts from the default "0", sets the case text, then checks both the parsed variable
// and the text that was kept.
TEST_P(BoolParameterTest, ParsesLikeProblemFilesExpect)
{
    bool variable = false;
    PRMParameters parameters;
    parameters.addBool("Flag", "0", "0", "1", &variable);
    parameters.setParameter("Flag", GetParam().text);
    EXPECT_EQ(variable, GetParam().expected) << "text '" << GetParam().text << "'";
    EXPECT_EQ(parameters.getParameterValues().front(), GetParam().text);
}

// True comes only from "Yes", "TRUE" or a text starting with '1'. A leading blank, a leading zero
// or a trailing blank gives false, so nothing is trimmed first.
INSTANTIATE_TEST_SUITE_P(Texts, BoolParameterTest,
                         testing::Values(BoolCase{"Yes", true}, BoolCase{"TRUE", true},
                                         BoolCase{"10", true}, BoolCase{"1abc", true},
                                         BoolCase{" 1", false}, BoolCase{"01", false},
                                         BoolCase{"true ", false}, BoolCase{"", false},
                                         BoolCase{"no", false}, BoolCase{"false", false}));

TEST(PRMParameterTest, NumbersParseTheLeadingNumberAndKeepTheText)
{
    int count = -1;
    long big = -1;
    float scale = -1.0f;
    PRMParameters parameters;
    // The default is parsed as soon as the parameter is added, taking only the leading number: 12
    // from "12abc".
    parameters.addInt("Count", "12abc", "0", "100", &count);
    parameters.addLong("Big", " -70000000000", "", "", &big);
    parameters.addScalar("Scale", "2.5x", "", "", &scale);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(big, -70000000000L);
    EXPECT_FLOAT_EQ(scale, 2.5f);

    // With no leading number the variable becomes 0, while the stored text stays "abc".
    parameters.setParameter("Count", "abc");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(parameters.getParameterValues(),
              (std::vector<std::string>{"abc", " -70000000000", "2.5x"}));
}

TEST(PRMParameterTest, BoundsAreCarriedButNeverEnforced)
{
    int nodes = 0;
    PRMParameters parameters;
    // addInt does not apply the bounds: the default 100 is kept although both bounds are 250.
    parameters.addInt("Max number of nodes", "100", "250", "250", &nodes);
    EXPECT_EQ(nodes, 100);
    EXPECT_EQ(parameters.find("Max number of nodes")->getMinimum(), "250");
    EXPECT_EQ(parameters.find("Max number of nodes")->getMaximum(), "250");
}

TEST(PRMParameterTest, VectorScalarSplitsAtBlanks)
{
    CVector size;
    std::string name;
    PRMParameters parameters;
    parameters.addVectorScalar("Size of workspace", "40 40 40", "", "", &size);
    parameters.addString("Filename", "../scenes/a b.xml", "", "", &name);
    ASSERT_EQ(size.size(), 3u);
    EXPECT_FLOAT_EQ(size[2], 40.0f);
    EXPECT_EQ(name, "../scenes/a b.xml");

    // An empty text leaves an empty vector.
    parameters.setParameter("Size of workspace", "");
    EXPECT_EQ(size.size(), 0u);
    parameters.setParameter("Size of workspace", "1.5 -2");
    ASSERT_EQ(size.size(), 2u);
    EXPECT_FLOAT_EQ(size[1], -2.0f);
}

// What problem files may give: a number of the parameter's kind within its bounds. NaN,
// infinities, text, trailing text and values beyond the bound variable's type are refused.
TEST(PRMParameterTest, AcceptsNumbersOfItsKindWithinItsBounds)
{
    int count = 0;
    long seed = 0;
    float size = 0.0f;
    CVector workspace;
    std::string name;
    PRMParameters parameters;
    parameters.addInt("Count", "1", "1", "100", &count);
    // An empty maximum means no upper bound, so requirement names only the minimum.
    parameters.addLong("Seed", "0", "-1", "", &seed);
    parameters.addScalar("Size", "0.4", "0.001", "2", &size);
    // Vector bounds are given per component.
    parameters.addVectorScalar("Workspace", "40 40", "1 1 1", "100 100 100", &workspace);
    parameters.addString("Name", "", "", "", &name);
    // Count takes surrounding blanks and a plus sign, but refuses values outside 1 to 100,
    // trailing text, empty text and decimals. Seed, a long, takes values too large for int. Size
    // refuses values below 0.001, NaN, infinity, hexadecimal form and text. Workspace checks each
    // component against the bound at the same position, and an empty vector passes.
    const struct
    {
        const char* parameter;
        const char* text;
        bool accepted;
    } cases[] = {
        {"Count", "1", true},
        {"Count", " 100 ", true},
        {"Count", "+7", true},
        {"Count", "0", false},
        {"Count", "101", false},
        {"Count", "2147483648", false},
        {"Count", "12abc", false},
        {"Count", "", false},
        {"Count", "1.5", false},
        {"Seed", "-1", true},
        {"Seed", "9999999999", true},
        {"Seed", "-2", false},
        {"Size", "2", true},
        {"Size", "1e-3", true},
        {"Size", "1e-30", false},
        {"Size", "nan", false},
        {"Size", "inf", false},
        {"Size", "-0.5", false},
        {"Size", "0x1p-2", false},
        {"Size", "abc", false},
        {"Workspace", "40 40 40", true},
        {"Workspace", "", true},
        {"Workspace", "40 0", false},
        {"Workspace", "40 nan", false},
        {"Workspace", "40 1e30", false},
        {"Name", "anything at all", true},
    };
    // Each case goes through accepts alone; a failure names the parameter and the quoted text, so
    // blanks show.
    for (const auto& c : cases)
        EXPECT_EQ(parameters.find(c.parameter)->accepts(c.text), c.accepted)
            << c.parameter << " '" << c.text << "'";
    // The bounds are printed as given ("0.001"), and "to ..." is left out when the maximum is
    // empty.
    EXPECT_EQ(parameters.find("Count")->requirement(), "a whole number from 1 to 100");
    EXPECT_EQ(parameters.find("Seed")->requirement(), "a whole number from -1");
    EXPECT_EQ(parameters.find("Size")->requirement(), "a number from 0.001 to 2");
}

TEST(PRMParameterTest, SettingByNameIsExactAndPartialListsStop)
{
    int a = 0;
    int b = 0;
    int c = 0;
    PRMParameters parameters;
    parameters.addInt("A", "1", "", "", &a);
    parameters.addInt("B", "2", "", "", &b);
    parameters.addInt("C", "3", "", "", &c);

    parameters.setParameter("a", "9"); // case-sensitive: ignored
    parameters.setParameter("Unknown", "9");
    EXPECT_EQ(a, 1);

    parameters.setParameter("B", "5");
    parameters.setParameter("B", "6");
    EXPECT_EQ(b, 6);

    // Pairs stop at the shorter list, so C keeps 3.
    parameters.setParameters({"A", "B", "C"}, {"7", "8"});
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 8);
    EXPECT_EQ(c, 3);
    // More values than names must not read past the names.
    parameters.setParameters({"C"}, {"4", "5"});
    EXPECT_EQ(c, 4);
    EXPECT_EQ(parameters.getParameterNames(), (std::vector<std::string>{"A", "B", "C"}));
}

} // namespace
