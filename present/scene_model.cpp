/*
 * Loads chunk files into the scene inventory, places models by name, and poses characters from
 * compressed animations. Bytes come from the current file layer and go through the handler list
 * into the inventory, where Bind later finds a geometry, so loading has to come first. A character
 * instead picks its mesh and animation from g_AnimationSets, and its controller's one vertex
 * buffer is what both the plain and the mirrored instance draw from. Mirroring changes that buffer
 * in place, which is why the unmirrored pose is saved beforehand.
 */
#include "present/scene_model.h"

#include <cstdlib>
#include <cstring>

#include "base/damaged_file.h"
#include "engine/art_handlers.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/matrix.h"
#include "present/scene_files.h"

// Indexed by AnimationFamily. The nodes' pointers are not owned, so the lists must be cleared
// before the inventory objects they name go away.
KeyedList g_AnimationSets[kAnimationSetLists];

namespace {

// The scene inventory's handlers: no filter, and what they load belongs to the inventory.
struct SceneHandlerSet {
    SceneHandlerSet() {
        material.owned = 1;
        geometry.owned = 1;
        texture.owned = 1;
    }
    tMaterialHandler material;
    tGeometryHandler geometry;
    tTextureHandler texture;
    // The list holds addresses of this object's own members; a copy of the object would still
    // point at the original's handlers.
    tChunkHandler* const list[5] = {&material, &geometry, &texture, &g_CompressedAnimationHandler, nullptr};
};
SceneHandlerSet s_sceneHandlers;

// A geometry the art set lacks ends the program: a model without it cannot be drawn, and the debug output
// names what is missing. A model read from a file that loaded without it has a damaged file, which the
// player is told of: the debug output is not theirs to see.
[[noreturn]] void MissingGeometry(const std::string& name, const std::string& path) {
    if (!path.empty())
        ReportDamagedFile((path + ".GEO").c_str(),
                          ("it holds no geometry " + name + ", without which the game cannot go on").c_str());
    DebugPrint("Error: can't find tGeometry object\n");
    DebugPrint("  ", name.c_str(), "\n");
    std::exit(-1);
}

} // namespace

tChunkHandler* const* SceneHandlers() {
    return s_sceneHandlers.list;
}

