// The readers of the stand-in's own setting files, for their fuzz targets and tests.
#pragma once

#include <cstddef>
#include <string_view>

namespace shim {

// The events a SHIM_INPUT text gives; lines that cannot be read are skipped.
size_t input_script_entries(std::string_view text);
// The answers a SHIM_ANSWERS text gives; lines that cannot be read are skipped.
size_t answer_entries(std::string_view text);

} // namespace shim
