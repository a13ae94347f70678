#include "engine/art_handlers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/material.h"
#include "engine/resource_driver.h"
#include "engine/texture.h"

namespace {

constexpr int kNameBuffer = 256;

// Reads a name and cuts it at the longest the format allows.
const char* ReadName(tStreamProxy* stream, char* buffer, int longest) {
    stream->ReadString(buffer);
    buffer[longest] = '\0';
    return buffer;
}

// Bytes of the chunk's body from the stream's position to its end.
uint32_t BodyLeft(tChunkReader& chunk, tStreamProxy* stream) {
    uint32_t at = stream->Tell();
    return at < chunk.End() ? chunk.End() - at : 0;
}

// A name from a file as it may go to a terminal: its control bytes could move the cursor or change the
// terminal's settings, so each shows as '?'.
std::string PrintableName(const char* name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

void ReadFloats(tStreamProxy* stream, float* out, size_t count) {
    for (size_t i = 0; i < count; ++i)
        out[i] = stream->ReadFloat();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Materials

int tMaterialHandler::Load(tChunkReader& reader, void*) {
    if (reader.GetId() != ArtChunk::kMaterial)
        return kNotMine;
    tStreamProxy* stream = reader.GetStream();
    char name[kNameBuffer];
    ReadName(stream, name, ArtChunk::kMaterialNameMax);
    uint32_t flagBits = stream->ReadU32();

    auto* material = new tMaterial;
    if (!material->GetDriverMaterial()) {
        // The user let the load go on after the failed check: a material without a driver material is
        // left out, so that no geometry draws with it.
        delete material;
        return kHandled;
    }
    material->SetName(name);
    static constexpr uint32_t kStates[5] = {0x8, 0x10, 0x1000, 0x2, 0x80};
    for (int bit = 0; bit < 5; ++bit)
        if (flagBits & (1u << bit))
            material->SetState(kStates[bit], 1);

    tChunkReader child(&reader);
    while (!reader.AtEnd()) {
        child.Next();
        switch (child.GetId()) {
        case ArtChunk::kColour: {
            uint32_t r = stream->ReadU8(), g = stream->ReadU8(), b = stream->ReadU8();
            material->SetColour(0xFF000000u | (r << 16) | (g << 8) | b);
            break;
        }
        case ArtChunk::kTextureName: {
            char textureName[kNameBuffer];
            ReadName(stream, textureName, ArtChunk::kTextureNameMax);
            tEntity* texture = Inventory().Find(tInventory::INVTEX, textureName);
            if (texture)
                material->SetTexture(static_cast<tTexture*>(texture));
            else
                DebugPrint("Texture not in the Inventory ", textureName);
            break;
        }
        case ArtChunk::kAlpha:
            material->SetAlpha(stream->ReadFloat());
            break;
        default:
            break;
        }
    }

    if (Accepts(material))
        Inventory().Add(tInventory::INVMAT, material, owned);
    else
        delete material;
    return kHandled;
}

// ---------------------------------------------------------------------------------------------------------
// Textures

namespace {

constexpr int kPaletteBytes = 768;

// Fills the palette's driver palette from the chunk's colours and builds its shade and fog tables.
void BuildPalette(tTexture* texture, const uint8_t* colours, int entries, const tTextureHandler& handler) {
    auto* palette = new tPalette;
    palette->SetSize(entries);
    texture->SetPalette(palette);
    for (int i = 0; i < entries; ++i)
        palette->SetEntry(i, ResourceRemap(0)[colours[3 * i]], ResourceRemap(1)[colours[3 * i + 1]],
                          ResourceRemap(2)[colours[3 * i + 2]]);
    gfxiPalette* driverPalette = palette->GetDriverPalette();
    if (!driverPalette)
        return;
    texture->GetDriverTexture()->SetPalette(driverPalette);
    int32_t levels = static_cast<int32_t>(1u << (handler.shadeShift & 31));
    driverPalette->SetShadeLevels(levels);
    driverPalette->SetFog(levels, static_cast<uint8_t>(handler.fogColour >> 16),
                          static_cast<uint8_t>(handler.fogColour >> 8),
                          static_cast<uint8_t>(handler.fogColour));
    driverPalette->Build();
}

// Writes the pixels into the locked driver texture in the format the driver chose; false for a format the
// engine cannot write.
bool WriteTexels(tTexture* texture, uint8_t* texels, int32_t pitch, const gfxiTextureDesc& desc,
                 const uint8_t* pixels, int32_t width, int32_t height, const uint8_t* colours,
                 const tTextureHandler& handler) {
    gfxiTexture* driverTexture = texture->GetDriverTexture();
    bool palettised = (desc.flags & GFXI_TEXDESC_PALETTISED) != 0;
    if (palettised && desc.bitsPerPixel == 8) {
        if (pitch < width)
            return false;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(texels + static_cast<size_t>(y) * pitch, pixels + static_cast<size_t>(y) * width,
                        static_cast<size_t>(width));
        BuildPalette(texture, colours, 256, handler);
        return true;
    }
    if (palettised && desc.bitsPerPixel == 4) {
        int32_t rowBytes = width / 2;
        if (pitch < rowBytes)
            return false;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = pixels + static_cast<size_t>(y) * width;
            uint8_t* out = texels + static_cast<size_t>(y) * pitch;
            for (int32_t x = 0; x < rowBytes; ++x)
                out[x] = static_cast<uint8_t>(((row[2 * x] & 0x0F) << 4) | (row[2 * x + 1] & 0x0F));
        }
        BuildPalette(texture, colours, 16, handler);
        return true;
    }
    if (!palettised && desc.bitsPerPixel == 16) {
        if (pitch < 2 * width)
            return false;
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* out = texels + static_cast<size_t>(y) * pitch;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* c = colours + 3 * pixels[static_cast<size_t>(y) * width + x];
                uint32_t texel = driverTexture->PackColour(ResourceRemap(0)[c[0]], ResourceRemap(1)[c[1]],
                                                           ResourceRemap(2)[c[2]], 255);
                out[2 * x] = static_cast<uint8_t>(texel);
                out[2 * x + 1] = static_cast<uint8_t>(texel >> 8);
            }
        }
        return true;
    }
    return false;
}

// Reads the texture's nested chunks: its pixel indices (at most pixelCount of them) and its palette. What
// no chunk filled stays clear; false when a part is missing.
bool ReadPixelsAndPalette(tChunkReader& reader, tStreamProxy* stream, uint8_t* pixels, size_t pixelCount,
                          uint8_t* colours) {
    // Only what no chunk filled is cleared, rather than clearing it all first.
    size_t filled = 0;
    bool palette = false;
    tChunkReader child(&reader);
    while (!reader.AtEnd()) {
        child.Next();
        if (child.GetId() == ArtChunk::kPalette) {
            palette = true;
            stream->Read(colours, std::min<uint32_t>(kPaletteBytes, BodyLeft(child, stream)));
        } else if (child.GetId() == ArtChunk::kPixels) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(pixelCount, BodyLeft(child, stream)));
            if (n) {
                const uint32_t at = stream->Tell();
                if (!stream->Read(pixels, n)) {
                    // A read that failed part way may have left the rest of its span unwritten: beyond what
                    // it delivered and what an earlier chunk filled, the picture stays clear.
                    const uint32_t now = stream->Tell();
                    const size_t delivered = now > at ? std::min<size_t>(now - at, n) : 0;
                    const size_t from = std::max(delivered, filled);
                    if (from < n)
                        std::memset(pixels + from, 0, n - from);
                }
            }
            filled = std::max<size_t>(filled, n);
        }
    }
    std::memset(pixels + filled, 0, pixelCount - filled);
    return filled >= pixelCount && palette;
}

} // namespace

