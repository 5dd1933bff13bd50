// config.ini of the install folder ("\Config\config.ini"), written through
// the profile functions. A local program can write the Config folder, so
// whatever stands at config.ini is outside input: a symbolic link, anything
// but a regular file, or a file over kConfigMaxBytes counts as damaged and is
// replaced by a copy of the backup; nothing is ever written through a link.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "win32/types.h"

// The largest config.ini (and config.ini.bk) the service takes.
constexpr std::size_t kConfigMaxBytes = std::size_t{1} << 20;

// Writes one key. The service's own writes are serialised with each other
// and with the restore of the file from its backup; a damaged config.ini is
// restored before the write.
void WriteConfigValue(LPCWSTR section, LPCWSTR key, LPCWSTR value);

// Why what stands at config.ini counts as damaged ("a symbolic link", "not a
// regular file", "larger than 1 MiB"); null when it is a regular file within
// the bound or missing. `smallest`: a missing file or one below this many
// bytes counts as damaged too.
const char* ConfigFileDamage(long smallest = 0);

// Restores config.ini from the backup when ConfigFileDamage(smallest) names
// a damage, logging it with `who`; true when it restored. A folder at the name
// (a folder that holds something) is moved aside, so that the copy can take
// its place.
bool RestoreDamagedConfig(const char* who, long smallest = 0);

// Holds the service's config.ini lock and the profile functions' lock of the
// Config folder, so that no writer of any process is between its read and
// its replacement of the file while the holder looks at the file or replaces
// it. The folder lock is waited for at most a second: a program that holds
// it for good delays the holder, never stalls it.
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
// the new file whole; false when the source is not a regular file within
// kConfigMaxBytes (a link, FIFO, device or folder is never read) or the copy
// fails. A link at `target` is replaced, never written through.
bool ReplaceWithCopy(const std::string& sourceNative, const std::string& targetNative);
