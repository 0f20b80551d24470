/*
 * Holds a robot's description: its DOFs, the configuration size they add up to, counts of
 * translational and rotational freedom, its type and its root scene group. fromXMLNode fills it
 * from a lookup-table entry and feeds the DOFs one by one through addDof, which keeps the counts
 * and the stamp in step with the list. The two bound setters later narrow the translation DOFs.
 * The description then checks configurations, converts them between the quaternion and Euler
 * forms, extracts the robot's point, clones itself into new scene groups for drawn copies, and
 * splits its DOF list into runs for placement.
 */
#include "robots/RobotInfo.h"

#include "environment/CEnvironment.h"
#include "util/CVector.h"
#include "util/Messages.h"
#include "util/XMLNode.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace planex
{

namespace
{

/// A run gathers at most the x, y, z (and one spare) DOFs of one group.
constexpr std::size_t kMaxRunLength = 4;

/// Rotational freedom a quaternion DOF adds: a full rotation.
constexpr int kQuaternionRotations = 3;

/// Values a quaternion DOF takes in the Euler form: roll, pitch and yaw.
constexpr std::size_t kEulerAngles = 3;

// Gives the value of the first attribute with that name, or an empty string when the node has
// none.
std::string firstAttribute(const XMLNode* node, const std::string& name)
{
    const auto attributes = node->getAttributes(name);
    return attributes.empty() ? std::string() : attributes.front()->second;
}

} // namespace

// Stamping in the constructor gives every description a stamp that no other description has.
RobotInfo::RobotInfo(CEnvironment* environment) : environment_(environment)
{
    restamp();
}

void RobotInfo::restamp()
{
    // One counter is shared by all descriptions and is atomic, so descriptions built on different
    // threads still never get equal stamps. Each stamp is larger than every earlier one, so a
    // change to the DOF list can be noticed by comparing stamps.
    static std::atomic<std::uint64_t> lastStamp{0};
    dofsStamp_ = ++lastStamp;
}

std::string RobotInfo::robotTypeText(RobotType type)
{
    switch (type)
    {
    case RobotType::Translating2D:
        return "translating2d";
    case RobotType::Carlike:
        return "carlike";
    case RobotType::Translating3D:
        return "translating3d";
    case RobotType::Freeflying:
        return "freeflying";
    case RobotType::Manipulator:
        return "manipulator";
    case RobotType::Rope:
        return "rope";
    case RobotType::Unknown:
        break;
    }
    return "error robot_type";
}

RobotType RobotInfo::robotTypeFromText(const std::string& text)
{
    if (text == "translating2d")
        return RobotType::Translating2D;
    if (text == "carlike")
        return RobotType::Carlike;
    if (text == "translating3d")
        return RobotType::Translating3D;
    if (text == "freeflying")
        return RobotType::Freeflying;
    if (text == "manipulator")
        return RobotType::Manipulator;
    if (text == "rope")
        return RobotType::Rope;
    return RobotType::Unknown;
}

void RobotInfo::addDof(RobotDof dof)
{
    // Scaling DOFs count with the rotations, and a quaternion adds three. An unknown DOF adds
    // nothing to any count but is still kept in the list, so the DOF indices follow the element
    // order.
    configSize_ += dof.valueCount();
    switch (dof.getType())
    {
    case DofType::Translation:
        ++numTranslations_;
        break;
    case DofType::Rotation:
    case DofType::Scaling:
        ++numRotations_;
        break;
    case DofType::Quaternion:
        numRotations_ += kQuaternionRotations;
        break;
    case DofType::Unknown:
        break;
    }
    dofs_.push_back(std::move(dof));
    restamp();
}

bool RobotInfo::admits(const CVector& configuration) const
{
    // Values written with three decimals leave a unit quaternion's length within this of 1.
    constexpr float kQuaternionLengthTolerance = 0.01f;
    // A configuration of the wrong length is refused before any value is indexed.
    if (configuration.size() != static_cast<std::size_t>(configSize_))
        return false;
    std::size_t i = 0;
    for (const RobotDof& dof : dofs_)
    {
        const auto count = static_cast<std::size_t>(dof.valueCount());
        float squaredLength = 0.0f;
        for (std::size_t k = i; k < i + count; ++k)
        {
            if (!std::isfinite(configuration[k]))
                return false;
            squaredLength += configuration[k] * configuration[k];
        }
        // A quaternion is checked only for its length, so (0,0,0,1) passes and (0,0,0,0.98) fails
        // because it is 0.02 off. A single-valued DOF is checked against its set bounds: with a
        // minimum of -5, a value of -6 is refused. Unset bounds never reject a value.
        if (dof.getType() == DofType::Quaternion)
        {
            if (std::abs(std::sqrt(squaredLength) - 1.0f) > kQuaternionLengthTolerance)
                return false;
        }
        else if (count == 1 && ((dof.hasMin() && configuration[i] < dof.getMin()) ||
                                (dof.hasMax() && configuration[i] > dof.getMax())))
        {
            return false;
        }
        i += count;
    }
    return true;
}

std::size_t RobotInfo::valueCount(RotationFormat format) const
{
    // For translations x, y and z plus one quaternion, this gives 7 in the quaternion form and 6
    // in the Euler form.
    std::size_t count = 0;
    for (const RobotDof& dof : dofs_)
        count += dof.getType() == DofType::Quaternion && format == RotationFormat::Euler
                     ? kEulerAngles
                     : static_cast<std::size_t>(dof.valueCount());
    return count;
}

CVector RobotInfo::fromFormat(const CVector& configuration, RotationFormat format) const
{
    // The input comes back unchanged when it is already in quaternion form or its length fits no
    // Euler layout. A robot without a quaternion DOF has equal counts in both forms, so its values
    // are simply copied.
    if (format == RotationFormat::Quaternion || configuration.size() != valueCount(format))
        return configuration;
    CVector converted;
    std::size_t i = 0;
    for (const RobotDof& dof : dofs_)
    {
        if (dof.getType() == DofType::Quaternion)
        {
            // Three Euler values starting at i become the four values x, y, z and w.
            const Quaternion rotation = configuration.rotationFromEuler(i, kEulerAngles);
            for (float value : {rotation.x, rotation.y, rotation.z, rotation.w})
                converted.append(value);
            i += kEulerAngles;
            continue;
        }
        for (int k = 0; k < dof.valueCount(); ++k)
            converted.append(configuration[i++]);
    }
    return converted;
}

CVector RobotInfo::toFormat(const CVector& configuration, RotationFormat format) const
{
    // Only a configuration of the full quaternion-form length is converted; anything else is
    // returned as it is.
    if (format == RotationFormat::Quaternion ||
        configuration.size() != static_cast<std::size_t>(configSize_))
        return configuration;
    CVector converted;
    std::size_t i = 0;
    for (const RobotDof& dof : dofs_)
    {
        if (dof.getType() == DofType::Quaternion)
        {
            // Adding 0 turns a -0 angle into 0, which reads better in a file.
            for (float angle : toEuler(quaternionAt(configuration.data() + i)))
                converted.append(angle + 0.0f);
            // The input index advances by four while the output grows by three.
            i += static_cast<std::size_t>(dof.valueCount());
            continue;
        }
        for (int k = 0; k < dof.valueCount(); ++k)
            converted.append(configuration[i++]);
    }
    return converted;
}

bool RobotInfo::fromXMLNode(XMLNode* node)
{
    // Lookup-table content: an entry without a "DOFS" element describes no robot, which the
    // robot refuses.
    if (node == nullptr)
    {
        warning("In RobotInfo: the robot type doesn't exist!");
        return false;
    }

    // The robot's name comes from the "value" attribute of the "Name" element beside this one in
    // the lookup entry; without such an element the name is left as it was.
    if (const XMLNode* entry = node->getParent())
    {
        const auto names = entry->getChildren("Name");
        if (!names.empty())
            name_ = firstAttribute(names.front(), "value");
    }
    rootGroup_ = environment_ != nullptr ? environment_->getID(name_) : -1;

    // The counts are zeroed and the list is cleared because addDof only adds to them.
    configSize_ = 0;
    numTranslations_ = 0;
    numRotations_ = 0;
    robotType_ = robotTypeFromText(firstAttribute(node, "type"));

    dofs_.clear();
    restamp();
    bool valid = true;
    for (XMLNode* child : node->getChildren())
    {
        RobotDof dof(environment_);
        if (!dof.fromXMLNode(child))
        {
            // dofs_.size() + 1 is the 1-based position of this child. An invalid DOF is still
            // added, so later positions still match the elements, and the whole description then
            // returns false.
            warning("In RobotInfo: degree of freedom " + std::to_string(dofs_.size() + 1) + " of " +
                    name_ + " is not valid!");
            valid = false;
        }
        addDof(std::move(dof));
    }
    return valid;
}

XMLNode* RobotInfo::toXMLNode(bool flag)
{
    // The caller owns the returned node and the DOF children added to it.
    auto* element = new XMLNode("robotInfo", nullptr);
    element->addAttribute("type", robotTypeText(robotType_));
    for (RobotDof& dof : dofs_)
        element->addChild(dof.toXMLNode(flag));
    return element;
}

// Translation DOFs take the bounds pairs in order: (0, 10, -2, 2) gives the first translation [0,
// 10] and the second [-2, 2]. Empty bounds change nothing and return true. An odd length, more
// pairs than translations, or a reversed pair returns false.
bool RobotInfo::setPositionBounds(const CVector& bounds)
{
    std::size_t next = 0;
    for (RobotDof& dof : dofs_)
    {
        if (next + 1 >= bounds.size())
            break;
        if (dof.getType() != DofType::Translation)
            continue;
        if (bounds[next] > bounds[next + 1])
            return false;
        dof.setBounds(bounds[next], bounds[next + 1]);
        next += 2;
    }
    return next == bounds.size();
}

void RobotInfo::setWorkspaceBounds(const CVector& size)
{
    std::size_t translation = 0;
    for (RobotDof& dof : dofs_)
    {
        if (dof.getType() != DofType::Translation)
            continue;
        // The index counts every translation DOF, bounded or not, so the k-th translation always
        // reads the k-th size.
        const std::size_t k = translation++;
        // A DOF with only one set bound loses it here: both of its bounds are replaced.
        if (dof.hasMin() && dof.hasMax())
            continue;
        // A size of (10, 4) gives x the range [-5, 5] and y the range [-2, 2]; a translation
        // beyond the size's length is pinned to [0, 0].
        if (k < size.size())
            dof.setBounds(-0.5f * size[k], 0.5f * size[k]);
        else
            dof.setBounds(0.0f, 0.0f);
    }
}

std::unique_ptr<RobotInfo> RobotInfo::cloneInto(int parentGroup, int standIn) const
{
    auto copy = std::make_unique<RobotInfo>(environment_);
    copy->configSize_ = configSize_;
    copy->numTranslations_ = numTranslations_;
    copy->numRotations_ = numRotations_;
    copy->robotType_ = robotType_;
    copy->name_ = name_;

    if (standIn >= 0)
    {
        const std::vector<int> clone =
            environment_ != nullptr ? environment_->cloneGroups(standIn, parentGroup, {standIn})
                                    : std::vector<int>{};
        // The clone's root is -1 when there is no environment or the call returns no group.
        copy->rootGroup_ = clone.empty() ? -1 : clone.front();
        copy->dofs_.reserve(dofs_.size());
        for (const RobotDof& dof : dofs_)
            copy->dofs_.push_back(dof.cloneWithGroup(copy->rootGroup_));
        return copy;
    }

    // Every group the robot moves, once each and in ascending order, cloned in one call.
    std::vector<int> groups;
    if (rootGroup_ >= 0)
        groups.push_back(rootGroup_);
    for (const RobotDof& dof : dofs_)
        if (dof.getGroup() >= 0)
            groups.push_back(dof.getGroup());
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());

    std::vector<int> clones;
    // Without a root group nothing is cloned, so the copy's root and every DOF group are -1.
    if (environment_ != nullptr && rootGroup_ >= 0)
        clones = environment_->cloneGroups(rootGroup_, parentGroup, groups);
    // cloneOf pairs the k-th sorted group with the k-th returned clone. With root 5 and DOF groups
    // 7, 5 and -1, groups is {5, 7}; if the clones are {20, 21}, group 7 maps to 21, group 5 to
    // 20, and -1 stays -1.
    auto cloneOf = [&](int group)
    {
        const auto found = std::lower_bound(groups.begin(), groups.end(), group);
        if (group < 0 || found == groups.end() || *found != group)
            return -1;
        const auto index = static_cast<std::size_t>(found - groups.begin());
        return index < clones.size() ? clones[index] : -1;
    };

    copy->rootGroup_ = cloneOf(rootGroup_);
    copy->dofs_.reserve(dofs_.size());
    for (const RobotDof& dof : dofs_)
        copy->dofs_.push_back(dof.cloneWithGroup(cloneOf(dof.getGroup())));
    return copy;
}

