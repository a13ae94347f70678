#include "present/scene_files.h"

#include "base/block_heap.h"
#include "base/block_reader.h"
#include "base/file_access.h"

namespace {

void FreeRootBlock(uint8_t* block) {
    RootHeap()->Free(block);
}

// The game's files: resolved by the file access, read whole by the block reader (which keeps the sound
// serviced while it reads). The bytes stay in the block the reader filled.
class GameSceneFiles : public SceneFiles {
public:
    bool Resolve(const std::string& name, std::string* path) override {
        char out[FileAccess::kPathSize];
        if (!FileAccess::ResolvePath(name.c_str(), out))
            return false;
        *path = out;
        return true;
    }

    bool Load(const std::string& path, SceneBytes* bytes) override {
        uint32_t size = 0;
        void* block = BlockReader::LoadFile(path.c_str(), &size);
        if (!block)
            return false;
        *bytes = SceneBytes(static_cast<uint8_t*>(block), size, FreeRootBlock);
        return true;
    }

    // The places in the order the file access resolves them, each opened once: the first that can be read
    // is the file.
    bool Read(const std::string& name, SceneBytes* bytes, std::string* path) override {
        char full[FileAccess::kPathSize];
        for (int cd : {0, 1}) {
            if (!FileAccess::FullForm(name.c_str(), cd, full) || !Load(full, bytes))
                continue;
            if (path)
                *path = full;
            return true;
        }
        return false;
    }
};

GameSceneFiles s_gameFiles;
SceneFiles* s_current = &s_gameFiles;

} // namespace

SceneFiles& CurrentSceneFiles() {
    return *s_current;
}

SceneFiles* SetSceneFiles(SceneFiles* files) {
    SceneFiles* previous = s_current;
    s_current = files ? files : &s_gameFiles;
    return previous;
}

bool LoadSceneFile(const std::string& name, SceneBytes* bytes) {
    return s_current->Read(name, bytes, nullptr);
}
