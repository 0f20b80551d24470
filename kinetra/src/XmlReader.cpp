/*
 * A small recursive-descent XML parser that builds an XmlElement tree from a string view. It keeps
 * element names, start lines and attributes, with entity and character references decoded, and
 * skips text, comments, CDATA and processing instructions. XmlReader::parse resets the root and
 * runs Parser::document, which accepts an optional UTF-8 byte-order mark, then misc content, one
 * root element and more misc content. Every step returns false on error so the recursion unwinds
 * at once, and fail keeps only the first message, prefixed with the current line. Document type
 * declarations are rejected, and so is nesting deeper than kMaxDepth.
 */
#include "XmlReader.h"

#include <charconv>
#include <cstdint>

namespace kinetra::detail
{

namespace
{

// Deeper nesting than any scene needs; the limit keeps recursion off the stack's edge.
constexpr int kMaxDepth = 200;

// Bytes from 0x80 up are accepted, so UTF-8 encoded names pass through without decoding. Digits,
// '-' and '.' are allowed only after the first character.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Exactly the four whitespace characters XML allows.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Encodes one code point as UTF-8. For example, 0xE9 becomes the bytes 0xC3 0xA9. The caller
// limits codes to 0x10FFFF, so four bytes always suffice.
void appendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// text_ is a view, so the text must outlive the parser. position_ only moves forward, and line_
// counts the newlines passed, for error messages and element start lines.
class Parser
{
public:
    explicit Parser(std::string_view text) : text_(text) {}

    bool document(XmlElement& root)
    {
        // Moving position_ directly skips line counting, which is harmless here since the three
        // bytes contain no newline.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF")
            position_ = 3; // byte-order mark
        if (!misc())
            return false;
        // The root element is required, so an empty or whitespace-only text fails here.
        if (atEnd() || peek() != '<')
            return fail("expected the root element");
        if (!element(root, 0))
            return false;
        if (!misc())
            return false;
        if (!atEnd())
            return fail("content after the root element");
        return true;
    }

    std::string error;

private:
    bool atEnd() const { return position_ >= text_.size(); }
    // Returns '\0' past the end, so callers can compare characters without checking bounds first.
    char peek(std::size_t ahead = 0) const
    {
        return position_ + ahead < text_.size() ? text_[position_ + ahead] : '\0';
    }
    bool startsWith(std::string_view prefix) const
    {
        return text_.substr(position_, prefix.size()) == prefix;
    }
    // Every move except the byte-order-mark skip goes through here, which keeps line_ accurate; it
    // also stops at the end of the text.
    void advance(std::size_t count = 1)
    {
        for (std::size_t i = 0; i < count && position_ < text_.size(); ++i, ++position_)
            if (text_[position_] == '\n')
                ++line_;
    }
    void skipSpace()
    {
        while (!atEnd() && isSpace(peek()))
            advance();
    }
    // The first failure wins, so the message points at the original problem rather than at the
    // callers unwinding. Returning false lets call sites write return fail(...).
    bool fail(const std::string& message)
    {
        if (error.empty())
            error = "line " + std::to_string(line_) + ": " + message;
        return false;
    }

    // Leaves position_ just after the terminator.
    bool skipPast(std::string_view terminator, const char* what)
    {
        const std::size_t end = text_.find(terminator, position_);
        if (end == std::string_view::npos)
            return fail(std::string("unterminated ") + what);
        advance(end + terminator.size() - position_);
        return true;
    }

    // Whitespace, comments and processing instructions outside the root element.
    bool misc()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith("<!--"))
            {
                if (!skipPast("-->", "comment"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                if (!skipPast("?>", "processing instruction"))
                    return false;
            }
            else if (startsWith("<!"))
                return fail("document type declarations are not supported");
            else
                return true;
        }
    }

    // Leaves out empty and unless the name is valid.
    bool name(std::string& out)
    {
        if (atEnd() || !isNameStart(peek()))
            return fail("expected a name");
        const std::size_t start = position_;
        while (!atEnd() && isNameChar(peek()))
            advance();
        out.assign(text_.substr(start, position_ - start));
        return true;
    }

