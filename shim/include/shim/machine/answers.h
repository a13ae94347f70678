// The scripted answers of headless runs (SHIM_ANSWERS), for tests.
#pragma once

namespace shim {

// Reads the answers file again at the next question, every line unused again.
void reset_answers();

} // namespace shim
