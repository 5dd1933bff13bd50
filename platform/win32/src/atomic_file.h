// Whole-file reads and atomic replacement, and an exclusive advisory lock that
// serialises read-modify-write cycles between processes. Shared by the
// profile files and the registry store.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace win32::detail {

// What a whole-file read accepts. Every read opens without blocking and takes
// only a regular file, so a FIFO, device, socket or folder planted at the path
// can never hold the reader; the limits add a size bound and a refusal of a
// symbolic link as the last component.
struct ReadLimits {
  std::size_t maxBytes = static_cast<std::size_t>(-1);
  bool followLink = true;
};

// The file's bytes; nullopt when it cannot be opened (missing, no permission),
// is not a regular file (EINVAL; a folder gives EISDIR), is a symbolic link
// that the limits refuse (ELOOP) or is larger than their bound (EFBIG).
// `error` receives errno when given.
std::optional<std::string> ReadWholeFile(const std::string& path, int* error = nullptr, const ReadLimits& limits = {});

// Writes `bytes` to a new file beside `path` and renames it over `path`, so a
// reader sees either the old or the new content, never part of one. Keeps the
// mode of an existing regular file. A symbolic link at `path` is never
// followed: the rename replaces the link itself, so no write reaches the file
// it names. Returns 0 or an errno value.
int ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// Holds flock(LOCK_EX) on `path` (a file, created when missing, or a folder)
// for its lifetime. Other holders are short read-modify-write cycles; with a
// bound the lock is given up after that long (error() is EWOULDBLOCK), so a
// program that holds it for good cannot stall the caller.
class ExclusiveFileLock {
 public:
  explicit ExclusiveFileLock(const std::string& path, bool createFile,
                             std::chrono::milliseconds bound = std::chrono::milliseconds::max());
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
