// Notepad's stand-in: a read-only window of a text file, in a process of its own.
#pragma once

#include <sys/types.h>

#include <string>

namespace shim::user {

// The setting that makes a started program show its text window instead of running.
constexpr char kTextWindowSetting[] = "SHIM_TEXT_WINDOW";

// Starts the window on a file of the host; the process id, or -1 when there is no display to show it on or
// the process cannot be started.
pid_t start_text_window(const std::string& host_file);

} // namespace shim::user
