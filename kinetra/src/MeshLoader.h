#pragma once

// Reads mesh files (OBJ, STL, PLY, Collada, glTF and the other formats the importer knows)
// into the layer's mesh geometry.

#include "MathTypes.h"
#include "MeshData.h"

#include <memory>
#include <string>
#include <vector>

namespace kinetra::detail
{

struct LoadedMesh
{
    std::shared_ptr<const MeshData> mesh; // null when the file holds no triangles
    std::vector<std::vector<Vec3>> lines; // line primitives, drawn as polylines
};

class MeshLoader
{
public:
    // Vertices are multiplied by scale. False with error set when the file cannot be read
    // or holds neither triangles nor lines.
    static bool load(const std::string& path, const Vec3& scale, LoadedMesh& result,
                     std::string& error);
};

} // namespace kinetra::detail
