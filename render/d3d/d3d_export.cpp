// The library's export table: gfxiCreate, found by this name.
#include "render/gfxi.h"
#include "shim/export.h"

SHIM_EXPORT("gfxiCreate", gfxiCreate)
