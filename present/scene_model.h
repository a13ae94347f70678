// The pieces the match view is built from: SceneModel, a placed instance of a geometry of the scene
// inventory; AnimatedSceneModel, a character posed by a compressed animation; KeyedList, the animation sets
// the characters' poses come from; and the chunk handlers that load the scene art into the inventory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/chunk_handler.h"
#include "engine/inventory.h"
#include "present/compressed_animation.h"

class tGeometry;
class tGeometryInstance;
class tAnimation;

// The handler list of the scene inventory (material, geometry, texture, animation), null-terminated.
tChunkHandler* const* SceneHandlers();
// Loads a chunk file held in memory into the scene inventory; false when the file is damaged, after the
// check "Error loading" with its name.
bool LoadSceneChunks(std::span<const uint8_t> bytes, const std::string& name);

class SceneModel {
public:
    SceneModel();
    virtual ~SceneModel();
    SceneModel(const SceneModel&) = delete;
    SceneModel& operator=(const SceneModel&) = delete;

    void SetName(const char* text) { name = text ? text : ""; }
    void SetPath(const char* text) { path = text ? text : ""; }
    // Load the path with ".GEO" or ".BIN" appended into the scene inventory; false when the file is not
    // there or is damaged.
    bool LoadGeo();
    bool LoadBin();
    // Finds the geometry of the model's name. A name the inventory does not hold ends the program: the art
    // set is incomplete.
    void Bind();
    void ResetTransform();
    // Position = (x, y, z), added to the matrix's translation.
    void Translate(float x, float y, float z);
    // The rotation of three 16-bit angles (truncated from the floats) multiplied into the matrix.
    void Rotate(float a, float b, float c);
    // Vertex n of the geometry drawn, z negated while the model is mirrored; false when there is none.
    bool GetVertex(float* out, int n);

    bool IsBound() const { return index != kNoIndex; }
    tGeometry* Geometry() const { return geometry; }
    const float* Matrix() const { return matrix; }

    uint16_t index = kNoIndex; // in the geometry section; the model id of a character
    std::string name;
    std::string path;              // without extension
    tGeometry* geometry = nullptr; // what is drawn (not owned)
    float position[3] = {};
    int16_t angles[3] = {};
    float matrix[12];
    int32_t mirrored = 0;
};

// One animation set of a character family: the row of the motion table (the key), its animation and the
// family's mesh.
class KeyedList {
public:
    struct Node {
        int32_t key;
        tAnimation* animation;
        tGeometry* geometry;
    };
    void Add(int32_t key) { nodes.push_back(Node{key, nullptr, nullptr}); }
    // The first node with the key, or null.
    Node* Find(int32_t key);
    Node* Last() { return nodes.empty() ? nullptr : &nodes.back(); }
    void Clear() { nodes.clear(); }
    int Count() const { return static_cast<int>(nodes.size()); }

private:
    std::vector<Node> nodes;
};

// The six static animation-set lists; the first four hold the skater, goalie, referee and cup sets.
constexpr int kAnimationSetLists = 6;
enum AnimationFamily { kFamilySkater = 0, kFamilyGoalie = 1, kFamilyReferee = 2, kFamilyCup = 3 };
extern KeyedList g_AnimationSets[kAnimationSetLists];

// Model ids of the four characters, kept in their index field.
constexpr uint16_t kModelPlayer = 900;
constexpr uint16_t kModelGoalie = 901;
constexpr uint16_t kModelReferee = 902;
constexpr uint16_t kModelCup = 903;

// The vertices a mirrored pose can keep (the goalie has 173, a skater 155).
constexpr int kMaxSavedVertices = 192;

class AnimatedSceneModel : public SceneModel {
public:
    explicit AnimatedSceneModel(uint16_t modelId = 0);
    ~AnimatedSceneModel() override;

    // Zero position and angles, identity matrix.
    void Reset() { ResetTransform(); }
    // Poses the character by an animation word (high byte the set's key, low byte the frame); false when
    // its family has no such set, and nothing is drawn then. A mirrored skater or goalie is drawn through
    // its mirror geometry with z negated; the unmirrored pose is kept for RestoreVertices.
    bool SetAnimation(uint16_t word);
    // Copies the kept unmirrored pose back into the array; count receives the vertices copied (0: none).
    void RestoreVertices(float* array, int* count);
    void ClearSavedVertices() { savedCount = 0; }
    // The posed vertices (the controller's buffer).
    float* PosedVertices() { return controller.Buffer(); }

    tGeometry* mirrorGeometry = nullptr; // DMYPLR or DMYGLY (not owned)

private:
    // The instance of a source geometry that borrows this model's posed vertices.
    tGeometryInstance* InstanceOf(tGeometry* source, tGeometryInstance*& slot);

    float saved[kMaxSavedVertices * 3];
    int32_t savedCount = 0;
    CompressedAnimController controller;
    tGeometryInstance* poseInstance = nullptr;
    tGeometryInstance* mirrorInstance = nullptr;
};

// Copies a block (used for the kept vertices); fills one with a 32-bit value.
void BlockCopy(void* destination, const void* source, uint32_t bytes);
void BlockFill(void* destination, uint32_t value, uint32_t bytes);
