/*
 * Converts the import helper's answer to bytes and back. Both encoders write a header of three u32
 * values (magic, version, kind) and then a body, with each value copied byte for byte in the
 * machine's byte order. decode reads them back in the same order through Reader, which refuses any
 * read past the end. It checks every count against the bytes still left before it allocates
 * anything. decode fills either the mesh or the message, and its result says which.
 */
#include "MeshWireFormat.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kinetra::detail
{

namespace
{

constexpr std::uint32_t kMagic = 0x494d5850; // "PXMI"
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kKindMesh = 1;
constexpr std::uint32_t kKindError = 2;

// Copies the value's bytes as they lie in memory, so only plain numeric types belong here: a
// double adds 8 bytes and a u32 adds 4.
template <typename Value> void append(std::string& out, Value value)
{
    char bytes[sizeof(Value)];
    std::memcpy(bytes, &value, sizeof(Value));
    out.append(bytes, sizeof(Value));
}

void appendHeader(std::string& out, std::uint32_t kind)
{
    append(out, kMagic);
    append(out, kVersion);
    append(out, kind);
}

// Reads fixed-size values from the front of the answer; every read is bounds-checked.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // A short read changes neither the value nor the position, so a failed read consumes nothing.
    template <typename Value> bool read(Value& value)
    {
        if (bytes_.size() < sizeof(Value))
            return false;
        std::memcpy(&value, bytes_.data(), sizeof(Value));
        bytes_.remove_prefix(sizeof(Value));
        return true;
    }
    // A count of items of itemBytes each that the remaining bytes can hold.
    bool fits(std::uint64_t count, std::size_t itemBytes) const
    {
        // Divides instead of multiplying, so a huge count cannot overflow. With 10 bytes left and
        // 24-byte items, 10 / 24 is 0 and any count above 0 fails.
        return count <= bytes_.size() / itemBytes;
    }
    std::string_view take(std::size_t count)
    {
        const std::string_view front = bytes_.substr(0, count);
        bytes_.remove_prefix(front.size());
        return front;
    }
    bool atEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

// count tuples of N vertex indices; each index travels as u32 and must name one of
// vertexCount vertices. Null when they are read, else what is wrong.
template <std::size_t N>
const char* readIndexTuples(Reader& reader, std::uint64_t count, std::size_t vertexCount,
                            std::vector<std::array<int, N>>& tuples)
{
    // Checked before the resize, so a forged count cannot allocate more than the answer could
    // hold: 100 triangles need 1200 bytes.
    if (!reader.fits(count, N * sizeof(std::uint32_t)))
        return "impossible counts from the mesh import helper";
    tuples.resize(count);
    for (std::array<int, N>& tuple : tuples)
        for (int& index : tuple)
        {
            std::uint32_t value = 0;
            // An index below vertexCount always fits an int, because decode caps vertexCount at
            // the int maximum. With no vertices, every index is refused.
            if (!reader.read(value) || value >= vertexCount)
                return "a vertex index out of range";
            index = static_cast<int>(value);
        }
    return nullptr;
}

using Decoded = MeshWireFormat::Decoded;

Decoded malformed(std::string& message, const char* what)
{
    message = what;
    return Decoded::Malformed;
}

} // namespace

std::string MeshWireFormat::encodeMesh(const ImportedMesh& mesh)
{
    std::string out;
    // Exact size: 12 header bytes, 24 for the counts, 24 per vertex, 12 per triangle and 8 per
    // segment. One triangle over three vertices makes 12 + 24 + 72 + 12 = 120 bytes.
    out.reserve(3 * sizeof(std::uint32_t) + 3 * sizeof(std::uint64_t) +
                mesh.vertices.size() * 3 * sizeof(double) +
                mesh.triangles.size() * 3 * sizeof(std::uint32_t) +
                mesh.segments.size() * 2 * sizeof(std::uint32_t));
    appendHeader(out, kKindMesh);
    append(out, static_cast<std::uint64_t>(mesh.vertices.size()));
    append(out, static_cast<std::uint64_t>(mesh.triangles.size()));
    append(out, static_cast<std::uint64_t>(mesh.segments.size()));
    for (const Vec3& vertex : mesh.vertices)
        for (int axis = 0; axis < 3; ++axis)
            append(out, vertex[axis]);
    for (const std::array<int, 3>& triangle : mesh.triangles)
        for (int index : triangle)
            append(out, static_cast<std::uint32_t>(index));
    for (const std::array<int, 2>& segment : mesh.segments)
        for (int index : segment)
            append(out, static_cast<std::uint32_t>(index));
    return out;
}

std::string MeshWireFormat::encodeError(std::string_view message)
{
    constexpr std::string_view kCut = "...";
    // A 200-byte message is cut to its first 160 bytes, and the last 3 of those become "...",
    // which stays within the limit decode accepts.
    std::string text(message.substr(0, kMaxMessageBytes));
    if (message.size() > kMaxMessageBytes)
        text.replace(kMaxMessageBytes - kCut.size(), kCut.size(), kCut);
    std::string out;
    appendHeader(out, kKindError);
    append(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
    return out;
}

MeshWireFormat::Decoded MeshWireFormat::decode(std::string_view bytes, ImportedMesh& mesh,
                                               std::string& message)
{
    mesh = ImportedMesh();
    Reader reader(bytes);
    std::uint32_t magic = 0, version = 0, kind = 0;
    if (!reader.read(magic) || magic != kMagic)
        return malformed(message, "no answer from the mesh import helper");
    if (!reader.read(version) || version != kVersion)
        return malformed(message, "the mesh import helper speaks another version");
    if (!reader.read(kind) || (kind != kKindMesh && kind != kKindError))
        return malformed(message, "unknown answer from the mesh import helper");

    if (kind == kKindError)
    {
        std::uint32_t length = 0;
        // length is bounded twice: by the message limit, so a forged length allocates nothing
        // large, and by the bytes left, so take returns exactly length bytes.
        if (!reader.read(length) || length > kMaxMessageBytes || !reader.fits(length, 1))
            return malformed(message, "truncated message from the mesh import helper");
        message = reader.take(length);
        if (!reader.atEnd())
            return malformed(message, "trailing bytes after the mesh import helper's message");
        // One line of printable text, whatever the importer wrote: no control characters
        // (terminal escapes included), nothing outside ASCII.
        for (char& c : message)
        {
            const auto code = static_cast<unsigned char>(c);
            if (code < 0x20 || code == 0x7f)
                c = ' ';
            else if (code > 0x7f)
                c = '?';
        }
        return Decoded::ImportError;
    }

    // Indices are ints in the layer; the byte checks below keep allocations within the answer.
    constexpr std::uint64_t kMaxCount = std::numeric_limits<int>::max();
    std::uint64_t vertexCount = 0, triangleCount = 0, segmentCount = 0;
    if (!reader.read(vertexCount) || !reader.read(triangleCount) || !reader.read(segmentCount))
        return malformed(message, "truncated mesh from the mesh import helper");
    // The int cap keeps every index representable in the layer's int. fits bounds the vertex
    // resize below to 24 bytes per vertex actually present; readIndexTuples checks triangles and
    // segments the same way.
    if (vertexCount > kMaxCount || triangleCount > kMaxCount || segmentCount > kMaxCount ||
        !reader.fits(vertexCount, 3 * sizeof(double)))
        return malformed(message, "impossible counts from the mesh import helper");

    mesh.vertices.resize(vertexCount);
    for (Vec3& vertex : mesh.vertices)
    {
        for (int axis = 0; axis < 3; ++axis)
            reader.read(vertex[axis]);
        if (!vertex.allFinite())
            return malformed(message, "a coordinate that is not a finite number");
    }
    if (const char* problem = readIndexTuples(reader, triangleCount, vertexCount, mesh.triangles))
        return malformed(message, problem);
    if (const char* problem = readIndexTuples(reader, segmentCount, vertexCount, mesh.segments))
        return malformed(message, problem);
    // Bytes left after the segments mean the counts do not describe the answer, so the answer is
    // refused rather than partly used.
    if (!reader.atEnd())
        return malformed(message, "trailing bytes after the mesh from the mesh import helper");
    return Decoded::Mesh;
}

} // namespace kinetra::detail
