#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace planex
{

/// One attribute of an element: a (name, value) pair of strings.
using XMLAttribute = std::pair<std::string, std::string>;

/// One element of a small XML tree. A node owns its attributes and children; it does not
/// own its parent. Attributes and children keep their insertion order, which is the order
/// in which they are written, and duplicate attribute names are allowed.
class XMLNode
{
public:
    explicit XMLNode(XMLNode* parent = nullptr);
    XMLNode(std::string name, XMLNode* parent);
    virtual ~XMLNode();

    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;

    /// Appends a pair; an existing pair of the same name is kept.
    void addAttribute(const std::string& name, const std::string& value);

    /// All pairs named `name` in order, or all pairs for the empty name. The pointers stay
    /// owned by this node.
    std::vector<XMLAttribute*> getAttributes(const std::string& name = "") const;

    /// Appends an existing node and takes ownership; null is ignored and returned. The
    /// appended node's parent field is left as it is.
    XMLNode* addChild(XMLNode* child);
    XMLNode* addChild(std::unique_ptr<XMLNode> child);

    /// Creates a child named `name` with this node as its parent and appends it.
    XMLNode* addChild(const std::string& name);

    /// Children named exactly `name` in order, or all children for the empty name.
    std::vector<XMLNode*> getChildren(const std::string& name = "") const;

    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    XMLNode* getParent() const { return parent_; }
    const std::string& getText() const { return text_; }
    void setText(const std::string& text) { text_ = text; }

    /// Renders the element and its subtree with `indent` leading spaces.
    std::string toString(int indent = 0) const;

private:
    /// The start tag (or empty-element tag) line and the text line of this element alone.
    std::string openingText(int indent) const;

    XMLNode* parent_;
    std::string name_;
    std::vector<std::unique_ptr<XMLAttribute>> attributes_;
    std::vector<std::unique_ptr<XMLNode>> children_;
    std::string text_;
};

} // namespace planex
