#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kinetra
{
struct ViewerObject;
}

namespace planex
{

/// The drawable geometry of one object of the visualisation layer, in its group's frame
/// (the object's centre and rotation applied): spheres, boxes and cylinders as triangles
/// with normals, meshes as their triangles without normals (a viewer shades them flat),
/// polylines as line segments.
class ShapeMesh
{
public:
    /// Segments around a sphere or cylinder, and rings of a sphere from pole to pole: fine
    /// enough that a sphere looks round at the sizes the planner draws.
    static constexpr int kRoundSegments = 24;
    static constexpr int kSphereRings = 12;

    explicit ShapeMesh(const kinetra::ViewerObject& object);

    /// x, y, z per vertex.
    const std::vector<float>& positions() const { return positions_; }
    /// x, y, z per vertex, unit length; empty for meshes.
    const std::vector<float>& normals() const { return normals_; }
    /// Three vertex indices per triangle, counter-clockwise seen from outside.
    const std::vector<std::uint32_t>& triangles() const { return triangles_; }
    /// Two vertex indices per segment.
    const std::vector<std::uint32_t>& segments() const { return segments_; }
    std::size_t vertexCount() const { return positions_.size() / 3; }

private:
    void addVertex(const std::array<double, 3>& position, const std::array<double, 3>& normal);
    void addSphere(float radius);
    void addBox(const std::array<float, 3>& size);
    void addCylinder(float radius, float height);

    std::vector<float> positions_;
    std::vector<float> normals_;
    std::vector<std::uint32_t> triangles_;
    std::vector<std::uint32_t> segments_;
};

} // namespace planex
