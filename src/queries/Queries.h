#pragma once

#include "util/CVector.h"
#include "util/RotationFormat.h"
#include "util/XMLInterface.h"

#include <cstddef>
#include <string>
#include <vector>

namespace planex
{

class CConnectedComponents;
class CGraph;
class QueryAdding;
class Robot;
class XMLNode;

/// The queries of a planning problem: pairs of start and goal configurations, and the
/// roadmap vertices they became once inserted.
///
/// Configurations are kept as the problem file gives them: one value per degree of freedom,
/// except that a quaternion is stored as three angles ("rx", "ry", "rz") unless the
/// "Configuration" element says rotation="quaternion" (then as its four values "qx", "qy",
/// "qz", "qw"). They are turned into the robot's own form only on their way into the
/// roadmap, so that the stored form can be written back unchanged.
class Queries : public XMLInterface
{
public:
    /// The messages of `validate`; the count of colliding queries is prefixed to the last.
    static constexpr const char* kInvalidMessage = "Queries are not valid. They have been deleted!";
    static constexpr const char* kOneCollidesMessage = "1 query collides. It has been deleted!";
    static constexpr const char* kSeveralCollideMessage =
        " queries collide. They have been deleted!";
    /// Reported for each query skipped because a "Configuration" names no rotation format.
    static constexpr const char* kUnknownRotationMessage =
        "A query's configuration has a rotation other than \"euler\" or \"quaternion\"; "
        "the query has been skipped!";

    /// `queryAdding` is the family (asked for its active method and the message log),
    /// `robots` the robot family.
    Queries(QueryAdding* queryAdding, CConnectedComponents* components, Robot* robots);
    ~Queries() override;

    Queries(const Queries&) = delete;
    Queries& operator=(const Queries&) = delete;

    /// Checks and repairs the queries for `robot` (the active robot): a rope's queries are
    /// padded or cut to its segment count; other robots lose every query when one
    /// configuration has the wrong number of values; queries that collide at the start or
    /// the goal are deleted. Each loss is reported to the message log. True when queries
    /// remain.
    bool validate(Robot* robot);

    /// Adds every query's start and goal to `graph` as new vertices, each a component of its
    /// own, and records their ids. Returns the ids still to be connected: all of them for
    /// "In query phase" or when `connectAll` is set, none otherwise.
    std::vector<int> insertQueries(CGraph* graph, bool connectAll);

    /// True when there is at least one query and every query's start and goal vertex have
    /// been inserted and lie in one connected component.
    bool allConnected() const;

    /// True when every inserted query's start and goal share a component (also when none
    /// was inserted): the test the stopping criteria make while the roadmap grows.
    bool insertedConnected() const;

    /// The vertices of query `index`; false (and -1 for both) when it was not inserted.
    bool getQuery(std::size_t index, int& startVertex, int& goalVertex) const;

    /// Forgets the inserted vertices; with `all` also the configurations.
    void clearQueries(bool all);

    /// Deletes the configurations of query `index`; an index past the end is ignored.
    void removeQuery(std::size_t index);

    /// Appends one query (stored form, its rotations written in `format`).
    void addQuery(const CVector& start, const CVector& goal,
                  RotationFormat format = RotationFormat::Euler);

    /// Reads a "Queries" element: every child holding "Start" and "Goal" with a
    /// "Configuration" each is one query, whatever its name and number. A query with a part
    /// missing, or with a "Param" that has no "value", is skipped; one whose "rotation"
    /// attribute names no format is skipped with a message in the log.
    bool fromXMLNode(XMLNode* node) override;

    /// The "Queries" element, values named after the active robot's degrees of freedom.
    XMLNode* toXMLNode(bool flag) override;

    QueryAdding* getQueryAdding() const { return queryAdding_; }
    std::size_t getNumQueries() const { return configurations.size() / 2; }
    const std::vector<CVector>& getConfigurations() const { return configurations; }
    /// The rotation format of each configuration, in the order of `getConfigurations`.
    const std::vector<RotationFormat>& getRotationFormats() const { return rotationFormats_; }
    const std::vector<int>& getStartVertices() const { return startVertices; }
    const std::vector<int>& getGoalVertices() const { return goalVertices; }

private:
    /// Configuration `index` in `robot`'s own form: rotations given as angles become
    /// quaternions.
    CVector toRobotForm(std::size_t index, const Robot* robot) const;

    /// A "Configuration" element for configuration `configurationIndex` (stored form).
    XMLNode* configurationNode(std::size_t configurationIndex) const;

    void addConfiguration(const CVector& configuration, RotationFormat format);

    void addMessage(const std::string& message) const;

    std::vector<CVector> configurations;
    std::vector<RotationFormat> rotationFormats_;
    std::vector<int> startVertices;
    std::vector<int> goalVertices;
    QueryAdding* queryAdding_;
    CConnectedComponents* components_;
    Robot* robots_;
};

} // namespace planex
