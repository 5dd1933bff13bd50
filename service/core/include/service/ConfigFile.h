// config.ini of the install folder ("\Config\config.ini"), written through
// the profile functions.
#pragma once

#include <mutex>
#include <string>

#include "win32/types.h"

// Writes one key. The service's own writes are serialised with each other
// and with the restore of the file from its backup.
void WriteConfigValue(LPCWSTR section, LPCWSTR key, LPCWSTR value);

// Holds the service's config.ini lock and the profile functions' lock of the
// Config folder, so that no writer of any process is between its read and
// its replacement of the file while the holder looks at the file or replaces
// it.
class ConfigFileGuard {
 public:
  ConfigFileGuard();
  ~ConfigFileGuard();
  ConfigFileGuard(const ConfigFileGuard&) = delete;
  ConfigFileGuard& operator=(const ConfigFileGuard&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  int folderFd_ = -1;
};

// Replaces `target` by a copy of `source` so that a reader sees the old or
// the new file whole; false when the source cannot be read.
bool ReplaceWithCopy(const std::string& sourceNative, const std::string& targetNative);
