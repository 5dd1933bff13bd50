#include "orvessa/SerialPortNames.h"

#include <cwchar>
#include <vector>

#include "orvessa/ModuleTransports.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/setupapi.h"

namespace {

constexpr DWORD kNameChars = 260;

CStringW FriendlyName(HDEVINFO set, SP_DEVINFO_DATA& info) {
  wchar_t buffer[kNameChars] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<PBYTE>(buffer),
                                         sizeof(buffer) - sizeof(wchar_t), nullptr))
    return CStringW();
  return CStringW(buffer);
}

// The "PortName" of the device's hardware key, upper-cased; empty when none.
CStringW HardwarePortName(HDEVINFO set, SP_DEVINFO_DATA& info) {
  const HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (!key || key == reinterpret_cast<HKEY>(INVALID_HANDLE_VALUE)) return CStringW();
  wchar_t buffer[kNameChars] = {};
  DWORD type = 0;
  DWORD size = sizeof(buffer) - sizeof(wchar_t);
  CStringW name;
  if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS &&
      type == REG_SZ)
    name = buffer;
  RegCloseKey(key);
  name.MakeUpper();
  return name;
}

int ReadNumber(const CStringW& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

}  // namespace

void EnumSerialPortNames(CStringArray& names) {
  names.RemoveAll();
  const HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (set == INVALID_HANDLE_VALUE) return;
  const bool metaAvailable = MetaTransportAvailable();
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof(info);
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    const CStringW name = FriendlyName(set, info);
    if (name.IsEmpty()) continue;
    const bool counts = name.Find(L"AT") >= 0 || (name.Find(L"META") >= 0 && name.Find(L"MD") >= 0);
    if (!counts) continue;
    if (!metaAvailable && name.Find(L"META") >= 0) continue;
    if (name.Find(L"(COM") >= 0) names.Add(name);
    if (name.Find(L"Modem") >= 0) {
      CStringW entry;
      entry.Format(L"%s (%s)", name.GetString(), HardwarePortName(set, info).GetString());
      names.Add(entry);
    }
  }
  SetupDiDestroyDeviceInfoList(set);
}

int ParseComPortNumber(const CStringW& text) {
  if (text.Left(3) == L"COM") return ReadNumber(text.Mid(3));
  const int open = text.Find(L"(COM");
  if (open < 0) return 0;
  const int close = text.Find(L')', open);
  if (close < 0) return 0;
  return ReadNumber(text.Mid(open + 4, close - open - 4));
}