int tTextureHandler::Load(tChunkReader& reader, void* file) {
    if (reader.GetId() != ArtChunk::kTexture)
        return kNotMine;
    tStreamProxy* stream = reader.GetStream();
    char name[kNameBuffer];
    ReadName(stream, name, ArtChunk::kTextureNameMax);
    stream->ReadU32(); // reserved
    int32_t width = static_cast<int16_t>(stream->ReadU16());
    int32_t height = static_cast<int16_t>(stream->ReadU16());
    int32_t bits = static_cast<int16_t>(stream->ReadU16());
    const int32_t fileWidth = width, fileHeight = height;

    // A valid chunk holds all its pixels, so the picture can be no larger than what is left of it; a
    // picture that cannot be right is handed to the driver as 0 x 0, which refuses it.
    uint64_t pixelCount =
        static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0);
    if (width <= 0 || height <= 0 || pixelCount > BodyLeft(reader, stream))
        width = height = 0, pixelCount = 0;
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(pixelCount ? pixelCount : 1)]);
    uint8_t colours[kPaletteBytes] = {};
    auto* texture = new tTexture;
    if (!ReadPixelsAndPalette(reader, stream, pixels.get(), static_cast<size_t>(pixelCount), colours))
        ++incompleteTextures;
    if (force16)
        bits = 16;

    gfxiTexture* driverTexture = texture->GetDriverTexture();
    if (!driverTexture || !driverTexture->Create(width, height, bits)) {
        // The boxes cannot say which texture of which file: the player's report can.
        if (file)
            std::fprintf(stderr, "%s: the display cannot make texture %s (%d x %d, %d bits per pixel)\n",
                         static_cast<const char*>(file), PrintableName(name).c_str(), fileWidth, fileHeight,
                         bits);
        if (driverTexture && driverTexture->GetStatus() == GFXI_STATUS_TEXTURE_SIZE)
            FatalCheck(false, "GFXI texture error: texture width and height are not powers of two.");
        else
            FatalCheck(false, "GFXI can't create texture: unknown error.");
        // Nothing may draw from a driver texture that was never made: the texture is left out.
        delete texture;
        return kHandled;
    }

    auto* texels = static_cast<uint8_t*>(driverTexture->Lock());
    int32_t pitch = driverTexture->GetPitch();
    gfxiTextureDesc* desc = nullptr;
    driverTexture->GetDesc(&desc);
    bool written = texels && desc && pitch > 0 &&
                   WriteTexels(texture, texels, pitch, *desc, pixels.get(), width, height, colours, *this);
    if (texels)
        driverTexture->Unlock();
    if (!written) {
        FatalCheck(false, "Pixel format for texture is not supported");
        delete texture;
        return kHandled;
    }
    driverTexture->Load();
    texture->SetName(name);
    if (Accepts(texture))
        Inventory().Add(tInventory::INVTEX, texture, owned);
    else
        delete texture;
    return kHandled;
}

