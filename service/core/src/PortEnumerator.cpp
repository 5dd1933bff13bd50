/*
 * Lists the present serial ports by walking two device classes, modems and then ports, and
 * building a record for each device whose name text contains a COM marker and whose hardware id
 * and service can be read. Refresh empties the list before both walks append to it, so modems come
 * first. The parser turns hardware id text into numeric ids, and the formatters turn ids, versions
 * and dates into text.
 */
#include "service/PortEnumerator.h"

#include <cstdio>
#include <cwchar>
#include <regex>

#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/setupapi.h"
#include "win32/systime.h"

namespace {

constexpr DWORD kPortNameBytes = 512;
constexpr DWORD kPropertyBytes = 1023;
constexpr DWORD kTextBytes = 2048;
constexpr DWORD kDriverDetailBytes = 4096;

// A text property, or empty when it cannot be read.
bool Property(HDEVINFO set, SP_DEVINFO_DATA& info, DWORD property, DWORD bytes, std::wstring* out) {
  // The last element is never offered to the call and stays zero, so the text ends even if it was
  // stored without a terminator. With a 2-byte wchar_t, 1023 bytes give 512 elements, of which
  // 1022 bytes are offered.
  std::vector<wchar_t> buf(bytes / sizeof(wchar_t) + 1, 0);
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(set, &info, property, &type, reinterpret_cast<BYTE*>(buf.data()),
                                         static_cast<DWORD>((buf.size() - 1) * sizeof(wchar_t)), nullptr))
    return false;
  *out = buf.data();  // a multi-string's first string
  return true;
}

// `at` is where the marker starts and `skip` is its length: in `(COM12)` a skip of 4 reads 12.
// Without a number the result is 0.
int NumberAfter(const std::wstring& text, std::size_t at, std::size_t skip) {
  int n = 0;
  return std::swscanf(text.c_str() + at + skip, L"%d", &n) == 1 ? n : 0;
}

std::wstring ComName(int n) { return L"COM" + std::to_wstring(n); }

// The hardware id and the service; false drops the device.
bool HardwareIdAndService(HDEVINFO set, SP_DEVINFO_DATA& info, PortInfo& port) {
  std::wstring id;
  if (!Property(set, info, SPDRP_HARDWAREID, kPropertyBytes, &id)) return false;
  ParseHardwareId(id, port);
  return Property(set, info, SPDRP_SERVICE, kPropertyBytes, &port.service);
}

// Walks the match and its groups: after a part naming the field, the next
// group's text is its value in hexadecimal.
void TakeIds(const std::wsmatch& m, PortInfo& info, bool interfaceToo) {
  // For `VID_1234&PID_5678&MI_02`, group 0 is the whole match and group 1 is `1234`, which gives
  // the vendor; `&PID_5678` and `&MI_02` are likewise followed by their digits. The vendor test
  // must come first, because the whole match also contains `PID_` and `MI_`. Optional groups that
  // took no part are skipped.
  for (std::size_t i = 0; i + 1 < m.size(); ++i) {
    const std::wstring part = m[i].str();
    if (!m[i].matched || !m[i + 1].matched) continue;
    const int value = static_cast<int>(std::wcstol(m[i + 1].str().c_str(), nullptr, 16));
    if (part.find(L"VID_") != std::wstring::npos)
      info.vendorId = value;
    else if (part.find(L"PID_") != std::wstring::npos)
      info.productId = value;
    else if (interfaceToo && part.find(L"MI_") != std::wstring::npos)
      info.interfaceNumber = value;
  }
}

}  // namespace

// Overwrites the hardware id with text built from the numeric ids, so ParseHardwareId has to have
// run on the raw id before this.
void PortInfo::ApplyUsbInfo() {
  description = UsbDescription(*this);
  hardwareId = UsbInfo(*this);
}

// The raw text is stored in every case; the numeric ids keep their earlier values when the prefix
// or the pattern does not match.
void ParseHardwareId(const std::wstring& hardwareId, PortInfo& info) {
  info.hardwareId = hardwareId;
  std::wsmatch m;
  if (hardwareId.rfind(L"USB", 0) == 0) {
    static const std::wregex usb(
        L"VID_([0-9a-fA-F]{4})(&PID_([0-9a-fA-F]{4}))?(&REV_([0-9a-fA-F]{4}))?(&MI_(\\d{2}))?",
        std::regex::ECMAScript | std::regex::icase);
    if (std::regex_search(hardwareId, m, usb)) TakeIds(m, info, true);
  } else if (hardwareId.rfind(L"FTDIBUS", 0) == 0) {
    // The product id is required here, unlike in the USB pattern. The word after `+` may match but
    // is not stored, and no interface number is taken.
    static const std::wregex ftdi(L"VID_([0-9a-fA-F]{4})(&PID_([0-9a-fA-F]{4}))(\\+(\\w+))?",
                                  std::regex::ECMAScript | std::regex::icase);
    if (std::regex_search(hardwareId, m, ftdi)) TakeIds(m, info, false);
  }
}

std::wstring UsbDescription(const PortInfo& info) {
  if (!info.interfaceName.empty()) return info.product + L" - " + info.interfaceName;
  if (!info.product.empty()) return info.product;
  return info.portName;
}

std::wstring UsbInfo(const PortInfo& info) {
  wchar_t ids[64];
  std::swprintf(ids, 64, L"VID_%04X&PID_%04X", static_cast<unsigned>(info.vendorId),
                static_cast<unsigned>(info.productId));
  return std::wstring(ids) + L" SER=" + info.serialNumber + L" LOCATION=" + info.location;
}

