/*
 * Tests how a single robot DOF is read and written, and how RobotInfo turns a DOFS list into a
 * configuration layout. readDof checks fromXMLNode's answer against the expected usability but
 * returns the DOF either way, so rejected DOFs can still be inspected; readInfo wraps a DOFS block
 * in an Entry element before reading it. The cases pin attribute order, exact type and axis texts,
 * which numbers are accepted, the written form, group lookup by label, run ends, workspace bounds
 * and the point taken from a configuration.
 */
#include "RobotsTestSupport.h"

#include "robots/RobotDof.h"
#include "robots/RobotInfo.h"
#include "util/Quaternion.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <memory>
#include <string>

using namespace planex;
using namespace planex::testing;

namespace
{

/// The DOF read from `text`; `usable` is what reading it should answer (false for a DOF of
/// unknown type or with bounds or a weight that cannot be used, which is still read).
RobotDof readDof(const std::string& text, const CEnvironment* environment = nullptr,
                 bool usable = true)
{
    const XMLParser parser = XMLParser::fromString(text);
    RobotDof dof(environment);
    // The DOF text is streamed with a failure so a mismatch names its input.
    EXPECT_EQ(dof.fromXMLNode(parser.getRoot()), usable) << text;
    return dof;
}

std::unique_ptr<RobotInfo> readInfo(const std::string& dofs)
{
    const XMLParser parser = XMLParser::fromString("<Entry>" + dofs + "</Entry>");
    auto info = std::make_unique<RobotInfo>();
    info->fromXMLNode(parser.getRoot()->getChildren("DOFS").front());
    return info;
}

std::string render(RobotDof& dof)
{
    // toXMLNode's node is owned here and freed after rendering.
    std::unique_ptr<XMLNode> node(dof.toXMLNode(false));
    return node->toString();
}

// Three translations plus a quaternion take 3 + 4 = 7 configuration values.
const std::string kFreeFlying =
    dofsText(dofText("translation", "x") + dofText("translation", "y") +
             dofText("translation", "z") + dofText("quaternion", "xyz"));

} // namespace

TEST(RobotDofTest, AttributesAreReadInDocumentOrder)
{
    struct Case
    {
        const char* attributes;
        float min;
        float max;
        bool periodic;
    };
    // Later attributes override earlier ones. isPeriodic sets the range 0..2π, so a min after it
    // wins, while min and max before it are overwritten. Only "true" and "1" count as periodic.
    const Case cases[] = {
        {"", FLT_MIN, FLT_MAX, false},
        {"isPeriodic=\"true\"", 0.0f, kTwoPi, true},
        {"isPeriodic=\"true\" min=\"-1\"", -1.0f, kTwoPi, true},
        {"min=\"-1\" max=\"3\" isPeriodic=\"true\"", 0.0f, kTwoPi, true},
        {"isPeriodic=\"1\"", 0.0f, kTwoPi, true},
        {"isPeriodic=\"yes\"", 0.0f, kTwoPi, false},
        {"isPeriodic=\"True\" max=\"2\"", 0.0f, 2.0f, false},
    };
    for (const Case& c : cases)
    {
        const RobotDof dof =
            readDof(std::string("<DOF name=\"point\" type=\"rotation\" ") + c.attributes + "/>");
        EXPECT_EQ(dof.getMin(), c.min) << c.attributes;
        EXPECT_EQ(dof.getMax(), c.max) << c.attributes;
        EXPECT_EQ(dof.isPeriodic(), c.periodic) << c.attributes;
    }
    // These two checks pin the exact bit patterns of kUnsetMin and kTwoPi, so changing either
    // constant fails here.
    EXPECT_EQ(std::bit_cast<unsigned>(RobotDof::kUnsetMin), 0x00800000u);
    EXPECT_EQ(std::bit_cast<unsigned>(kTwoPi), 0x40C90FDBu);
}

TEST(RobotDofTest, TypeAndAxisTextsAreExactAndCaseSensitive)
{
    const RobotDof known =
        readDof("<DOF name=\"point\" type=\"scaling\" axis=\"z\" weight=\"2.5\"/>");
    EXPECT_EQ(known.getType(), DofType::Scaling);
    EXPECT_EQ(known.getAxis(), DofAxis::Z);
    EXPECT_EQ(known.getWeight(), 2.5f);
    EXPECT_EQ(known.valueCount(), 1);

    // Texts are compared exactly, so "Translation" and "X" are unknown. Such a DOF takes no values
    // and keeps the default weight of 1.
    const RobotDof unknown =
        readDof("<DOF name=\"point\" type=\"Translation\" axis=\"X\"/>", nullptr, false);
    EXPECT_EQ(unknown.getType(), DofType::Unknown);
    EXPECT_EQ(unknown.getAxis(), DofAxis::Unknown);
    EXPECT_EQ(unknown.valueCount(), 0);
    EXPECT_EQ(unknown.getWeight(), 1.0f);

    // A quaternion always acts about all three axes and takes four values.
    const RobotDof quaternion = readDof("<DOF name=\"q\" type=\"quaternion\" axis=\"x\"/>");
    EXPECT_EQ(quaternion.getAxis(), DofAxis::XYZ);
    EXPECT_EQ(quaternion.valueCount(), 4);
}

