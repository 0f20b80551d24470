/*
 * Helpers shared by the view tests. `group`, `box` and `positionKey` build snapshot parts with
 * defaults that the tests override only where they matter. `Glb` splits a binary glTF file into
 * its parsed JSON and its binary chunk, checking the header and chunk framing with non-fatal
 * EXPECTs as it goes. `floats` and `indices` then read accessor data out of `binary` through each
 * accessor's buffer view, so they rely on the constructor having filled it. `node` and `nodeIndex`
 * look nodes up by name.
 */
#pragma once

// Snapshots built by hand and a reader for the .glb files written from them.

#include "kinetra/Kinetra.h"
#include "kinetra/ViewerState.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace planex::testing
{

// The position defaults to the origin; every other field keeps the `ViewerGroup` default.
inline kinetra::ViewerGroup group(int id, int parent, const std::string& label,
                                  kinetra::ViewerVector position = {0, 0, 0})
{
    kinetra::ViewerGroup g;
    g.id = id;
    g.parent = parent;
    g.label = label;
    g.position = position;
    return g;
}

// A box defaults to being centred at the origin in opaque mid grey; `size` is the full extent, so
// {2, 2, 2} spans -1 to 1 about the centre.
inline kinetra::ViewerObject box(int id, int group, kinetra::ViewerVector size,
                                 kinetra::ViewerVector centre = {0, 0, 0},
                                 kinetra::ViewerColor color = {0.5f, 0.5f, 0.5f, 1.0f})
{
    kinetra::ViewerObject o;
    o.id = id;
    o.group = group;
    o.shape = kinetra::ViewerShape::Box;
    o.size = size;
    o.centre = centre;
    o.color = color;
    return o;
}

// Only the `KIN_KEY_POSITION` flag is set, so the key moves the group without turning it;
// `interpolate` false makes the key a jump that is held until its time.
inline kinetra::ViewerGroupKeyState positionKey(int group, float time, kinetra::ViewerVector at,
                                                bool interpolate = true)
{
    kinetra::ViewerGroupKeyState key;
    key.group = group;
    key.time = time;
    key.flags = KIN_KEY_POSITION;
    key.position = at;
    key.interpolate = interpolate;
    return key;
}

/// A .glb file taken apart: its JSON and its binary chunk, checked against the container's
/// rules on the way (magic, version, lengths, chunk order and padding).
struct Glb
{
    nlohmann::json json;
    std::string binary;

    // Reads a little-endian 32-bit word at byte offset `at`, folding from the highest byte (at +
    // 3) down; bytes 02 00 00 00 give 2.
    static std::uint32_t word(const std::string& bytes, std::size_t at)
    {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
        return value;
    }

    explicit Glb(const std::string& file)
    {
        EXPECT_GE(file.size(), 20u);
        EXPECT_EQ(word(file, 0), 0x46546C67u); // "glTF"
        EXPECT_EQ(word(file, 4), 2u);
        // The header's total length must equal the whole file's size.
        EXPECT_EQ(word(file, 8), file.size());
        const std::uint32_t jsonLength = word(file, 12);
        EXPECT_EQ(word(file, 16), 0x4E4F534Au); // "JSON"
        // The JSON chunk must be padded to a multiple of four bytes so that the next chunk stays
        // aligned.
        EXPECT_EQ(jsonLength % 4, 0u);
        json = nlohmann::json::parse(file.substr(20, jsonLength));
        // The binary chunk is optional; without it `binary` stays empty.
        const std::size_t next = 20 + jsonLength;
        if (next < file.size())
        {
            const std::uint32_t binaryLength = word(file, next);
            EXPECT_EQ(word(file, next + 4), 0x004E4942u); // "BIN\0"
            EXPECT_EQ(binaryLength % 4, 0u);
            // The binary chunk must end exactly at the end of the file.
            EXPECT_EQ(next + 8 + binaryLength, file.size());
            binary = file.substr(next + 8, binaryLength);
        }
    }

    /// The values of a float accessor.
    std::vector<float> floats(int accessor) const
    {
        const nlohmann::json& a = json["accessors"][accessor];
        const nlohmann::json& view = json["bufferViews"][a["bufferView"].get<int>()];
        // 5126 is the glTF FLOAT component type; `type` sets the components per element: SCALAR 1,
        // VEC4 4, anything else 3.
        EXPECT_EQ(a["componentType"], 5126);
        const std::size_t components = a["type"] == "SCALAR" ? 1 : a["type"] == "VEC4" ? 4 : 3;
        std::vector<float> values(a["count"].get<std::size_t>() * components);
        // Reads from the start of the buffer view, so the accessor is expected to begin there with
        // tightly packed values.
        std::memcpy(values.data(), binary.data() + view["byteOffset"].get<std::size_t>(),
                    values.size() * sizeof(float));
        return values;
    }

    std::vector<std::uint32_t> indices(int accessor) const
    {
        const nlohmann::json& a = json["accessors"][accessor];
        const nlohmann::json& view = json["bufferViews"][a["bufferView"].get<int>()];
        // 5125 is the glTF UNSIGNED_INT component type, one component per index.
        EXPECT_EQ(a["componentType"], 5125);
        std::vector<std::uint32_t> values(a["count"].get<std::size_t>());
        std::memcpy(values.data(), binary.data() + view["byteOffset"].get<std::size_t>(),
                    values.size() * sizeof(std::uint32_t));
        return values;
    }

    /// The node named `name`, or null.
    const nlohmann::json* node(const std::string& name) const
    {
        for (const nlohmann::json& n : json["nodes"])
            if (n.value("name", "") == name)
                return &n;
        return nullptr;
    }

    int nodeIndex(const std::string& name) const
    {
        for (std::size_t i = 0; i < json["nodes"].size(); ++i)
            if (json["nodes"][i].value("name", "") == name)
                return static_cast<int>(i);
        // -1 means that no node carries the name.
        return -1;
    }
};

} // namespace planex::testing
