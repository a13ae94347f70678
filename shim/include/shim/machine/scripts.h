// The readers of the stand-in's own setting files and the writer of its menu entries, for their fuzz
// targets and tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace shim {

// The events a SHIM_INPUT text gives; lines that cannot be read are skipped.
size_t input_script_entries(std::string_view text);
// The answers a SHIM_ANSWERS text gives; lines that cannot be read are skipped.
size_t answer_entries(std::string_view text);

// The drive letters a SHIM_DRIVES text gives, each once, in order; entries that cannot be read are skipped.
std::string drive_letters(std::string_view text);
// The display mode a SHIM_DESKTOP text gives; false, with nothing written, when it gives none.
bool desktop_mode(std::string_view text, int* width, int* height, int* bits);

// The Direct3D devices a SHIM_D3D_DEVICES text gives, with `off` set when it asks for no Direct3D at all.
size_t d3d_device_entries(std::string_view text, bool* off);
// Every how many presented frames a SHIM_CAPTURE_EVERY text keeps one: 1 (all of them) unless it is a whole
// number from 1 to INT_MAX.
int capture_interval(std::string_view text);
// The descriptor of the exit report's channel a SHIM_EXIT_FD text gives; -1 when it gives none.
int exit_report_descriptor(std::string_view text);

// The desktop menu's entry for an item: its name (UTF-8), the host file it starts or opens, and the folder
// it starts in. Every value is written as the desktop-entry format reads it back; a folder or program whose
// bytes are no UTF-8 is started by a shell script that spells them (`sh -c 'a0=$(printf ...)'`), the folder
// first, as no Path key can name it.
std::string desktop_entry(const std::string& name, const std::string& target, const std::string& folder,
                          bool program);

} // namespace shim
