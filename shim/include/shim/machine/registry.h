// The registry file's own reader and writer, for its fuzz target and tests.
#pragma once

#include <string>

namespace shim::kernel {

// Parses a registry file's text and writes it back in the stand-in's own form. False when the text does not
// parse.
bool reformat_registry_text(const std::string& text, std::string& formatted);

} // namespace shim::kernel
