/*
 * Renders a top-down SVG of a viewer snapshot. It draws obstacles, an optional outline and
 * roadmap, the robot at several moments of its animation, two 2D paths with start and goal marks,
 * and a legend. For each chosen subtree of groups, outlinesOf builds a ShapeMesh per object,
 * places its vertices with SnapshotPose and drops z: solids become convex hulls, meshes keep their
 * triangles, and polylines keep their segments. The constructor then takes a bounding box of
 * everything drawn and sizes the viewBox, line widths and legend from its larger side. It writes
 * the layers through SvgWriter, which negates y so that larger y is drawn higher.
 */
#include "view/TopView.h"

#include "kinetra/ViewerState.h"
#include "view/ShapeMesh.h"
#include "view/SnapshotPose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace planex
{

namespace
{

using Point = std::array<double, 2>;

// Colours of the layers (the obstacles keep their own).
constexpr const char* kRoadmapColor = "#8c9bab";
constexpr const char* kQueryPathColor = "#e8842c";
constexpr const char* kOptimizedPathColor = "#1f6fd1";
constexpr const char* kRobotColor = "#2a9d5c";
constexpr const char* kOutlineColor = "#555555";
constexpr const char* kStartColor = "#1b9e3e";
constexpr const char* kGoalColor = "#c0392b";

/// Line widths and marks as fractions of the drawing's larger side, so that a drawing of
/// any size reads the same.
constexpr double kUnitPerExtent = 1.0 / 500.0;
// With an extent of 50, the margin is 1.5, the legend band is 6 high and the unit is 0.1.
constexpr double kMarginPerExtent = 0.03;
constexpr double kLegendHeightPerExtent = 0.12;

/// A drawn shape seen from above: a filled outline or a set of segments.
struct Outline
{
    // A solid fills polygon and a mesh fills triangles, while segments come from polylines; fill
    // is the object's own colour as #rrggbb.
    std::vector<Point> polygon;                  // convex outline of a solid
    std::vector<std::array<Point, 3>> triangles; // a mesh's triangles
    std::vector<std::array<Point, 2>> segments;  // polylines
    std::string fill;
};

// %.4g keeps four significant digits: 123.456 becomes 123.5 and 0.00001234 becomes 1.234e-05, an
// exponent form that SVG numbers accept.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Only these four characters are replaced by entities; every other character, apostrophes
// included, passes through unchanged.
std::string escaped(const std::string& text)
{
    std::string result;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Each channel is clamped to 0..1, scaled and rounded, so 0.5 gives 127.5, which lround takes to
// 128 (80 in hex); the 8-byte buffer holds the seven characters and the terminator.
std::string hexColor(const kinetra::ViewerColor& color)
{
    char text[8];
    auto channel = [](float value)
    { return static_cast<int>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(color[0]), channel(color[1]),
                  channel(color[2]));
    return text;
}

/// Andrew's monotone chain: the convex hull, counter-clockwise.
std::vector<Point> convexHull(std::vector<Point> points)
{
    // Points are sorted by x and then by y, and duplicates are removed; fewer than three distinct
    // points come back unchanged.
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3)
        return points;
    auto turn = [](const Point& o, const Point& a, const Point& b)
    { return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]); };
    // hull has room for both chains, and k counts the points kept so far.
    std::vector<Point> hull(2 * points.size());
    std::size_t k = 0;
    for (const Point& p : points)
    {
        // turn is the cross product of o→a and o→b; a value of zero or less means a clockwise or
        // straight turn, so the middle point is dropped and collinear points never stay on the
        // hull.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0.0)
            --k;
        hull[k++] = p;
    }
    // The upper chain walks back from the second-to-last point, and lower = k + 1 keeps it from
    // popping points of the lower chain.
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;)
    {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], points[i]) <= 0.0)
            --k;
        hull[k++] = points[i];
    }
    // The last point pushed is the first point again, so it is cut off.
    hull.resize(k - 1);
    return hull;
}

