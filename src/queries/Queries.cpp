#include "queries/Queries.h"

#include "core/MessageLog.h"
#include "core/PRMParameter.h"
#include "environment/CEnvironment.h"
#include "queries/QueryAdding.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <algorithm>
#include <optional>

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

/// The names of a quaternion's values in a "Configuration" element, as angles and as the
/// quaternion itself.
constexpr const char* kQuaternionAngleNames[] = {"rx", "ry", "rz"};
constexpr const char* kQuaternionValueNames[] = {"qx", "qy", "qz", "qw"};

/// The attribute of a "Configuration" element that names its rotation format.
constexpr const char* kRotationAttribute = "rotation";

/// The first "Configuration" below the first `part` child ("Start" or "Goal") of `query`.
const XMLNode* configurationElement(const XMLNode& query, const char* part)
{
    const std::vector<XMLNode*> parts = query.getChildren(part);
    if (parts.empty())
        return nullptr;
    const std::vector<XMLNode*> elements = parts.front()->getChildren("Configuration");
    return elements.empty() ? nullptr : elements.front();
}

/// The rotation format `element` names; Euler when it names none.
std::optional<RotationFormat> rotationFormatOf(const XMLNode& element)
{
    const std::vector<XMLAttribute*> names = element.getAttributes(kRotationAttribute);
    if (names.empty())
        return RotationFormat::Euler;
    return rotationFormatFromName(names.front()->second);
}

/// The values of a "Configuration" element. False when a "Param" has no "value".
bool readValues(const XMLNode& element, CVector& configuration)
{
    configuration = CVector();
    for (const XMLNode* param : element.getChildren("Param"))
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

CVector Queries::toRobotForm(std::size_t index, const Robot* robot) const
{
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    if (info == nullptr)
        return configurations[index];
    return info->fromFormat(configurations[index], rotationFormats_[index]);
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
        if (target < info->valueCount(RotationFormat::Euler))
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
        for (std::size_t i = 0; i < configurations.size(); ++i)
        {
            if (configurations[i].size() != info->valueCount(rotationFormats_[i]))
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
        if (!info->admits(toRobotForm(2 * query, robot)) ||
            !info->admits(toRobotForm(2 * query + 1, robot)))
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
            const CVector start = toRobotForm(2 * query, robot);
            const CVector goal = toRobotForm(2 * query + 1, robot);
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
        const CVector start = toRobotForm(2 * query, robot);
        const CVector goal = toRobotForm(2 * query + 1, robot);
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
    {
        configurations.clear();
        rotationFormats_.clear();
    }
}

void Queries::removeQuery(std::size_t index)
{
    if (index >= getNumQueries())
        return;
    const auto first = configurations.begin() + static_cast<std::ptrdiff_t>(2 * index);
    configurations.erase(first, first + 2);
    const auto firstFormat = rotationFormats_.begin() + static_cast<std::ptrdiff_t>(2 * index);
    rotationFormats_.erase(firstFormat, firstFormat + 2);
}

void Queries::addQuery(const CVector& start, const CVector& goal, RotationFormat format)
{
    addConfiguration(start, format);
    addConfiguration(goal, format);
}

bool Queries::fromXMLNode(XMLNode* node)
{
    clearQueries(true);
    if (node == nullptr)
        return false;
    for (const XMLNode* query : node->getChildren())
    {
        const XMLNode* startElement = configurationElement(*query, "Start");
        const XMLNode* goalElement = configurationElement(*query, "Goal");
        CVector start;
        CVector goal;
        if (startElement == nullptr || goalElement == nullptr ||
            !readValues(*startElement, start) || !readValues(*goalElement, goal))
            continue;
        const std::optional<RotationFormat> startFormat = rotationFormatOf(*startElement);
        const std::optional<RotationFormat> goalFormat = rotationFormatOf(*goalElement);
        if (!startFormat || !goalFormat)
        {
            addMessage(kUnknownRotationMessage);
            continue;
        }
        addConfiguration(start, *startFormat);
        addConfiguration(goal, *goalFormat);
    }
    return true;
}

void Queries::addConfiguration(const CVector& configuration, RotationFormat format)
{
    configurations.push_back(configuration);
    rotationFormats_.push_back(format);
}

XMLNode* Queries::configurationNode(std::size_t configurationIndex) const
{
    const CVector& configuration = configurations[configurationIndex];
    const bool quaternion = rotationFormats_[configurationIndex] == RotationFormat::Quaternion;
    auto* element = new XMLNode("Configuration", nullptr);
    if (quaternion)
        element->addAttribute(kRotationAttribute, rotationFormatName(RotationFormat::Quaternion));
    const Robot* robot = robots_ != nullptr ? robots_->getActiveRobot() : nullptr;
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    // Values are indexed by a running count of stored values (a quaternion takes three or
    // four), which equals the degree-of-freedom index whenever the quaternion is the last one.
    std::size_t index = 0;
    if (info != nullptr)
    {
        for (const RobotDof& dof : info->getDofs())
        {
            if (dof.getType() == DofType::Quaternion)
            {
                const auto writeNamed = [&](const auto& names)
                {
                    for (const char* name : names)
                    {
                        if (index < configuration.size())
                            addParam(element, name, configuration[index]);
                        ++index;
                    }
                };
                if (quaternion)
                    writeNamed(kQuaternionValueNames);
                else
                    writeNamed(kQuaternionAngleNames);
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
        queryNode->addChild("Start")->addChild(configurationNode(2 * query));
        queryNode->addChild("Goal")->addChild(configurationNode(2 * query + 1));
    }
    return element;
}

} // namespace planex
