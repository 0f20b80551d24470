/*
 * Turns a viewer snapshot into glTF JSON plus one binary buffer, all built in the constructor. It
 * walks the groups into nodes, merges each group's objects into per-material primitives and reuses
 * equal materials and meshes. It then appends a camera node and converts key states into animation
 * channels. BufferBuilder collects every byte array with its buffer view and accessor, and the
 * JSON refers to these by index. glb() then wraps the stored JSON text and bytes in the binary
 * container.
 */
#include "view/GltfScene.h"

#include "kinetra/Kinetra.h"
#include "kinetra/ViewerState.h"
#include "util/Quaternion.h"
#include "view/ShapeMesh.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

namespace planex
{

namespace
{

using Json = nlohmann::ordered_json;

// glTF enumerations.
constexpr int kFloat = 5126;
constexpr int kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kModeLines = 1;
constexpr int kModeTriangles = 4;

// The binary container: magic "glTF", version 2, chunk types "JSON" and "BIN\0".
constexpr std::uint32_t kGlbMagic = 0x46546C67;
constexpr std::uint32_t kGlbVersion = 2;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinaryChunk = 0x004E4942;

/// Materials are matt plastic: no metal, mostly rough, so that colours read as given.
constexpr double kRoughness = 0.8;

/// The camera's clipping planes as multiples of the eye's distance from the target: deep
/// enough for any scene around the target, with a near/far ratio that depth buffers resolve.
constexpr double kNearPerDistance = 0.005;
// Far over near is 200 / 0.005 = 40 000 at any distance. An eye 10 from the target gets planes at
// 0.05 and 2000.
constexpr double kFarPerDistance = 200.0;

/// Before a jump inside a linear channel the previous value is held until this long before
/// the jump (or half the gap, when the keys are closer).
constexpr float kJumpHold = 1e-3f;

// Lit and Plain are kept apart so that a merged primitive's normals, when present, match its
// positions one for one.
enum class PrimitiveKind
{
    Lit,   // triangles with normals
    Plain, // triangles without normals: meshes, shaded flat
    Lines
};

// Positions and normals are flat xyz triples. Indices count vertices within this primitive's own
// positions.
struct PrimitiveData
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
};

/// The binary chunk with its buffer views and accessors, one view per accessor, each
/// starting on a four-byte boundary.
class BufferBuilder
{
public:
    // add* return positions in these arrays, which the JSON uses as accessor indices.
    Json views = Json::array();
    Json accessors = Json::array();
    // The contents of buffer 0, the only buffer.
    std::string bytes;

    // Count is values / components, so 9 floats as VEC3 make 3 elements. With bounds, min and max
    // are found per component by position modulo components. glTF requires these bounds on
    // POSITION accessors and animation inputs.
    int addFloats(const std::vector<float>& values, int components, const char* type,
                  std::optional<int> target, bool bounds)
    {
        const int view = addView(values.data(), values.size() * sizeof(float), target);
        const std::size_t count = values.size() / static_cast<std::size_t>(components);
        Json accessor = {
            {"bufferView", view}, {"componentType", kFloat}, {"count", count}, {"type", type}};
        if (bounds)
        {
            std::vector<float> low(components, std::numeric_limits<float>::max());
            std::vector<float> high(components, std::numeric_limits<float>::lowest());
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                const std::size_t c = i % static_cast<std::size_t>(components);
                low[c] = std::min(low[c], values[i]);
                high[c] = std::max(high[c], values[i]);
            }
            accessor["min"] = toJson(low);
            accessor["max"] = toJson(high);
        }
        return append(std::move(accessor));
    }

