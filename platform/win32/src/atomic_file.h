// Whole-file reads and atomic replacement, and an exclusive advisory lock that
// serialises read-modify-write cycles between processes. Shared by the
// profile files and the registry store.
#pragma once

#include <optional>
#include <string>

namespace win32::detail {

// The file's bytes; nullopt when it cannot be opened (missing, a folder, no
// permission). `error` receives errno when given.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr);

// Writes `bytes` to a new file beside `path` and renames it over `path`, so a
// reader sees either the old or the new content, never part of one. Keeps the
// mode of an existing file. Returns 0 or an errno value.
int ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// Holds flock(LOCK_EX) on `path` (a file, created when missing, or a folder)
// for its lifetime. Blocks until the lock is free; other holders are short
// read-modify-write cycles, so the wait is bounded by their duration.
class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(const std::string& path, bool createFile);
  ~ExclusiveFileLock();
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

  bool locked() const { return fd_ >= 0; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace win32::detail
