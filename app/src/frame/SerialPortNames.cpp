/*
 * Collects the names of present devices that look like AT or META ports, and reads the COM number
 * back out of such a name.
 */
#include "orvessa/SerialPortNames.h"

#include <cwchar>

#include "app/DeviceScan.h"
#include "orvessa/ModuleTransports.h"

namespace {

int ReadNumber(const CStringW& text) { return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10)); }

}  // namespace

void EnumSerialPortNames(CStringArray& names) {
  names.RemoveAll();
  const bool metaAvailable = MetaTransportAvailable();
  device_scan::ForEachPresentDevice([&](const device_scan::Device& device) {
    const CStringW& name = device.friendlyName;
    if (name.IsEmpty()) return true;
    // The search is case-sensitive, and META alone is not enough: the name must also contain MD,
    // unless it contains AT.
    const bool counts = name.Find(L"AT") >= 0 || (name.Find(L"META") >= 0 && name.Find(L"MD") >= 0);
    if (!counts) return true;
    if (!metaAvailable && name.Find(L"META") >= 0) return true;
    if (name.Find(L"(COM") >= 0) names.Add(name);
    if (name.Find(L"Modem") >= 0) {
      CStringW entry;
      // Puts the port in brackets, the form ParseComPortNumber reads.
      entry.Format(L"%s (%s)", name.GetString(), device.HardwarePortName().GetString());
      names.Add(entry);
    }
    return true;
  });
}

// Returns 0 when no number is found. "COM12" gives 12; in "AT Port (COM7)" the bracket opens at 8
// and closes at 13, so Mid(12, 1) yields 7.
int ParseComPortNumber(const CStringW& text) {
  if (text.Left(3) == L"COM") return ReadNumber(text.Mid(3));
  const int open = text.Find(L"(COM");
  if (open < 0) return 0;
  const int close = text.Find(L')', open);
  if (close < 0) return 0;
  return ReadNumber(text.Mid(open + 4, close - open - 4));
}
