// texpatch's two exports, found by name.
#include "shim/export.h"
#include "texpatch/jersey.h"
#include "texpatch/texture_file.h"

SHIM_EXPORT("addRemoveTexture", addRemoveTexture)
SHIM_EXPORT("texpatch", texpatch)
