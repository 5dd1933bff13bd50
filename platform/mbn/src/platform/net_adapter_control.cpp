// The network adapter's control interface as a device CreateFile can open:
// the paths of the net-adapter control class that present rows of the
// device table list. The adapter takes the warm and cold reset requests
// (4 bytes in, 4 bytes out) and completes them at once; the module itself
// is not restarted by them, as nothing stands behind the adapter here.
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "win32/detail/file_object.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace mbn::detail {

namespace {

constexpr const char* kControlClass = "{C471D7F9-A744-45E8-B376-F9A01093009F}";
constexpr DWORD kWarmReset = 0x221804;
constexpr DWORD kColdReset = 0x221808;

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool IsControlPath(std::wstring_view name) {
  const std::string path = win32::WideToUtf8(name);
  for (const auto& row : win32::devices::Load().devices) {
    if (!row.present) continue;
    for (const auto& itf : row.interfaces)
      if (SameText(itf.classGuid, kControlClass) && SameText(itf.path, path)) return true;
  }
  return false;
}

class NetAdapterControlFile final : public win32::detail::FileObject {
 public:
  bool Read(void*, DWORD, DWORD* read) override {
    if (read) *read = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  bool Write(const void*, DWORD, DWORD* written) override {
    if (written) *written = 0;
    SetLastError(ERROR_INVALID_FUNCTION);
    return false;
  }
  bool IoControl(DWORD code, const void*, DWORD inSize, void* out, DWORD outSize, DWORD* returned) override {
    if (returned) *returned = 0;
    if (code != kWarmReset && code != kColdReset) {
      SetLastError(ERROR_INVALID_FUNCTION);
      return false;
    }
    if (inSize < 4 || outSize < 4 || !out) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    std::memset(out, 0, 4);
    if (returned) *returned = 4;
    return true;
  }
};

void Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    win32::detail::RegisterDeviceOpener(
        [](std::wstring_view name) { return IsControlPath(name); },
        [](std::wstring_view, DWORD, DWORD) -> std::shared_ptr<win32::detail::FileObject> {
          return std::make_shared<NetAdapterControlFile>();
        });
  });
}

struct Registrar {
  Registrar() { Register(); }
} g_registrar;

}  // namespace

}  // namespace mbn::detail

// Named in the link options of `mbn`, so that every program using the layer
// keeps this object file and with it the opener.
extern "C" void orvessa_mbn_device_openers() { mbn::detail::Register(); }
