// Command lines as the system splits and builds them, for their fuzz target and tests.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace shim::kernel {

// The characters that separate the words of a command line.
inline constexpr char kCommandLineSpaces[] = " \t\n\r";

// The words of a command line: white space separates; quotes group; 2n backslashes before a quote give n
// backslashes and the quote groups, 2n+1 give n and a literal quote; "" inside quotes is a literal quote. The
// program name (first word) takes quotes without escapes. `first_end`, when given, receives where the
// program name ends.
std::vector<std::string> split_command_line(const std::string& line, size_t* first_end = nullptr);

// The command line that splits back into these words, the program name first.
std::string join_command_line(const std::vector<std::string>& words);

} // namespace shim::kernel