// ---------------------------------------------------------------------------------------------------------
// Geometries

int tGeometryHandler::Load(tChunkReader& reader, void*) {
    if (reader.GetId() != ArtChunk::kGeometry)
        return kNotMine;
    tGeometry* geometry = Build(reader);
    if (!geometry)
        return kAbort;
    if (Accepts(geometry))
        Inventory().Add(tInventory::INVGEO, geometry, owned);
    else
        delete geometry;
    return kHandled;
}

namespace {

// The polygons' corners as far as the chunk holds them. A polygon whose corner count or vertex cannot be
// right is left with no corners, which no driver draws; a uv index past the uvs gives uv 0.
void ReadPolygons(tChunkReader& chunk, tStreamProxy* stream, std::vector<gfxiPolygon>& polygons, size_t V,
                  size_t U) {
    for (gfxiPolygon& p : polygons) {
        if (chunk.AtEnd())
            break;
        p = gfxiPolygon{};
        uint32_t corners = stream->ReadU16();
        if (corners != 3 && corners != 4) {
            stream->Seek(stream->Tell() + 4 * corners);
            continue;
        }
        bool usable = true;
        for (uint32_t k = 0; k < corners; ++k) {
            uint32_t vertex = stream->ReadU16();
            uint32_t uv = stream->ReadU16();
            usable = usable && vertex < V;
            p.vertex[k] = p.normal[k] = p.colour[k] = vertex;
            p.uv[k] = uv < U ? uv : 0;
        }
        p.vertexCount = usable ? corners : 0;
    }
}

// The geometry's next material and the polygons that use it. A name the inventory lacks takes the material
// in its first slot.
void ReadMaterialUse(tChunkReader& chunk, tStreamProxy* stream, std::vector<gfxiPolygon>& polygons,
                     std::vector<gfxiMat*>& materials, int32_t& materialCount) {
    char materialName[kNameBuffer];
    ReadName(stream, materialName, ArtChunk::kMaterialNameMax);
    uint32_t listed = stream->ReadU16();
    // Each entry takes a place in a list of one per polygon; more entries than that have none.
    if (static_cast<size_t>(materialCount) >= materials.size())
        return;
    uint16_t index = Inventory().FindIndex(tInventory::INVMAT, materialName);
    auto* material =
        static_cast<tMaterial*>(Inventory().Get(tInventory::INVMAT, index == kNoIndex ? 0 : index));
    materials[static_cast<size_t>(materialCount)] = material ? material->GetDriverMaterial() : nullptr;
    for (uint32_t i = 0; i < listed && !chunk.AtEnd(); ++i) {
        uint16_t polygon = stream->ReadU16();
        if (polygon < polygons.size())
            polygons[polygon].material = static_cast<uint32_t>(materialCount);
    }
    ++materialCount;
}

} // namespace

