/*
 * Owns every planner family and the objects they share, builds them in an order that lets each
 * take links to those already made, and maps problem-file elements to families by name. The
 * constructor wires the shared message log, graph, connected components, metric and environment
 * into the families that need them, then lists the families in problem-file order. `getComponent`
 * finds a family by exact name, which `fromXMLNode` uses to route each child element. `toXMLNode`
 * writes the families back, the first two under "Scene" and the rest under "Prm", followed by the
 * queries and the environment.
 */
#include "planner/PRMComponents.h"

#include "core/MessageLog.h"
#include "environment/CEnvironment.h"
#include "environment/Construction.h"
#include "graphconstruction/GraphConstruction.h"
#include "localplanners/LocalPlanner.h"
#include "metrics/Metric.h"
#include "neighbors/Neighbor.h"
#include "optimization/Optimization.h"
#include "queries/Queries.h"
#include "queries/QueryAdding.h"
#include "roadmap/CConnectedComponents.h"
#include "roadmap/CGraph.h"
#include "robots/Robot.h"
#include "sampling/Sampling.h"
#include "search/CDijkstra.h"
#include "termination/Termination.h"
#include "util/XMLNode.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace planex
{

namespace
{

/// Written as the "author" of every problem file.
constexpr const char* kProjectContact = "planex@example.org";

/// The first two families form the "Scene" element, the rest the "Prm" element.
constexpr std::size_t kSceneFamilyCount = 2;

// Formats the current local time with `strftime`; an empty string stands for any failure.
std::string formatNow(const char* format)
{
    std::array<char, 128> buffer{};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The reentrant `localtime_r` leaves no shared static `tm` behind for another thread to
    // overwrite.
    if (localtime_r(&now, &local) == nullptr)
        return "";
    // `strftime` returns 0 when the text does not fit the 128 bytes, so the result is then empty,
    // not truncated.
    const std::size_t length = std::strftime(buffer.data(), buffer.size(), format, &local);
    return std::string(buffer.data(), length);
}

void addInfoParam(XMLNode* info, const std::string& name, const std::string& value)
{
    XMLNode* param = info->addChild("Param");
    param->addAttribute("name", name);
    param->addAttribute("value", value);
}

} // namespace

// Order matters: the environment gets its base directory before the robot family is built, and the
// metric is linked to the robots only once they exist.
PRMComponents::PRMComponents(bool visualise, const std::string& baseDirectory)
{
    log_ = std::make_unique<MessageLog>(visualise);
    MessageLog* log = log_.get();
    connectedComponents_ = std::make_unique<CConnectedComponents>();
    graph_ = std::make_unique<CGraph>();
    construction_ = std::make_unique<Construction>(log);
    metric_ = std::make_unique<Metric>(log);
    localPlanner_ = std::make_unique<LocalPlanner>(log, metric_.get());
    environment_ = std::make_unique<CEnvironment>(visualise);
    environment_->setBaseDirectory(baseDirectory);
    robot_ = std::make_unique<Robot>(log, localPlanner_.get(), environment_.get());
    metric_->setRobots(robot_.get());
    neighbor_ = std::make_unique<Neighbor>(log, connectedComponents_.get());
    sampling_ =
        std::make_unique<Sampling>(log, metric_.get(), graph_.get(), connectedComponents_.get(),
                                   neighbor_.get(), construction_.get());
    queryAdding_ = std::make_unique<QueryAdding>(log);
    optimization_ = std::make_unique<Optimization>(log, metric_.get(), sampling_.get(),
                                                   construction_.get(), environment_.get(),
                                                   graph_.get(), connectedComponents_.get());
    queries_ =
        std::make_unique<Queries>(queryAdding_.get(), connectedComponents_.get(), robot_.get());
    termination_ = std::make_unique<Termination>(log, neighbor_.get(), connectedComponents_.get(),
                                                 queries_.get(), graph_.get(), sampling_.get());
    dijkstra_ = std::make_unique<CDijkstra>(metric_.get());
    graphConstruction_ = std::make_unique<GraphConstruction>(log);

    // This order is the problem-file order; its first two entries (Construction, Robot) make up
    // the "Scene" element in `toXMLNode`.
    families_ = {construction_.get(),     robot_.get(),        sampling_.get(),
                 neighbor_.get(),         metric_.get(),       localPlanner_.get(),
                 queryAdding_.get(),      optimization_.get(), termination_.get(),
                 graphConstruction_.get()};
}

// Clears the raw family list first, then destroys the members in this explicit order rather than
// reverse declaration order.
PRMComponents::~PRMComponents()
{
    families_.clear();
    log_.reset();
    construction_.reset();
    robot_.reset();
    sampling_.reset();
    neighbor_.reset();
    metric_.reset();
    localPlanner_.reset();
    queryAdding_.reset();
    optimization_.reset();
    termination_.reset();
    graphConstruction_.reset();
    graph_.reset();
    environment_.reset();
    connectedComponents_.reset();
    dijkstra_.reset();
    queries_.reset();
}

// Linear scan; with duplicate names the first family in file order wins.
PRMComponent* PRMComponents::getComponent(const std::string& name) const
{
    for (PRMComponent* family : families_)
        if (family->getName() == name)
            return family;
    return nullptr;
}

bool PRMComponents::fromXMLNode(XMLNode* node)
{
    if (node == nullptr)
        return false;
    bool understood = true;
    for (XMLNode* child : node->getChildren())
    {
        std::string name = child->getName();
        // "Local_planner" becomes "Local planner", so element names written with underscores match
        // family names.
        std::replace(name.begin(), name.end(), '_', ' ');
        if (PRMComponent* family = getComponent(name))
            understood = family->fromXMLNode(child) && understood;
    }
    return understood;
}

XMLNode* PRMComponents::toXMLNode(bool all)
{
    // The caller owns the returned tree.
    auto* problem = new XMLNode("Problem", nullptr);
    XMLNode* info = problem->addChild("Info");
    // For example, 7 March 2024 is written as "07-03-2024".
    addInfoParam(info, "date", formatNow("%d-%m-%Y"));
    addInfoParam(info, "time", formatNow("%H:%M:%S"));
    addInfoParam(info, "author", kProjectContact);

    XMLNode* scene = problem->addChild("Scene");
    XMLNode* prm = problem->addChild("Prm");
    for (std::size_t i = 0; i < families_.size(); ++i)
    {
        XMLNode* section = i < kSceneFamilyCount ? scene : prm;
        XMLNode* element = families_[i]->toXMLNode(all);
        section->addChild(element);
    }
    // The queries and the environment follow "Scene" and "Prm" as direct children of "Problem".
    problem->addChild(queries_->toXMLNode(all));
    problem->addChild(environment_->toXMLNode(all));
    return problem;
}

} // namespace planex
