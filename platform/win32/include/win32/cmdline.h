// Command lines split and built as Windows does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

using HLOCAL = void*;

// Splits a command line into arguments: the first (the program) runs to the
// next blank, or between quotes without escapes; in the others blanks outside
// quotes separate, 2n backslashes before a quote give n backslashes and the
// quote opens or closes a quoted part, 2n+1 give n backslashes and a literal
// quote, other backslashes are literal, and "" inside a quoted part is a
// literal quote. A line that starts with a blank has an empty first argument;
// an empty line gives the program's own path. The array is one block: free it
// with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs);
// Frees a block that CommandLineToArgvW returned; returns null.
HLOCAL LocalFree(HLOCAL mem);

// This process's command line: as the parent gave it to CreateProcess, or
// else built from the arguments with BuildCommandLine. Lives as long as the
// process.
LPWSTR GetCommandLineW();
inline LPWSTR GetCommandLine() { return GetCommandLineW(); }

namespace win32 {

// Splits as CommandLineToArgvW does (an empty line gives no arguments).
std::vector<std::wstring> SplitCommandLine(std::wstring_view cmdLine);
// One argument after the first, quoted only when needed, so that it splits
// back to the same text.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);
// The whole line: the program in quotes when it holds a blank (a program
// name cannot hold a quote), then each further argument quoted as needed.
std::wstring BuildCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace win32