tGeometry* tGeometryHandler::Build(tChunkReader& reader) {
    tStreamProxy* stream = reader.GetStream();
    char name[kNameBuffer];
    ReadName(stream, name, ArtChunk::kGeometryNameMax);
    int32_t vertexCount = static_cast<int16_t>(stream->ReadU16());
    int32_t polygonCount = static_cast<int16_t>(stream->ReadU16());
    int32_t uvCount = static_cast<int16_t>(stream->ReadU16());
    if (vertexCount < 0 || polygonCount < 0 || uvCount < 0)
        return nullptr;
    const auto V = static_cast<size_t>(vertexCount);
    const auto P = static_cast<size_t>(polygonCount);
    const auto U = static_cast<size_t>(uvCount);

    std::vector<float> vertices(V * 3, 0.0f);
    std::vector<gfxiPolygon> polygons(P, gfxiPolygon{});
    std::vector<float> uvs(U * 2, 0.0f);
    std::vector<gfxiMat*> materials(P, nullptr);
    std::vector<float> normals;
    std::vector<uint32_t> colours;
    std::vector<uint32_t> colourTable;
    bool haveTable = false;
    float bounds[6] = {};
    float sphere[4] = {};
    int32_t materialCount = 0;

    // Per-vertex colour indices into the table; an index the table does not have gives white.
    auto readColourIndices = [&]() {
        colours.assign(V, 0xFFFFFFFFu);
        for (size_t i = 0; i < V; ++i) {
            uint16_t index = stream->ReadU16();
            if (index < colourTable.size())
                colours[i] = colourTable[index];
        }
    };

    // A geometry chunk without nested chunks has nothing more to read: the end is tested first.
    tChunkReader child(&reader);
    while (!reader.AtEnd()) {
        child.Next();
        switch (child.GetId()) {
        case ArtChunk::kBounds:
            ReadFloats(stream, bounds, 6);
            break;
        case ArtChunk::kSphere:
            ReadFloats(stream, sphere, 4);
            break;
        case ArtChunk::kVertices:
            ReadFloats(stream, vertices.data(), vertices.size());
            break;
        case ArtChunk::kUVs:
            ReadFloats(stream, uvs.data(), uvs.size());
            break;
        case ArtChunk::kNormals:
            normals.assign(V * 3, 0.0f);
            ReadFloats(stream, normals.data(), normals.size());
            break;
        case ArtChunk::kPolygons:
            ReadPolygons(child, stream, polygons, V, U);
            break;
        case ArtChunk::kMaterialUse:
            ReadMaterialUse(child, stream, polygons, materials, materialCount);
            break;
        case ArtChunk::kColourTable: {
            uint32_t n = stream->ReadU16();
            // No more entries than the chunk holds words for.
            n = std::min<uint32_t>(n, BodyLeft(child, stream) / 4);
            colourTable.assign(n, 0);
            for (uint32_t& c : colourTable)
                c = stream->ReadU32();
            haveTable = true;
            readColourIndices();
            break;
        }
        case ArtChunk::kColourIndices:
            if (haveTable)
                readColourIndices();
            break;
        default:
            break;
        }
    }

    auto* geometry = new tGeometry;
    geometry->SetName(name);
    geometry->SetBoundingSphere(sphere[0], sphere[1], sphere[2], sphere[3]);
    geometry->SetBounds(bounds);
    gfxiMeshDesc desc{};
    desc.vertexCount = vertexCount;
    desc.vertices = vertices.empty() ? nullptr : vertices.data();
    desc.polygonCount = polygonCount;
    desc.polygons = polygons.empty() ? nullptr : polygons.data();
    desc.normalCount = normals.empty() ? 0 : vertexCount;
    desc.normals = normals.empty() ? nullptr : normals.data();
    desc.uvCount = uvCount;
    desc.uvs = uvs.empty() ? nullptr : uvs.data();
    desc.materialCount = materialCount;
    desc.materials = materials.empty() ? nullptr : materials.data();
    desc.colourCount = colours.empty() ? 0 : vertexCount;
    desc.colours = colours.empty() ? nullptr : colours.data();
    // A geometry whose driver geometry could not be built stays, drawing nothing (see tGeometry::Create).
    geometry->Create(desc);
    return geometry;
}
