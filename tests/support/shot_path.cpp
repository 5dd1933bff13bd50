#include "support/shot_path.h"

#include <cstdlib>

namespace testing_support {

namespace {

constexpr std::size_t kTokenLimit = 64;

// The run's token as a file-name part: letters, digits, '.', '_' and '-'
// only, at most kTokenLimit of them.
std::string RunPart() {
  const char* token = std::getenv("KT590_TEST_RUN");
  std::string part;
  for (const char* p = token; p && *p && part.size() < kTokenLimit; ++p) {
    const char c = *p;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '_' || c == '-';
    part.push_back(plain ? c : '_');
  }
  return part;
}

}  // namespace

std::string ShotPath(const std::string& folder, const std::string& stem) {
  const std::string run = RunPart();
  return folder + "/" + stem + (run.empty() ? "" : "-" + run) + ".png";
}

}  // namespace testing_support
