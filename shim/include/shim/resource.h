// A program's resources: the dialog templates and pictures that the system's resource compiler would have
// bound into the program file. Each is declared at namespace scope of any of the program's sources:
//
//     const DLGITEMTEMPLATE kLicenceItems[] = {...};
//     const DLGTEMPLATE kLicence = {"License", DS_MODALFRAME | WS_CAPTION, 0, 0, 344, 215, "Helv", 8,
//                                   kLicenceItems, 3};
//     SHIM_DIALOG_RESOURCE(174, kLicence)
//     SHIM_BITMAP_RESOURCE("TITLE98", kTitleBmp, sizeof kTitleBmp)   // the bytes of a BMP file
//     SHIM_BITMAP_RESOURCE(MAKEINTRESOURCEA(104), kPicture, sizeof kPicture)
//
// A resource is named by a string (compared without case) or by an integer id (MAKEINTRESOURCEA). The list
// is private to the program or library that declares it; the stand-in's resource calls look in the list of
// the program they are linked into.
#pragma once

#include <cstddef>

#include "shim/types.h"

// One control of a dialog template. Sizes and places are in dialog units.
struct DLGITEMTEMPLATE {
    LPCSTR className; // "BUTTON", "EDIT", "LISTBOX" or "STATIC"
    LPCSTR text;      // for an SS_BITMAP static: the picture's resource name, "#104" for an id
    WORD id;
    short x, y, cx, cy;
    DWORD style; // as in a template: a control shows only with WS_VISIBLE
};

struct DLGTEMPLATE {
    LPCSTR caption;
    DWORD style;
    short x, y, cx, cy;
    LPCSTR font;
    WORD pointSize;
    const DLGITEMTEMPLATE* items;
    int itemCount;
};

namespace shim_resource {

enum class Kind { Bitmap, Dialog };

struct Entry {
    Kind kind;
    LPCSTR name; // a string, or an integer id made with MAKEINTRESOURCEA
    const void* data;
    size_t size;
    const Entry* next;
};

[[gnu::visibility("hidden")]] inline const Entry*& list_head() {
    static const Entry* head = nullptr;
    return head;
}

struct Registrar {
    explicit Registrar(Entry& entry) {
        entry.next = list_head();
        list_head() = &entry;
    }
};

// The resource of that kind and name, or null.
const Entry* find(Kind kind, LPCSTR name);

} // namespace shim_resource

#define SHIM_RESOURCE_JOIN2(a, b) a##b
#define SHIM_RESOURCE_JOIN(a, b) SHIM_RESOURCE_JOIN2(a, b)
#define SHIM_RESOURCE_AT(kind, name, data, size, id)                                                         \
    namespace {                                                                                              \
    shim_resource::Entry SHIM_RESOURCE_JOIN(shim_resource_entry_, id){kind, name, data, size, nullptr};      \
    const shim_resource::Registrar SHIM_RESOURCE_JOIN(shim_resource_registrar_,                              \
                                                      id){SHIM_RESOURCE_JOIN(shim_resource_entry_, id)};     \
    }
#define SHIM_DIALOG_RESOURCE(id, templ)                                                                      \
    SHIM_RESOURCE_AT(shim_resource::Kind::Dialog, MAKEINTRESOURCEA(id), &(templ), sizeof(templ), __COUNTER__)
#define SHIM_BITMAP_RESOURCE(name, bytes, size)                                                              \
    SHIM_RESOURCE_AT(shim_resource::Kind::Bitmap, name, bytes, size, __COUNTER__)
