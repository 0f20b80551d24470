#include "util/XMLParser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/StringTokenizer.h"

namespace planex
{

namespace
{

// Text runs and tags hold at most this many characters minus one. The format was defined
// with a buffer of 1024, but the library writes longer tags (a path node of a rope of many
// segments holds thousands of values) and must read back what it writes; the limit only
// keeps a damaged file from being taken for one endless tag.
constexpr std::size_t kReadBufferSize = std::size_t{1} << 20;
constexpr std::size_t kMaxRunLength = kReadBufferSize - 1;

constexpr std::string_view kTagDelimiters = " =\n\r\t";
constexpr std::string_view kTagQuotes = "\"";

enum class RunEnd
{
    Delimiter,  // the delimiter was found and consumed
    EndOfInput, // the input ended before a delimiter
    TooLong,    // the run does not fit the read buffer
};

/// Reads the characters up to `delimiter` into `run`, counting the line breaks read.
RunEnd readRun(std::streambuf& input, char delimiter, std::string& run, std::size_t& lineBreaks)
{
    using Traits = std::streambuf::traits_type;
    run.clear();
    while (true)
    {
        const Traits::int_type next = input.sbumpc();
        if (Traits::eq_int_type(next, Traits::eof()))
        {
            return RunEnd::EndOfInput;
        }
        const char c = Traits::to_char_type(next);
        if (c == delimiter)
        {
            return RunEnd::Delimiter;
        }
        if (run.size() == kMaxRunLength)
        {
            return RunEnd::TooLong;
        }
        lineBreaks += c == '\n' ? 1 : 0;
        run.push_back(c);
    }
}

} // namespace

XMLParser::XMLParser(const std::string& fileName)
{
    // Only regular files hold documents: opening a FIFO or a device could wait forever.
    std::error_code error;
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, error))
    {
        return;
    }
    std::ifstream input(fileName, std::ios::binary);
    if (!input.is_open() || input.fail())
    {
        return;
    }
    try
    {
        parse(input);
    }
    catch (const std::ios_base::failure&)
    {
        // A read error (the name of a directory, a failing device) means no document, as
        // for a file that cannot be opened: a half-read tree is not handed out.
        root_.reset();
        current_ = nullptr;
        result_ = nullptr;
    }
}

XMLParser XMLParser::fromString(std::string_view text)
{
    XMLParser parser;
    std::istringstream input{std::string(text)};
    parser.parse(input);
    return parser;
}

void XMLParser::parse(std::istream& input)
{
    std::streambuf* buffer = input.rdbuf();
    if (buffer == nullptr)
    {
        return;
    }
    std::string run;
    std::size_t lineBreaks = 0;
    const auto tooLong = [&](const char* what)
    {
        problem_ = what + std::string(" longer than ") + std::to_string(kMaxRunLength) +
                   " characters starts on line " +
                   std::to_string(lineBreaks + 1 - std::count(run.begin(), run.end(), '\n'));
    };
    while (true)
    {
        const RunEnd textEnd = readRun(*buffer, '<', run, lineBreaks);
        if (textEnd == RunEnd::TooLong)
        {
            tooLong("a text");
            break;
        }
        if (current_ != nullptr)
        {
            current_->setText(run);
        }
        if (textEnd == RunEnd::EndOfInput)
        {
            break;
        }
        const RunEnd tagEnd = readRun(*buffer, '>', run, lineBreaks);
        if (tagEnd == RunEnd::TooLong)
        {
            tooLong("a tag");
            break;
        }
        processTag(run);
        if (tagEnd == RunEnd::EndOfInput)
        {
            break;
        }
    }
    result_ = current_;
    current_ = nullptr;
    if (problem_.empty() && result_ != nullptr && result_->getParent() != nullptr)
    {
        problem_ = "the file ends inside <" + result_->getName() + ">";
    }
}

void XMLParser::processTag(const std::string& tag)
{
    if (!tag.empty() && tag.front() == '?')
    {
        return;
    }
    StringTokenizer tokenizer(tag, kTagDelimiters, kTagQuotes);
    std::optional<std::string> attributeName;
    for (int index = 0;; ++index)
    {
        std::optional<std::string> token = tokenizer.nextToken();
        if (!token)
        {
            return;
        }
        if (index == 0)
        {
            // A '<' followed by blanks names no element, nor does a quoted name holding blanks
            // or '=': neither could be written back as a tag.
            if (token->empty() || token->find_first_of(kTagDelimiters) != std::string::npos)
            {
                return;
            }
            if (token->starts_with('/'))
            {
                if (current_ != nullptr && current_->getParent() != nullptr)
                {
                    current_ = current_->getParent();
                }
            }
            // After blanks too, '?' and '!' open a declaration or comment, not an element: an
            // element of such a name could not be written back.
            else if (token->starts_with('!') || token->starts_with('?'))
            {
                return;
            }
            else if (token->ends_with('/'))
            {
                token->pop_back();
                if (current_ != nullptr)
                {
                    current_->addChild(*token);
                }
                else
                {
                    root_ = std::make_unique<XMLNode>(*token, nullptr);
                    current_ = root_.get();
                }
            }
            else if (current_ != nullptr)
            {
                current_ = current_->addChild(*token);
            }
            else
            {
                root_ = std::make_unique<XMLNode>(*token, nullptr);
                current_ = root_.get();
            }
        }
        else if (*token == "/")
        {
            if (current_ != nullptr && current_->getParent() != nullptr)
            {
                current_ = current_->getParent();
            }
        }
        else if (index % 2 == 1)
        {
            attributeName = std::move(*token);
        }
        else if (attributeName)
        {
            if (current_ != nullptr)
            {
                current_->addAttribute(*attributeName, *token);
            }
            attributeName.reset();
        }
    }
}

} // namespace planex
