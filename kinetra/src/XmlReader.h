#pragma once

// A small XML reader for the layer's scene files: elements, attributes, comments,
// processing instructions and the predefined and numeric character references. Text
// content is ignored. Malformed input gives an error message with the line, never a crash.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kinetra::detail
{

struct XmlElement
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // in document order
    std::vector<XmlElement> children;
    int line = 0;

    // The value of the attribute, or nullptr.
    const std::string* attribute(std::string_view key) const;
};

class XmlReader
{
public:
    // Parses a whole document into its root element; false with error set on failure.
    static bool parse(std::string_view text, XmlElement& root, std::string& error);
};

} // namespace kinetra::detail
