#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace planex
{

/// Splits a text into tokens at delimiter characters, with optional quote characters.
///
/// The rules are those of the XML tag reader and the number-list conversions:
/// - a quote character both opens and closes a token, and delimiters between quotes are
///   ordinary characters;
/// - two adjacent double quotes at the current position give an empty token;
/// - a token consumes the one delimiter (or quote) that ends it;
/// - delimiters at the end of the text, after that one, give a final empty token.
/// The tokenizer keeps a view of the text: the text must outlive it.
class StringTokenizer
{
public:
    StringTokenizer(std::string_view text, std::string_view delimiters, std::string_view quotes);

    /// The next token, or no value once the end of the text is reached (an empty token is a
    /// token, not the end).
    std::optional<std::string> nextToken();

private:
    /// Whether the current position ends a token. Passing a quote character flips the
    /// inside-quotes state, which is why this is not const.
    bool isDelimiter();

    std::string_view text_;
    std::string_view delimiters_;
    std::string_view quotes_;
    std::size_t position_ = 0;
    bool insideQuotes_ = false;
};

} // namespace planex
