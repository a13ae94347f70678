// What a loaded library calls of the system. A program links the stand-in itself; a library it loads
// (a render or audio driver) must reach the program's copy, not one of its own, or it would keep a
// second set of the stand-in's state (the script of dialog answers, for one). Such a library links
// `shim_module`, whose versions of these functions forward to the program's: LoadLibraryA hands the
// library the program's functions by name as it loads it, as the system binds a library's imports.
#pragma once

namespace shim_imports {

using Function = void (*)();
// The program's function of a name, or null.
using Resolver = Function (*)(const char* name);

} // namespace shim_imports

// Looked up by the loader in every library it loads; defined by `shim_module`.
extern "C" using shim_bind_imports_fn = void (*)(shim_imports::Resolver resolve);
