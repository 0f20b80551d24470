#pragma once

// Reads a mesh file with the importer (OBJ, STL, PLY, Collada, glTF and the other formats it
// knows): triangles, and line primitives as segments; points are dropped. Runs only inside
// the mesh import helper, never in the planner's process.

#include "MeshWireFormat.h"

#include <string>

namespace kinetra::detail
{

class AssimpMeshReader
{
public:
    // False with error set when the importer refuses the file.
    static bool read(const std::string& path, ImportedMesh& mesh, std::string& error);
};

} // namespace kinetra::detail