// Returns the first three translation values in DOF order, and 0 for any that are missing. With
// DOFs rotation, translation and translation, (0.3, 2, 5) gives {2, 5, 0}.
std::array<float, 3> RobotInfo::point(const CVector& configuration) const
{
    std::array<float, 3> result{0.0f, 0.0f, 0.0f};
    std::size_t found = 0;
    std::size_t value = 0;
    for (const RobotDof& dof : dofs_)
    {
        if (found == result.size())
            break;
        if (dof.getType() == DofType::Translation)
        {
            if (value < configuration.size())
                result[found] = configuration[value];
            ++found;
        }
        value += static_cast<std::size_t>(dof.valueCount());
    }
    return result;
}

// Returns the last index of the run starting at index: following DOFs with the same type and
// group, at most four in all. For three translations of group 3 followed by a rotation of group 3,
// runEnd(0) is 2. index must be below dofs_.size().
std::size_t RobotInfo::runEnd(std::size_t index) const
{
    const RobotDof& first = dofs_[index];
    std::size_t end = index;
    while (end + 1 < dofs_.size() && end + 1 < index + kMaxRunLength &&
           dofs_[end + 1].getType() == first.getType() &&
           dofs_[end + 1].getGroup() == first.getGroup())
        ++end;
    return end;
}

} // namespace planex