    // One SCALAR uint32 accessor with one element per index.
    int addIndices(const std::vector<std::uint32_t>& indices)
    {
        const int view =
            addView(indices.data(), indices.size() * sizeof(std::uint32_t), kElementArrayBuffer);
        return append({{"bufferView", view},
                       {"componentType", kUnsignedInt},
                       {"count", indices.size()},
                       {"type", "SCALAR"}});
    }

private:
    static Json toJson(const std::vector<float>& values)
    {
        Json list = Json::array();
        for (const float value : values)
            list.push_back(static_cast<double>(value));
        return list;
    }

    // Pads with zeros to a multiple of four before each view. With 10 bytes held, 2 zeros are
    // added and the view starts at 12. The target is left off for animation data.
    int addView(const void* data, std::size_t size, std::optional<int> target)
    {
        bytes.append((4 - bytes.size() % 4) % 4, '\0');
        Json view = {{"buffer", 0}, {"byteOffset", bytes.size()}, {"byteLength", size}};
        if (target)
            view["target"] = *target;
        bytes.append(static_cast<const char*>(data), size);
        views.push_back(std::move(view));
        return static_cast<int>(views.size()) - 1;
    }

    int append(Json accessor)
    {
        accessors.push_back(std::move(accessor));
        return static_cast<int>(accessors.size()) - 1;
    }
};

