#include "present/scene_files.h"

#include "base/block_heap.h"
#include "base/block_reader.h"
#include "base/file_access.h"

namespace {

// The game's files: resolved by the file access, read whole by the block reader (which keeps the sound
// serviced while it reads).
class GameSceneFiles : public SceneFiles {
public:
    bool Resolve(const std::string& name, std::string* path) override {
        char out[FileAccess::kPathSize];
        if (!FileAccess::ResolvePath(name.c_str(), out))
            return false;
        *path = out;
        return true;
    }

    bool Load(const std::string& path, std::vector<uint8_t>* bytes) override {
        uint32_t size = 0;
        void* block = BlockReader::LoadFile(path.c_str(), &size);
        if (!block)
            return false;
        const auto* data = static_cast<const uint8_t*>(block);
        bytes->assign(data, data + size);
        RootHeap()->Free(block);
        return true;
    }
};

GameSceneFiles gameFiles;
SceneFiles* current = &gameFiles;

} // namespace

SceneFiles& CurrentSceneFiles() {
    return *current;
}

SceneFiles* SetSceneFiles(SceneFiles* files) {
    SceneFiles* previous = current;
    current = files ? files : &gameFiles;
    return previous;
}

bool LoadSceneFile(const std::string& name, std::vector<uint8_t>* bytes) {
    std::string path;
    return current->Resolve(name, &path) && current->Load(path, bytes);
}
