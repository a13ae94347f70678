// What the stand-in's GTK dialogs (message boxes, property sheets) share.
#pragma once

#include <string>

namespace shim {

// Starts GTK once per process; false when it cannot open the display.
bool gtk_ready();

// The system's texts are in the Windows Western code page; GTK wants UTF-8.
std::string to_utf8(const char* text);

} // namespace shim
