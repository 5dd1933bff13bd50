// Runs a command line through the process layer in the current host root, as
// the programs run the tools, and collects its standard output and error.
#pragma once

#include <string>

#include "win32/types.h"

namespace testing_support {

struct ToolRun {
  bool started = false;
  std::string out;
  std::string err;
  DWORD exitCode = 0;
};

// Gives up (and ends the program) after `timeoutMs`. `input` is the text the
// program reads from its standard input.
ToolRun RunTool(const std::string& commandLine, const std::string& input = "", DWORD timeoutMs = 30000);

// Reads a whole file, or "" when it is missing.
std::string ReadFileText(const std::string& nativePath);

}  // namespace testing_support
