// The chunk handlers that turn the top-level chunks of an art file into engine objects: materials (0x3020),
// textures (0x3010) and geometries (0x3000). Materials name their textures and geometries their materials;
// a name is looked up when its chunk is read, so what it names must come earlier in the file or from an
// earlier load.
//
// Bodies (names are u8-length strings, numbers little-endian):
//   0x3020 material: name, u32 flags; nested 0x3021 r g b, 0x3022 texture name, 0x3023 float alpha
//   0x3010 texture:  name, u32 reserved, i16 width, i16 height, i16 bits; nested 0x3011 768-byte palette,
//                    0x3012 width x height palette indices, rows from the top
//   0x3000 geometry: name, i16 vertex count V, polygon count P, uv count U; nested 0x2008 6 floats bounds,
//                    0x2009 sphere x y z radius, 0x3001 V x 3 floats, 0x3005 polygons (u16 n, n x (u16
//                    vertex, u16 uv)), 0x3006 U x 2 floats, 0x3007 V normals, 0x3008 material name + u16 n +
//                    n polygon indices, 0x300D u16 n + n u32 colours + V u16 indices, 0x300E V u16 indices
// Every count, index and name length read from a file is checked: what cannot be right is left out, never
// read or written out of place.
#pragma once

#include <cstdint>

#include "engine/chunk_handler.h"

class tGeometry;

namespace ArtChunk {
constexpr uint16_t kGeometry = 0x3000;
constexpr uint16_t kBounds = 0x2008;
constexpr uint16_t kSphere = 0x2009;
constexpr uint16_t kVertices = 0x3001;
constexpr uint16_t kPolygons = 0x3005;
constexpr uint16_t kUVs = 0x3006;
constexpr uint16_t kNormals = 0x3007;
constexpr uint16_t kMaterialUse = 0x3008;
constexpr uint16_t kColourTable = 0x300D;
constexpr uint16_t kColourIndices = 0x300E;
constexpr uint16_t kTexture = 0x3010;
constexpr uint16_t kPalette = 0x3011;
constexpr uint16_t kPixels = 0x3012;
constexpr uint16_t kMaterial = 0x3020;
constexpr uint16_t kColour = 0x3021;
constexpr uint16_t kTextureName = 0x3022;
constexpr uint16_t kAlpha = 0x3023;

// Longest names the formats allow; longer ones are cut there.
constexpr int kMaterialNameMax = 127;
constexpr int kTextureNameMax = 127;
constexpr int kGeometryNameMax = 39;
} // namespace ArtChunk

class tMaterialHandler : public tChunkHandler {
public:
    int Load(tChunkReader& reader, void* argument) override;
};

class tTextureHandler : public tChunkHandler {
public:
    tTextureHandler() {
        owned = 1;
        filter = nullptr;
    }
    int Load(tChunkReader& reader, void* argument) override;

    uint32_t force16 = 0;    // make every texture 16 bits per pixel
    uint32_t shadeShift = 0; // the palette gets 1 << shift shade levels
    uint32_t fogColour = 0xFF000000;
    // Textures read whose chunk lacked part of its pixels or its palette: they load with what is missing
    // clear, and the reader of the file can tell the player.
    uint32_t incompleteTextures = 0;
};

class tGeometryHandler : public tChunkHandler {
public:
    int Load(tChunkReader& reader, void* argument) override;
    // Null when the chunk's counts cannot be right.
    virtual tGeometry* Build(tChunkReader& reader);
};
