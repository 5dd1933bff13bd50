/*
 * Packs the presence of the debug port rows into a bit mask and writes it to the config as decimal
 * text, or `0` while the network adapter row is not present.
 */
#include <cwchar>

#include "service/ConfigFile.h"
#include "service/DeviceMonitor.h"

namespace {

constexpr int kNetAdapterRow = 1;
constexpr int kFirstDebugPortRow = 2;  // bit i is row i + 2
constexpr int kDebugPortBits = 8;
constexpr int kGnssPortRow = 10;  // the GNSS port's second row, with bit 7
constexpr int kGnssBit = 7;

bool Present(int row) { return g_monitoredDevices[row].DeviceState == 1; }

}  // namespace

void UpdatePortStatus() {
  wchar_t value[16] = L"0";
  if (Present(kNetAdapterRow)) {
    // Rows 2 and 4 set bits 0 and 2, giving `5`; row 9 or row 10 sets bit 7.
    unsigned mask = 0;
    for (int bit = 0; bit < kDebugPortBits; ++bit)
      if (Present(kFirstDebugPortRow + bit)) mask |= 1u << bit;
    if (Present(kGnssPortRow)) mask |= 1u << kGnssBit;
    std::swprintf(value, 16, L"%d", static_cast<int>(mask));
  }
  WriteConfigValue(L"DebugPortControl", L"PortStatus", value);
}
