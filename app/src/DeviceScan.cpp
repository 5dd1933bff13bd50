#include "DeviceScan.h"

#include "win32/setupapi.h"

namespace device_scan {

namespace {

constexpr DWORD kTextBuffer = 260;

CStringW FriendlyName(HDEVINFO set, SP_DEVINFO_DATA& info) {
  wchar_t name[kTextBuffer] = {};
  if (!SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<PBYTE>(name),
                                         sizeof name, nullptr))
    return CStringW();
  name[kTextBuffer - 1] = L'\0';
  return CStringW(name);
}

}  // namespace

ScanResult ForEachPresentDevice(const std::function<bool(const Device&)>& visit) {
  const HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return ScanResult::kListFailed;
  ScanResult result = ScanResult::kDone;
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    if (!SetupDiEnumDeviceInfo(set, index, &info)) break;
    wchar_t id[kTextBuffer] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &info, id, kTextBuffer, nullptr)) {
      result = ScanResult::kIdFailed;
      break;
    }
    Device device{CStringW(id), FriendlyName(set, info)};
    device.upperId.MakeUpper();
    if (!visit(device)) {
      result = ScanResult::kStopped;
      break;
    }
  }
  SetupDiDestroyDeviceInfoList(set);
  return result;
}

}  // namespace device_scan
