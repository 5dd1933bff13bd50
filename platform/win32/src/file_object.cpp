/*
 * Keeps one process-wide list of device matchers with their openers and opens a device by name
 * through it. Registering and looking up share one mutex, and the earliest registered match wins.
 * Also supplies the default control call, which reports zero bytes and fails.
 */
#include "win32/detail/file_object.h"

#include <mutex>
#include <utility>
#include <vector>

#include "win32/errors.h"

namespace win32::detail {

bool FileObject::IoControl(DWORD, const void*, DWORD, void*, DWORD, DWORD* returned) {
  if (returned) *returned = 0;
  SetLastError(ERROR_INVALID_FUNCTION);
  return false;
}

namespace {

struct Openers {
  std::mutex lock;
  std::vector<std::pair<DeviceNameMatcher, DeviceOpener>> list;
};

Openers& AllOpeners() {
  // Allocated once and never deleted, so it stays usable during static destruction.
  static auto* o = new Openers;
  return *o;
}

}  // namespace

void RegisterDeviceOpener(DeviceNameMatcher matches, DeviceOpener open) {
  auto& o = AllOpeners();
  std::lock_guard<std::mutex> lock(o.lock);
  o.list.emplace_back(std::move(matches), std::move(open));
}

std::shared_ptr<FileObject> OpenRegisteredDevice(std::wstring_view name, DWORD access, DWORD flags, bool* matched) {
  DeviceOpener open;
  {
    auto& o = AllOpeners();
    std::lock_guard<std::mutex> lock(o.lock);
    for (const auto& [m, fn] : o.list) {
      if (m(name)) {
        // The opener is copied out so that it runs after the lock is released; it could otherwise
        // deadlock by registering a device itself.
        open = fn;
        break;
      }
    }
  }
  if (matched) *matched = static_cast<bool>(open);
  return open ? open(name, access, flags) : nullptr;
}

}  // namespace win32::detail
