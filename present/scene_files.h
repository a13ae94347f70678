// Where the match art comes from: each data file is looked for in the install folder first, then on the CD,
// and read whole. The loaders of the match view read through the current file layer; tests put a layer of
// their own in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class SceneFiles {
public:
    virtual ~SceneFiles() = default;
    // The full path of a data file (a name relative to the game's folder), or false when neither place has
    // it.
    virtual bool Resolve(const std::string& name, std::string* path) = 0;
    // The whole file at a resolved path, or false when it cannot be read whole.
    virtual bool Load(const std::string& path, std::vector<uint8_t>* bytes) = 0;
};

// The layer in use: the game's files unless a test set another.
SceneFiles& CurrentSceneFiles();
// Null puts the game's files back. Answers the layer that was in use.
SceneFiles* SetSceneFiles(SceneFiles* files);

// Resolves and reads a data file in one step.
bool LoadSceneFile(const std::string& name, std::vector<uint8_t>* bytes);
