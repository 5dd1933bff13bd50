// Reading back what a test made: a whole file, and what a piece of code
// prints on standard output.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

// The bytes of the file at `path` (empty when it cannot be read).
std::string ReadFile(const std::filesystem::path& path);

// Runs `fn` with the process's standard output going to a temporary file;
// returns what it printed.
std::string CaptureStdout(const std::function<void()>& fn);

}  // namespace testing_support
