#pragma once

#include "util/XMLInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace planex
{

class CConnectedComponents;
class CDijkstra;
class CEnvironment;
class CGraph;
class Construction;
class GraphConstruction;
class LocalPlanner;
class MessageLog;
class Metric;
class Neighbor;
class Optimization;
class PRMComponent;
class Queries;
class QueryAdding;
class Robot;
class Sampling;
class Termination;

/// The set of all planner families plus the objects they share. Families are built in a
/// fixed order, because later families take links to earlier ones, and are listed in the
/// order of the problem file.
class PRMComponents : public XMLInterface
{
public:
    /// `baseDirectory` resolves relative data files (scenes, the robot lookup table); it is
    /// given before the families are built because the robot family reads its table then.
    PRMComponents(bool visualise, const std::string& baseDirectory);
    ~PRMComponents() override;

    PRMComponents(const PRMComponents&) = delete;
    PRMComponents& operator=(const PRMComponents&) = delete;

    /// The family named exactly `name`, or null.
    PRMComponent* getComponent(const std::string& name) const;

    /// The families in problem-file order: Construction, Robot, Sampling, Neighbor, Metric,
    /// Local planner, Adding method, Optimization, Termination, Graph construction.
    const std::vector<PRMComponent*>& getFamilies() const { return families_; }

    /// Reads every family element below `node` ("Scene" or "Prm"): the element name with
    /// underscores for spaces names the family; elements that name none are skipped.
    bool fromXMLNode(XMLNode* node) override;

    /// Writes the whole problem document ("Problem" with "Info", "Scene", "Prm").
    XMLNode* toXMLNode(bool all) override;

    MessageLog* getLog() const { return log_.get(); }
    CEnvironment* getEnvironment() const { return environment_.get(); }
    CGraph* getGraph() const { return graph_.get(); }
    CConnectedComponents* getConnectedComponents() const { return connectedComponents_.get(); }
    CDijkstra* getDijkstra() const { return dijkstra_.get(); }
    Construction* getConstruction() const { return construction_.get(); }
    Robot* getRobot() const { return robot_.get(); }
    Sampling* getSampling() const { return sampling_.get(); }
    Neighbor* getNeighbor() const { return neighbor_.get(); }
    Metric* getMetric() const { return metric_.get(); }
    LocalPlanner* getLocalPlanner() const { return localPlanner_.get(); }
    QueryAdding* getQueryAdding() const { return queryAdding_.get(); }
    Optimization* getOptimization() const { return optimization_.get(); }
    Queries* getQueries() const { return queries_.get(); }
    Termination* getTermination() const { return termination_.get(); }
    GraphConstruction* getGraphConstruction() const { return graphConstruction_.get(); }

private:
    std::unique_ptr<MessageLog> log_;
    std::unique_ptr<CConnectedComponents> connectedComponents_;
    std::unique_ptr<CGraph> graph_;
    std::unique_ptr<CEnvironment> environment_;
    std::unique_ptr<CDijkstra> dijkstra_;
    std::unique_ptr<Construction> construction_;
    std::unique_ptr<Metric> metric_;
    std::unique_ptr<LocalPlanner> localPlanner_;
    std::unique_ptr<Robot> robot_;
    std::unique_ptr<Neighbor> neighbor_;
    std::unique_ptr<Sampling> sampling_;
    std::unique_ptr<QueryAdding> queryAdding_;
    std::unique_ptr<Optimization> optimization_;
    std::unique_ptr<Queries> queries_;
    std::unique_ptr<Termination> termination_;
    std::unique_ptr<GraphConstruction> graphConstruction_;
    std::vector<PRMComponent*> families_;
};

} // namespace planex
