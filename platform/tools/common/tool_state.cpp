/*
 * Keeps small key and value files in a folder per tool. The constructor waits for an exclusive
 * lock that lasts until the destructor, so one object should live through a whole load, change and
 * save. A second object for the same tool in the same process would wait for the first.
 */
#include "common/tool_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <system_error>

#include "win32/host.h"

namespace fs = std::filesystem;

namespace tools {

ToolFolder::ToolFolder(const std::string& tool) : folder_(win32::host::Root() / "Tools" / tool) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  // Close-on-exec keeps the descriptor, and with it the lock, out of programs started meanwhile.
  lock_ = ::open((folder_ / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock_ >= 0) ::flock(lock_, LOCK_EX);
}

ToolFolder::~ToolFolder() {
  if (lock_ >= 0) ::close(lock_);
}

std::optional<std::map<std::string, std::string>> ToolFolder::Load(const std::string& name) const {
  std::ifstream in(folder_ / name);
  if (!in) return std::nullopt;
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    // Splits at the first space: values may contain spaces, keys may not. A repeated key keeps its
    // last value.
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    values[line.substr(0, space)] = line.substr(space + 1);
  }
  return values;
}

bool ToolFolder::Save(const std::string& name, const std::map<std::string, std::string>& values) const {
  const fs::path temporary = folder_ / (name + ".new");
  {
    std::ofstream out(temporary, std::ios::trunc);
    for (const auto& [k, v] : values) out << k << ' ' << v << '\n';
    // The old file is replaced only after a successful flush, and the rename swaps it in one step.
    if (!out.flush()) return false;
  }
  std::error_code ec;
  fs::rename(temporary, folder_ / name, ec);
  return !ec;
}

void ToolFolder::Remove(const std::string& name) const {
  std::error_code ec;
  fs::remove(folder_ / name, ec);
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tools
