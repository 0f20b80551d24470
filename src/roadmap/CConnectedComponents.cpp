/*
 * Keeps a union of vertex sets beside the roadmap. registerVertex appends a singleton, merge moves
 * the smaller set's members into the larger one and rewrites their table entries, and
 * withdrawLastVertex undoes only the latest registration. vertexSets_ and sets_ must agree at
 * every step, with highestSet_ and componentCount_ tracking them. fromXMLNode rebuilds all four
 * from the vertex-to-set table, and each failure leaves them reset.
 */
#include "roadmap/CConnectedComponents.h"

#include "util/Messages.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <memory>
#include <string>

namespace planex
{

void CConnectedComponents::checkVertex(int id, const char* operation) const
{
    // Bounds come from the vertex table, so an id passes exactly while it is registered.
    if (id < 0 || id >= static_cast<int>(vertexSets_.size())) [[unlikely]]
    {
        fatalError(std::string(operation) + ", vertex is not registered");
    }
}

void CConnectedComponents::registerVertex(int id)
{
    // Only the next id is accepted: after vertices 0 to 4, only 5 passes, so position p of
    // vertexSets_ stays vertex p.
    if (id != static_cast<int>(vertexSets_.size()))
    {
        fatalError("registerVertex, vertices must be registered in id order");
    }
    // highestSet_ equals sets_.size() here, so the new vertex's table entry and its singleton land
    // at matching positions.
    vertexSets_.push_back(highestSet_);
    sets_.push_back({id});
    ++highestSet_;
    ++componentCount_;
}

void CConnectedComponents::merge(int a, int b)
{
    checkVertex(a, "merge");
    checkVertex(b, "merge");
    const int setA = vertexSets_[static_cast<std::size_t>(a)];
    const int setB = vertexSets_[static_cast<std::size_t>(b)];
    // Already joined: nothing moves and the component count stays.
    if (setA == setB)
    {
        return;
    }
    int source = setA;
    int target = setB;
    // A strict less-than, so equal sizes move setA into setB; sizes 3 and 5 move the 3 members and
    // rewrite 3 table entries.
    if (sets_[static_cast<std::size_t>(setB)].size() < sets_[static_cast<std::size_t>(setA)].size())
    {
        source = setB;
        target = setA;
    }
    std::vector<int>& sourceMembers = sets_[static_cast<std::size_t>(source)];
    std::vector<int>& targetMembers = sets_[static_cast<std::size_t>(target)];
    for (const int member : sourceMembers)
    {
        targetMembers.push_back(member);
        vertexSets_[static_cast<std::size_t>(member)] = target;
    }
    // Release the storage too: emptied sets stay in the list for good.
    std::vector<int>().swap(sourceMembers);
    // Two components became one; the emptied set no longer counts.
    --componentCount_;
}

int CConnectedComponents::getSet(int id) const
{
    checkVertex(id, "getSet");
    return vertexSets_[static_cast<std::size_t>(id)];
}

const std::vector<int>& CConnectedComponents::getSetMembers(int number) const
{
    // A number emptied by a merge is still valid here and yields an empty list.
    if (number < 0 || number >= static_cast<int>(sets_.size())) [[unlikely]]
    {
        fatalError("getSetMembers, no set with this number");
    }
    return sets_[static_cast<std::size_t>(number)];
}

void CConnectedComponents::withdrawLastVertex()
{
    // The last set belongs to the last vertex; it is a singleton exactly while that vertex
    // has not been merged with another.
    if (sets_.empty() || sets_.back().size() != 1 || vertexSets_.empty() ||
        sets_.back().front() != static_cast<int>(vertexSets_.size()) - 1)
    {
        fatalError("Fatal error in Connected components - cannot remove last component!");
    }
    // Popping both tables together keeps highestSet_ equal to sets_.size(); the next registered
    // vertex receives the withdrawn number.
    sets_.pop_back();
    vertexSets_.pop_back();
    --highestSet_;
    --componentCount_;
}

void CConnectedComponents::reset()
{
    vertexSets_.clear();
    sets_.clear();
    highestSet_ = 0;
    componentCount_ = 0;
}

bool CConnectedComponents::fromXMLNode(XMLNode* node)
{
    reset();
    if (node == nullptr)
    {
        return false;
    }
    const std::vector<XMLAttribute*> attributes = node->getAttributes();
    const std::vector<XMLNode*> children = node->getChildren();
    if (attributes.empty() || children.empty())
    {
        return false;
    }
    const std::vector<XMLNode*> vertices = children.front()->getChildren();
    const int highestSet = stringToInt(attributes.front()->second);
    // With 3 vertices at most 3 sets may be named; 0 sets pass only when there are no vertices,
    // since any vertex would fail the set check below.
    if (highestSet < 0 || highestSet > static_cast<int>(vertices.size()))
    {
        return false;
    }
    // All sets exist up front, so a vertex may name a set whose first member comes later, and sets
    // nobody names stay empty.
    sets_.resize(static_cast<std::size_t>(highestSet));
    for (const XMLNode* vertex : vertices)
    {
        const std::vector<XMLAttribute*> pair = vertex->getAttributes();
        if (pair.size() < 2)
        {
            reset();
            return false;
        }
        const int id = stringToInt(pair[0]->second);
        const int set = stringToInt(pair[1]->second);
        // Each id is checked against the count read so far: the third vertex must say id 2.
        if (id != static_cast<int>(vertexSets_.size()) || set < 0 || set >= highestSet)
        {
            reset();
            return false;
        }
        vertexSets_.push_back(set);
        // Members enter each set in id order, which may differ from the order merges had left them
        // in.
        sets_[static_cast<std::size_t>(set)].push_back(id);
    }
    highestSet_ = highestSet;
    for (const std::vector<int>& members : sets_)
    {
        // Emptied sets stay in the table, so only non-empty ones are counted.
        componentCount_ += members.empty() ? 0 : 1;
    }
    return true;
}

XMLNode* CConnectedComponents::toXMLNode(bool /*flag*/)
{
    auto node = std::make_unique<XMLNode>("ConnectedComponents", nullptr);
    node->addAttribute("highestSet", intToString(highestSet_));
    XMLNode* vertices = node->addChild("Vertices");
    // Only vertex-to-set pairs are written; member order within a set is not, and reading rebuilds
    // it in id order.
    for (std::size_t id = 0; id < vertexSets_.size(); ++id)
    {
        XMLNode* vertex = vertices->addChild("Vertex");
        vertex->addAttribute("id", intToString(static_cast<int>(id)));
        vertex->addAttribute("set", intToString(vertexSets_[id]));
    }
    return node.release();
}

} // namespace planex
