/*
 * Implements the roadmap vertex: each vertex gets a fresh serial from a process-wide counter. Its
 * successor list is kept sorted by neighbour id, so lookups, insertions and removals all go
 * through one binary search. The vertex also converts to and from the graph file's element form.
 * Reading clears the vertex first and takes a new serial only on success.
 */
#include "roadmap/CVertex.h"

#include "util/Messages.h"
#include "util/StringConversions.h"
#include "util/XMLNode.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace planex
{

namespace
{

// Graph files carry a penalty per edge for readers that weight edges further; this library
// never uses one.
constexpr const char* kNoPenalty = "0.000";

/// The value of the first attribute named `name`, or null.
const std::string* attributeValue(const XMLNode& node, const std::string& name)
{
    const std::vector<XMLAttribute*> attributes = node.getAttributes(name);
    return attributes.empty() ? nullptr : &attributes.front()->second;
}

/// The next vertex serial of the process.
std::uint32_t nextSerial()
{
    // Pre-increment, so the first serial handed out is 1. Atomic, so vertices made on several
    // threads still get distinct serials until the counter wraps.
    static std::atomic<std::uint32_t> counter{0};
    return ++counter;
}

} // namespace

CVertex::CVertex(int id, const CVector* configuration)
    : id_(id), serial_(nextSerial()),
      configuration_(configuration != nullptr ? *configuration : CVector())
{
}

CVertex::CVertex(XMLNode* node) : serial_(nextSerial())
{
    fromXMLNode(node);
}

const CVertex::Successor& CVertex::successorAt(int position) const
{
    // Checked on every call; a bad position ends the process rather than reading past the vector.
    if (position < 0 || position >= getSuccessorCount()) [[unlikely]]
    {
        fatalError("CVertex, successor position out of range");
    }
    return successors_[static_cast<std::size_t>(position)];
}

std::vector<CVertex::Successor>::const_iterator CVertex::lowerBound(int id) const
{
    // Valid only because every insertion goes through this search. With ids {2, 5, 9}, key 5 gives
    // position 1, and key 6 gives position 2 (id 9).
    return std::lower_bound(successors_.begin(), successors_.end(), id,
                            [](const Successor& successor, int key) { return successor.id < key; });
}

bool CVertex::hasSuccessor(int id) const
{
    const auto found = lowerBound(id);
    return found != successors_.end() && found->id == id;
}

void CVertex::addSuccessor(int id, float dist)
{
    // A duplicate id would be placed in front of the existing one, so callers test hasSuccessor
    // first.
    successors_.insert(lowerBound(id), Successor{id, dist});
}

void CVertex::removeSuccessor(int id)
{
    const auto found = lowerBound(id);
    if (found != successors_.end() && found->id == id)
    {
        successors_.erase(found);
    }
}

bool CVertex::fromXMLNode(XMLNode* node)
{
    // Reset before any check, so every false result leaves an empty vertex with id 0 rather than a
    // half-read one.
    id_ = 0;
    successors_.clear();
    configuration_ = CVector();
    if (node == nullptr)
    {
        return false;
    }
    const std::string* id = attributeValue(*node, "id");
    const std::string* coords = attributeValue(*node, "coords");
    if (id == nullptr || coords == nullptr)
    {
        return false;
    }
    for (const XMLNode* child : node->getChildren())
    {
        const std::vector<XMLAttribute*> attributes = child->getAttributes();
        // The first two attributes are used whatever their names; the id is parsed only when both
        // exist.
        const int successorID = attributes.size() < 2 ? 0 : stringToInt(attributes[0]->second);
        // Sorted insertion keeps the list searchable even when the children are not listed
        // in ascending order.
        if (attributes.size() < 2 || hasSuccessor(successorID))
        {
            successors_.clear();
            return false;
        }
        addSuccessor(successorID, stringToFloat(attributes[1]->second));
    }
    // Id and configuration are set only after every child has been accepted.
    id_ = stringToInt(*id);
    // A fresh serial marks this as a different vertex even at the same address, so a vertex built
    // from a node uses two serials.
    serial_ = nextSerial();
    configuration_ = CVector(stringToFloatList(*coords));
    return true;
}

XMLNode* CVertex::toXMLNode(bool /*flag*/)
{
    auto node = std::make_unique<XMLNode>("vertex", nullptr);
    node->addAttribute("id", intToString(id_));
    for (const float value : configuration_)
    {
        node->addChild("conf")->addAttribute("val", floatToExactString(value));
    }
    for (const Successor& successor : successors_)
    {
        XMLNode* succ = node->addChild("succ");
        succ->addAttribute("dist", floatToString(successor.dist));
        succ->addAttribute("id", intToString(successor.id));
        succ->addAttribute("penalty", kNoPenalty);
    }
    return node.release();
}

} // namespace planex
