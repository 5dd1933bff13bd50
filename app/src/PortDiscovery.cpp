/*
 * Finds the COM port number of a present device whose id holds an accepted vendor id and whose
 * friendly name contains the wanted text, whatever its case. Both public functions run the same
 * search, which stops at the first match, and they differ only in logging. The result is 1 for
 * found, 0 for not found and the negative E_FAIL when the scan itself fails, so it must not be
 * tested as plain true or false.
 */
#include "app/PortDiscovery.h"

#include <cwchar>

#include "app/DeviceScan.h"
#include "app/AppLog.h"
#include "app/ModuleDeviceIds.h"
#include "win32/errors.h"

namespace {

bool HoldsAcceptedVendorId(const CStringW& upperId) {
  for (const wchar_t* vendor : kAcceptedVendorIds)
    if (upperId.Find(vendor) >= 0) return true;
  return false;
}


}  // namespace

namespace {

// SearchCommPort's work; `log` false keeps it out of the log, for the look-ups
// that repeat every second.
int FindCommPort(const CStringW& kind, int* portNumber, bool log) {
  const auto LogW = [log](int level, const CStringW& text) {
    if (log) CAppLog::GetInstance()->WriteW(level, text.GetString());
  };
  CStringW match = kind;
  match.MakeUpper();
  bool found = false;
  const auto result = device_scan::ForEachPresentDevice([&](const device_scan::Device& device) {
    // Returning true moves on to the next device; false ends the scan.
    if (!HoldsAcceptedVendorId(device.upperId)) return true;
    CStringW upperName = device.friendlyName;
    upperName.MakeUpper();
    if (device.friendlyName.IsEmpty() || upperName.Find(match) < 0) return true;
    CStringW text;
    text.Format(L"[info] SearchCommPort:: Match find=[%s], csMatch=[%s]", device.friendlyName.GetString(),
                match.GetString());
    LogW(3, text);

    // Upper-casing keeps the length, so a position found in upperName also fits friendlyName.
    const int comAt = upperName.Find(L"(COM");
    if (comAt < 0) {
      text.Format(L"[info] SearchCommPort:: match but not com find=[%s]", device.friendlyName.GetString());
      LogW(3, text);
      return true;
    }
    const CStringW cut = device.friendlyName.Mid(comAt);
    text.Format(L"[info] SearchCommPort:: csCUT = [%s]", cut.GetString());
    LogW(3, text);
    const int open = cut.Find(L'(');
    const int close = cut.ReverseFind(L')');
    // For "AT Port (COM12)" the cut is "(COM12)", inner is "COM12", and the text after its three
    // letters gives 12. Without a closing bracket the rest of the name is taken, and wcstol stops
    // at the first character that is no digit.
    const CStringW inner = close > open ? cut.Mid(open + 1, close - open - 1) : cut.Mid(open + 1);
    const int number = static_cast<int>(std::wcstol(inner.Mid(3).GetString(), nullptr, 10));
    // The caller's number is written only on a match and may be null when just the presence
    // matters.
    if (portNumber) *portNumber = number;
    text.Format(L"[info] SearchCommPort:: get com = [%d]", number);
    LogW(3, text);
    found = true;
    return false;
  });
  switch (result) {
    case device_scan::ScanResult::kListFailed:
      LogW(1, L"[error] SetupDiGetClassDevs failed");
      return E_FAIL;
    case device_scan::ScanResult::kIdFailed:
      LogW(1, L"[error] SetupDiGetDeviceInstanceId failed");
      return E_FAIL;
    default:
      return found ? 1 : 0;
  }
}

}  // namespace

int SearchCommPort(const CStringW& kind, int* portNumber) { return FindCommPort(kind, portNumber, true); }

int SearchCommPortQuietly(const CStringW& kind, int* portNumber) { return FindCommPort(kind, portNumber, false); }
