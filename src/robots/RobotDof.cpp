/*
 * Reads, writes and copies one degree of freedom of a robot description. fromXMLNode resets the
 * bounds, axis, weight and periodic flag, takes the attributes of a DOF element, checks them and
 * resolves the DOF's label to a scene group through the environment. toXMLNode writes the fields
 * back out, with typeText and axisText as the reverse of the two text parsers in the anonymous
 * namespace. valueCount tells how many configuration values the DOF occupies, which RobotInfo adds
 * up into a configuration size.
 */
#include "robots/RobotDof.h"

#include "environment/CEnvironment.h"
#include "util/Messages.h"
#include "util/Quaternion.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <cmath>
#include <limits>
#include <optional>

namespace planex
{

namespace
{

/// The label of the DOF of the point robot, which moves no scene group.
constexpr const char* kPointLabel = "point";

// Text that matches none of the four words exactly, such as "Translation", gives Unknown, which
// fromXMLNode then refuses.
DofType typeFromText(const std::string& text)
{
    if (text == "translation")
        return DofType::Translation;
    if (text == "rotation")
        return DofType::Rotation;
    if (text == "quaternion")
        return DofType::Quaternion;
    if (text == "scaling")
        return DofType::Scaling;
    return DofType::Unknown;
}

// Unrecognised text gives Unknown; unlike an unknown type, an unknown axis does not make the DOF
// invalid.
DofAxis axisFromText(const std::string& text)
{
    if (text == "x")
        return DofAxis::X;
    if (text == "y")
        return DofAxis::Y;
    if (text == "z")
        return DofAxis::Z;
    if (text == "xyz")
        return DofAxis::XYZ;
    return DofAxis::Unknown;
}

} // namespace

RobotDof::RobotDof(const CEnvironment* environment) : environment_(environment) {}

std::string RobotDof::typeText(DofType type)
{
    switch (type)
    {
    case DofType::Translation:
        return "translation";
    case DofType::Rotation:
        return "rotation";
    case DofType::Quaternion:
        return "quaternion";
    case DofType::Scaling:
        return "scaling";
    case DofType::Unknown:
        break;
    }
    return "error doftype";
}

std::string RobotDof::axisText(DofAxis axis)
{
    switch (axis)
    {
    case DofAxis::X:
        return "x";
    case DofAxis::Y:
        return "y";
    case DofAxis::Z:
        return "z";
    case DofAxis::XYZ:
        return "xyz";
    case DofAxis::Unknown:
        break;
    }
    return "unkown";
}

bool RobotDof::fromXMLNode(XMLNode* node)
{
    // Resetting first means a reused object keeps no bounds, axis or periodic flag from an earlier
    // element.
    min_ = kUnsetMin;
    max_ = kUnsetMax;
    axis_ = DofAxis::Unknown;
    weight_ = 1.0f;
    isPeriodic_ = false;
    // A null node leaves the defaults and counts as valid.
    if (node == nullptr)
        return true;

    // Lookup tables are data from outside: a bound or weight that is no finite number would
    // be read as 0 or poison every distance, so the DOF is refused instead.
    bool valid = true;
    // Once one number fails, valid stays false and every later number reads as 0. For example,
    // "1e39" parses as a finite double but is above the largest float, so it is refused instead of
    // turning into infinity.
    const auto number = [&valid](const std::string& text)
    {
        const std::optional<double> value = parseFiniteNumber(text);
        valid = valid && value && std::abs(*value) <= std::numeric_limits<float>::max();
        return valid ? static_cast<float>(*value) : 0.0f;
    };
    for (const XMLAttribute* attribute : node->getAttributes())
    {
        const std::string& key = attribute->first;
        const std::string& value = attribute->second;
        if (key == "name")
            name_ = value;
        else if (key == "type")
            type_ = typeFromText(value);
        else if (key == "min")
            min_ = number(value);
        else if (key == "max")
            max_ = number(value);
        else if (key == "weight")
            weight_ = number(value);
        else if (key == "axis")
            axis_ = axisFromText(value);
        else if (key == "isPeriodic")
        {
            // Only "true" or "1" set the flag, but any value replaces both bounds with 0 and 2π.
            isPeriodic_ = value == "true" || value == "1";
            min_ = 0.0f;
            max_ = kTwoPi;
        }
    }

    // An unset bound keeps its marker, so the order test only applies when both bounds were given;
    // min 3 with max 1 is refused.
    valid = valid && type_ != DofType::Unknown && weight_ >= 0.0f &&
            !(hasMin() && hasMax() && min_ > max_);
    // The point DOF moves no group, so no lookup is made and no missing-label warning is given.
    if (name_ == kPointLabel)
    {
        group_ = -1;
        return valid;
    }
    // A quaternion turns about all three axes, whatever its "axis" attribute said.
    if (type_ == DofType::Quaternion)
        axis_ = DofAxis::XYZ;
    // Without an environment the group is -1 and no warning is given; an unknown label warns but
    // does not make the DOF invalid.
    group_ = environment_ != nullptr ? environment_->getID(name_) : -1;
    if (environment_ != nullptr && group_ < 0)
    {
        warning("Label " + name_ + " does not exist!");
        group_ = -1;
    }
    return valid;
}

XMLNode* RobotDof::toXMLNode(bool /*flag*/)
{
    // The caller owns the returned node.
    auto* element = new XMLNode("dof", nullptr);
    element->addAttribute("id", name_);
    element->addAttribute("type", typeText(type_));
    element->addAttribute("weight", floatToString(weight_));
    // Unset bounds are left out, so reading the element again restores the markers.
    if (hasMin())
        element->addAttribute("min", floatToString(min_));
    if (hasMax())
        element->addAttribute("max", floatToString(max_));
    element->addAttribute("axis", axisText(axis_));
    return element;
}

RobotDof RobotDof::cloneWithGroup(int group) const
{
    // The copy shares the environment pointer, and its periodic flag keeps the default false.
    RobotDof copy(environment_);
    copy.name_ = name_;
    copy.type_ = type_;
    copy.weight_ = weight_;
    copy.min_ = min_;
    copy.max_ = max_;
    copy.axis_ = axis_;
    copy.group_ = group;
    return copy;
}

int RobotDof::valueCount() const
{
    switch (type_)
    {
    case DofType::Translation:
    case DofType::Rotation:
    case DofType::Scaling:
        return 1;
    case DofType::Quaternion:
        return 4;
    case DofType::Unknown:
        break;
    }
    // An unknown DOF takes no value (counting one would read past a configuration's end).
    return 0;
}

} // namespace planex
