/*
 * Walks the present devices of all classes and hands each to a visitor. The walk ends with the
 * list, with a visitor that returns false or with an instance id that cannot be read, and the
 * result tells which. A Device borrows the open device set and a record local to the loop, so
 * HardwarePortName may be called only while the visitor runs.
 */
#include "app/DeviceScan.h"

#include "win32/errors.h"
#include "win32/registry.h"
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

CStringW Device::HardwarePortName() const {
  if (set == INVALID_HANDLE_VALUE || !info) return CStringW();
  const HKEY key = SetupDiOpenDevRegKey(set, info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (!key || key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) return CStringW();
  wchar_t buffer[kTextBuffer] = {};
  DWORD type = 0;
  // One character is held back so that the zeroed buffer still ends the text when the stored value
  // has no terminator: with 2-byte characters, 520 - 2 = 518 bytes are offered.
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  CStringW name;
  if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS &&
      type == REG_SZ)
    name = buffer;
  RegCloseKey(key);
  name.MakeUpper();
  return name;
}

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
    Device device{CStringW(id), FriendlyName(set, info), set, &info};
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