// The sRGB transfer curve, since glTF base colours are linear. Example: 0.5 becomes
// ((0.5+0.055)/1.055)^2.4 ≈ 0.214.
double linearFromSrgb(float value)
{
    const double c = std::clamp(static_cast<double>(value), 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Json jsonVector(const std::array<float, 3>& v)
{
    return Json::array({v[0], v[1], v[2]});
}

// The negated test also catches a NaN norm, and both cases fall back to identity.
Quaternion normalized(Quaternion q)
{
    const float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(norm > 0.0f))
        return Quaternion::identity();
    return {q.x / norm, q.y / norm, q.z / norm, q.w / norm};
}

/// The rotation of a camera at `eye` looking at `target` with `up` upwards: glTF cameras
/// look down their -z axis with +y up.
Quaternion lookAt(const kinetra::ViewerCamera& camera)
{
    using Vector = std::array<double, 3>;
    auto cross = [](const Vector& a, const Vector& b) {
        return Vector{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                      a[0] * b[1] - a[1] * b[0]};
    };
    // Returns the zero vector for zero length, which the callers below check for.
    auto unit = [](const Vector& v)
    {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        return length > 0.0 ? Vector{v[0] / length, v[1] / length, v[2] / length}
                            : Vector{0.0, 0.0, 0.0};
    };
    // The camera's +z points from the target to the eye, because it looks down -z. When eye and
    // target coincide, it looks straight down the world -z.
    Vector back = unit({camera.eye[0] - camera.target[0], camera.eye[1] - camera.target[1],
                        camera.eye[2] - camera.target[2]});
    if (back == Vector{0.0, 0.0, 0.0})
        back = {0.0, 0.0, 1.0};
    // The cross product vanishes when up is parallel to the line of sight.
    Vector right = unit(cross({camera.up[0], camera.up[1], camera.up[2]}, back));
    if (right == Vector{0.0, 0.0, 0.0}) // up along the line of sight: any right will do
        right = unit(
            cross(std::abs(back[0]) < 0.9 ? Vector{1.0, 0.0, 0.0} : Vector{0.0, 1.0, 0.0}, back));
    // Already unit length, as back and right are perpendicular unit vectors.
    const Vector up = cross(back, right);
    // The rotation matrix has the columns right, up, back.
    const double m00 = right[0], m01 = up[0], m02 = back[0];
    const double m10 = right[1], m11 = up[1], m12 = back[1];
    const double m20 = right[2], m21 = up[2], m22 = back[2];
    // Matrix to quaternion: each branch divides by the largest of 4w², 4x², 4y², 4z² to keep s
    // away from zero. Identity columns give trace 3, s = 0.25 and w = 1.
    const double trace = m00 + m11 + m22;
    double x, y, z, w;
    if (trace > 0.0)
    {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s;
        x = (m21 - m12) * s;
        y = (m02 - m20) * s;
        z = (m10 - m01) * s;
    }
    else if (m00 > m11 && m00 > m22)
    {
        const double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        w = (m21 - m12) / s;
        x = 0.25 * s;
        y = (m01 + m10) / s;
        z = (m02 + m20) / s;
    }
    else if (m11 > m22)
    {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        w = (m02 - m20) / s;
        x = (m01 + m10) / s;
        y = 0.25 * s;
        z = (m12 + m21) / s;
    }
    else
    {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        w = (m10 - m01) / s;
        x = (m02 + m20) / s;
        y = (m12 + m21) / s;
        z = 0.25 * s;
    }
    // Normalizing absorbs rounding from the double-to-float narrowing.
    return normalized({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                       static_cast<float>(w)});
}

/// One animated property of one node: its key times, values and how it moves between them.
struct Channel
{
    // Index into the nodes array, and the glTF target path.
    int node = 0;
    const char* path = "";
    // 3 for translation and scale, 4 for rotation quaternions. values holds this many floats per
    // key.
    int components = 3;
    std::vector<float> times;
    std::vector<float> values;
    std::vector<bool> interpolate; // per key: move smoothly to it (else jump)
};

void addKey(Channel& channel, float time, const float* value, bool interpolate)
{
    channel.times.push_back(time);
    channel.values.insert(channel.values.end(), value, value + channel.components);
    channel.interpolate.push_back(interpolate);
}

/// The rotation of a key state: its quaternion, else its three angles.
Quaternion keyRotation(const kinetra::ViewerGroupKeyState& key)
{
    // A quaternion flag takes precedence over Euler angles when both are set.
    if ((key.flags & KIN_KEY_QUATERNION) != 0)
        return normalized(
            {key.quaternion[0], key.quaternion[1], key.quaternion[2], key.quaternion[3]});
    return normalized(fromEuler(key.orientation[0], key.orientation[1], key.orientation[2]));
}

/// The sampler of a channel: STEP when every key after the first jumps, else LINEAR with a
/// held value before each jump.
std::pair<std::string, Channel> sampled(const Channel& channel)
{
    // The first key's flag is ignored, since nothing comes before it. STEP needs at least two
    // keys.
    const bool allJump = std::none_of(channel.interpolate.begin() + 1, channel.interpolate.end(),
                                      [](bool smooth) { return smooth; });
    if (channel.times.size() > 1 && allJump)
        return {"STEP", channel};
    Channel result = channel;
    result.times.clear();
    result.values.clear();
    const auto size = static_cast<std::size_t>(channel.components);
    for (std::size_t k = 0; k < channel.times.size(); ++k)
    {
        // Example: times 0, 1, 2 with key 2 jumping. held = 2 − min(0.001, 0.5) = 1.999, and key
        // 1's value is repeated there, so the linear ramp lasts only 0.001. When rounding makes
        // held equal a neighbour, the extra key is dropped.
        if (k > 0 && !channel.interpolate[k])
        {
            const float previous = channel.times[k - 1];
            const float held =
                channel.times[k] - std::min(kJumpHold, (channel.times[k] - previous) / 2);
            if (held > previous && held < channel.times[k])
            {
                result.times.push_back(held);
                result.values.insert(result.values.end(), channel.values.begin() + (k - 1) * size,
                                     channel.values.begin() + k * size);
            }
        }
        result.times.push_back(channel.times[k]);
        result.values.insert(result.values.end(), channel.values.begin() + k * size,
                             channel.values.begin() + (k + 1) * size);
    }
    return {"LINEAR", result};
}

} // namespace

