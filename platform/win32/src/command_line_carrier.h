// A child started by CreateProcess receives its command line, exactly as the
// parent wrote it, in one environment variable: a POSIX program gets only its
// split arguments, and some programs (the command interpreter among them) read
// the text itself.
#pragma once

#include <string>
#include <vector>

namespace win32::detail {

inline constexpr const char* kCommandLineVariable = "KT590_COMMAND_LINE";

// The command line of a process with these arguments: the carried text when
// it splits into exactly these arguments (so a value inherited by a program
// that someone else started is not believed), otherwise one built from them.
std::wstring CommandLineFor(const std::vector<std::wstring>& args);

}  // namespace win32::detail
