#include "service/ConfigFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "service/ServiceSettings.h"
#include "win32/host.h"
#include "win32/ini.h"

namespace {

std::recursive_mutex& ConfigLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace

void WriteConfigValue(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
  std::lock_guard<std::recursive_mutex> lock(ConfigLock());
  WritePrivateProfileStringW(section, key, value, ConfigIniPath().c_str());
}

ConfigFileGuard::ConfigFileGuard() : lock_(ConfigLock()) {
  // The profile functions hold an exclusive lock on the file's folder from
  // their read to their replacement of the file.
  const std::string folder = win32::host::ToNative(ConfigFolderPath());
  folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ >= 0 && ::flock(folderFd_, LOCK_EX) != 0) {
    ::close(folderFd_);
    folderFd_ = -1;
  }
}

ConfigFileGuard::~ConfigFileGuard() {
  if (folderFd_ >= 0) ::close(folderFd_);  // closing releases the lock
}

bool ReplaceWithCopy(const std::string& sourceNative, const std::string& targetNative) {
  std::ifstream in(sourceNative, std::ios::binary);
  if (!in) return false;
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string temp = targetNative + ".restore";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << bytes.str();
    if (!out.flush()) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, targetNative, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}