/// The outlines of every object in the subtree of `root` that the viewer shows, placed as
/// `pose` says.
std::vector<Outline> outlinesOf(const kinetra::ViewerSnapshot& snapshot, int root,
                                const SnapshotPose& pose)
{
    // A group joins only if it is shown and is either root or a child of a group that has already
    // joined; a child listed before its parent is left out, and a hidden group cuts off its whole
    // subtree.
    std::unordered_set<int> inside;
    for (const kinetra::ViewerGroup& group : snapshot.groups)
        if (group.shownInViewer && (group.id == root || inside.count(group.parent) != 0))
            inside.insert(group.id);

    std::vector<Outline> outlines;
    for (const kinetra::ViewerObject& object : snapshot.objects)
    {
        if (inside.count(object.group) == 0)
            continue;
        // The mesh is already in its group's frame, so the group's world placement at the pose's
        // moment completes the placement, and z is then dropped.
        const ShapeMesh shape(object);
        const Placement& world = pose.world(object.group);
        std::vector<Point> points;
        for (std::size_t i = 0; i < shape.vertexCount(); ++i)
        {
            const auto p = world.apply({shape.positions()[3 * i], shape.positions()[3 * i + 1],
                                        shape.positions()[3 * i + 2]});
            points.push_back({p[0], p[1]});
        }
        Outline outline;
        outline.fill = hexColor(object.color);
        // Normals mark a sphere, box or cylinder, drawn as the hull of its projected vertices; a
        // mesh keeps each triangle, because its silhouette may not be convex.
        if (!shape.normals().empty())
            outline.polygon = convexHull(points);
        else
            for (std::size_t t = 0; t + 2 < shape.triangles().size(); t += 3)
                outline.triangles.push_back({points[shape.triangles()[t]],
                                             points[shape.triangles()[t + 1]],
                                             points[shape.triangles()[t + 2]]});
        for (std::size_t s = 0; s + 1 < shape.segments().size(); s += 2)
            outline.segments.push_back(
                {points[shape.segments()[s]], points[shape.segments()[s + 1]]});
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

/// Writes outlines as SVG; `fill`, when given, replaces their own colours.
class SvgWriter
{
public:
    // unit scales widths, radii and font sizes to the drawing; the caller sets it before writing
    // anything.
    std::string text;
    double unit = 1.0;

    /// A point of the drawing: SVG's y runs downwards (0.0 - y: no "-0" for 0).
    static std::string at(const Point& p) { return number(p[0]) + "," + number(0.0 - p[1]); }
    /// Path commands to a point: move there, or draw a line there.
    static std::string move(const Point& p) { return 'M' + at(p); }
    static std::string line(const Point& p) { return 'L' + at(p); }

    // The width is given in units, so 0.8 draws 0.8 × unit; fewer than two points draw nothing.
    void polygon(const std::vector<Point>& points, const std::string& fill, double opacity,
                 const std::string& stroke, double width)
    {
        if (points.size() < 2)
            return;
        text += "<polygon points=\"";
        for (const Point& p : points)
            text += at(p) + " ";
        text += "\" fill=\"" + fill + "\" fill-opacity=\"" + number(opacity) + "\" stroke=\"" +
                stroke + "\" stroke-width=\"" + number(width * unit) +
                "\" stroke-linejoin=\"round\"/>\n";
    }

    void polyline(const std::vector<std::array<float, 2>>& points, const std::string& color,
                  double width, const std::string& id)
    {
        if (points.size() < 2)
            return;
        text += "<polyline id=\"" + id + "\" points=\"";
        for (const auto& p : points)
            text += at({p[0], p[1]}) + " ";
        text += "\" fill=\"none\" stroke=\"" + color + "\" stroke-width=\"" + number(width * unit) +
                "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    }

    // An empty fill keeps each shape's own colour, and an empty stroke strokes in the fill colour;
    // a solid's hull is stroked, while a mesh's triangles are not.
    void outlines(const std::vector<Outline>& shapes, const std::string& fill, double opacity,
                  const std::string& stroke, double width)
    {
        for (const Outline& shape : shapes)
        {
            const std::string color = fill.empty() ? shape.fill : fill;
            polygon(shape.polygon, color, opacity, stroke.empty() ? color : stroke, width);
            if (!shape.triangles.empty())
            {
                // A mesh: its triangles filled as one shape, so that it shows as its
                // silhouette.
                text += "<path d=\"";
                // Each triangle becomes its own closed subpath: move, two lines, close.
                for (const auto& triangle : shape.triangles)
                    text += move(triangle[0]) + line(triangle[1]) + line(triangle[2]) + 'Z';
                text += "\" fill=\"" + color + "\" fill-opacity=\"" + number(opacity) +
                        "\" stroke=\"none\"/>\n";
            }
            if (!shape.segments.empty())
            {
                text += "<path d=\"";
                // Each segment is its own move-and-line pair in one unfilled path.
                for (const auto& segment : shape.segments)
                    text += move(segment[0]) + line(segment[1]);
                text += "\" fill=\"none\" stroke=\"" + (stroke.empty() ? color : stroke) +
                        "\" stroke-width=\"" + number(width * unit) + "\"/>\n";
            }
        }
    }

    // Draws a dot of radius 5 units with a white rim and places the label 7 units right of it and
    // 7 units up; the label also serves as the group's id.
    void mark(const std::array<float, 2>& p, const std::string& color, const std::string& label)
    {
        const Point point{p[0], p[1]};
        text += "<g id=\"" + label + "\"><circle cx=\"" + number(point[0]) + "\" cy=\"" +
                number(0.0 - point[1]) + "\" r=\"" + number(5 * unit) + "\" fill=\"" + color +
                "\" stroke=\"white\" stroke-width=\"" + number(unit) + "\"/>";
        text += "<text x=\"" + number(point[0] + 7 * unit) + "\" y=\"" +
                number(-point[1] - 7 * unit) + "\" font-size=\"" + number(14 * unit) +
                "\" fill=\"" + color + "\">" + label + "</text></g>\n";
    }
};

// box holds min x, min y, max x, max y.
void grow(std::array<double, 4>& box, const Point& p)
{
    box[0] = std::min(box[0], p[0]);
    box[1] = std::min(box[1], p[1]);
    box[2] = std::max(box[2], p[0]);
    box[3] = std::max(box[3], p[1]);
}

void grow(std::array<double, 4>& box, const std::vector<Outline>& outlines)
{
    for (const Outline& outline : outlines)
    {
        for (const Point& p : outline.polygon)
            grow(box, p);
        for (const auto& triangle : outline.triangles)
            for (const Point& p : triangle)
                grow(box, p);
        for (const auto& segment : outline.segments)
            for (const Point& p : segment)
                grow(box, p);
    }
}

} // namespace

TopView::TopView(const kinetra::ViewerSnapshot& snapshot, const TopViewContent& content)
{
    // Obstacles, outline and roadmap are placed at time 0.
    const SnapshotPose still(snapshot, 0.0f);
    const std::vector<Outline> obstacles = outlinesOf(snapshot, content.obstacles, still);
    // A negative group id leaves that layer out.
    const std::vector<Outline> outline = content.outline >= 0
                                             ? outlinesOf(snapshot, content.outline, still)
                                             : std::vector<Outline>{};
    const std::vector<Outline> roadmap = content.roadmap >= 0
                                             ? outlinesOf(snapshot, content.roadmap, still)
                                             : std::vector<Outline>{};

    // The robot at evenly spread moments of its animation (none without key states).
    float duration = 0.0f;
    // duration is the latest key time of any group, not only the robot's.
    for (const kinetra::ViewerGroupKeyState& key : snapshot.groupKeys)
        duration = std::max(duration, key.time);
    std::vector<std::vector<Outline>> robots;
    // The poses are spread evenly from 0 to duration inclusive; if kRobotPlaces were 5 and
    // duration 8, the times would be 0, 2, 4, 6 and 8.
    if (content.robot >= 0 && !snapshot.groupKeys.empty())
        for (int place = 0; place < kRobotPlaces; ++place)
            robots.push_back(outlinesOf(
                snapshot, content.robot,
                SnapshotPose(snapshot, duration * static_cast<float>(place) / (kRobotPlaces - 1))));

    // The box starts inverted so that the first point sets all four sides; if nothing is drawn it
    // stays inverted, which the check below detects.
    constexpr double kHuge = std::numeric_limits<double>::max();
    std::array<double, 4> box{kHuge, kHuge, -kHuge, -kHuge};
    grow(box, obstacles);
    grow(box, outline);
    grow(box, roadmap);
    for (const auto& robot : robots)
        grow(box, robot);
    for (const auto* path : {&content.queryPath, &content.optimizedPath})
        for (const auto& p : *path)
            grow(box, {p[0], p[1]});
    // An empty drawing gets a 2 × 2 box about the origin.
    if (box[0] > box[2])
        box = {-1.0, -1.0, 1.0, 1.0};
    // extent is the larger side, but at least 1e-6, so a single point still yields a nonzero
    // scale.
    const double extent = std::max({box[2] - box[0], box[3] - box[1], 1e-6});
    const double margin = kMarginPerExtent * extent;
    const double legend = kLegendHeightPerExtent * extent;

    SvgWriter svg;
    svg.unit = extent * kUnitPerExtent;
    const double left = box[0] - margin;
    // top is in SVG coordinates, with y negated: the highest point is −box[3], less the margin and
    // the legend band above it.
    const double top = -box[3] - margin - legend;
    const double width = box[2] - box[0] + 2 * margin;
    const double height = box[3] - box[1] + 2 * margin + legend;
    svg.text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The width is fixed at 800 pixels and the height keeps the viewBox's aspect ratio, so a
    // viewBox 100 wide and 60 high gets a height of 480.
    svg.text += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + number(left) + " " +
                number(top) + " " + number(width) + " " + number(height) +
                "\" width=\"800\" height=\"" + number(800 * height / width) +
                "\" font-family=\"sans-serif\">\n";
    svg.text += "<title>" + escaped(content.title) + " seen from above</title>\n";
    svg.text += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" +
                number(width) + "\" height=\"" + number(height) + "\" fill=\"white\"/>\n";

    // Layers are written back to front: obstacles, the unfilled outline (fill opacity 0), the
    // roadmap, the translucent robot poses, and then the paths and marks on top.
    svg.text += "<g id=\"obstacles\">\n";
    svg.outlines(obstacles, "", 1.0, "", 0.8);
    svg.outlines(outline, kOutlineColor, 0.0, kOutlineColor, 0.6);
    svg.text += "</g>\n<g id=\"roadmap\">\n";
    svg.outlines(roadmap, kRoadmapColor, 1.0, kRoadmapColor, 0.5);
    svg.text += "</g>\n<g id=\"robot\">\n";
    for (const auto& robot : robots)
        svg.outlines(robot, kRobotColor, 0.25, kRobotColor, 1.2);
    svg.text += "</g>\n";
    svg.polyline(content.queryPath, kQueryPathColor, 2.5, "query-path");
    svg.polyline(content.optimizedPath, kOptimizedPathColor, 2.5, "optimized-path");
    // Start and goal come from the query path, or from the optimised path when there is no query
    // path.
    const auto& path = content.queryPath.empty() ? content.optimizedPath : content.queryPath;
    if (!path.empty())
    {
        svg.mark(path.front(), kStartColor, "start");
        svg.mark(path.back(), kGoalColor, "goal");
    }

    // The legend: the title and what each colour means.
    const double size = 16 * svg.unit;
    // The text size is 16 units (1.6 when the extent is 50); the title's baseline sits one size
    // below the top margin, and the colour keys sit 1.6 sizes lower.
    const double row = top + margin + size;
    svg.text += "<g id=\"legend\"><text x=\"" + number(left + margin) + "\" y=\"" + number(row) +
                "\" font-size=\"" + number(size) + "\" font-weight=\"bold\">" +
                escaped(content.title) + "</text>\n";
    double x = left + margin;
    const double key = row + 1.6 * size;
    for (const auto& [color, name] :
         {std::pair{kRoadmapColor, "roadmap"}, std::pair{kQueryPathColor, "query path"},
          std::pair{kOptimizedPathColor, "optimized path"}, std::pair{kRobotColor, "robot"}})
    {
        svg.text += "<rect x=\"" + number(x) + "\" y=\"" + number(key - 0.7 * size) +
                    "\" width=\"" + number(1.5 * size) + "\" height=\"" + number(0.7 * size) +
                    "\" fill=\"" + color + "\"/><text x=\"" + number(x + 2 * size) + "\" y=\"" +
                    number(key) + "\" font-size=\"" + number(0.9 * size) + "\">" + name +
                    "</text>\n";
        // Each entry advances by its swatch and gap plus an estimated 0.55 size per character, so
        // "roadmap" moves x by (2.6 + 7 × 0.55) = 6.45 sizes.
        x += (2.6 + 0.55 * std::char_traits<char>::length(name)) * size;
    }
    svg.text += "</g>\n</svg>\n";
    // svg_ takes the finished document, which the writer no longer needs.
    svg_ = std::move(svg.text);
}

} // namespace planex
