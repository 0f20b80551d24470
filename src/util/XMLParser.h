#pragma once

#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "util/XMLNode.h"

namespace planex
{

/// Reads a small XML dialect into an `XMLNode` tree and owns the tree.
///
/// The dialect has no entities, escaping, CDATA or namespaces, and end tags are not checked
/// against the open element. The input alternates between a text run (up to the next '<')
/// and a tag (up to the next '>'):
/// - each text run replaces the text of the current element verbatim, whitespace included;
/// - a tag starting with '?' or '!' is skipped (a '>' inside a comment ends it early);
/// - a tag is split at blanks, '=', tabs and line breaks, with '"' as the quote character;
///   its first token opens an element ("name"), closes the current one ("/name") or adds
///   an element that closes at once ("name/"); a later "/" token closes the current
///   element, and later tokens alternate between attribute names and values;
/// - closing never leaves the root, so a second top-level element becomes a child of the
///   root.
///
/// Limits: a text run or tag of 2^20 characters or more ends the reading; the tree built up
/// to that point is the result and the over-long run is not used. Malformed input never
/// fails: it gives whatever tree these rules produce, or no tree at all.
class XMLParser
{
public:
    /// Reads the file; an empty name, a file that cannot be opened or read, and an empty
    /// file give no root.
    explicit XMLParser(const std::string& fileName);

    /// Reads a document held in memory (bytes, not a file name).
    static XMLParser fromString(std::string_view text);

    XMLParser(XMLParser&&) noexcept = default;
    XMLParser& operator=(XMLParser&&) noexcept = default;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;
    ~XMLParser() = default;

    /// The element that was current when the input ended: the root element of a
    /// well-formed document, an inner element of a truncated one (so that callers expecting
    /// a certain root reject it), or null when the input held no element. The parser owns
    /// the whole tree.
    XMLNode* getRoot() const { return result_; }

    /// Why reading stopped before the end of a complete document (a tag or text too long
    /// to be one, the input ending inside an element); empty when it did not.
    const std::string& getProblem() const { return problem_; }

private:
    XMLParser() = default;

    void parse(std::istream& input);
    void processTag(const std::string& tag);

    std::unique_ptr<XMLNode> root_;
    XMLNode* current_ = nullptr;
    XMLNode* result_ = nullptr;
    std::string problem_;
};

} // namespace planex
