/*
 * Builds a bounding-box tree over a list of triangles and answers three queries on it. They are
 * whether a segment touches any triangle, the parity of a ray's crossings with the surface, and
 * the closest surface point within a distance. The constructor splits index ranges at the median
 * centroid along the widest centroid axis. It then reorders triangles_ so that each leaf covers
 * the contiguous run [first, first + count). Nodes are stored depth first: an inner node's left
 * child is the node right after it, and its right child is stored explicitly. Queries walk the
 * tree with a fixed-size stack and inflate boxes by a tolerance set from the mesh size.
 */
#include "TriangleTree.h"

#include <algorithm>
#include <numeric>

namespace kinetra::detail
{

namespace
{

// Triangles per leaf: small leaves keep ray and segment tests close to the surface.
constexpr int kLeafSize = 4;
// Tree depth is about log2(n / kLeafSize) because every split halves its range.
constexpr int kStackSize = 128;
// Relative size of the rounding band around edges and planes, scaled by the mesh size.
constexpr double kRelativeTolerance = 1e-10;
// Barycentric band around edges in which a ray hit is too close to call.
constexpr double kEdgeBand = 1e-9;

double orient3d(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d)
{
    // Six times the signed volume of tetrahedron abcd. It is zero when d lies in the plane through
    // a, b and c, and its sign flips as d crosses that plane.
    return (a - d).dot((b - d).cross(c - d));
}

double orient2d(const Eigen::Vector2d& a, const Eigen::Vector2d& b, const Eigen::Vector2d& c)
{
    // Twice the signed area of abc, positive when c lies left of the direction from a to b.
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

int sign(double value, double tolerance)
{
    // Values inside the band count as zero, so near-degenerate cases are handled as touching.
    if (value > tolerance)
        return 1;
    if (value < -tolerance)
        return -1;
    return 0;
}

bool onSegment2d(const Eigen::Vector2d& p, const Eigen::Vector2d& a, const Eigen::Vector2d& b,
                 double tolerance)
{
    // Only a box test with tolerance; callers use it after a zero orientation has already shown
    // the point is collinear.
    return p.x() >= std::min(a.x(), b.x()) - tolerance &&
           p.x() <= std::max(a.x(), b.x()) + tolerance &&
           p.y() >= std::min(a.y(), b.y()) - tolerance &&
           p.y() <= std::max(a.y(), b.y()) + tolerance;
}

bool segmentsTouch2d(const Eigen::Vector2d& p, const Eigen::Vector2d& q, const Eigen::Vector2d& a,
                     const Eigen::Vector2d& b, double areaTolerance, double lengthTolerance)
{
    const int d1 = sign(orient2d(a, b, p), areaTolerance);
    const int d2 = sign(orient2d(a, b, q), areaTolerance);
    const int d3 = sign(orient2d(p, q, a), areaTolerance);
    const int d4 = sign(orient2d(p, q, b), areaTolerance);
    // Both pairs strictly straddle each other's line, so the segments cross properly; otherwise
    // touching needs a collinear endpoint inside the other segment.
    if (d1 * d2 < 0 && d3 * d4 < 0)
        return true;
    return (d1 == 0 && onSegment2d(p, a, b, lengthTolerance)) ||
           (d2 == 0 && onSegment2d(q, a, b, lengthTolerance)) ||
           (d3 == 0 && onSegment2d(a, p, q, lengthTolerance)) ||
           (d4 == 0 && onSegment2d(b, p, q, lengthTolerance));
}

// Segment and triangle in one plane: project onto the plane's dominant axes.
bool coplanarSegmentTouchesTriangle(const Vec3& p, const Vec3& q, const TriangleTree::Triangle& t,
                                    double tolerance)
{
    const Vec3 normal = (t[1] - t[0]).cross(t[2] - t[0]);
    int drop = 0;
    // Dropping the axis of the largest normal component keeps the projected triangle as large as
    // possible. For example, normal (0,0,5) drops z and projects onto x and y.
    normal.cwiseAbs().maxCoeff(&drop);
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    auto project = [u, v](const Vec3& x) { return Eigen::Vector2d(x[u], x[v]); };
    const Eigen::Vector2d p2 = project(p), q2 = project(q);
    const Eigen::Vector2d a = project(t[0]), b = project(t[1]), c = project(t[2]);
    // Orient2d gives areas, so the length tolerance is squared to match.
    const double areaTolerance = tolerance * tolerance;

    auto inside = [&](const Eigen::Vector2d& x)
    {
        const int s1 = sign(orient2d(a, b, x), areaTolerance);
        const int s2 = sign(orient2d(b, c, x), areaTolerance);
        const int s3 = sign(orient2d(c, a, x), areaTolerance);
        const bool hasNegative = s1 < 0 || s2 < 0 || s3 < 0;
        const bool hasPositive = s1 > 0 || s2 > 0 || s3 > 0;
        // Inside or on an edge when no two signs disagree, which works for either winding.
        return !(hasNegative && hasPositive);
    };
    if (inside(p2) || inside(q2))
        return true;
    return segmentsTouch2d(p2, q2, a, b, areaTolerance, tolerance) ||
           segmentsTouch2d(p2, q2, b, c, areaTolerance, tolerance) ||
           segmentsTouch2d(p2, q2, c, a, areaTolerance, tolerance);
}

bool segmentTouchesTriangle(const Vec3& p, const Vec3& q, const TriangleTree::Triangle& t,
                            double tolerance)
{
    // Orientation volumes are compared against a volume tolerance of the segment's scale.
    const double scale =
        std::max({(q - p).norm(), (t[1] - t[0]).norm(), (t[2] - t[0]).norm(), tolerance});
    // Example: tolerance 1e-10 with the longest edge of length 2 gives a volume band of 4e-10.
    const double volumeTolerance = tolerance * scale * scale;
    const int sp = sign(orient3d(t[0], t[1], t[2], p), volumeTolerance);
    const int sq = sign(orient3d(t[0], t[1], t[2], q), volumeTolerance);
    // Both endpoints are strictly on the same side of the plane, so the segment cannot reach it.
    if (sp * sq > 0)
        return false;
    if (sp == 0 && sq == 0)
        return coplanarSegmentTouchesTriangle(p, q, t, tolerance);
    // The line through p and q meets the triangle when the three edge orientations do not
    // disagree. Zeros are allowed, so grazing an edge or vertex counts as touching.
    const int s1 = sign(orient3d(p, q, t[0], t[1]), volumeTolerance);
    const int s2 = sign(orient3d(p, q, t[1], t[2]), volumeTolerance);
    const int s3 = sign(orient3d(p, q, t[2], t[0]), volumeTolerance);
    const bool hasNegative = s1 < 0 || s2 < 0 || s3 < 0;
    const bool hasPositive = s1 > 0 || s2 > 0 || s3 > 0;
    return !(hasNegative && hasPositive);
}

// Closest point of triangle abc to p (Ericson, Real-Time Collision Detection, 5.1.5).
Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab.dot(ap), d2 = ac.dot(ap);
    // The tests go through the triangle's regions in turn: vertex a, vertex b, edge ab, vertex c,
    // edge ac, edge bc. Any point left over projects onto the face, and its barycentric weights
    // come from va, vb and vc.
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Vec3 bp = p - b;
    const double d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const double d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double denominator = 1.0 / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

} // namespace

TriangleTree::TriangleTree(std::vector<Triangle> triangles) : triangles_(std::move(triangles))
{
    // An empty tree has no nodes; every query checks for this before touching nodes_[0].
    if (triangles_.empty())
        return;
    std::vector<Vec3> centroids(triangles_.size());
    for (std::size_t i = 0; i < triangles_.size(); ++i)
    {
        centroids[i] = (triangles_[i][0] + triangles_[i][1] + triangles_[i][2]) / 3.0;
        for (const Vec3& corner : triangles_[i])
            bounds_.extend(corner);
    }
    // The floor keeps the tolerance nonzero when all corners coincide. A bounding diagonal of 10
    // gives 1e-9.
    tolerance_ = kRelativeTolerance * std::max((bounds_.max - bounds_.min).norm(), 1e-300);
    std::vector<int> order(triangles_.size());
    std::iota(order.begin(), order.end(), 0);
    // There are at most about 2n/kLeafSize leaves and fewer inner nodes than leaves, so the
    // reserve roughly covers the tree.
    nodes_.reserve(2 * triangles_.size() / kLeafSize + 2);
    build(order, centroids, 0, static_cast<int>(triangles_.size()));

    // build reads triangles through order, so the reordering has to wait until it finishes;
    // afterwards leaves index triangles_ directly.
    std::vector<Triangle> sorted(triangles_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        sorted[i] = triangles_[order[i]];
    triangles_ = std::move(sorted);
}

int TriangleTree::build(std::vector<int>& order, std::vector<Vec3>& centroids, int first, int count)
{
    // The left child is built right after this node is appended, which is why it always sits at
    // index + 1.
    const int index = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    Aabb box, centreBox;
    for (int i = first; i < first + count; ++i)
    {
        for (const Vec3& corner : triangles_[order[i]])
            box.extend(corner);
        centreBox.extend(centroids[order[i]]);
    }
    nodes_[index].box = box;
    // Queries tell leaves by count > 0. Ranges are never empty here, so a leaf always has between
    // 1 and kLeafSize triangles.
    if (count <= kLeafSize)
    {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return index;
    }
    // The split axis is the widest spread of centroids, not of triangle extents.
    int axis = 0;
    (centreBox.max - centreBox.min).maxCoeff(&axis);
    // Example: 10 triangles split into 5 and 5, and each 5 splits again into leaves of 2 and 3.
    const int half = count / 2;
    std::nth_element(
        order.begin() + first, order.begin() + first + half, order.begin() + first + count,
        [&centroids, axis](int a, int b) { return centroids[a][axis] < centroids[b][axis]; });
    build(order, centroids, first, half);
    const int right = build(order, centroids, first + half, count - half);
    nodes_[index].right = right;
    return index;
}

bool TriangleTree::touchesSegment(const Vec3& a, const Vec3& b) const
{
    if (triangles_.empty())
        return false;
    const Vec3 direction = b - a;
    std::array<int, kStackSize> stack;
    int top = 0;
    stack[top++] = 0;
    while (top > 0)
    {
        const Node& node = nodes_[stack[--top]];
        double t0 = 0.0, t1 = 1.0;
        const Aabb box = node.box.inflated(tolerance_);
        // The segment is clipped to parameters [0, 1] against the box, widened so that triangles
        // grazing a face are still reached.
        if (!clipSegmentToBox(a, direction, box.min, box.max, t0, t1))
            continue;
        if (node.count > 0)
        {
            for (int i = node.first; i < node.first + node.count; ++i)
                if (segmentTouchesTriangle(a, b, triangles_[i], tolerance_))
                    return true;
            continue;
        }
        const int self = static_cast<int>(&node - nodes_.data());
        // The right child is pushed first so the left child is popped and tested first.
        stack[top++] = node.right;
        stack[top++] = self + 1;
    }
    return false;
}

TriangleTree::RayParity TriangleTree::rayParity(const Vec3& origin, const Vec3& direction) const
{
    int crossings = 0;
    if (triangles_.empty())
        return RayParity::Even;
    std::array<int, kStackSize> stack;
    int top = 0;
    stack[top++] = 0;
    while (top > 0)
    {
        const Node& node = nodes_[stack[--top]];
        // An infinite upper parameter turns the clip into a ray test.
        double t0 = 0.0, t1 = kInfinity;
        const Aabb box = node.box.inflated(tolerance_);
        if (!clipSegmentToBox(origin, direction, box.min, box.max, t0, t1))
            continue;
        if (node.count == 0)
        {
            const int self = static_cast<int>(&node - nodes_.data());
            stack[top++] = node.right;
            stack[top++] = self + 1;
            continue;
        }
        for (int i = node.first; i < node.first + node.count; ++i)
        {
            const Triangle& tri = triangles_[i];
            const Vec3 edge1 = tri[1] - tri[0], edge2 = tri[2] - tri[0];
            const Vec3 p = direction.cross(edge2);
            const double determinant = edge1.dot(p);
            const Vec3 s = origin - tri[0];
            const Vec3 normal = edge1.cross(edge2);
            const double normalLength = normal.norm();
            if (normalLength == 0.0)
                continue; // a degenerate triangle bounds no volume
            // The origin's signed distance from the triangle's plane is found before the parallel
            // test, since both outcomes use it.
            const double planeDistance = s.dot(normal) / normalLength;
            // The determinant equals minus the dot product of direction and normal. Comparing it
            // with a band scaled by the normal's length bounds, for a unit direction, the cosine
            // between the ray and the plane.
            if (std::abs(determinant) <= kEdgeBand * normalLength)
            {
                // Ray parallel to the triangle: only a ray in its plane is a problem.
                if (std::abs(planeDistance) <= tolerance_)
                {
                    const Vec3 closest = closestPointOnTriangle(origin, tri[0], tri[1], tri[2]);
                    if ((closest - origin).norm() <= tolerance_)
                        return RayParity::OnSurface;
                    return RayParity::Ambiguous;
                }
                continue;
            }
            const double inverse = 1.0 / determinant;
            const double u = s.dot(p) * inverse;
            // The acceptance band reaches slightly past each edge, so a hit just outside an edge
            // still reaches the edge test below and is reported as Ambiguous rather than dropped.
            if (u < -kEdgeBand || u > 1.0 + kEdgeBand)
                continue;
            const Vec3 q = s.cross(edge1);
            const double v = direction.dot(q) * inverse;
            if (v < -kEdgeBand || u + v > 1.0 + kEdgeBand)
                continue;
            const double t = edge2.dot(q) * inverse;
            // Checked before the sign of t, so an origin lying on a triangle is reported whichever
            // way the ray points.
            if (std::abs(planeDistance) <= tolerance_)
                return RayParity::OnSurface;
            if (t < 0.0)
                continue;
            // A hit within the band of an edge or vertex could be counted twice or missed by
            // neighbouring triangles, so no parity is claimed.
            if (u < kEdgeBand || v < kEdgeBand || u + v > 1.0 - kEdgeBand)
                return RayParity::Ambiguous;
            ++crossings;
        }
    }
    // Any early return above gives up the count entirely.
    return (crossings % 2 == 1) ? RayParity::Odd : RayParity::Even;
}

double TriangleTree::closestPoint(const Vec3& p, double maxDistance, Vec3& closest) const
{
    // Example: maxDistance 2 starts the bound at 4; nothing farther than 2 is ever accepted.
    double bestSquared = maxDistance * maxDistance;
    bool found = false;
    std::array<int, kStackSize> stack;
    int top = 0;
    if (!triangles_.empty())
        stack[top++] = 0;
    while (top > 0)
    {
        const Node& node = nodes_[stack[--top]];
        if (node.box.squaredDistance(p) >= bestSquared && found)
            continue;
        // Until something is found, boxes at exactly maxDistance are still visited, and a triangle
        // exactly at that distance is accepted.
        if (!found && node.box.squaredDistance(p) > bestSquared)
            continue;
        if (node.count > 0)
        {
            for (int i = node.first; i < node.first + node.count; ++i)
            {
                const Triangle& t = triangles_[i];
                const Vec3 candidate = closestPointOnTriangle(p, t[0], t[1], t[2]);
                const double squared = (candidate - p).squaredNorm();
                // After the first find only strictly nearer points replace the best, so the first
                // of equal candidates is kept.
                if (squared < bestSquared || (!found && squared <= bestSquared))
                {
                    bestSquared = squared;
                    closest = candidate;
                    found = true;
                }
            }
            continue;
        }
        const int self = static_cast<int>(&node - nodes_.data());
        const int left = self + 1;
        // Visit the nearer child first so that the farther one is pruned more often.
        const bool leftFirst =
            nodes_[left].box.squaredDistance(p) <= nodes_[node.right].box.squaredDistance(p);
        // The nearer child is pushed last, so it is popped first.
        stack[top++] = leftFirst ? node.right : left;
        stack[top++] = leftFirst ? left : node.right;
    }
    // When nothing lies within maxDistance, closest is left as it was and kInfinity is returned.
    return found ? std::sqrt(bestSquared) : kInfinity;
}

} // namespace kinetra::detail
