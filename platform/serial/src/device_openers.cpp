/*
 * Connects file opening by name to ttys: one opener takes COM names, the other listed interface
 * paths, and both end in OpenTty.
 */
#include "device_openers.h"

#include <mutex>
#include <string>
#include <string_view>

#include "port_lookup.h"
#include "win32/errors.h"

namespace serial::detail {

namespace {

std::shared_ptr<TtyDevice> OpenTty(const std::string& tty) {
  // An empty name is how the lookups report that no tty belongs to the port.
  if (tty.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return TtyDevice::Open(tty);
}

bool LooksLikeInterfacePath(std::wstring_view name) {
  // The prefix alone does not qualify; something must follow its four characters.
  return name.size() > 4 && (name.substr(0, 4) == L"\\\\?\\" || name.substr(0, 4) == L"\\\\.\\");
}

}  // namespace

std::shared_ptr<TtyDevice> OpenComPort(int comNumber) { return OpenTty(PortTty(comNumber)); }

void EnsureDeviceOpeners() {
  static std::once_flag once;
  // Both the static registrar and the exported function come through here, and the flag keeps the
  // openers from being registered twice.
  std::call_once(once, [] {
    win32::detail::RegisterDeviceOpener(
        [](std::wstring_view name) { return ParseComName(name).has_value(); },
        [](std::wstring_view name, DWORD, DWORD) -> std::shared_ptr<win32::detail::FileObject> {
          return OpenComPort(*ParseComName(name));
        });
    // Only the interface paths that a port row lists are claimed; other
    // device paths stay with their own openers.
    win32::detail::RegisterDeviceOpener(
        [](std::wstring_view name) { return LooksLikeInterfacePath(name) && !InterfaceTty(name).empty(); },
        [](std::wstring_view name, DWORD, DWORD) -> std::shared_ptr<win32::detail::FileObject> {
          // The path is looked up again here, so a row gone since the match gives
          // ERROR_FILE_NOT_FOUND.
          return OpenTty(InterfaceTty(name));
        });
  });
}

namespace {

struct Registrar {
  Registrar() { EnsureDeviceOpeners(); }
} g_registrar;

}  // namespace

}  // namespace serial::detail

extern "C" void orvessa_serial_device_openers() { serial::detail::EnsureDeviceOpeners(); }
