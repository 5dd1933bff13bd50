// What a file handle stands on: regular files, pipes and devices (serial
// ports, the MBIM endpoint, ...) are all FileObjects, so ReadFile, WriteFile,
// DeviceIoControl and CloseHandle work on any of them. Layers that serve
// device names ("COM7", "\\.\COM7", a device-interface path) register an
// opener that CreateFile consults before it treats a name as a file path.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "win32/detail/kernel_object.h"

namespace win32::detail {

class FileObject : public KernelObject {
 public:
  // A file handle is signaled while no overlapped operation is pending.
  bool IsSignaledLocked(DWORD) const override { return true; }

  // Each returns false with the last error set on failure.
  virtual bool Read(void* buffer, DWORD size, DWORD* read) = 0;
  virtual bool Write(const void* buffer, DWORD size, DWORD* written) = 0;
  virtual bool IoControl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
  virtual bool Flush() { return true; }
  // The descriptor behind the object, or -1.
  virtual int NativeFd() const { return -1; }
};

using DeviceNameMatcher = std::function<bool(std::wstring_view name)>;
using DeviceOpener =
    std::function<std::shared_ptr<FileObject>(std::wstring_view name, DWORD access, DWORD flagsAndAttributes)>;

void RegisterDeviceOpener(DeviceNameMatcher matches, DeviceOpener open);
// The object for a device name; `matched` tells whether any opener claimed the
// name (a claimed name that fails to open gives null with the error set).
std::shared_ptr<FileObject> OpenRegisteredDevice(std::wstring_view name, DWORD access, DWORD flagsAndAttributes,
                                                 bool* matched);

}  // namespace win32::detail
