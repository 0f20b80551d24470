#include "util/XMLNode.h"

#include <algorithm>

namespace planex
{

namespace
{
// Each nesting level of the written text is indented by this many spaces.
constexpr int kIndentStep = 2;
} // namespace

XMLNode::XMLNode(XMLNode* parent) : parent_(parent) {}

XMLNode::XMLNode(std::string name, XMLNode* parent) : parent_(parent), name_(std::move(name)) {}

XMLNode::~XMLNode()
{
    // Deletes the subtree level by level instead of recursively, so that a very deep tree
    // cannot exhaust the call stack.
    std::vector<std::unique_ptr<XMLNode>> pending = std::move(children_);
    while (!pending.empty())
    {
        std::unique_ptr<XMLNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children_)
        {
            pending.push_back(std::move(child));
        }
        node->children_.clear();
    }
}

void XMLNode::addAttribute(const std::string& name, const std::string& value)
{
    attributes_.push_back(std::make_unique<XMLAttribute>(name, value));
}

std::vector<XMLAttribute*> XMLNode::getAttributes(const std::string& name) const
{
    std::vector<XMLAttribute*> result;
    for (const auto& attribute : attributes_)
    {
        if (name.empty() || attribute->first == name)
        {
            result.push_back(attribute.get());
        }
    }
    return result;
}

XMLNode* XMLNode::addChild(XMLNode* child)
{
    return addChild(std::unique_ptr<XMLNode>(child));
}

XMLNode* XMLNode::addChild(std::unique_ptr<XMLNode> child)
{
    if (!child)
    {
        return nullptr;
    }
    children_.push_back(std::move(child));
    return children_.back().get();
}

XMLNode* XMLNode::addChild(const std::string& name)
{
    return addChild(std::make_unique<XMLNode>(name, this));
}

std::vector<XMLNode*> XMLNode::getChildren(const std::string& name) const
{
    std::vector<XMLNode*> result;
    for (const auto& child : children_)
    {
        if (name.empty() || child->name_ == name)
        {
            result.push_back(child.get());
        }
    }
    return result;
}

std::string XMLNode::openingText(int indent) const
{
    const std::string padding(static_cast<std::size_t>(std::max(indent, 0)), ' ');
    std::string out = padding + "<" + name_;
    for (const auto& attribute : attributes_)
    {
        out += " " + attribute->first + "=\"" + attribute->second + "\"";
    }
    // An element with text but no children is still written as an empty element: only
    // trees built by the reader carry text, and that text is whitespace between tags.
    out += children_.empty() ? "/>\n" : ">\n";
    if (!text_.empty())
    {
        out += padding + std::string(kIndentStep, ' ') + text_ + "\n";
    }
    return out;
}

std::string XMLNode::toString(int indent) const
{
    // Walks the tree with an explicit stack: trees read from untrusted input may be nested
    // far deeper than the call stack allows.
    struct Frame
    {
        const XMLNode* node;
        int indent;
        std::size_t nextChild;
    };
    std::string out = openingText(indent);
    std::vector<Frame> stack{{this, indent, 0}};
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        const auto& children = frame.node->children_;
        if (frame.nextChild < children.size())
        {
            const XMLNode* child = children[frame.nextChild++].get();
            const int childIndent = frame.indent + kIndentStep;
            out += child->openingText(childIndent);
            stack.push_back({child, childIndent, 0}); // invalidates `frame`
            continue;
        }
        if (!children.empty())
        {
            const std::string padding(static_cast<std::size_t>(std::max(frame.indent, 0)), ' ');
            out += padding + "</" + frame.node->name_ + ">\n";
        }
        stack.pop_back();
    }
    return out;
}

} // namespace planex
