#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace planex
{

/// A deterministic share of a campaign's runs, for running one campaign on several
/// machines: shard I of N (1 <= I <= N) holds the runs whose place in the campaign's order
/// leaves the remainder I - 1 when divided by N. Every run is in exactly one shard, and the
/// shards hold equal shares of every problem and variation (to one run).
struct Shard
{
    std::size_t index = 1;
    std::size_t count = 1;

    /// Reads "I/N"; nothing for any other text, I outside 1..N or N above 100000.
    static std::optional<Shard> parse(const std::string& text);

    bool holds(std::size_t runIndex) const { return runIndex % count == index - 1; }
    std::string text() const { return std::to_string(index) + "/" + std::to_string(count); }
};

} // namespace planex
