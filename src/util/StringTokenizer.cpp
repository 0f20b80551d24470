/*
 * Scans a text view with one position and a quote flag: each token skips leading delimiters, then
 * collects characters up to the next delimiter, quote or end.
 */
#include "util/StringTokenizer.h"

namespace planex
{

StringTokenizer::StringTokenizer(std::string_view text, std::string_view delimiters,
                                 std::string_view quotes)
    : text_(text), delimiters_(delimiters), quotes_(quotes)
{
}

bool StringTokenizer::isDelimiter()
{
    if (position_ >= text_.size())
    {
        return true;
    }
    const char c = text_[position_];
    if (!insideQuotes_ && delimiters_.find(c) != std::string_view::npos)
    {
        return true;
    }
    // Quotes are checked even inside quotes, so the closing quote ends the token and clears the
    // flag.
    if (quotes_.find(c) != std::string_view::npos)
    {
        insideQuotes_ = !insideQuotes_;
        return true;
    }
    return false;
}

std::optional<std::string> StringTokenizer::nextToken()
{
    if (position_ >= text_.size())
    {
        return std::nullopt;
    }
    // An empty quoted value ("") would otherwise be skipped as two quote delimiters.
    if (text_[position_] == '"' && position_ + 1 < text_.size() && text_[position_ + 1] == '"')
    {
        position_ += 2;
        return std::string();
    }
    while (position_ < text_.size() && isDelimiter())
    {
        ++position_;
    }
    const std::size_t start = position_;
    while (!isDelimiter())
    {
        ++position_;
    }
    const std::size_t end = position_;
    // This may step past the end, and the next call then returns no value. Example: "a  " with a
    // blank delimiter gives "a", then an empty token, then nothing.
    ++position_; // the delimiter or quote that ended the token
    return std::string(text_.substr(start, end - start));
}

} // namespace planex
