#include "util/StringConversions.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "util/StringTokenizer.h"

namespace planex
{

namespace
{

// Enough for "%.3f" of the largest float (39 digits, sign, point, three decimals).
constexpr std::size_t kNumberBufferSize = 64;

constexpr std::string_view kListDelimiters = " ";
constexpr std::string_view kNoQuotes = "";

/// The tokens of a blank-separated list. Empty tokens (left by blanks at the end of the
/// text) name no value and are dropped, so "1 2  " holds two values, not three.
std::vector<std::string> listTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    StringTokenizer tokenizer(text, kListDelimiters, kNoQuotes);
    while (std::optional<std::string> token = tokenizer.nextToken())
    {
        if (!token->empty())
        {
            tokens.push_back(std::move(*token));
        }
    }
    return tokens;
}

/// `text` without the blanks around it.
std::string_view trimmed(const std::string& text)
{
    std::string_view view(text);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front())))
        view.remove_prefix(1);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back())))
        view.remove_suffix(1);
    return view;
}

} // namespace

std::string floatToString(float value)
{
    char buffer[kNumberBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%.3f", static_cast<double>(value));
    return buffer;
}

std::string floatToExactString(float value)
{
    char buffer[kNumberBufferSize];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string intToString(int value)
{
    char buffer[kNumberBufferSize];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    return buffer;
}

float stringToFloat(const std::string& text)
{
    // Rounded once, to float: going through double could round a written float's shortest
    // text to its neighbour.
    return std::strtof(text.c_str(), nullptr);
}

int stringToInt(const std::string& text)
{
    return std::atoi(text.c_str());
}

std::vector<float> stringToFloatList(const std::string& text)
{
    std::vector<float> values;
    for (const std::string& token : listTokens(text))
    {
        values.push_back(stringToFloat(token));
    }
    return values;
}

std::vector<std::string> stringToStringList(const std::string& text)
{
    return listTokens(text);
}

std::optional<double> parseFiniteNumber(const std::string& text)
{
    std::string_view view = trimmed(text);
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(view.data(), view.data() + view.size(), value, std::chars_format::general);
    if (view.empty() || error != std::errc() || end != view.data() + view.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long long> parseWholeNumber(const std::string& text)
{
    std::string_view view = trimmed(text);
    if (!view.empty() && view.front() == '+')
        view.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (view.empty() || error != std::errc() || end != view.data() + view.size())
        return std::nullopt;
    return value;
}

} // namespace planex