std::wstring FormatDriverVersion(std::uint64_t v) {
  wchar_t text[64];
  std::swprintf(text, 64, L"%u.%u.%u.%u", static_cast<unsigned>(v >> 48 & 0xFFFF),
                static_cast<unsigned>(v >> 32 & 0xFFFF), static_cast<unsigned>(v >> 16 & 0xFFFF),
                static_cast<unsigned>(v & 0xFFFF));
  return text;
}

// Splits the 64-bit count into the two halves of a FILETIME; 0 gives `1601-01-01`, and a time that
// cannot be converted gives an empty text.
std::wstring FormatDriverDate(std::int64_t fileTime) {
  FILETIME ft{};
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(fileTime) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(fileTime) >> 32);
  SYSTEMTIME st{};
  if (!FileTimeToSystemTime(&ft, &st)) return {};
  wchar_t text[32];
  std::swprintf(text, 32, L"%4d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
  return text;
}

// The results of both walks are ignored: a class that cannot be listed adds no ports, and the
// return value is still true.
bool PortEnumerator::Refresh() {
  ports_.clear();
  EnumerateModems();
  EnumeratePorts();
  return true;
}

bool PortEnumerator::EnumerateModems() {
  GUID guid{};
  DWORD count = 0;
  if (!SetupDiClassGuidsFromNameW(L"Modem", &guid, 1, &count) || count == 0) return false;
  HDEVINFO set = SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return false;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    PortInfo port;
    HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE || !key) continue;
    std::vector<wchar_t> name(kPortNameBytes / sizeof(wchar_t) + 1, 0);
    // The query overwrites `size` with the length it found, so it is set afresh for each device.
    DWORD size = kPortNameBytes;
    const LSTATUS s = RegQueryValueExW(key, L"PortName", nullptr, nullptr, reinterpret_cast<BYTE*>(name.data()), &size);
    RegCloseKey(key);
    if (s != ERROR_SUCCESS) continue;
    const std::wstring text = name.data();
    const auto com = text.find(L"COM");
    if (com == std::wstring::npos) continue;
    port.portText = text;
    port.portNumber = NumberAfter(text, com, 3);
    port.portName = ComName(port.portNumber);
    if (HardwareIdAndService(set, info, port)) ports_.push_back(port);
  }
  SetupDiDestroyDeviceInfoList(set);
  return true;
}

bool PortEnumerator::EnumeratePorts() {
  HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return false;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    std::wstring friendly;
    if (!Property(set, info, SPDRP_FRIENDLYNAME, kPropertyBytes, &friendly)) continue;
    // The opening bracket is part of the marker: `USB Serial Port (COM7)` gives number 7 and name
    // `COM7`, while a port without it, such as `(LPT1)`, is skipped.
    const auto com = friendly.find(L"(COM");
    if (com == std::wstring::npos) continue;
    PortInfo port;
    port.portText = friendly;
    // Manufacturer and description are optional; a failed read leaves the field alone and the port
    // stays in the list.
    Property(set, info, SPDRP_MFG, kTextBytes, &port.manufacturer);
    Property(set, info, SPDRP_DEVICEDESC, kTextBytes, &port.description);
    port.portNumber = NumberAfter(friendly, com, 4);
    port.portName = ComName(port.portNumber);

    SP_DEVINSTALL_PARAMS_W params{};
    params.cbSize = sizeof params;
    bool dropped = false;
    if (SetupDiGetDeviceInstallParamsW(set, &info, &params)) {
      // These flags must be set before the list is built. The first limits it to the installed
      // driver, which is why entry 0 is enough below.
      params.FlagsEx |= DI_FLAGSEX_INSTALLEDDRIVER | DI_FLAGSEX_ALLOWEXCLUDEDDRVS;
      if (SetupDiSetDeviceInstallParamsW(set, &info, &params) && SetupDiBuildDriverInfoList(set, &info, SPDIT_CLASSDRIVER)) {
        SP_DRVINFO_DATA_W driver{};
        driver.cbSize = sizeof driver;
        if (SetupDiEnumDriverInfoW(set, &info, SPDIT_CLASSDRIVER, 0, &driver)) {
          std::vector<BYTE> detail(kDriverDetailBytes);
          auto* d = reinterpret_cast<SP_DRVINFO_DETAIL_DATA_W*>(detail.data());
          // cbSize is the size of the fixed structure, not of the 4096-byte buffer, whose
          // remainder takes the variable-length tail.
          d->cbSize = sizeof(SP_DRVINFO_DETAIL_DATA_W);
          DWORD needed = 0;
          // A buffer that is too small is accepted because the fields used come from `driver`, not
          // from the detail. Another error drops the port, through a flag rather than `continue`,
          // so that the driver list is still destroyed.
          if (!SetupDiGetDriverInfoDetailW(set, &info, &driver, d, kDriverDetailBytes, &needed) &&
              GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
            dropped = true;
          } else {
            port.driverProvider = driver.ProviderName;
            port.driverVersion = FormatDriverVersion(driver.DriverVersion);
            const std::int64_t t = static_cast<std::int64_t>(
                static_cast<std::uint64_t>(driver.DriverDate.dwHighDateTime) << 32 | driver.DriverDate.dwLowDateTime);
            port.driverDate = FormatDriverDate(t);
          }
        }
        SetupDiDestroyDriverInfoList(set, &info, SPDIT_CLASSDRIVER);
      }
    }
    if (dropped) continue;
    if (HardwareIdAndService(set, info, port)) ports_.push_back(port);
  }
  SetupDiDestroyDeviceInfoList(set);
  return true;
}