// Lookup tables come from outside: numbers that are not numbers, or bounds and weights no
// motion can be measured with, make the DOF unusable rather than 0.
TEST(RobotDofTest, BoundsAndWeightsMustBeUsableNumbers)
{
    // Each attribute alone makes the DOF unusable: text, trailing text, NaN, an infinite or
    // negative weight, min above max, or a value past float range.
    for (const char* attributes : {"min=\"abc\"", "max=\"nan\"", "weight=\"inf\"", "weight=\"-1\"",
                                   "min=\"5\" max=\"-5\"", "max=\"1e39\"", "min=\"1 2\""})
        readDof(std::string("<DOF name=\"point\" type=\"translation\" axis=\"x\" ") + attributes +
                    "/>",
                nullptr, false);
    // Leading spaces are accepted, and a weight of 0 is still usable.
    readDof("<DOF name=\"point\" type=\"translation\" axis=\"x\" min=\" -5\" max=\"5\" "
            "weight=\"0\"/>");
}

TEST(RobotDofTest, WritingOmitsUnsetBoundsAndThePeriodicFlag)
{
    RobotDof unbounded = readDof("<DOF name=\"point\" type=\"translation\" axis=\"y\"/>");
    // An unbounded DOF writes no min or max, and the weight always appears with three decimals.
    EXPECT_EQ(render(unbounded),
              "<dof id=\"point\" type=\"translation\" weight=\"1.000\" axis=\"y\"/>\n");

    RobotDof periodic =
        readDof("<DOF name=\"point\" type=\"rotation\" axis=\"z\" isPeriodic=\"true\"/>");
    // The periodic range is written as plain bounds and the flag itself is dropped.
    EXPECT_EQ(render(periodic), "<dof id=\"point\" type=\"rotation\" weight=\"1.000\" "
                                "min=\"0.000\" max=\"6.283\" axis=\"z\"/>\n");

    RobotDof unknown = readDof("<DOF name=\"point\" type=\"spin\" max=\"2\"/>", nullptr, false);
    EXPECT_EQ(render(unknown),
              "<dof id=\"point\" type=\"error doftype\" weight=\"1.000\" max=\"2.000\" "
              "axis=\"unkown\"/>\n");
}

TEST(RobotDofTest, LabelsNameSceneGroupsAndAMissingLabelGetsNoGroup)
{
    CEnvironment environment(false);
    const int body = environment.createGroup("body", environment.getRobotsGroup(), 1);
    EXPECT_EQ(readDof("<DOF name=\"body\" type=\"translation\"/>", &environment).getGroup(), body);
    // A label that matches a created group resolves to that group's id, and the label point
    // resolves to no group.
    EXPECT_EQ(readDof("<DOF name=\"point\" type=\"translation\"/>", &environment).getGroup(), -1);

    ::testing::internal::CaptureStdout();
    // A label naming no group prints a warning but still reads as usable, with group -1.
    const RobotDof missing = readDof("<DOF name=\"nowhere\" type=\"rotation\"/>", &environment);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Warning: Label nowhere does not exist!\n");
    EXPECT_EQ(missing.getGroup(), -1);
}

TEST(RobotInfoTest, ConfigurationLayoutFollowsTheDofs)
{
    const auto freeFlying = readInfo(kFreeFlying);
    EXPECT_EQ(freeFlying->getConfigSize(), 7);
    EXPECT_EQ(freeFlying->getNumTranslations(), 3);
    EXPECT_EQ(freeFlying->getNumRotations(), 3);
    EXPECT_EQ(freeFlying->getRobotType(), RobotType::Freeflying);

    const auto mixed = readInfo(dofsText(dofText("translation", "x") + dofText("scaling", "x") +
                                             dofText("rotation", "z") + dofText("bend", "x"),
                                         "Freeflying"));
    EXPECT_EQ(mixed->getConfigSize(), 3);
    EXPECT_EQ(mixed->getNumTranslations(), 1);
    EXPECT_EQ(mixed->getNumRotations(), 2);
    EXPECT_EQ(mixed->getRobotType(), RobotType::Unknown);
    std::unique_ptr<XMLNode> written(mixed->toXMLNode(false));
    EXPECT_EQ(written->getAttributes("type").front()->second, "error robot_type");
    EXPECT_EQ(written->getChildren("dof").size(), 4u);
}

