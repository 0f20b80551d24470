/*
 * Implements the point robot, whose configuration maps to a single point through its RobotInfo.
 * Construction reads that description from the lookup table and creates two hidden groups under
 * the robots group: a marker sphere and a tiny probe sphere. Collision tests ask the collision
 * layer about the point or the segment directly instead of moving a body. Distance queries move
 * only the probe.
 */
#include "robots/PointRobot.h"

#include "environment/CEnvironment.h"
#include "util/CVector.h"
#include "util/Messages.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

namespace planex
{

namespace
{

constexpr const char* kGroupLabel = "Robot - Point";
constexpr const char* kEntryName = "point";
constexpr const char* kProbeLabel = "Robot - Point probe";
/// Small enough that distances measured from the probe's surface equal those from the
/// point to well within the planner's tolerances, large enough to be a valid sphere.
constexpr float kProbeRadius = 1e-4f;
/// Radius of the sphere that shows the point.
constexpr float kMarkerRadius = 0.1f;
constexpr float kBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Empty when the attribute is absent, so an entry without a filename never matches.
std::string firstAttribute(const XMLNode* node, const std::string& name)
{
    const auto attributes = node->getAttributes(name);
    return attributes.empty() ? std::string() : attributes.front()->second;
}

} // namespace

PointRobot::PointRobot(LocalPlanner* localPlanners, CEnvironment* environment)
    : Robot("Point", localPlanners, environment)
{
    const std::string table = lookupTablePath(*environment);
    const XMLParser parser(table);
    if (const XMLNode* root = parser.getRoot())
    {
        // Every matching entry is read. A valid one replaces the previous description and an
        // invalid one leaves it, so the last valid entry wins.
        for (const XMLNode* entry : root->getChildren())
        {
            if (firstAttribute(entry, "filename") != kEntryName)
                continue;
            const auto dofs = entry->getChildren("DOFS");
            auto info = std::make_unique<RobotInfo>(environment);
            // Only the first DOFS child of an entry is read.
            if (info->fromXMLNode(dofs.empty() ? nullptr : dofs.front()))
                info_ = std::move(info);
        }
    }
    // The two refusals tell an unreadable table from one with no usable point entry. The groups
    // are created even after a refusal.
    if (parser.getRoot() == nullptr)
        refuse("The robot lookup table " + table + " cannot be read!");
    else if (info_ == nullptr)
        refuse("The robot lookup table " + table + " has no valid entry for the point robot!");

    group_ = environment->createGroup(kGroupLabel, environment->getRobotsGroup(), 0);
    // When createGroup gives a negative id, the existing group with this label is used instead;
    // the marker sphere is added either way.
    if (group_ < 0)
        group_ = environment->getID(kGroupLabel);
    environment->createSphere(group_, 0.0f, 0.0f, 0.0f, kMarkerRadius);
    environment->setGroupColor(group_, kBlue[0], kBlue[1], kBlue[2], kBlue[3]);
    environment->setVisibility(group_, false);

    probeGroup_ = environment->createGroup(kProbeLabel, environment->getRobotsGroup(), 1);
    // Unlike the marker, the probe sphere is only created along with a new group.
    if (probeGroup_ < 0)
        probeGroup_ = environment->getID(kProbeLabel);
    else
        environment->createSphere(probeGroup_, 0.0f, 0.0f, 0.0f, kProbeRadius);
    environment->setVisibility(probeGroup_, false);
}

bool PointRobot::collides(const CVector& configuration, int obstacles)
{
    // Each point test counts as one collision check, as a placed-body test does in
    // Robot::collides.
    addCollisionChecks(1);
    const auto p = info_->point(configuration);
    return getEnvironment()->checkPointCollision(obstacles, p[0], p[1], p[2]) > 0;
}

bool PointRobot::collidesEdge(const CVector& a, const CVector& b, int obstacles)
{
    const auto p = info_->point(a);
    const auto q = info_->point(b);
    return getEnvironment()->checkLineCollision(obstacles, p[0], p[1], p[2], q[0], q[1], q[2]) > 0;
}

std::unique_ptr<RobotInfo> PointRobot::drawConfiguration(const CVector& configuration, int group)
{
    // Nothing is drawn when visualisation is off. The result is null either way, since no copy of
    // the robot is made.
    if (!getEnvironment()->getVisualise())
        return nullptr;
    const auto p = info_->point(configuration);
    const int sphere = getEnvironment()->createSphere(group, p[0], p[1], p[2], kMarkerRadius);
    getEnvironment()->setObjectColor(sphere, kBlue[0], kBlue[1], kBlue[2], kBlue[3]);
    return nullptr;
}

void PointRobot::drawEdge(const CVector& a, const CVector& b, int group)
{
    if (!getEnvironment()->getVisualise())
        return;
    const auto p = info_->point(a);
    const auto q = info_->point(b);
    const int segment = getEnvironment()->createSegment(group, p[0], p[1], p[2], q[0], q[1], q[2]);
    getEnvironment()->setObjectColor(segment, kBlue[0], kBlue[1], kBlue[2], kBlue[3]);
}

void PointRobot::placeAt(const CVector& /*configuration*/, const RobotInfo& /*info*/) {}

int PointRobot::placeForDistanceQuery(const CVector& configuration)
{
    // Without a description the probe stays where it was, but its group is still returned.
    if (info_ != nullptr)
    {
        const auto p = info_->point(configuration);
        getEnvironment()->setPosition(probeGroup_, p[0], p[1], p[2]);
    }
    return probeGroup_;
}

} // namespace planex
