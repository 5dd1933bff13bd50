// A file handle over a descriptor of its own: a regular file, a folder opened
// for its times, or a device node named by its native path. The descriptor is
// closed with the last handle.
#pragma once

#include <cstdint>

#include "win32/detail/file_object.h"

namespace win32::detail {

class NativeFile final : public FileObject {
 public:
  NativeFile(int fd, bool canRead, bool canWrite);
  ~NativeFile() override;
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  bool Read(void* buffer, DWORD size, DWORD* read) override;
  bool Write(const void* buffer, DWORD size, DWORD* written) override;
  bool Flush() override;
  int NativeFd() const override { return fd_; }

  // Transfers at a given offset, leaving the file position alone (the offset
  // of an OVERLAPPED). Only regular files have offsets.
  bool Seekable() const { return regular_; }
  bool ReadAt(std::uint64_t offset, void* buffer, DWORD size, DWORD* read);
  bool WriteAt(std::uint64_t offset, const void* buffer, DWORD size, DWORD* written);

 private:
  const int fd_;
  const bool canRead_;
  const bool canWrite_;
  bool regular_ = false;
};

}  // namespace win32::detail
