#include "robots/RopeRobot.h"

#include "environment/CEnvironment.h"
#include "util/Messages.h"
#include "util/Quaternion.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <limits>

namespace planex
{

namespace
{

constexpr const char* kGroupLabel = "rope";
constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
constexpr const char* kAuthor = "planex rope builder";
/// Joint bounds (radians) when the angles are not adjusted to the number of joints.
constexpr float kDefaultJointBound = 1.0f;

void addDof(XMLNode* dofs, const std::string& name, const char* type, const char* axis,
            const float* min, const float* max)
{
    XMLNode* dof = dofs->addChild("DOF");
    dof->addAttribute("name", name);
    dof->addAttribute("type", type);
    dof->addAttribute("axis", axis);
    dof->addAttribute("weight", "1");
    if (min != nullptr)
        dof->addAttribute("min", floatToExactString(*min));
    if (max != nullptr)
        dof->addAttribute("max", floatToExactString(*max));
}

} // namespace

RopeRobot::RopeRobot(LocalPlanner* localPlanners, CEnvironment* environment)
    : Robot("Rope", localPlanners, environment)
{
    parameters_.addScalar("Length", "10", "0", "1000", &length_);
    parameters_.addInt("Number of segments", "2", "1", "1000", &segments_);
    parameters_.addScalar("Radius", "0.2", "0.001", "1000", &radius_);
    parameters_.addBool("Adjust angles", "0", "0", "1", &adjustAngles_);
    reset(PRM_EVENT_ENVIRONMENT);
}

void RopeRobot::reset(PRM_EVENT event)
{
    if (event != PRM_EVENT_ENVIRONMENT)
        return;
    if (length_ == builtLength_ && segments_ == builtSegments_ && radius_ == builtRadius_ &&
        adjustAngles_ == builtAdjustAngles_)
        return;

    // The old description is replaced only once the new one exists, so the two never share an
    // address and whoever kept the old pointer can tell that the rope was rebuilt.
    if (builtSegments_ >= 0)
        getEnvironment()->emptyGroup(getEnvironment()->getID(kGroupLabel));
    builtLength_ = length_;
    builtSegments_ = segments_;
    builtRadius_ = radius_;
    builtAdjustAngles_ = adjustAngles_;

    // A rope has at least one link: fewer would divide the length by zero.
    int segments = segments_;
    if (segments < 1)
    {
        warning("Rope: Number of segments " + std::to_string(segments_) + " is below 1; using 1");
        segments = 1;
    }
    const float segmentLength = length_ / static_cast<float>(segments);
    buildGeometry(segments, segmentLength);
    buildDescription(segments);
}

void RopeRobot::buildGeometry(int segments, float segmentLength)
{
    CEnvironment& environment = *getEnvironment();
    group_ = environment.getID(kGroupLabel);
    if (group_ >= 0)
        environment.emptyGroup(group_);
    else
        group_ = environment.createGroup(kGroupLabel, environment.getRobotsGroup(), 1);
    environment.setGroupColor(group_, kBlue[0], kBlue[1], kBlue[2], kBlue[3]);

    // Each link spans y from 0 to the segment length in its own frame; the first one carries
    // a sphere at its far end.
    const float halfLength = 0.5f * segmentLength;
    environment.createCylinder(group_, radius_, segmentLength, 0.0f, halfLength, 0.0f);
    environment.createSphere(group_, 0.0f, segmentLength, 0.0f, radius_);

    int parent = group_;
    for (int i = 1; i < segments; ++i)
    {
        const std::string number = std::to_string(i);
        const int joint = environment.createGroup("joint" + number, parent, 1);
        environment.setPosition(joint, 0.0f, segmentLength, 0.0f);
        const int link = environment.createGroup("link" + number, joint, 1);
        environment.setGroupColor(link, kBlue[0], kBlue[1], kBlue[2], kBlue[3]);
        environment.createCylinder(link, radius_, segmentLength, 0.0f, halfLength, 0.0f);
        parent = link;
    }
}

void RopeRobot::buildDescription(int segments)
{
    if (adjustAngles_)
    {
        // One full turn shared by the joints; a rope of one link has no joint to share it.
        jointMax_ = segments > 1 ? kTwoPi / static_cast<float>(segments - 1)
                                 : std::numeric_limits<float>::infinity();
        jointMin_ = -jointMax_;
    }
    else
    {
        jointMin_ = -kDefaultJointBound;
        jointMax_ = kDefaultJointBound;
    }

    XMLNode entry("Entry", nullptr);
    entry.addChild("Name")->addAttribute("value", kGroupLabel);
    entry.addChild("Description")->addAttribute("author", kAuthor);
    XMLNode* dofs = entry.addChild("DOFS");
    dofs->addAttribute("type", "rope");
    for (const char* axis : {"x", "y", "z"})
        addDof(dofs, kGroupLabel, "translation", axis, nullptr, nullptr);
    for (int i = 1; i < segments; ++i)
        for (const char* axis : {"x", "y", "z"})
            addDof(dofs, "joint" + std::to_string(i), "rotation", axis, &jointMin_, &jointMax_);

    auto info = std::make_unique<RobotInfo>(getEnvironment());
    info->fromXMLNode(dofs);
    info_ = std::move(info);
}

} // namespace planex