TEST(RobotInfoTest, RobotTypeTextsRoundTrip)
{
    const char* texts[] = {"translating2d", "carlike",     "translating3d",
                           "freeflying",    "manipulator", "rope"};
    // The enum values follow the order of this list, so index i and its text map both ways.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(static_cast<int>(RobotInfo::robotTypeFromText(texts[i])), i);
        EXPECT_EQ(RobotInfo::robotTypeText(static_cast<RobotType>(i)), texts[i]);
    }
}

TEST(RobotInfoTest, RunsGatherUpToFourDofsOfOneTypeAndGroup)
{
    CEnvironment environment(false);
    environment.createGroup("a", environment.getRobotsGroup(), 1);
    environment.createGroup("b", environment.getRobotsGroup(), 1);
    auto dof = [](const char* group, const char* type, const char* axis)
    {
        return std::string("<DOF name=\"") + group + "\" type=\"" + type + "\" axis=\"" + axis +
               "\"/>";
    };
    const XMLParser parser = XMLParser::fromString(
        "<Entry>" +
        dofsText(dof("a", "translation", "x") + dof("a", "translation", "y") +
                 dof("a", "translation", "z") + dof("a", "rotation", "x") +
                 dof("b", "rotation", "x") + dof("b", "translation", "x") +
                 dof("b", "translation", "y") + dof("b", "translation", "z") +
                 dof("b", "translation", "x") + dof("b", "translation", "y")) +
        "</Entry>");
    RobotInfo info(&environment);
    info.fromXMLNode(parser.getRoot()->getChildren("DOFS").front());

    // runEnd(i) is the last index of the run that starts at i, which stops at a change of type or
    // group or after four DOFs. DOF 5 starts four b translations and stops at 8 even though DOF 9
    // matches; DOF 6 reaches 9. Axes play no part.
    const std::size_t expected[] = {2, 2, 2, 3, 4, 8, 9, 9, 9, 9};
    for (std::size_t i = 0; i < info.getDofCount(); ++i)
        EXPECT_EQ(info.runEnd(i), expected[i]) << "DOF " << i;
}

TEST(RobotInfoTest, WorkspaceBoundsFillOnlyUnsetTranslations)
{
    const auto info = readInfo(
        dofsText(dofText("translation", "x") + dofText("translation", "y", "min=\"-3\"") +
                 dofText("rotation", "z") + dofText("translation", "z", "min=\"-1\" max=\"2\"") +
                 dofText("translation", "x")));
    // Translations take the workspace entries in order, each centred on 0 with half the extent: x
    // gets ±20, y gets ±15, and the third translation keeps its own -1..2.
    info->setWorkspaceBounds(CVector{40.0f, 30.0f, 20.0f});
    const RobotDof* dofs = info->getDofs().data();
    EXPECT_EQ(dofs[0].getMin(), -20.0f);
    EXPECT_EQ(dofs[0].getMax(), 20.0f);
    // Only a DOF with both bounds set keeps them.
    EXPECT_EQ(dofs[1].getMin(), -15.0f); // only min set: still overwritten
    EXPECT_EQ(dofs[1].getMax(), 15.0f);
    EXPECT_FALSE(dofs[2].hasMin()); // rotations are untouched
    EXPECT_EQ(dofs[3].getMin(), -1.0f);
    EXPECT_EQ(dofs[3].getMax(), 2.0f);
    // With only three workspace entries, the fourth translation is set to 0..0.
    EXPECT_EQ(dofs[4].getMin(), 0.0f); // fourth translation: no workspace entry
    EXPECT_EQ(dofs[4].getMax(), 0.0f);

    // A planar workspace pins the third translation of the point robot at 0.
    const auto point = readInfo(dofsText(dofText("translation", "x") + dofText("translation", "y") +
                                         dofText("translation", "z")));
    point->setWorkspaceBounds(CVector{40.0f, 40.0f});
    // Two workspace entries leave the third translation of three pinned at 0..0.
    EXPECT_EQ(point->getDof(2).getMin(), 0.0f);
    EXPECT_EQ(point->getDof(2).getMax(), 0.0f);
}

TEST(RobotInfoTest, PointTakesTheTranslationValues)
{
    const auto info = readInfo(dofsText(dofText("rotation", "z") + dofText("translation", "x") +
                                        dofText("translation", "y")));
    // Translation values are taken in order, skipping the leading rotation value 9, and a missing
    // third coordinate is 0.
    const auto point = info->point(CVector{9.0f, 1.0f, 2.0f});
    EXPECT_EQ(point, (std::array<float, 3>{1.0f, 2.0f, 0.0f}));
}

TEST(RobotInfoTest, AMissingDescriptionIsRefusedWithAWarning)
{
    RobotInfo info;
    ::testing::internal::CaptureStdout();
    // A null description is refused and a warning is printed to standard output.
    EXPECT_FALSE(info.fromXMLNode(nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Warning: In RobotInfo: the robot type doesn't exist!\n");
}
