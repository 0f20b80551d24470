#pragma once

#include "util/CVector.h"
#include "util/XMLInterface.h"

#include <cstdint>
#include <vector>

namespace planex
{

class XMLNode;

/// One roadmap vertex: a robot configuration and the weighted edges to its neighbours.
///
/// The successor list stays sorted by neighbour id, so that membership is a binary search
/// and the list can be walked in id order without sorting. Roadmap vertices have a handful of
/// neighbours each, for which a sorted vector beats any node-based set in both speed and
/// memory.
class CVertex : public XMLInterface
{
public:
    /// One neighbour and the weight of the edge to it.
    struct Successor
    {
        int id;
        float dist;
    };

    /// Copies the configuration; null gives an empty one.
    CVertex(int id, const CVector* configuration);

    /// An empty vertex filled by `fromXMLNode`.
    explicit CVertex(XMLNode* node);

    int getID() const { return id_; }
    /// A number renewed whenever a vertex is made or its configuration read anew. Structures
    /// that mirror a roadmap (the spatial index, the shortest-path table) tell by it and the
    /// vertex's address whether the vertex at a position is still the one they hold: a new
    /// vertex at the old address would also need the serial the old one had, which comes
    /// round only after 2^32 further vertices. (It sits in the padding after the id.)
    std::uint32_t getSerial() const { return serial_; }
    const CVector& getConfiguration() const { return configuration_; }

    int getSuccessorCount() const { return static_cast<int>(successors_.size()); }
    /// Positions 0 ... count - 1 in ascending id order; another position is a caller error.
    int getSuccessorID(int position) const { return successorAt(position).id; }
    float getSuccessorDist(int position) const { return successorAt(position).dist; }
    /// The whole list in ascending id order, for loops that visit every neighbour.
    const std::vector<Successor>& getSuccessors() const { return successors_; }

    bool hasSuccessor(int id) const;

    /// Inserts the neighbour at its sorted place. Keeping ids unique is the caller's task
    /// (`CGraph::addConnection` checks it).
    void addSuccessor(int id, float dist);

    /// Removes the neighbour; an id that is not listed is ignored.
    void removeSuccessor(int id);

    /// Reads the element form: attribute "id", attribute "coords" (the values separated by
    /// blanks), and one child per successor whose first attribute is the neighbour id and
    /// second the weight. False, with the vertex left empty, when an attribute is missing or
    /// a neighbour is listed twice.
    bool fromXMLNode(XMLNode* node) override;

    /// A `vertex` element of the graph file: attribute `id`, one `conf` child per value
    /// (`val`), then one `succ` child per neighbour (`dist`, `id`, `penalty`). `flag` is not
    /// used.
    XMLNode* toXMLNode(bool flag) override;

private:
    const Successor& successorAt(int position) const;
    /// First position whose id is not below `id`.
    std::vector<Successor>::const_iterator lowerBound(int id) const;

    int id_ = 0;
    std::uint32_t serial_ = 0;
    std::vector<Successor> successors_;
    CVector configuration_;
};

} // namespace planex
