/*
 * Captures what a callback prints by pointing descriptor 1 at a temporary file while it runs, then
 * reading that file back as raw bytes.
 */
#include "support/captured_output.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace testing_support {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string CaptureStdout(const std::function<void()>& fn) {
  // Text still buffered goes to the old output first; otherwise it would land in the capture.
  std::fflush(stdout);
  const std::string path = std::filesystem::temp_directory_path() / ("console-" + std::to_string(::getpid()));
  const int saved = ::dup(1);
  std::FILE* f = std::fopen(path.c_str(), "w");
  ::dup2(::fileno(f), 1);
  fn();
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::fclose(f);
  const std::string out = ReadFile(path);
  std::filesystem::remove(path);
  return out;
}

}  // namespace testing_support
