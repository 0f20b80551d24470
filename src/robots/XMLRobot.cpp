#include "robots/XMLRobot.h"

#include "environment/CEnvironment.h"
#include "kinetra/Kinetra.h"
#include "util/Messages.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

namespace planex
{

namespace
{

/// The component name of a robot whose entry names none.
constexpr const char* kDefaultName = "xml";

std::string firstAttribute(const XMLNode* node, const std::string& name)
{
    const auto attributes = node->getAttributes(name);
    return attributes.empty() ? std::string() : attributes.front()->second;
}

/// The value of an element's first attribute, whatever its name.
std::string firstValue(const XMLNode* node)
{
    const auto attributes = node->getAttributes();
    return attributes.empty() ? std::string() : attributes.front()->second;
}

} // namespace

XMLRobot::Entry XMLRobot::findEntry(const std::string& file, const CEnvironment& environment)
{
    Entry entry;
    entry.name = kDefaultName;
    entry.table = std::make_unique<XMLParser>(lookupTablePath(environment));
    const XMLNode* root = entry.table->getRoot();
    if (root == nullptr)
        return entry;
    for (XMLNode* candidate : root->getChildren())
    {
        if (firstAttribute(candidate, "filename") != file)
            continue;
        entry.node = candidate;
        for (const XMLNode* child : candidate->getChildren("Name"))
        {
            entry.name = firstValue(child);
            break;
        }
        break;
    }
    return entry;
}

XMLRobot::XMLRobot(const std::string& file, LocalPlanner* localPlanners, CEnvironment* environment)
    : XMLRobot(file, localPlanners, environment, findEntry(file, *environment))
{
}

XMLRobot::XMLRobot(const std::string& file, LocalPlanner* localPlanners, CEnvironment* environment,
                   Entry entry)
    : Robot(entry.name, localPlanners, environment)
{
    // The result is not looked at: a robot whose groups exist already (loaded by an earlier
    // problem) is used as it is; a robot without groups is refused below.
    const int loaded = environment->loadScene(file, environment->getRobotsGroup());
    const std::string sceneError = loaded < 0 ? std::string(KIN_LastErrorText()) : "";

    if (entry.node == nullptr)
    {
        const std::string table = lookupTablePath(*environment);
        if (entry.table->getRoot() == nullptr)
            refuse("The robot lookup table " + table + " cannot be read!");
        else
            refuse("The robot lookup table " + table + " has no entry for " + file + "!");
        return;
    }
    fromXMLNode(entry.node);
    if (info_ == nullptr)
    {
        refuse("The robot lookup table entry for " + file + " has no valid DOFS!");
        return;
    }
    group_ = environment->getID(getName());
    if (group_ < 0)
    {
        refuse("Robot " + file + " has no scene group " + getName() + "!" +
               (sceneError.empty() ? "" : " (" + sceneError + ")"));
        info_.reset();
        return;
    }
    environment->setVisibility(group_, false);
}

XMLRobot::~XMLRobot() = default;

bool XMLRobot::fromXMLNode(XMLNode* node)
{
    if (node == nullptr)
        return true;
    for (XMLNode* child : node->getChildren())
    {
        if (child->getName() == "Description")
            description_ = firstValue(child);
        else if (child->getName() == "DOFS")
        {
            auto info = std::make_unique<RobotInfo>(getEnvironment());
            if (info->fromXMLNode(child))
                info_ = std::move(info);
        }
    }
    return true;
}

} // namespace planex
