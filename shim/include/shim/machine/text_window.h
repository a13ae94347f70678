// The text of Notepad's stand-in window, for its fuzz target and tests.
#pragma once

#include <string>
#include <string_view>

namespace shim {

// What the window shows for a file's bytes: the system's code page read into UTF-8, each line ended by one
// line feed (CR LF, or a CR alone, in the file), a NUL byte shown as a space.
std::string notepad_text(std::string_view bytes);

} // namespace shim
