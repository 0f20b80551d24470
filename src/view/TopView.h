#pragma once

#include <array>
#include <string>
#include <vector>

namespace kinetra
{
struct ViewerSnapshot;
}

namespace planex
{

/// What a top view shows of a planar problem besides the obstacles' geometry.
struct TopViewContent
{
    std::string title;
    /// Groups whose subtrees are drawn: the obstacles in their colours, the workspace outline
    /// thin, the roadmap drawing in one colour, and the animated robot copy (-1: none).
    int obstacles = -1;
    int outline = -1;
    int roadmap = -1;
    int robot = -1;
    /// Reference points (x, y) of the paths' configurations.
    std::vector<std::array<float, 2>> queryPath;
    std::vector<std::array<float, 2>> optimizedPath;
};

/// An SVG drawing of a planar problem seen from above (x to the right, y up): the obstacles'
/// outlines, the roadmap, the query path and the optimized path in their own colours, start
/// and goal marked, and the robot's outline at a few moments of its animation.
class TopView
{
public:
    /// The robot is drawn at this many moments, evenly spread over the animation.
    static constexpr int kRobotPlaces = 6;

    TopView(const kinetra::ViewerSnapshot& snapshot, const TopViewContent& content);

    const std::string& svg() const { return svg_; }

private:
    std::string svg_;
};

} // namespace planex
