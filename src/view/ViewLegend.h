#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace planex
{

/// A path's size and length as the legend of a view tells them.
struct ViewPathLength
{
    std::size_t configurations = 0;
    float translation = 0.0f; // summed translation distance
    float rotation = 0.0f;    // summed rotation distance
};

/// What the page's legend says about a run.
struct ViewLegend
{
    std::string problem;
    std::string robot;
    /// Family and active method, in problem-file order.
    std::vector<std::pair<std::string, std::string>> methods;
    bool solved = false;
    std::optional<ViewPathLength> queryPath;
    std::optional<ViewPathLength> optimizedPath;
    /// Anything else worth a line (where a path was read from).
    std::string note;
};

} // namespace planex