    // position_ is at '&'. The ';' must come within 12 characters, which bounds the search. The
    // five predefined entities and decimal or lowercase-x hex references are accepted. For
    // example, "&#65;" parses "65" in base 10 and appends 'A'. All digits must be consumed, and
    // code 0 and values above 0x10FFFF fail.
    bool reference(std::string& out)
    {
        const std::size_t end = text_.find(';', position_);
        if (end == std::string_view::npos || end - position_ > 12)
            return fail("malformed character reference");
        const std::string_view entity = text_.substr(position_ + 1, end - position_ - 1);
        if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "amp")
            out += '&';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else if (entity.size() > 1 && entity[0] == '#')
        {
            const bool hex = entity[1] == 'x';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [last, status] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || status != std::errc() || last != digits.data() + digits.size() ||
                code == 0 || code > 0x10FFFF)
                return fail("malformed character reference");
            appendUtf8(out, code);
        }
        else
            return fail("unknown entity '&" + std::string(entity) + ";'");
        advance(end + 1 - position_);
        return true;
    }

    // Either quote may delimit the value, and the other quote may appear inside. A raw '<' is
    // rejected, and references are decoded into out.
    bool attributeValue(std::string& out)
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return fail("expected a quoted attribute value");
        advance();
        out.clear();
        while (!atEnd() && peek() != quote)
        {
            if (peek() == '<')
                return fail("'<' in an attribute value");
            if (peek() == '&')
            {
                if (!reference(out))
                    return false;
                continue;
            }
            out += peek();
            advance();
        }
        if (atEnd())
            return fail("unterminated attribute value");
        advance();
        return true;
    }

    // Fails once depth passes kMaxDepth, which caps recursion. node.line is the line of the
    // opening '<'.
    bool element(XmlElement& node, int depth)
    {
        if (depth > kMaxDepth)
            return fail("elements nested too deeply");
        node.line = line_;
        advance(); // '<'
        if (!name(node.name))
            return false;
        for (;;)
        {
            // Whitespace must separate attributes from the name and from each other, so <a
            // x="1"y="2"> fails on y.
            const bool hadSpace = !atEnd() && isSpace(peek());
            skipSpace();
            if (atEnd())
                return fail("unterminated start tag <" + node.name + ">");
            if (startsWith("/>"))
            {
                advance(2);
                return true;
            }
            if (peek() == '>')
            {
                advance();
                break;
            }
            if (!hadSpace)
                return fail("expected a space before an attribute");
            std::string key, value;
            if (!name(key))
                return false;
            skipSpace();
            if (peek() != '=')
                return fail("expected '=' after attribute " + key);
            advance();
            skipSpace();
            if (!attributeValue(value))
                return false;
            // Duplicate keys are found by a linear search over the attributes read so far.
            if (node.attribute(key) != nullptr)
                return fail("attribute " + key + " given twice");
            node.attributes.emplace_back(std::move(key), std::move(value));
        }
        // Content: child elements, comments, text (ignored), CDATA (ignored).
        for (;;)
        {
            if (atEnd())
                return fail("element <" + node.name + "> is not closed");
            // The closing name must match exactly, and whitespace is allowed before '>'.
            if (startsWith("</"))
            {
                advance(2);
                std::string closing;
                if (!name(closing))
                    return false;
                if (closing != node.name)
                    return fail("</" + closing + "> closes <" + node.name + ">");
                skipSpace();
                if (peek() != '>')
                    return fail("malformed end tag");
                advance();
                return true;
            }
            if (startsWith("<!--"))
            {
                if (!skipPast("-->", "comment"))
                    return false;
            }
            else if (startsWith("<![CDATA["))
            {
                if (!skipPast("]]>", "CDATA section"))
                    return false;
            }
            else if (startsWith("<?"))
            {
                if (!skipPast("?>", "processing instruction"))
                    return false;
            }
            else if (startsWith("<!"))
                return fail("unexpected declaration");
            else if (peek() == '<')
            {
                // The child is added before parsing so it is filled in place. The reference stays
                // valid because the recursion only changes the child's own vector.
                node.children.emplace_back();
                if (!this->element(node.children.back(), depth + 1))
                    return false;
            }
            else if (peek() == '&')
            {
                // References in text are decoded only to check that they are well formed; the
                // result is discarded.
                std::string ignored;
                if (!reference(ignored))
                    return false;
            }
            else
                advance();
        }
    }

    std::string_view text_;
    std::size_t position_ = 0;
    int line_ = 1;
};

} // namespace

// Returns the first attribute with a matching key, or nullptr when there is none.
const std::string* XmlElement::attribute(std::string_view key) const
{
    for (const auto& [name, value] : attributes)
        if (name == key)
            return &value;
    return nullptr;
}

// root is reset before parsing, so on failure it may hold a partly built tree. error is written
// only on failure.
bool XmlReader::parse(std::string_view text, XmlElement& root, std::string& error)
{
    Parser parser(text);
    root = XmlElement();
    if (parser.document(root))
        return true;
    error = parser.error;
    return false;
}

} // namespace kinetra::detail
