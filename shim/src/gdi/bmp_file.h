// The stand-in's own reader of BMP files, for the pictures among a program's resources: a program that draws
// only dialogs and pictures then never maps the display library.
#pragma once

#include <cstddef>
#include <optional>

#include "user/dialog_internal.h"

namespace shim::dlg {

// The picture a BMP file's bytes hold: 1, 2, 4 and 8 bits through a colour table, 16 and 32 bits as 5-5-5
// and 8-8-8 or through masks, 24 bits; rows from the bottom or, with a negative height, from the top.
// Nothing when the bytes are not such a file or do not hold all of it: a compressed one, a size or an offset
// past the end, a colour index past the table.
std::optional<Picture> decode_bmp(const void* data, size_t size);

} // namespace shim::dlg
