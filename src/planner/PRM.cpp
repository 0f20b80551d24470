#include "planner/PRM.h"

#include "core/MessageLog.h"
#include "core/PRMComponent.h"
#include "environment/CEnvironment.h"
#include "environment/Construction.h"
#include "localplanners/LocalPlanner.h"
#include "neighbors/Neighbor.h"
#include "planner/PRMComponents.h"
#include "queries/Queries.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "robots/Robot.h"
#include "robots/RobotInfo.h"
#include "sampling/Sampling.h"
#include "search/CDijkstra.h"
#include "termination/Termination.h"
#include "util/File.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"
#include "util/XMLParser.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

namespace planex
{

namespace
{

/// The attribute of a path file's root that names the rotation format of its nodes.
constexpr const char* kPathRotationAttribute = "rotation";

/// How long `loadXML` and the destructor sleep between looks at the running flag.
constexpr std::chrono::milliseconds kStopPollInterval{100};

std::string executablePath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

/// The configuration of a path file's node: its first attribute, a list of numbers. Path
/// files are written by this library, so anything else is refused rather than read as 0.
std::optional<CVector> readPathNode(const XMLNode& node)
{
    const std::vector<XMLAttribute*> attributes = node.getAttributes();
    if (attributes.empty())
        return std::nullopt;
    CVector configuration;
    for (const std::string& token : stringToStringList(attributes.front()->second))
    {
        const std::optional<double> value = parseFiniteNumber(token);
        if (!value || std::abs(*value) > std::numeric_limits<float>::max())
            return std::nullopt;
        configuration.append(static_cast<float>(*value));
    }
    return configuration;
}

} // namespace

std::string PRM::baseDirectoryOf(const std::string& executablePath)
{
    // Drop the file name, then keep the directory part up to and including the last
    // remaining separator: /a/b/host gives /a/, /host gives /.
    std::string directory = executablePath.substr(0, executablePath.find_last_of('/') + 1);
    if (!directory.empty())
        directory.pop_back();
    const std::size_t separator = directory.find_last_of('/');
    if (separator == std::string::npos)
        return "/";
    return directory.substr(0, separator + 1);
}

PRM::PRM(bool visualise)
    : visualise_(visualise), baseDirectory_(baseDirectoryOf(executablePath())),
      components_(std::make_unique<PRMComponents>(visualise, baseDirectory_))
{
    reset(PRM_EVENT_INIT);
}

PRM::~PRM()
{
    waitUntilStopped();
    components_.reset();
}

void PRM::waitUntilStopped()
{
    stopRequested_ = true;
    while (running_)
        std::this_thread::sleep_for(kStopPollInterval);
}

void PRM::reset(PRM_EVENT event)
{
    Robot* robots = components_->getRobot();
    robots->emptyAnimation();
    if (Robot* robot = robots->getActiveRobot())
        robot->reset(event);
    queriesAdded_ = false;
    components_->getQueries()->clearQueries(event == PRM_EVENT_LOAD);
    components_->getDijkstra()->reset(); // it points into the graph cleared next
    components_->getGraph()->clear();
    robots->resetCounters();
    components_->getConnectedComponents()->reset();
    components_->getSampling()->clearNrSamples();
    components_->getLocalPlanner()->resetCounters();
    components_->getEnvironment()->resetCollisionTests();
    components_->getSampling()->resetMethods(event);
    components_->getNeighbor()->reset();
    components_->getTermination()->activeAs<Termination>()->reset(event);
    path_.clear();
    constructionTime_ = 0;
    queryTime_ = 0;
    smoothedRotationLength_ = 0.0f;
    smoothedTranslationLength_ = 0.0f;
    queryTranslationLength_ = 0.0f;
    queryRotationLength_ = 0.0f;
    running_ = false;
    stopRequested_ = false;
}

PRMComponent* PRM::getComponent(std::string name) const
{
    return components_->getComponent(name);
}

int PRM::getConstructionProgress() const
{
    return components_->getTermination()->getProgress();
}

void PRM::removeRobots()
{
    components_->getRobot()->removeRobots();
}

void PRM::createEnvironment()
{
    auto* construction = components_->getConstruction()->activeAs<Construction>();
    CEnvironment* environment = components_->getEnvironment();
    reset(PRM_EVENT_ENVIRONMENT);

    environment->suspend();
    environment->emptyDisplays();
    construction->construct(environment);
    environment->createBoundingBox(construction->getWorkspaceSize(),
                                   construction->getOutlineWidth());
    components_->getRobot()->setWorkspaceBounds(construction->getWorkspaceSize());
    environment->resume();
}

bool PRM::loadXML(const std::string& fileName)
{
    waitUntilStopped();
    CEnvironment* environment = components_->getEnvironment();
    environment->suspend();
    reset(PRM_EVENT_LOAD);
    removeRobots();
    environment->emptyGroup(environment->getSceneGroup());
    bool loaded = false;
    // Set when the log already says why the file was refused.
    bool refusalReported = false;
    if (namesXMLDocument(fileName))
    {
        const XMLParser parser(fileName);
        XMLNode* root = parser.getRoot();
        if (!parser.getProblem().empty())
        {
            // Reading stopped early: what was read is not the whole problem.
            components_->getLog()->addMessage("Error reading '" + fileName +
                                              "': " + parser.getProblem() + ".");
            refusalReported = true;
        }
        else if (root != nullptr)
        {
            refusalReported = root->getName() == "Problem";
            loaded = fromXMLNode(root);
        }
    }
    environment->resume();
    // A problem whose content was refused has said why in the log already.
    if (!loaded && !refusalReported)
        // The blank before the closing quote is part of the text hosts match on.
        components_->getLog()->addMessage("Error opening '" + fileName + " '.");
    return loaded;
}

bool PRM::fromXMLNode(XMLNode* node)
{
    if (node == nullptr || node->getName() != "Problem")
    {
        components_->getLog()->addMessage("This is no 'Single run' file.");
        return false;
    }
    // Every element is read even after a refused one, so that the log lists every problem.
    bool understood = true;
    for (XMLNode* child : node->getChildren())
    {
        if (child->getName() == "Scene" || child->getName() == "Prm")
            understood = components_->fromXMLNode(child) && understood;
        else if (child->getName() == "Queries")
            components_->getQueries()->fromXMLNode(child);
        else if (child->getName() == "Visualizer")
            components_->getEnvironment()->fromXMLNode(child);
    }
    return understood;
}

XMLNode* PRM::toXMLNode(bool all)
{
    return components_->toXMLNode(all);
}

std::vector<CVector> PRM::getPath() const
{
    if (!path_.empty())
        return path_;
    std::vector<CVector> path;
    for (const CVector* configuration : components_->getDijkstra()->getPath())
        path.push_back(*configuration);
    return path;
}

CVector PRM::inFormat(const CVector& configuration, RotationFormat format) const
{
    const Robot* robot = components_->getRobot()->getActiveRobot();
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    return info != nullptr ? info->toFormat(configuration, format) : configuration;
}

bool PRM::savePath(const std::string& fileName, RotationFormat format)
{
    XMLNode root("Path", nullptr);
    if (format != RotationFormat::Quaternion)
        root.addAttribute(kPathRotationAttribute, rotationFormatName(format));
    for (const CVector& configuration : getPath())
        root.addChild(inFormat(configuration, format).toXMLNode(false));
    return File::write(fileName, root.toString(0));
}

bool PRM::loadPath(const std::string& fileName)
{
    std::string problem;
    return readPath(fileName, problem);
}

bool PRM::readPath(const std::string& fileName, std::string& problem)
{
    const XMLParser parser(fileName);
    if (parser.getRoot() == nullptr)
    {
        problem = "no document";
        return false;
    }
    // A root with a parent is the innermost open element of a file that ended early.
    if (parser.getRoot()->getParent() != nullptr)
    {
        problem = "the file ends inside an element";
        return false;
    }
    RotationFormat format = RotationFormat::Quaternion;
    const std::vector<XMLAttribute*> formatNames =
        parser.getRoot()->getAttributes(kPathRotationAttribute);
    if (!formatNames.empty())
    {
        const std::optional<RotationFormat> named =
            rotationFormatFromName(formatNames.front()->second);
        if (!named)
        {
            problem = "the rotation format '" + formatNames.front()->second +
                      "' is neither euler nor quaternion";
            return false;
        }
        format = *named;
    }
    // Every configuration must be one of the active robot's: a value out of its ranges
    // would make the motions to it, which optimizers and measurements walk step by step,
    // practically endless.
    const Robot* robot = components_->getRobot()->getActiveRobot();
    const RobotInfo* info = robot != nullptr ? robot->getInfo() : nullptr;
    std::vector<CVector> path;
    for (const XMLNode* child : parser.getRoot()->getChildren())
    {
        const std::string node = "node " + std::to_string(path.size() + 1);
        std::optional<CVector> configuration = readPathNode(*child);
        if (!configuration)
        {
            problem = node + " is not a list of numbers";
            return false;
        }
        // A node in the other format would be read as values of the wrong DOFs.
        if (info != nullptr && configuration->size() != info->valueCount(format))
        {
            problem = node + " is no configuration of the robot";
            return false;
        }
        if (info != nullptr)
            configuration = info->fromFormat(*configuration, format);
        if (info != nullptr && !info->admits(*configuration))
        {
            problem = node + " is no configuration of the robot";
            return false;
        }
        path.push_back(std::move(*configuration));
    }
    if (path.empty())
    {
        problem = "no configuration";
        return false;
    }
    path_ = std::move(path);
    pathFormat_ = format;
    return true;
}

bool PRM::saveGraph(const std::string& fileName)
{
    return writeGraphFile(*components_->getGraph(), fileName);
}

bool PRM::loadGraph(const std::string& fileName)
{
    std::string problem;
    return replaceRoadmap(fileName, problem);
}

const std::vector<std::string>& PRM::getMessages() const
{
    return components_->getLog()->getMessages();
}

void PRM::clearMessages()
{
    components_->getLog()->clear();
}

} // namespace planex
