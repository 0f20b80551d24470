#pragma once

// The answer of the mesh import helper (planex-mesh-import) to the layer: the geometry of one
// mesh file, or the importer's reason for refusing it, in a small binary form. The helper
// parses untrusted files, so the layer treats its answer as untrusted too: every count is
// checked against the bytes that follow and every value before anything is built from it.
//
// Layout, in the machine's byte order (helper and layer are built together):
//   u32 magic, u32 version, u32 kind
//   kind mesh:  u64 vertex count V, u64 triangle count T, u64 segment count S,
//               V x 3 f64 coordinates, T x 3 u32 vertex indices, S x 2 u32 vertex indices
//   kind error: u32 length, that many bytes of text
// and nothing after.

#include "MathTypes.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kinetra::detail
{

struct ImportedMesh
{
    std::vector<Vec3> vertices;                // in the file's frame, node transforms applied
    std::vector<std::array<int, 3>> triangles; // indices into vertices
    std::vector<std::array<int, 2>> segments;  // line primitives, indices into vertices
};

class MeshWireFormat
{
public:
    // Largest answer the layer reads: 512 MiB holds some 10 million triangles, far more than
    // a planning scene needs; a bigger answer is refused as too large.
    static constexpr std::size_t kMaxAnswerBytes = std::size_t{512} << 20;
    // Importer messages become part of a one-line load error; longer ones are cut and end in
    // "..." (some quote whole stretches of the file).
    static constexpr std::size_t kMaxMessageBytes = 160;

    // Exit statuses of the helper besides 0 (an answer was written).
    static constexpr int kExitUsage = 2;
    static constexpr int kExitOutOfMemory = 3;

    enum class Decoded
    {
        Mesh,        // mesh holds the geometry
        ImportError, // message holds the importer's reason
        Malformed    // message says what is wrong with the bytes
    };

    static std::string encodeMesh(const ImportedMesh& mesh);
    static std::string encodeError(std::string_view message);

    // Decodes one whole answer. A mesh comes back only when every coordinate is finite and
    // every index names a vertex; an importer message comes back as one line of printable ASCII.
    static Decoded decode(std::string_view bytes, ImportedMesh& mesh, std::string& message);
};

} // namespace kinetra::detail
