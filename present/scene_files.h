// Where the match art comes from: each data file is looked for in the install folder first, then on the CD,
// and read whole. The loaders of the match view read through the current file layer; tests put a layer of
// their own in its place.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// The bytes of a whole data file, held in the block they were read into (no copy is made of them) and
// released with it.
class SceneBytes {
public:
    using Release = void (*)(uint8_t* block);

    SceneBytes() = default;
    SceneBytes(uint8_t* block, uint32_t size, Release release) : block_(block, release), size_(size) {}

    const uint8_t* data() const { return block_.get(); }
    uint32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::span<const uint8_t> span() const { return {block_.get(), size_}; }

private:
    std::unique_ptr<uint8_t, Release> block_{nullptr, nullptr};
    uint32_t size_ = 0;
};

class SceneFiles {
public:
    virtual ~SceneFiles() = default;
    // The full path of a data file (a name relative to the game's folder), or false when neither place has
    // it.
    virtual bool Resolve(const std::string& name, std::string* path) = 0;
    // The whole file at a resolved path, or false when it cannot be read whole.
    virtual bool Load(const std::string& path, SceneBytes* bytes) = 0;
    // Resolves and reads a data file in one step; `path`, when given, receives where it was found. The
    // game's layer opens the file once for both.
    virtual bool Read(const std::string& name, SceneBytes* bytes, std::string* path) {
        std::string found;
        if (!Resolve(name, &found) || !Load(found, bytes))
            return false;
        if (path)
            *path = std::move(found);
        return true;
    }
};

// The layer in use: the game's files unless a test set another.
SceneFiles& CurrentSceneFiles();
// Null puts the game's files back. Answers the layer that was in use.
SceneFiles* SetSceneFiles(SceneFiles* files);

// Resolves and reads a data file in one step.
bool LoadSceneFile(const std::string& name, SceneBytes* bytes);
