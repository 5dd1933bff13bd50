/*
 * Switches the usbser driver's VerboseOn registry value and remembers in the service's own key
 * whether the service set it. Only a value carrying that mark is removed again, so a setting made
 * by someone else survives.
 */
#include "logs/UsbserVerbose.h"

#include <string>

#include "logs/CommandRunner.h"
#include "service/Registry.h"
#include "service/ServiceLog.h"
#include "win32/errors.h"

namespace {

const std::wstring kVerboseKeyText =
    L"\"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\usbser\\parameters\"";

// A missing key or value, another type or data too large for a DWORD all count as not one.
bool ValueIsOne(const wchar_t* key, const wchar_t* value) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD data = 0, size = sizeof data, type = 0;
  const LSTATUS s = RegQueryValueExW(k, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(k);
  return s == ERROR_SUCCESS && type == REG_DWORD && data == 1;
}

void RecordSetByService(bool set) {
  if (set) {
    Registry::WriteRegistry(HKEY_LOCAL_MACHINE, kServiceStateKey, kVerboseSetByServiceValue, 1, nullptr);
    return;
  }
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceStateKey, 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS) return;
  RegDeleteValueW(k, kVerboseSetByServiceValue);
  RegCloseKey(k);
}

}  // namespace

void UsbserVerboseOn() {
  // The mark is written before the value and only if the value was not yet 1. A second call
  // therefore keeps an existing mark and adds none to a foreign setting.
  if (!ValueIsOne(kUsbserParametersKey, L"VerboseOn")) RecordSetByService(true);
  RunCommand(L"reg add " + kVerboseKeyText + L" /t REG_DWORD /f /v \"VerboseOn\" /d \"1\" ");
}

DWORD UsbserVerboseOff(const char* who) {
  if (!ValueIsOne(kServiceStateKey, kVerboseSetByServiceValue)) {
    if (ValueIsOne(kUsbserParametersKey, L"VerboseOn"))
      VyxLog("%s: usbser VerboseOn was not set by this service, kept\n", who);
    return 0;
  }
  const DWORD result = RunCommand(L"reg delete " + kVerboseKeyText + L" /v \"VerboseOn\" /f");
  RecordSetByService(false);
  return result;
}