bool LoadSceneChunks(std::span<const uint8_t> bytes, const std::string& name) {
    // The counter runs on over all loads, so only a change across this one tells that this file
    // had an incomplete texture.
    const uint32_t incompleteBefore = s_sceneHandlers.texture.incompleteTextures;
    // The handlers are told the file's name, for the boxes that cannot give it.
    if (LoadChunkFile(SceneHandlers(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                      const_cast<char*>(name.c_str())) == 0) {
        if (s_sceneHandlers.texture.incompleteTextures != incompleteBefore)
            ReportDamagedFile(name.c_str(),
                              "a texture lacks part of its pixels or its palette; the missing part is blank");
        return true;
    }
    FatalCheck(false, "Error loading ", name.c_str());
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// SceneModel

SceneModel::SceneModel() {
    MatrixIdentity(matrix);
}

SceneModel::~SceneModel() = default;

namespace {

// The path must already be resolved: Load opens exactly path plus extension and does not search
// the install folder or the CD.
bool LoadWithExtension(const std::string& path, const char* extension) {
    const std::string file = path + extension;
    SceneBytes bytes;
    if (!CurrentSceneFiles().Load(file, &bytes))
        return false;
    return LoadSceneChunks(bytes.span(), file);
}

} // namespace

bool SceneModel::LoadGeo() {
    return LoadWithExtension(path, ".GEO");
}

bool SceneModel::LoadBin() {
    return LoadWithExtension(path, ".BIN");
}

// Placement comes after binding, since the reset at the end discards any earlier translation or
// rotation. MissingGeometry does not return, so the lookup below it has a valid index.
void SceneModel::Bind() {
    const uint16_t found = Inventory().FindIndex(tInventory::INVGEO, name.c_str());
    if (found == kNoIndex)
        MissingGeometry(name, path);
    index = found;
    geometry = static_cast<tGeometry*>(Inventory().Get(tInventory::INVGEO, found));
    ResetTransform();
}

void SceneModel::ResetTransform() {
    MatrixIdentity(matrix);
    position[0] = position[1] = position[2] = 0.0f;
    angles[0] = angles[1] = angles[2] = 0;
}

// Position keeps the last call's values while the matrix accumulates: two calls with x = 1 after a
// reset leave position[0] at 1 and matrix[9] at 2.
void SceneModel::Translate(float x, float y, float z) {
    position[0] = x;
    position[1] = y;
    position[2] = z;
    matrix[9] += x;
    matrix[10] += y;
    matrix[11] += z;
}

void SceneModel::Rotate(float a, float b, float c) {
    // Going through int32 lets an angle wrap at 16 bits, since converting an out-of-range float
    // straight to int16 is undefined: 98304 is 0x18000 and becomes 0x8000. The float itself must
    // fit in 32 bits.
    const auto ia = static_cast<int16_t>(static_cast<int32_t>(a));
    const auto ib = static_cast<int16_t>(static_cast<int32_t>(b));
    const auto ic = static_cast<int16_t>(static_cast<int32_t>(c));
    float rotation[12];
    MatrixFromAngles(ia, ib, ic, rotation);
    MatrixMulRight(rotation, matrix);
    angles[0] = ia;
    angles[1] = ib;
    angles[2] = ic;
}

// Vertices are packed as x, y, z, so vertex 2 starts at float 6. For a mirrored character, call
// RestoreVertices first: until then the shared buffer already holds negated z, and the sign change
// here would undo it.
bool SceneModel::GetVertex(float* out, int n) {
    if (!geometry || n < 0 || n >= geometry->GetVertexCount())
        return false;
    const float* vertices = geometry->GetVertices();
    if (!vertices)
        return false;
    out[0] = vertices[3 * n];
    out[1] = vertices[3 * n + 1];
    out[2] = mirrored ? -vertices[3 * n + 2] : vertices[3 * n + 2];
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// KeyedList

KeyedList::Node* KeyedList::Find(int32_t key) {
    // The pointer returned goes into the vector, so a later Add or Clear can invalidate it.
    for (Node& n : nodes)
        if (n.key == key)
            return &n;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// AnimatedSceneModel

AnimatedSceneModel::AnimatedSceneModel(uint16_t modelId) {
    // For a character this is a model id that SetAnimation maps to a family, not an inventory
    // index; Bind would overwrite it.
    index = modelId;
}

AnimatedSceneModel::~AnimatedSceneModel() {
    delete poseInstance;
    delete mirrorInstance;
}

// Keeps one instance per slot and rebuilds it when the source changes. The old instance is deleted
// then, so SetAnimation must set geometry again before it is drawn.
tGeometryInstance* AnimatedSceneModel::InstanceOf(tGeometry* source, tGeometryInstance*& slot) {
    if (!source)
        return nullptr;
    if (!slot || slot->GetSource() != source) {
        delete slot;
        slot = new tGeometryInstance(source);
    }
    return slot;
}

bool AnimatedSceneModel::SetAnimation(uint16_t word) {
    int family;
    switch (index) {
    case kModelPlayer:
        family = kFamilySkater;
        break;
    case kModelGoalie:
        family = kFamilyGoalie;
        break;
    case kModelReferee:
        family = kFamilyReferee;
        break;
    case kModelCup:
        family = kFamilyCup;
        break;
    default:
        return false;
    }
    // Word 0x0102 asks for key 1 and frame 2. The cup ignores the high byte and uses key 0.
    KeyedList::Node* node = g_AnimationSets[family].Find(family == kFamilyCup ? 0 : word >> 8);
    if (!node || !node->geometry || !node->animation)
        return false;
    tGeometryInstance* pose = InstanceOf(node->geometry, poseInstance);
    controller.SetGeometry(pose);
    controller.SetSource(node->animation);
    // The frame must be set before Update, which poses the buffer from it.
    controller.frame = static_cast<uint16_t>(word & 0xFF);
    controller.Update();
    geometry = pose;
    savedCount = 0;

    const int32_t count = node->geometry->GetVertexCount();
    // If any condition fails the character is drawn unmirrored through its own mesh. The limit on
    // count keeps the copy inside saved, and equal counts let the mirror geometry use the same
    // vertices.
    if (mirrored && family != kFamilyCup && mirrorGeometry && count <= kMaxSavedVertices &&
        mirrorGeometry->GetVertexCount() == count) {
        float* posed = controller.Buffer();
        // The save must come before the negation below. A vertex is three floats, 12 bytes, so 173
        // vertices take 2076 bytes.
        BlockCopy(saved, posed, static_cast<uint32_t>(count) * 12);
        savedCount = count;
        for (int32_t i = 0; i < count; ++i)
            posed[3 * i + 2] = -posed[3 * i + 2];
        tGeometryInstance* mirror = InstanceOf(mirrorGeometry, mirrorInstance);
        mirror->SetVertices(posed);
        geometry = mirror;
    }
    return true;
}

// The array needs room for three floats per saved vertex. The saved pose is kept after the copy,
// so it can be restored again until SetAnimation or ClearSavedVertices drops it.
void AnimatedSceneModel::RestoreVertices(float* array, int* count) {
    if (array && savedCount > 0)
        BlockCopy(array, saved, static_cast<uint32_t>(savedCount) * 12);
    if (count)
        *count = savedCount;
}

// ---------------------------------------------------------------------------------------------------------

void BlockCopy(void* destination, const void* source, uint32_t bytes) {
    // The two blocks must not overlap.
    std::memcpy(destination, source, bytes);
}

// Writes the value's low byte first and may stop in the middle of it: 0x11223344 over 6 bytes
// gives 44 33 22 11 44 33.
void BlockFill(void* destination, uint32_t value, uint32_t bytes) {
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (i & 3)));
}
