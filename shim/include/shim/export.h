// A library's export table: the names GetProcAddress finds, each with its function.
//
// In a shared library (built with -fvisibility=hidden), at namespace scope of any of its sources:
//
//     extern "C" int CreateCPlimDrv(CPlimDrv** driver) { ... }
//     SHIM_EXPORT("?CreateCPlimDrv@@YAHPAPAVCPlimDrv@@@Z", CreateCPlimDrv)
//     SHIM_EXPORT("gfxiCreate", gfxiCreate)
//
// The export name is exactly what callers pass to GetProcAddress, decorated names included. The entries
// collect at load time into a list private to the library; its one visible symbol, shim_export_list,
// hands the list to the loader. Nothing is found by symbol name beyond that.
#pragma once

namespace shim_export {

struct Entry {
    const char* name;
    void (*address)();
    const Entry* next;
};

// The head of this library's list. Hidden, so every shared object keeps a list of its own.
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

} // namespace shim_export

// The loader's way in: emitted once per library (merged across its sources) and visible.
extern "C" [[gnu::visibility("default"), gnu::used]] inline const shim_export::Entry* shim_export_list() {
    return shim_export::list_head();
}

#define SHIM_EXPORT_JOIN2(a, b) a##b
#define SHIM_EXPORT_JOIN(a, b) SHIM_EXPORT_JOIN2(a, b)
#define SHIM_EXPORT_AT(export_name, function, id)                                                            \
    namespace {                                                                                              \
    shim_export::Entry SHIM_EXPORT_JOIN(shim_export_entry_,                                                  \
                                        id){export_name, reinterpret_cast<void (*)()>(&function), nullptr};  \
    const shim_export::Registrar SHIM_EXPORT_JOIN(shim_export_registrar_,                                    \
                                                  id){SHIM_EXPORT_JOIN(shim_export_entry_, id)};             \
    }
#define SHIM_EXPORT(export_name, function) SHIM_EXPORT_AT(export_name, function, __COUNTER__)
