#include "components/Queries.h"

#include "components/MessageLog.h"
#include "components/PRMParameter.h"
#include "components/QueryAdding.h"
#include "environment/CEnvironment.h"
#include "graph/CConnectedComponents.h"
#include "graph/CGraph.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <algorithm>

namespace planex
{

namespace
{

/// A rope configuration holds the base position and three joint angles per further
/// segment: three values per segment in all.
constexpr int kRopeValuesPerSegment = 3;

/// A rope value added by the repair copies the value this many places before it, so that
/// the new joints repeat the bend of the last one.
constexpr std::size_t kRopeCopyDistance = 2;

/// Angles a stored quaternion takes, and the values of the quaternion they become.
constexpr std::size_t kStoredQuaternionValues = 3;

/// The names of the stored quaternion angles in a "Configuration" element.
constexpr const char* kQuaternionAngleNames[kStoredQuaternionValues] = {"rx", "ry", "rz"};

/// Values a stored configuration of `info` holds: one per degree of freedom, three for a
/// quaternion.
std::size_t storedValueCount(const RobotInfo& info)
{
    return static_cast<std::size_t>(info.getNumTranslations() + info.getNumRotations());
}

/// The first "Configuration" below the first `part` child ("Start" or "Goal") of `query`,
/// read into `configuration`. False when a piece is missing or a "Param" has no "value".
bool readPart(const XMLNode& query, const char* part, CVector& configuration)
{
    const std::vector<XMLNode*> parts = query.getChildren(part);
    if (parts.empty())
        return false;
    const std::vector<XMLNode*> elements = parts.front()->getChildren("Configuration");
    if (elements.empty())
        return false;
    configuration = CVector();
    for (const XMLNode* param : elements.front()->getChildren("Param"))
    {
        const std::vector<XMLAttribute*> values = param->getAttributes("value");
        if (values.empty())
            return false;
        configuration.append(stringToFloat(values.front()->second));
    }
    return true;
}

void addParam(XMLNode* element, const std::string& name, float value)
{
    XMLNode* param = element->addChild("Param");
    param->addAttribute("name", name);
    param->addAttribute("value", floatToExactString(value));
}

/// Pads or cuts a rope configuration to `target` values.
void fitRopeConfiguration(CVector& configuration, std::size_t target)
{
    while (configuration.size() > target)
        configuration.removeLast();
    while (configuration.size() < target)
    {
        const std::size_t index = configuration.size();
        configuration.append(index >= kRopeCopyDistance ? configuration[index - kRopeCopyDistance]
                                                        : 0.0f);
    }
}

} // namespace

Queries::Queries(QueryAdding* queryAdding, CConnectedComponents* components, Robot* robots)
    : queryAdding_(queryAdding), components_(components), robots_(robots)
{
}

Queries::~Queries() = default;

void Queries::addMessage(const std::string& message) const
{
    MessageLog* log = queryAdding_ != nullptr ? queryAdding_->getLog() : nullptr;
    if (log != nullptr)
        log->addMessage(message);
}

CVector Queries::toRobotForm(const CVector& stored, const Robot* robot)
{
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    if (info == nullptr || info->getRobotType() != RobotType::Freeflying ||
        info->getNumRotations() < static_cast<int>(kStoredQuaternionValues))
        return stored;
    const std::size_t translations = static_cast<std::size_t>(info->getNumTranslations());
    if (stored.size() < translations + kStoredQuaternionValues)
        return stored;
    CVector converted = stored.prefix(translations);
    const Quaternion rotation = stored.rotationFromEuler(translations, kStoredQuaternionValues);
    converted.append(rotation.x);
    converted.append(rotation.y);
    converted.append(rotation.z);
    converted.append(rotation.w);
    for (std::size_t i = translations + kStoredQuaternionValues; i < stored.size(); ++i)
        converted.append(stored[i]);
    return converted;
}

bool Queries::validate(Robot* robot)
{
    if (getNumQueries() == 0)
        return false;
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    if (info == nullptr)
        return false;

    if (info->getRobotType() == RobotType::Rope)
    {
        const PRMParameter* segments = robot->getParameters().find("Number of segments");
        const int segmentCount = segments != nullptr ? stringToInt(segments->getValue()) : 0;
        const std::size_t target =
            static_cast<std::size_t>(std::max(0, kRopeValuesPerSegment * segmentCount));
        // Each configuration is fitted on its own, so that a start and a goal of different
        // lengths both end up with the rope's length.
        for (CVector& configuration : configurations)
            fitRopeConfiguration(configuration, target);
        // A rope whose description was not rebuilt after its segment count changed would be
        // placed from too few values.
        if (target < storedValueCount(*info))
        {
            addMessage(kInvalidMessage);
            clearQueries(true);
            return false;
        }
    }
    else
    {
        // Every configuration is checked, not only the first: a wrong-sized one would be read
        // past its end when the robot is placed at it.
        const std::size_t expected = storedValueCount(*info);
        for (const CVector& configuration : configurations)
        {
            if (configuration.size() != expected)
            {
                addMessage(kInvalidMessage);
                clearQueries(true);
                return false;
            }
        }
    }

    // A configuration outside the robot's ranges (or not finite) is no query of this robot,
    // and the motions towards it would be practically endless.
    for (std::size_t query = 0; query < getNumQueries(); ++query)
    {
        if (!info->admits(toRobotForm(configurations[2 * query], robot)) ||
            !info->admits(toRobotForm(configurations[2 * query + 1], robot)))
        {
            addMessage(kInvalidMessage);
            clearQueries(true);
            return false;
        }
    }

    CEnvironment* environment = robot->getEnvironment();
    int removed = 0;
    if (environment != nullptr)
    {
        const int obstacles = environment->getSceneGroup();
        for (std::size_t query = getNumQueries(); query-- > 0;)
        {
            const CVector start = toRobotForm(configurations[2 * query], robot);
            const CVector goal = toRobotForm(configurations[2 * query + 1], robot);
            if (robot->collides(start, obstacles) || robot->collides(goal, obstacles))
            {
                removeQuery(query);
                ++removed;
            }
        }
    }
    if (removed == 1)
        addMessage(kOneCollidesMessage);
    else if (removed > 1)
        addMessage(intToString(removed) + kSeveralCollideMessage);
    return !configurations.empty();
}

std::vector<int> Queries::insertQueries(CGraph* graph, bool connectAll)
{
    std::vector<int> toConnect;
    if (graph == nullptr)
        return toConnect;
    const Robot* robot = robots_ != nullptr ? robots_->getActiveRobot() : nullptr;
    const QueryAdding* adding = queryAdding_ != nullptr ? queryAdding_->getActiveAdding() : nullptr;
    const bool connectLater =
        connectAll || (adding != nullptr && adding->getName() == "In query phase");
    for (std::size_t query = 0; query < getNumQueries(); ++query)
    {
        const CVector start = toRobotForm(configurations[2 * query], robot);
        const CVector goal = toRobotForm(configurations[2 * query + 1], robot);
        const int id = graph->getNumVertices();
        graph->addVertex(id, &start);
        graph->addVertex(id + 1, &goal);
        if (components_ != nullptr)
        {
            components_->registerVertex(id);
            components_->registerVertex(id + 1);
        }
        startVertices.push_back(id);
        goalVertices.push_back(id + 1);
        if (connectLater)
        {
            toConnect.push_back(id);
            toConnect.push_back(id + 1);
        }
    }
    return toConnect;
}

bool Queries::insertedConnected() const
{
    if (components_ == nullptr)
        return startVertices.empty();
    for (std::size_t i = 0; i < startVertices.size() && i < goalVertices.size(); ++i)
    {
        // Ids of a roadmap that has since been replaced are not connected to anything.
        if (!components_->isRegistered(startVertices[i]) ||
            !components_->isRegistered(goalVertices[i]) ||
            !components_->sameComponent(startVertices[i], goalVertices[i]))
            return false;
    }
    return true;
}

bool Queries::allConnected() const
{
    // A query that was never inserted is not connected, whatever the roadmap holds.
    if (getNumQueries() == 0 || startVertices.size() < getNumQueries() ||
        goalVertices.size() < getNumQueries())
        return false;
    return insertedConnected();
}

bool Queries::getQuery(std::size_t index, int& startVertex, int& goalVertex) const
{
    if (index >= startVertices.size() || index >= goalVertices.size())
    {
        startVertex = -1;
        goalVertex = -1;
        return false;
    }
    startVertex = startVertices[index];
    goalVertex = goalVertices[index];
    return true;
}

void Queries::clearQueries(bool all)
{
    startVertices.clear();
    goalVertices.clear();
    if (all)
        configurations.clear();
}

void Queries::removeQuery(std::size_t index)
{
    if (index >= getNumQueries())
        return;
    const auto first = configurations.begin() + static_cast<std::ptrdiff_t>(2 * index);
    configurations.erase(first, first + 2);
}

void Queries::addQuery(const CVector& start, const CVector& goal)
{
    configurations.push_back(start);
    configurations.push_back(goal);
}

bool Queries::fromXMLNode(XMLNode* node)
{
    clearQueries(true);
    if (node == nullptr)
        return false;
    for (const XMLNode* query : node->getChildren())
    {
        CVector start;
        CVector goal;
        if (readPart(*query, "Start", start) && readPart(*query, "Goal", goal))
            addQuery(start, goal);
    }
    return true;
}

XMLNode* Queries::configurationNode(const CVector& configuration) const
{
    auto* element = new XMLNode("Configuration", nullptr);
    const Robot* robot = robots_ != nullptr ? robots_->getActiveRobot() : nullptr;
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    // Values are indexed by a running count of stored values (a quaternion takes three),
    // which equals the degree-of-freedom index whenever the quaternion is the last one.
    std::size_t index = 0;
    if (info != nullptr)
    {
        for (const RobotDof& dof : info->getDofs())
        {
            if (dof.getType() == DofType::Quaternion)
            {
                for (const char* name : kQuaternionAngleNames)
                {
                    if (index < configuration.size())
                        addParam(element, name, configuration[index]);
                    ++index;
                }
            }
            else
            {
                if (index < configuration.size())
                    addParam(element, dof.getName(), configuration[index]);
                ++index;
            }
        }
    }
    // Values the robot does not describe (a problem written before its queries were checked)
    // are kept, named by their position, so that writing a problem loses nothing.
    for (; index < configuration.size(); ++index)
        addParam(element, intToString(static_cast<int>(index)), configuration[index]);
    return element;
}

XMLNode* Queries::toXMLNode(bool /*flag*/)
{
    auto* element = new XMLNode("Queries", nullptr);
    for (std::size_t query = 0; query < getNumQueries(); ++query)
    {
        XMLNode* queryNode = element->addChild("Query");
        queryNode->addAttribute("nr", intToString(static_cast<int>(query + 1)));
        queryNode->addChild("Start")->addChild(configurationNode(configurations[2 * query]));
        queryNode->addChild("Goal")->addChild(configurationNode(configurations[2 * query + 1]));
    }
    return element;
}

} // namespace planex