GltfScene::GltfScene(const kinetra::ViewerSnapshot& snapshot)
{
    BufferBuilder buffer;
    Json nodes = Json::array();
    Json meshes = Json::array();
    Json materials = Json::array();
    // Keyed by the four colour floats, so objects of equal colour share one material.
    std::map<std::array<float, 4>, int> materialOf;

    auto material = [&](const kinetra::ViewerColor& color)
    {
        const auto found = materialOf.find(color);
        if (found != materialOf.end())
            return found->second;
        Json entry = {
            {"name", "colour " + std::to_string(color[0]) + " " + std::to_string(color[1]) + " " +
                         std::to_string(color[2]) + " " + std::to_string(color[3])},
            {"pbrMetallicRoughness",
             {{"baseColorFactor",
               {linearFromSrgb(color[0]), linearFromSrgb(color[1]), linearFromSrgb(color[2]),
                std::clamp(static_cast<double>(color[3]), 0.0, 1.0)}},
              {"metallicFactor", 0.0},
              {"roughnessFactor", kRoughness}}},
            {"doubleSided", true}};
        // Any alpha below 1 switches the material to blending. Opaque materials keep the glTF
        // default mode.
        if (color[3] < 1.0f)
            entry["alphaMode"] = "BLEND";
        materials.push_back(std::move(entry));
        const int index = static_cast<int>(materials.size()) - 1;
        materialOf.emplace(color, index);
        return index;
    };

    // Groups with the same geometry and colours (the robot copies that draw a path) share
    // one mesh.
    std::unordered_map<std::string, int> meshOf;
    auto mesh = [&](const std::map<std::pair<int, PrimitiveKind>, PrimitiveData>& primitives,
                    const std::string& name)
    {
        // The signature is each primitive's material/kind plus the raw bytes of its positions,
        // normals and indices. std::map iterates in key order, so equal primitive sets give equal
        // strings. A shared mesh keeps the name of the first node that made it.
        std::string signature;
        for (const auto& [key, data] : primitives)
        {
            signature += std::to_string(key.first) + "/" +
                         std::to_string(static_cast<int>(key.second)) + ":";
            for (const auto* part : {&data.positions, &data.normals})
                signature.append(reinterpret_cast<const char*>(part->data()),
                                 part->size() * sizeof(float));
            signature.append(reinterpret_cast<const char*>(data.indices.data()),
                             data.indices.size() * sizeof(std::uint32_t));
            signature += ';';
        }
        if (const auto shared = meshOf.find(signature); shared != meshOf.end())
            return shared->second;
        Json list = Json::array();
        for (const auto& [key, data] : primitives)
        {
            Json attributes = {
                {"POSITION", buffer.addFloats(data.positions, 3, "VEC3", kArrayBuffer, true)}};
            if (!data.normals.empty())
                attributes["NORMAL"] =
                    buffer.addFloats(data.normals, 3, "VEC3", kArrayBuffer, false);
            list.push_back(
                {{"attributes", std::move(attributes)},
                 {"indices", buffer.addIndices(data.indices)},
                 {"material", key.first},
                 {"mode", key.second == PrimitiveKind::Lines ? kModeLines : kModeTriangles}});
        }
        meshes.push_back({{"name", name}, {"primitives", std::move(list)}});
        const int index = static_cast<int>(meshes.size()) - 1;
        meshOf.emplace(std::move(signature), index);
        return index;
    };

    // The groups the viewer shows get nodes, in snapshot order (parents first).
    std::unordered_map<int, int> nodeOf;
    // Indexed by a group's position in snapshot.groups. Objects whose group is not listed are
    // dropped.
    std::vector<std::vector<const kinetra::ViewerObject*>> objectsOf(snapshot.groups.size());
    std::unordered_map<int, std::size_t> indexOf;
    for (std::size_t i = 0; i < snapshot.groups.size(); ++i)
        indexOf.emplace(snapshot.groups[i].id, i);
    for (const kinetra::ViewerObject& object : snapshot.objects)
    {
        const auto found = indexOf.find(object.group);
        if (found != indexOf.end())
            objectsOf[found->second].push_back(&object);
    }

    for (std::size_t i = 0; i < snapshot.groups.size(); ++i)
    {
        const kinetra::ViewerGroup& group = snapshot.groups[i];
        const bool root = group.parent < 0;
        // A root always gets a node. Any other group needs to be shown and have a parent that
        // already has a node, so parents must come first and hidden groups drop their subtrees.
        if (!root && (!group.shownInViewer || nodeOf.count(group.parent) == 0))
            continue;
        Json node;
        node["name"] = root                   ? std::string(kRootName)
                       : !group.label.empty() ? group.label
                                              : "group " + std::to_string(group.id);
        if (group.position != std::array<float, 3>{0.0f, 0.0f, 0.0f})
            node["translation"] = jsonVector(group.position);
        const Quaternion rotation = normalized(
            {group.quaternion[0], group.quaternion[1], group.quaternion[2], group.quaternion[3]});
        // Rotation is omitted when x, y and z are all zero, which is the identity whatever the
        // sign of w.
        if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f)
            node["rotation"] = {rotation.x, rotation.y, rotation.z, rotation.w};
        if (group.scaling != std::array<float, 3>{1.0f, 1.0f, 1.0f})
            node["scale"] = jsonVector(group.scaling);
        node["extras"] = {{"group", group.id}};

        // One primitive per material and kind, the objects' geometry merged into it.
        std::map<std::pair<int, PrimitiveKind>, PrimitiveData> primitives;
        for (const kinetra::ViewerObject* object : objectsOf[i])
        {
            const ShapeMesh shape(*object);
            // Empty shapes are skipped before material() is called.
            if (shape.vertexCount() == 0)
                continue;
            const int materialIndex = material(object->color);
            auto addPart = [&](PrimitiveKind kind, const std::vector<std::uint32_t>& indices)
            {
                if (indices.empty())
                    return;
                // first is the vertex count already merged, used to shift this shape's indices.
                // With 24 floats (8 vertices) already present, index 0 becomes 8.
                PrimitiveData& data = primitives[{materialIndex, kind}];
                const auto first = static_cast<std::uint32_t>(data.positions.size() / 3);
                data.positions.insert(data.positions.end(), shape.positions().begin(),
                                      shape.positions().end());
                if (kind == PrimitiveKind::Lit)
                    data.normals.insert(data.normals.end(), shape.normals().begin(),
                                        shape.normals().end());
                for (const std::uint32_t index : indices)
                    data.indices.push_back(first + index);
            };
            // Triangles and segments land in different primitives, so each copies the shape's full
            // vertex list.
            addPart(shape.normals().empty() ? PrimitiveKind::Plain : PrimitiveKind::Lit,
                    shape.triangles());
            addPart(PrimitiveKind::Lines, shape.segments());
        }
        if (!primitives.empty())
            node["mesh"] = mesh(primitives, node["name"].get<std::string>());
        nodes.push_back(std::move(node));
        const int index = static_cast<int>(nodes.size()) - 1;
        nodeOf.emplace(group.id, index);
        if (!root)
        {
            // at() cannot fail here, because the check above required the parent's node.
            Json& parent = nodes[nodeOf.at(group.parent)];
            if (!parent.contains("children"))
                parent["children"] = Json::array();
            parent["children"].push_back(index);
        }
    }
    // A fallback node 0 is needed, since the scene lists node 0.
    if (nodes.empty()) // a snapshot without even the root: an empty scene
        nodes.push_back({{"name", kRootName}});

    // The camera.
    const kinetra::ViewerCamera& camera = snapshot.camera;
    const double distance =
        std::hypot(camera.eye[0] - camera.target[0], camera.eye[1] - camera.target[1],
                   camera.eye[2] - camera.target[2]);
    // A reach of 1 when eye equals target keeps both clipping planes above zero.
    const double reach = distance > 0.0 ? distance : 1.0;
    const Quaternion view = lookAt(camera);
    // The camera node is appended after all group nodes and sits at the top level of the scene,
    // not under the root.
    nodes.push_back(
        {{"name", kCameraName},
         {"camera", 0},
         {"translation", jsonVector(camera.eye)},
         {"rotation", {view.x, view.y, view.z, view.w}},
         {"extras", {{"target", jsonVector(camera.target)}, {"up", jsonVector(camera.up)}}}});
    const int cameraNode = static_cast<int>(nodes.size()) - 1;
    Json cameras = Json::array({{{"name", kCameraName},
                                 {"type", "perspective"},
                                 {"perspective",
                                  {{"yfov", GltfScene::kVerticalFieldOfView},
                                   {"znear", reach * kNearPerDistance},
                                   {"zfar", reach * kFarPerDistance}}}}});

    // The key states, per group and part.
    std::vector<Channel> channels;
    // Walks runs of consecutive keys with the same group. Keys for a group with no node are
    // skipped.
    for (std::size_t first = 0; first < snapshot.groupKeys.size();)
    {
        const int group = snapshot.groupKeys[first].group;
        std::size_t last = first;
        while (last < snapshot.groupKeys.size() && snapshot.groupKeys[last].group == group)
            ++last;
        const auto node = nodeOf.find(group);
        if (node != nodeOf.end())
        {
            Channel translation{node->second, "translation", 3, {}, {}, {}};
            Channel rotation{node->second, "rotation", 4, {}, {}, {}};
            Channel scale{node->second, "scale", 3, {}, {}, {}};
            // The hemisphere check starts from the second rotation key, once one exists to compare
            // with.
            Quaternion previous = Quaternion::identity();
            for (std::size_t k = first; k < last; ++k)
            {
                const kinetra::ViewerGroupKeyState& key = snapshot.groupKeys[k];
                if ((key.flags & KIN_KEY_POSITION) != 0)
                    addKey(translation, key.time, key.position.data(), key.interpolate);
                if ((key.flags & (KIN_KEY_QUATERNION | KIN_KEY_ORIENTATION)) != 0)
                {
                    Quaternion q = keyRotation(key);
                    // q and -q are the same rotation; keeping neighbours on one side makes
                    // every viewer turn the short way.
                    if (!rotation.times.empty() &&
                        q.x * previous.x + q.y * previous.y + q.z * previous.z + q.w * previous.w <
                            0.0f)
                        q = {-q.x, -q.y, -q.z, -q.w};
                    previous = q;
                    const float value[4] = {q.x, q.y, q.z, q.w};
                    addKey(rotation, key.time, value, key.interpolate);
                }
                if ((key.flags & KIN_KEY_SCALING) != 0)
                    addKey(scale, key.time, key.scaling.data(), key.interpolate);
            }
            // Only channels that received keys are emitted.
            for (Channel* channel : {&translation, &rotation, &scale})
            {
                if (channel->times.empty())
                    continue;
                // The node rests where its animation starts.
                Json value = Json::array();
                for (int c = 0; c < channel->components; ++c)
                    value.push_back(channel->values[c]);
                // Overwrites the node's static value written earlier with the first key's value.
                nodes[channel->node][channel->path] = std::move(value);
                channels.push_back(std::move(*channel));
            }
        }
        first = last;
    }
    // Camera keys always interpolate, so these channels are always LINEAR.
    if (!snapshot.viewKeys.empty())
    {
        Channel eye{cameraNode, "translation", 3, {}, {}, {}};
        Channel turn{cameraNode, "rotation", 4, {}, {}, {}};
        for (const kinetra::ViewerViewKeyState& key : snapshot.viewKeys)
        {
            addKey(eye, key.time, key.camera.eye.data(), true);
            const Quaternion q = lookAt(key.camera);
            const float value[4] = {q.x, q.y, q.z, q.w};
            addKey(turn, key.time, value, true);
        }
        channels.push_back(std::move(eye));
        channels.push_back(std::move(turn));
    }

    Json animations = Json::array();
    if (!channels.empty())
    {
        Json samplers = Json::array();
        Json targets = Json::array();
        // Matches on exact float equality of the sampled times. A STEP channel and a LINEAR one
        // with held keys get different inputs.
        std::map<std::vector<float>, int> inputOf; // channels with equal times share them
        for (const Channel& channel : channels)
        {
            const auto [interpolation, keys] = sampled(channel);
            auto input = inputOf.find(keys.times);
            if (input == inputOf.end())
                input = inputOf
                            .emplace(keys.times,
                                     buffer.addFloats(keys.times, 1, "SCALAR", std::nullopt, true))
                            .first;
            // Rotations have four components and become VEC4. Everything else is VEC3.
            const int output =
                buffer.addFloats(keys.values, keys.components,
                                 keys.components == 4 ? "VEC4" : "VEC3", std::nullopt, false);
            samplers.push_back(
                {{"input", input->second}, {"interpolation", interpolation}, {"output", output}});
            targets.push_back({{"sampler", static_cast<int>(samplers.size()) - 1},
                               {"target", {{"node", keys.node}, {"path", keys.path}}}});
            // Held keys always lie before a real key, so they never extend the duration.
            duration_ = std::max(duration_, keys.times.back());
        }
        animations.push_back({{"name", kAnimationName},
                              {"channels", std::move(targets)},
                              {"samplers", std::move(samplers)}});
    }

    // The scene lists node 0, the first root group's node or the fallback, plus the camera node.
    Json document = {{"asset", {{"version", "2.0"}, {"generator", "planex"}}},
                     {"scene", 0},
                     {"scenes", Json::array({{{"name", kRootName}, {"nodes", {0, cameraNode}}}})},
                     {"nodes", std::move(nodes)},
                     {"cameras", std::move(cameras)}};
    if (!meshes.empty())
    {
        document["meshes"] = std::move(meshes);
        document["materials"] = std::move(materials);
    }
    if (!animations.empty())
        document["animations"] = std::move(animations);
    // Accessors, views and the buffer entry are written only when some bytes exist.
    if (!buffer.bytes.empty())
    {
        document["accessors"] = std::move(buffer.accessors);
        document["bufferViews"] = std::move(buffer.views);
        document["buffers"] = Json::array({{{"byteLength", buffer.bytes.size()}}});
    }
    json_ = document.dump();
    binary_ = std::move(buffer.bytes);
}

