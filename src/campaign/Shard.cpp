/*
 * Reads shard text of the form "I/N" into a Shard, with each side taken as a whole decimal number.
 */
#include "campaign/Shard.h"

#include <charconv>

namespace planex
{

namespace
{

/// More shards than this is a typo, not a cluster.
constexpr std::size_t kMaxShards = 100000;

std::optional<std::size_t> wholeNumber(const char* begin, const char* end)
{
    std::size_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars takes no sign or whitespace and must consume the whole span, so "+3", " 3", "3x"
    // and "" are refused.
    if (begin == end || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Shard> Shard::parse(const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return std::nullopt;
    const std::optional<std::size_t> index = wholeNumber(text.data(), text.data() + slash);
    const std::optional<std::size_t> count =
        wholeNumber(text.data() + slash + 1, text.data() + text.size());
    // For example, "2/3" gives index 2 of 3, while "0/3", "4/3" and "1/0" are refused.
    if (!index || !count || *count < 1 || *count > kMaxShards || *index < 1 || *index > *count)
        return std::nullopt;
    return Shard{*index, *count};
}

} // namespace planex
