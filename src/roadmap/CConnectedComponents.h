#pragma once

#include "util/XMLInterface.h"

#include <cstddef>
#include <vector>

namespace planex
{

class XMLNode;

/// Which roadmap vertices are connected, kept incrementally beside the roadmap: every new
/// vertex becomes a component of its own, every new edge merges two components, and the most
/// recent vertex can be withdrawn while it is still alone. Components are never split.
///
/// A merge moves the smaller set into the larger one, so a vertex changes set O(log n) times
/// over a whole run, and the set of a vertex is a table lookup. Emptied sets keep their
/// number: set numbers are never reused.
///
/// Ids passed in must be registered ones; another id is a caller error and ends the process.
class CConnectedComponents : public XMLInterface
{
public:
    CConnectedComponents() = default;

    /// Registers vertex `id` as a new singleton set numbered `getHighestSet()`. Ids are
    /// registered in order 0, 1, 2 ..., in step with the roadmap's vertices.
    void registerVertex(int id);

    /// Joins the components of a and b (called for every new edge a-b). The smaller set's
    /// members, in their order, are appended to the larger set; between equal sizes the
    /// set of `a` moves into that of `b`. Nothing happens when both are already joined.
    void merge(int a, int b);

    bool sameComponent(int a, int b) const { return getSet(a) == getSet(b); }
    bool isRegistered(int id) const
    {
        return id >= 0 && static_cast<std::size_t>(id) < vertexSets_.size();
    }

    /// The number of the set holding vertex `id`.
    int getSet(int id) const;

    /// The members of set `number` (empty for a set emptied by a merge).
    const std::vector<int>& getSetMembers(int number) const;

    /// The number of non-empty sets.
    int getNumComponents() const { return componentCount_; }

    /// The number of sets created so far, which is the number the next new set receives.
    int getHighestSet() const { return highestSet_; }

    /// Withdraws the most recently registered vertex, which must still be alone in the last
    /// set.
    void withdrawLastVertex();

    void reset();

    /// Reads the form written by `toXMLNode`, by position: the element's first attribute is
    /// highestSet, its first child lists the vertices, each child's first two attributes
    /// being the vertex id and its set. False, with everything reset, when an attribute or
    /// the child is missing, the ids are not 0, 1, 2 ... in order, a set number is outside
    /// 0 ... highestSet - 1, or highestSet exceeds the number of vertices (each set is
    /// created by registering a vertex).
    bool fromXMLNode(XMLNode* node) override;

    /// `ConnectedComponents` (attribute `highestSet`) with one child `Vertices` holding one
    /// `Vertex` (`id`, `set`) per registered vertex in id order. `flag` is not used.
    XMLNode* toXMLNode(bool flag) override;

private:
    void checkVertex(int id, const char* operation) const;

    /// Position p holds the set of vertex p.
    std::vector<int> vertexSets_;
    /// Position s holds the members of set s.
    std::vector<std::vector<int>> sets_;
    int highestSet_ = 0;
    /// The number of non-empty sets, kept so that reading it costs nothing.
    int componentCount_ = 0;
};

} // namespace planex
