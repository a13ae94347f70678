// The shell's folder browser and its allocator.
#include <cstdlib>
#include <cstring>

#include "shim/shlobj.h"
#include "user/dialog_internal.h"

// Shows a folder choice to the program and hands back the path. The item list is one flat malloc
// block holding the path itself, so SHGetPathFromIDListA only copies it out. The caller owns the
// block and can release it through the allocator from SHGetMalloc, whose Free is the matching
// std::free.
struct ITEMIDLIST {
    char path[260];
};

namespace {

// The shell's allocator: the C heap.
struct ShellMalloc : IMalloc {
    HRESULT QueryInterface(const void*, void** out) override {
        if (out)
            *out = this;
        return 0;
    }
    // The counts are constant because the one static object outlives every Release.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(size_t size) override { return std::malloc(size); }
    void* Realloc(void* block, size_t size) override { return std::realloc(block, size); }
    void Free(void* block) override { std::free(block); }
    size_t GetSize(void*) override { return static_cast<size_t>(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

} // namespace

using namespace shim;

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info) {
    const std::string title = info && info->lpszTitle ? info->lpszTitle : "";
    std::optional<std::string> chosen;
    if (dlg::front::available()) {
        chosen = dlg::front::choose_folder(title);
    } else {
        chosen = scripted_answer("folder", {title});
        if (chosen && same_name(*chosen, "Cancel"))
            chosen.reset();
    }
    // The longest path accepted is 259 characters, which leaves room for the terminator copied
    // below.
    if (!chosen || chosen->empty() || chosen->size() >= sizeof(ITEMIDLIST::path))
        return nullptr;
    auto* item = static_cast<ITEMIDLIST*>(std::malloc(sizeof(ITEMIDLIST)));
    if (!item)
        return nullptr;
    std::memcpy(item->path, chosen->c_str(), chosen->size() + 1);
    if (info && info->pszDisplayName) {
        // "C:\Games\Saves" gives "Saves"; a path ending in a separator gives an empty name.
        const size_t slash = chosen->find_last_of("\\/");
        const std::string name = slash == std::string::npos ? *chosen : chosen->substr(slash + 1);
        // strncpy zero-fills the rest, so the caller's buffer must hold 260 bytes even for a short
        // name.
        std::strncpy(info->pszDisplayName, name.c_str(), 259);
        info->pszDisplayName[259] = '\0';
    }
    return item;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path) {
    if (!item || !path)
        return FALSE;
    std::memcpy(path, item->path, std::strlen(item->path) + 1);
    return TRUE;
}

HRESULT SHGetMalloc(LPMALLOC* allocator) {
    static ShellMalloc shell;
    if (!allocator)
        return static_cast<HRESULT>(0x80070057); // E_INVALIDARG
    *allocator = &shell;
    return 0;
}
