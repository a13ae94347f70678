// The shell's folder browser and its allocator. With a display the browser is GTK's folder chooser;
// headless it answers from SHIM_ANSWERS: "folder | <title or *> | C:\Some\Folder" (or "Cancel").
#pragma once

#include "shim/types.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName; // MAX_PATH characters, or null
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;

// The chosen folder as an item the caller frees through the shell's allocator; null when cancelled.
LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// The item's path (at most 260 characters with the terminator); FALSE for a null item.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path);

struct IMalloc {
    virtual HRESULT QueryInterface(const void* iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual void* Alloc(size_t size) = 0;
    virtual void* Realloc(void* block, size_t size) = 0;
    virtual void Free(void* block) = 0;
    virtual size_t GetSize(void* block) = 0;
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;
};
using LPMALLOC = IMalloc*;
HRESULT SHGetMalloc(LPMALLOC* allocator);
