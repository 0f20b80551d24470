#include "MeshData.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace kinetra::detail
{

namespace
{

// Ray directions for the parity test (+x, +y, +z, -x, -y, -z), tilted off the axes so that
// rays rarely run along the edges of axis-aligned meshes; the next one is tried when a ray
// grazes an edge.
const std::array<Vec3, 6> kRayDirections = {
    Vec3(1.0, 0.0123457, 0.0068729).normalized(),   Vec3(-0.0091827, 1.0, 0.0151531).normalized(),
    Vec3(0.0137141, -0.0071234, 1.0).normalized(),  Vec3(-1.0, -0.0213123, 0.0112346).normalized(),
    Vec3(0.0191215, -1.0, -0.0103131).normalized(), Vec3(-0.0117311, 0.0181919, -1.0).normalized()};

struct UnionFind
{
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int i)
    {
        while (parent[i] != i)
        {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
    void unite(int a, int b) { parent[find(a)] = find(b); }
};

} // namespace

std::shared_ptr<const MeshData> MeshData::create(std::vector<Vec3> vertices,
                                                 const std::vector<Face>& faces)
{
    std::shared_ptr<MeshData> mesh(new MeshData());
    // Merge vertices at equal positions: many files split vertices by normal or texture
    // coordinate, which would make every closed mesh look open.
    std::map<std::array<double, 3>, int> index;
    std::vector<int> remap(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        const std::array<double, 3> key{vertices[i].x(), vertices[i].y(), vertices[i].z()};
        const auto [it, inserted] = index.emplace(key, static_cast<int>(mesh->vertices_.size()));
        if (inserted)
            mesh->vertices_.push_back(vertices[i]);
        remap[i] = it->second;
    }
    mesh->faces_.reserve(faces.size());
    for (const Face& face : faces)
    {
        const Face merged{remap[face[0]], remap[face[1]], remap[face[2]]};
        if (merged[0] != merged[1] && merged[1] != merged[2] && merged[0] != merged[2])
            mesh->faces_.push_back(merged);
    }
    mesh->analyse();
    return mesh;
}

std::shared_ptr<const MeshData> MeshData::transformed(const Mat3& linear) const
{
    std::shared_ptr<MeshData> mesh(new MeshData());
    mesh->vertices_.reserve(vertices_.size());
    for (const Vec3& v : vertices_)
        mesh->vertices_.push_back(linear * v);
    mesh->faces_ = faces_;
    mesh->analyse();
    return mesh;
}

void MeshData::analyse()
{
    std::vector<TriangleTree::Triangle> triangles;
    triangles.reserve(faces_.size());
    bounds_ = Aabb();
    for (const Face& f : faces_)
    {
        triangles.push_back({vertices_[f[0]], vertices_[f[1]], vertices_[f[2]]});
        for (int corner : f)
            bounds_.extend(vertices_[corner]);
    }
    tree_ = TriangleTree(std::move(triangles));

    // Closed and consistently oriented: every directed edge once, and its reverse once.
    std::unordered_map<std::uint64_t, int> directedEdges;
    directedEdges.reserve(faces_.size() * 3);
    auto key = [](int a, int b)
    { return (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b); };
    bool closed = !faces_.empty();
    for (const Face& f : faces_)
        for (int e = 0; e < 3; ++e)
            if (++directedEdges[key(f[e], f[(e + 1) % 3])] > 1)
                closed = false;
    if (closed)
        for (const Face& f : faces_)
            for (int e = 0; e < 3; ++e)
                if (directedEdges.count(key(f[(e + 1) % 3], f[e])) == 0)
                    closed = false;

    solid_ = false;
    solidPartBounds_.clear();
    if (!closed)
        return;
    UnionFind parts(static_cast<int>(vertices_.size()));
    for (const Face& f : faces_)
    {
        parts.unite(f[0], f[1]);
        parts.unite(f[1], f[2]);
    }
    std::unordered_map<int, std::pair<double, Aabb>> partVolumes;
    double volume = 0.0;
    for (const Face& f : faces_)
    {
        const double six = vertices_[f[0]].dot(vertices_[f[1]].cross(vertices_[f[2]]));
        volume += six;
        auto& part = partVolumes[parts.find(f[0])];
        part.first += six;
        for (int corner : f)
            part.second.extend(vertices_[corner]);
    }
    solid_ = volume > 0.0;
    if (!solid_)
        return;
    for (const auto& [root, part] : partVolumes)
        if (part.first > 0.0)
            solidPartBounds_.push_back(part.second);
}

bool MeshData::containsPoint(const Vec3& p) const
{
    if (!solid_ || !bounds_.contains(p))
        return false;
    bool inPart = false;
    for (const Aabb& part : solidPartBounds_)
        inPart = inPart || part.contains(p);
    if (!inPart)
        return false;
    // Rays toward the nearest side of the bounds first: short rays cross fewer tree nodes.
    const std::array<double, 6> toSide = {bounds_.max.x() - p.x(), bounds_.max.y() - p.y(),
                                          bounds_.max.z() - p.z(), p.x() - bounds_.min.x(),
                                          p.y() - bounds_.min.y(), p.z() - bounds_.min.z()};
    const int nearest =
        static_cast<int>(std::min_element(toSide.begin(), toSide.end()) - toSide.begin());
    for (std::size_t k = 0; k < kRayDirections.size(); ++k)
    {
        const Vec3& direction = kRayDirections[(nearest + k) % kRayDirections.size()];
        switch (tree_.rayParity(p, direction))
        {
        case TriangleTree::RayParity::Odd:
        case TriangleTree::RayParity::OnSurface:
            return true;
        case TriangleTree::RayParity::Even:
            return false;
        case TriangleTree::RayParity::Ambiguous:
            break;
        }
    }
    // Every ray grazed an edge: the point is on or next to the surface, which counts.
    return true;
}

bool MeshData::touchesSegment(const Vec3& a, const Vec3& b) const
{
    return tree_.touchesSegment(a, b) || containsPoint(a);
}

} // namespace kinetra::detail
