// The scripted answers of headless runs (SHIM_ANSWERS), for tests.
#pragma once

namespace shim {

// Reads the answers file again at the next question, every line unused again.
void reset_answers();

// The exit code of a scripted headless run that meets a message box again with no answer left for it.
constexpr int kUnansweredExitCode = 3;

} // namespace shim