// Total = 12 (header) + 8 (JSON chunk header) + padded JSON + 8 + padded binary when bytes exist.
// JSON of 101 bytes with no binary pads to 104, for a total of 124.
std::string GltfScene::glb() const
{
    auto padded = [](std::size_t size) { return (size + 3) / 4 * 4; };
    const std::size_t jsonLength = padded(json_.size());
    const std::size_t binaryLength = padded(binary_.size());
    const std::size_t total = 12 + 8 + jsonLength + (binary_.empty() ? 0 : 8 + binaryLength);

    std::string file;
    file.reserve(total);
    auto word = [&file](std::uint32_t value)
    {
        // glTF is little-endian throughout.
        for (int shift = 0; shift < 32; shift += 8)
            file.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    word(kGlbMagic);
    word(kGlbVersion);
    word(static_cast<std::uint32_t>(total));
    word(static_cast<std::uint32_t>(jsonLength));
    word(kJsonChunk);
    file += json_;
    // Pads the JSON chunk with spaces and the binary chunk with zeros, as the container requires.
    file.append(jsonLength - json_.size(), ' ');
    if (!binary_.empty())
    {
        word(static_cast<std::uint32_t>(binaryLength));
        word(kBinaryChunk);
        file += binary_;
        file.append(binaryLength - binary_.size(), '\0');
    }
    return file;
}

} // namespace planex
