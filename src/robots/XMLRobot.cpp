/*
 * Builds a robot from a scene file and the lookup-table entry that names it. findEntry looks in a
 * definition file beside the robot file first and falls back to the global table. findEntryIn
 * takes the first child whose "filename" matches and reads the component name from its first
 * "Name" child. The public constructor finds the entry before delegating, so the name is known
 * when the Robot base is built. The private constructor then loads the scene, reads the entry's
 * DOFS and refuses the robot when the table, the DOFS or the root group is missing. entry.node
 * comes from entry.table's tree, so the two are kept together.
 */
#include "robots/XMLRobot.h"

#include "environment/CEnvironment.h"
#include "kinetra/Kinetra.h"
#include "util/Messages.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <filesystem>
#include <system_error>

namespace planex
{

namespace
{

/// The component name of a robot whose entry names none.
constexpr const char* kDefaultName = "xml";

std::string firstAttribute(const XMLNode* node, const std::string& name)
{
    const auto attributes = node->getAttributes(name);
    // An element without such an attribute gives the empty string; of several, the first one's
    // value is taken.
    return attributes.empty() ? std::string() : attributes.front()->second;
}

/// Robot definitions kept next to a robot file (in the lookup table's format) are found
/// before those of the global lookup table.
constexpr const char* kDefinitionFile = "RobotLookupTable.xml";

/// Both names lead to one existing file.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

/// The value of an element's first attribute, whatever its name.
std::string firstValue(const XMLNode* node)
{
    const auto attributes = node->getAttributes();
    return attributes.empty() ? std::string() : attributes.front()->second;
}

} // namespace

XMLRobot::Entry XMLRobot::findEntryIn(const std::string& table, const std::string& file,
                                      const std::filesystem::path& robotPath)
{
    Entry entry;
    entry.name = kDefaultName;
    entry.table = std::make_unique<XMLParser>(table);
    const XMLNode* root = entry.table->getRoot();
    // An unreadable table gives no node but keeps the default name; the constructor tells this
    // case apart from a missing entry by the root.
    if (root == nullptr)
        return entry;
    const std::filesystem::path tableDirectory = std::filesystem::path(table).parent_path();
    for (XMLNode* candidate : root->getChildren())
    {
        const std::string filename = firstAttribute(candidate, "filename");
        // Filenames are relative to the table's directory, so an entry matches by its literal text
        // or when both paths resolve to one file.
        if (filename != file && !sameFile(tableDirectory / filename, robotPath))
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

XMLRobot::Entry XMLRobot::findEntry(const std::string& file, const CEnvironment& environment)
{
    // Only a leading '/' marks an absolute name; any other is appended to the base directory by
    // string concatenation.
    const bool absolute = !file.empty() && file.front() == '/';
    const std::filesystem::path robotPath = absolute ? file : environment.getBaseDirectory() + file;
    const std::filesystem::path beside = robotPath.parent_path() / kDefinitionFile;
    std::error_code error;
    // A beside-table without an entry for this file is dropped, and the global table is searched
    // instead.
    if (std::filesystem::exists(beside, error))
    {
        Entry entry = findEntryIn(beside.string(), file, robotPath);
        if (entry.node != nullptr)
            return entry;
    }
    return findEntryIn(lookupTablePath(environment), file, robotPath);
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
    // The error text is read right after the load, for the refusal message further down.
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
        // The description is dropped so that a robot without its root group has none, like the
        // other refused cases.
        info_.reset();
        return;
    }
    environment->setVisibility(group_, false);
}

XMLRobot::~XMLRobot() = default;

bool XMLRobot::fromXMLNode(XMLNode* node)
{
    // A null node is accepted with nothing read.
    if (node == nullptr)
        return true;
    // "Name" children are skipped here; the name was taken by findEntryIn. With several "DOFS"
    // children, the last one that reads successfully wins.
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
