// The mapping from Windows paths to host paths that every file call of the stand-in uses, for code that
// opens files by other means (C stdio, a library of its own).
#pragma once

#include <string>

namespace shim {

// The host path a Windows path names. `\` and `/` both separate; "X:\..." starts at drive X's folder
// (SHIM_DRIVES, "C=/some/dir;D=/other/dir:cdrom"; without the setting C: is the host's root "/"); "X:name"
// is relative to the current directory when that lies on X, else to X's root; "\..." starts at the root of
// the current directory's drive; "/..." is a host path; anything else is relative to the current directory.
// ".." never climbs above a drive's root. Each existing component is matched case-insensitively (an exact
// match wins); the first missing component and those after it are kept as given, so new files and folders
// are created with the caller's spelling. Empty when the path is empty or names an unknown drive.
std::string host_path(const char* windows_path);

// The Windows form of an absolute host path: "C:\sub\file" when it lies under a drive's folder (the
// deepest such drive wins), else the host path unchanged.
std::string windows_path(const std::string& host_path);

} // namespace shim
