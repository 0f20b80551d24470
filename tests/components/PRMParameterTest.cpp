/*
 * Exercises PRMParameters, which binds named parameters to variables the caller owns. Each add
 * call registers a name, a default text, a minimum and maximum text and a pointer to the variable.
 * Each later setParameter parses the text into that variable and keeps the text itself for
 * getParameterValues. The cases pin down how booleans, whole numbers, scalars, blank-separated
 * vectors and strings are read, that bounds are stored but do not clamp, and how names are matched
 * when setting.
 */
#include "components/PRMParameters.h"
#include "util/CVector.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace planex;

namespace
{

// One boolean text and the value the bound variable must hold after that text is set.
struct BoolCase
{
    const char* text;
    bool expected;
};

// Quotes the text in test names and failures, so leading and trailing blanks such as ' 1' or 'true
// ' stay visible.
void PrintTo(const BoolCase& c, std::ostream* out)
{
    *out << "'" << c.text << "'";
}

class BoolParameterTest : public testing::TestWithParam<BoolCase>
{
};

TEST_P(BoolParameterTest, ParsesLikeProblemFilesExpect)
{
    bool variable = false;
    PRMParameters parameters;
    parameters.addBool("Flag", "0", "0", "1", &variable);
    parameters.setParameter("Flag", GetParam().text);
    EXPECT_EQ(variable, GetParam().expected) << "text '" << GetParam().text << "'";
    // The stored value is the case text exactly as given, not a normalised "1" or "0".
    EXPECT_EQ(parameters.getParameterValues().front(), GetParam().text);
}

// Only "Yes", "TRUE" and texts that start with '1' give true here. A leading blank, a leading zero
// or a trailing blank gives false, so the text is not trimmed before it is judged.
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
    // Registration already parses each default. "12abc" yields 12 from its leading digits, and "
    // -70000000000" skips the blank and needs the full width of long.
    parameters.addInt("Count", "12abc", "0", "100", &count);
    parameters.addLong("Big", " -70000000000", "", "", &big);
    parameters.addScalar("Scale", "2.5x", "", "", &scale);
    EXPECT_EQ(count, 12);
    EXPECT_EQ(big, -70000000000L);
    EXPECT_FLOAT_EQ(scale, 2.5f);

    // A text with no leading number sets the variable to 0; it does not keep the previous 12.
    parameters.setParameter("Count", "abc");
    EXPECT_EQ(count, 0);
    // Values come back in registration order as the exact texts given, trailing junk and leading
    // blank included.
    EXPECT_EQ(parameters.getParameterValues(),
              (std::vector<std::string>{"abc", " -70000000000", "2.5x"}));
}

TEST(PRMParameterTest, BoundsAreCarriedButNeverEnforced)
{
    int nodes = 0;
    PRMParameters parameters;
    // Both bounds are 250, yet the default 100 is kept; the bounds are only handed back as text by
    // getMinimum and getMaximum.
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
    // The string parameter keeps its blanks whole, unlike the vector parameter, which splits at
    // them.
    parameters.addString("Filename", "../scenes/a b.xml", "", "", &name);
    ASSERT_EQ(size.size(), 3u);
    EXPECT_FLOAT_EQ(size[2], 40.0f);
    EXPECT_EQ(name, "../scenes/a b.xml");

    // An empty text clears the vector instead of leaving the three old components.
    parameters.setParameter("Size of workspace", "");
    EXPECT_EQ(size.size(), 0u);
    // A new text also sets the length: two values give two components.
    parameters.setParameter("Size of workspace", "1.5 -2");
    ASSERT_EQ(size.size(), 2u);
    EXPECT_FLOAT_EQ(size[1], -2.0f);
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

    // Names and values are paired by position and stop at the shorter list, so C keeps its 3.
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
