#pragma once

// Reads mesh files into the layer's mesh geometry. The file is parsed by the mesh import
// helper (planex-mesh-import) in a child process with a time and memory limit: a file that
// crashes, hangs or exhausts the importer becomes a load error and nothing else.

#include "MathTypes.h"
#include "MeshData.h"
#include "MeshWireFormat.h"

#include <cstdint>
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

// How meshes are imported. Unset values (empty, 0) come from the environment variables
// PLANEX_MESH_IMPORT_HELPER, PLANEX_MESH_IMPORT_TIMEOUT (seconds) and
// PLANEX_MESH_IMPORT_MEMORY_MIB, else from the defaults.
struct MeshImportOptions
{
    std::string helper;                 // default: planex-mesh-import next to the executable, else
                                        // in the installed program directory
    double timeoutSeconds = 0.0;        // default 20
    std::uint64_t memoryLimitBytes = 0; // address space of the helper, default 4 GiB
};

class MeshLoader
{
public:
    static constexpr double kDefaultTimeoutSeconds = 20.0;
    static constexpr std::uint64_t kDefaultMemoryLimitBytes = std::uint64_t{4} << 30;
    // Limits a setting may take: longer than a day or beyond 1 TiB is a typing mistake.
    static constexpr double kMaxTimeoutSeconds = 86400.0;
    static constexpr std::uint64_t kMaxMemoryLimitBytes = std::uint64_t{1} << 40;

    // Runs the import helper on the file. False with error set (one line: the cause) when
    // the helper cannot be found or run, the importer refuses the file, crashes, runs out of
    // time or memory, or the file holds neither triangles nor lines.
    static bool import(const std::string& path, const MeshImportOptions& options,
                       ImportedMesh& mesh, std::string& error);

    // The layer's geometry of an imported mesh with its vertices multiplied by scale. False
    // with error set when a scaled coordinate is no longer a finite number.
    static bool build(const ImportedMesh& mesh, const Vec3& scale, LoadedMesh& result,
                      std::string& error);
};

} // namespace kinetra::detail
