/*
 * Tests CVector, a float vector used both as a list and as a configuration whose elements three to
 * six hold a rotation quaternion. The tests cover construction, growing and shrinking, deep
 * copies, and the size rules of the arithmetic operators. They also cover exact equality versus
 * prefix matching, slices taken with prefix and threeFrom, and XML writing and reading that must
 * give back identical floats. Caller errors are checked to end the process with exit code 1 and a
 * message naming the operation.
 */
#include "util/CVector.h"

#include "util/XMLNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace planex
{
namespace
{

// Returns the elements as a std::vector by value, so EXPECT_EQ can compare and print whole
// vectors.
std::vector<float> valuesOf(const CVector& v)
{
    return v.values();
}

TEST(CVectorTest, ConstructionGivesTheRequestedElements)
{
    // CVector() and CVector(0) hold no elements and CVector(3) holds three zeros. The three-float
    // constructor and the braced list hold exactly the given values.
    EXPECT_TRUE(CVector().empty());
    EXPECT_EQ(valuesOf(CVector(0)), std::vector<float>{});
    EXPECT_EQ(valuesOf(CVector(3)), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(valuesOf(CVector(1.0f, 2.0f, 3.0f)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(valuesOf(CVector{4.0f, 5.0f}), (std::vector<float>{4, 5}));
}

TEST(CVectorTest, ListOperationsGrowAndShrink)
{
    CVector v;
    v.removeLast(); // no-op on an empty vector
    EXPECT_TRUE(v.empty());
    v.append(1.5f);
    v.append(2.5f);
    v[0] = 7.0f;
    EXPECT_EQ(valuesOf(v), (std::vector<float>{7.0f, 2.5f}));
    // Growing with resize appends zeros and keeps the existing elements.
    v.resize(4);
    EXPECT_EQ(valuesOf(v), (std::vector<float>{7.0f, 2.5f, 0.0f, 0.0f}));
    v.removeLast();
    EXPECT_EQ(v.size(), 3u);
    // The range-for visits 7 + 2.5 + 0 = 9.5, since removeLast dropped the last zero.
    float sum = 0.0f;
    for (float value : v)
    {
        sum += value;
    }
    EXPECT_FLOAT_EQ(sum, 9.5f);
}

// Changing the copy leaves the original at 1, so a copy owns its own elements.
TEST(CVectorTest, CopiesAreDeep)
{
    CVector original{1.0f, 2.0f};
    CVector copy = original;
    copy[0] = 9.0f;
    EXPECT_EQ(original[0], 1.0f);
}

// Pairs a computed result with its expected elements, so one loop checks every arithmetic case
// with SCOPED_TRACE naming it.
struct ArithmeticCase
{
    const char* name;
    CVector result;
    std::vector<float> expected;
};

TEST(CVectorTest, ArithmeticFollowsTheSizeRules)
{
    const CVector a{1.0f, 2.0f, 3.0f};
    // Addition yields the longer operand's size with the extra elements copied, so {1,2,3} +
    // {10,20} gives {11,22,3} in either order. Subtraction keeps the left size, so {1,2} - {1,1,5}
    // ignores the 5 and gives {0,1}. normalized divides (3,0,4) by its length 5.
    const ArithmeticCase cases[] = {
        {"longer + shorter", a + CVector{10.0f, 20.0f}, {11.0f, 22.0f, 3.0f}},
        {"shorter + longer", CVector{10.0f, 20.0f} + a, {11.0f, 22.0f, 3.0f}},
        {"empty + a", CVector() + a, {1.0f, 2.0f, 3.0f}},
        {"shorter - longer keeps a's size",
         CVector{1.0f, 2.0f} - CVector{1.0f, 1.0f, 5.0f},
         {0.0f, 1.0f}},
        {"times", a * 2.0f, {2.0f, 4.0f, 6.0f}},
        {"divide", a / 4.0f, {0.25f, 0.5f, 0.75f}},
        {"cross x * y", CVector(1, 0, 0).cross(CVector(0, 1, 0)), {0.0f, 0.0f, 1.0f}},
        {"cross y * x", CVector(0, 1, 0).cross(CVector(1, 0, 0)), {0.0f, 0.0f, -1.0f}},
        {"normalized", CVector(3, 0, 4).normalized(), {0.6f, 0.0f, 0.8f}},
    };
    for (const ArithmeticCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // ASSERT ends a case of the wrong size before the loop indexes past the shorter vector.
        ASSERT_EQ(c.result.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_FLOAT_EQ(c.result[i], c.expected[i]) << "element " << i;
        }
    }
}

// An empty vector has length 0, (3,4,0) has length 5, and the dot product of {1,2} and (3,4,100)
// is 1*3 + 2*4 = 11.
TEST(CVectorTest, LengthAndDot)
{
    EXPECT_EQ(CVector().length(), 0.0f);
    EXPECT_FLOAT_EQ(CVector(3, 4, 0).length(), 5.0f);
    // The dot product runs over the first vector's indices only.
    EXPECT_FLOAT_EQ((CVector{1.0f, 2.0f}.dot(CVector(3, 4, 100))), 11.0f);
}

// equals needs the same size and exactly equal floats, so 2.0000002f already differs from 2.
// isPrefixOf compares the shorter vector's elements against the start of the other, so the empty
// vector is a prefix of any vector.
TEST(CVectorTest, EqualityIsExactAndSizeAware)
{
    const CVector shortVector{1.0f, 2.0f};
    const CVector longVector{1.0f, 2.0f, 0.0f};
    EXPECT_FALSE(shortVector.equals(longVector));
    EXPECT_TRUE(shortVector.isPrefixOf(longVector));
    EXPECT_FALSE(longVector.isPrefixOf(shortVector));
    EXPECT_TRUE(shortVector.equals(CVector{1.0f, 2.0f}));
    EXPECT_FALSE(shortVector.equals(CVector{1.0f, 2.0000002f}));
    EXPECT_FALSE(shortVector.isPrefixOf(CVector{1.0f, 3.0f, 0.0f}));
    EXPECT_TRUE(CVector().isPrefixOf(shortVector));
}

// prefix(n) returns the first n elements. In every case here threeFrom(index, count) returns three
// elements: it takes at most three values from index and fills the rest with zeros. For example,
// index 1 with count 2 gives {2,3,0}, count 7 gives {1,2,3}, and count 0 gives zeros.
TEST(CVectorTest, PrefixAndThreeFrom)
{
    const CVector v{1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    EXPECT_TRUE(v.prefix(0).empty());
    EXPECT_EQ(valuesOf(v.prefix(2)), (std::vector<float>{1, 2}));

    struct ThreeFromCase
    {
        std::size_t index;
        std::size_t count;
        std::vector<float> expected;
    };
    const ThreeFromCase cases[] = {
        {0, 3, {1, 2, 3}}, {2, 3, {3, 4, 5}}, {1, 2, {2, 3, 0}},
        {4, 1, {5, 0, 0}}, {3, 0, {0, 0, 0}}, {0, 7, {1, 2, 3}},
    };
    for (const ThreeFromCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << " count " << c.count);
        EXPECT_EQ(valuesOf(v.threeFrom(c.index, c.count)), c.expected);
    }
}

TEST(CVectorTest, RotationLivesInElementsThreeToSix)
{
    CVector configuration(7);
    // setRotation writes x, y, z, w into elements three to six and leaves the position elements at
    // zero; getRotation reads them back in the same order.
    configuration.setRotation(Quaternion{0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(valuesOf(configuration), (std::vector<float>{0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f}));
    const Quaternion rotation = configuration.getRotation();
    EXPECT_EQ(rotation.x, 0.1f);
    EXPECT_EQ(rotation.w, 0.4f);

    // Roll, pitch and yaw read with threeFrom: a missing yaw counts as 0.
    const CVector angles{9.0f, 0.5f, -0.25f, 2.0f};
    // Reads 0.5 and -0.25 from index 1. Element 3, which holds 2.0, is ignored because the count
    // is 2, so the yaw is 0.
    const Quaternion fromAngles = angles.rotationFromEuler(1, 2);
    const Quaternion expected = fromEuler(0.5f, -0.25f, 0.0f);
    EXPECT_FLOAT_EQ(fromAngles.x, expected.x);
    EXPECT_FLOAT_EQ(fromAngles.y, expected.y);
    EXPECT_FLOAT_EQ(fromAngles.z, expected.z);
    EXPECT_FLOAT_EQ(fromAngles.w, expected.w);
}

// toXMLNode(false) yields one element named Node with a single value attribute. The attribute
// holds the elements separated by single blanks, each in the shortest form that reads back as the
// same float. Here 1/3 needs eight digits, 1e-7 uses the exponent form, and an empty vector gives
// an empty string.
TEST(CVectorTest, WritesTheShortestExactValuesSeparatedByBlanks)
{
    struct WriteCase
    {
        CVector vector;
        std::string text;
    };
    const WriteCase cases[] = {
        {CVector(0.5f, -1.0f, 2.0004f), "0.5 -1 2.0004"},
        {CVector{1.0f / 3.0f}, "0.33333334"},
        {CVector{1e-7f}, "1e-07"},
        {CVector(), ""},
    };
    for (WriteCase c : cases)
    {
        // The test takes ownership of the returned node through unique_ptr.
        const std::unique_ptr<XMLNode> node(c.vector.toXMLNode(false));
        EXPECT_EQ(node->getName(), "Node");
        const auto attributes = node->getAttributes();
        ASSERT_EQ(attributes.size(), 1u);
        EXPECT_EQ(attributes[0]->first, "value");
        EXPECT_EQ(attributes[0]->second, c.text);
        EXPECT_TRUE(node->getChildren().empty());
    }
}

// fromXMLNode reads the first attribute whatever its name, here val, and ignores the later value
// attribute; the constructor taking a node behaves the same. The old element 9 is replaced rather
// than appended to.
TEST(CVectorTest, ReadsTheFirstAttributeWhateverItsName)
{
    XMLNode node("coords", nullptr);
    node.addAttribute("val", "1.5 -2 3.25");
    node.addAttribute("value", "7 8");
    CVector v{9.0f};
    EXPECT_TRUE(v.fromXMLNode(&node));
    EXPECT_EQ(valuesOf(v), (std::vector<float>{1.5f, -2.0f, 3.25f}));
    EXPECT_EQ(valuesOf(CVector(&node)), (std::vector<float>{1.5f, -2.0f, 3.25f}));
}

// An empty attribute still counts as read: the call returns true and clears the vector.
TEST(CVectorTest, ReadingAnEmptyAttributeGivesAnEmptyVector)
{
    XMLNode node("Node", nullptr);
    node.addAttribute("value", "");
    CVector v{1.0f, 2.0f};
    EXPECT_TRUE(v.fromXMLNode(&node));
    EXPECT_TRUE(v.empty());
}

// With no attribute or with a null node, the call returns false and keeps the old elements.
TEST(CVectorTest, ReadingAnElementWithoutAttributesLeavesTheVectorUnchanged)
{
    XMLNode node("Node", nullptr);
    CVector v{1.0f, 2.0f};
    EXPECT_FALSE(v.fromXMLNode(&node));
    EXPECT_FALSE(v.fromXMLNode(nullptr));
    EXPECT_EQ(valuesOf(v), (std::vector<float>{1.0f, 2.0f}));
}

TEST(CVectorTest, WriteThenReadGivesBackExactlyTheSameValues)
{
    // A rounded quaternion or position can land a checked configuration in an obstacle.
    CVector original{0.12345f, -7.0f,    1000.0f,     1.0f / 3.0f, 0.70710677f,
                     1e-30f,   -3.4e38f, 16777215.0f, 0.1f};
    const std::unique_ptr<XMLNode> node(original.toXMLNode(false));
    const CVector read(node.get());
    // Exact equality of every element, including tiny and very large magnitudes, checks that
    // writing loses no bits.
    EXPECT_EQ(valuesOf(read), original.values());
}

using CVectorDeathTest = ::testing::Test;

// The regexes escape [ and ] because EXPECT_EXIT matches stderr as a regular expression. Each of
// these ends the process with exit code 1: indexing at the size, subtracting a shorter right
// operand, dot with a shorter argument, getRotation on three elements, threeFrom past the end, a
// prefix longer than the vector and a negative count.
TEST_F(CVectorDeathTest, CallerErrorsEndTheProcessNamingTheOperation)
{
    const CVector three(1, 2, 3);
    EXPECT_EXIT((void)three[3], ::testing::ExitedWithCode(1),
                "Error: CVector::operator\\[\\], index out of range");
    EXPECT_EXIT(
        {
            CVector v(2);
            v[2] = 1.0f;
        },
        ::testing::ExitedWithCode(1), "CVector::operator\\[\\], index out of range");
    EXPECT_EXIT((void)(CVector{1.0f} - CVector()), ::testing::ExitedWithCode(1),
                "CVector::operator-, index out of range");
    EXPECT_EXIT((void)three.dot(CVector{1.0f}), ::testing::ExitedWithCode(1),
                "CVector::dot, index out of range");
    EXPECT_EXIT((void)three.getRotation(), ::testing::ExitedWithCode(1),
                "CVector::getRotation, index out of range");
    EXPECT_EXIT((void)three.threeFrom(2, 2), ::testing::ExitedWithCode(1),
                "CVector::threeFrom, index out of range");
    EXPECT_EXIT((void)three.prefix(4), ::testing::ExitedWithCode(1),
                "CVector::prefix, index out of range");
    EXPECT_EXIT((void)CVector(-1), ::testing::ExitedWithCode(1),
                "CVector::CVector, negative element count");
}

} // namespace
} // namespace planex
