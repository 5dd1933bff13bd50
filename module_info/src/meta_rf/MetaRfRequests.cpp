/*
 * Builds the byte requests for continuous RX and push TX from the texts and list positions of the
 * page. Each builder clears the array, checks the inputs and then writes the fields at fixed
 * offsets, with bands and frequency ranges looked up in the tables. A refused request carries the
 * message to show and leaves the array all zero.
 */
#include "module_info/meta_rf/MetaRfRequests.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "app/TextTools.h"
#include "metacore/meta_frame.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/meta_rf/MetaRfTables.h"

namespace {

using metacore::PutU16;
using metacore::PutU32;

constexpr std::int32_t kFixedValue = 1923;  // 60.10 in 1/32, truncated
constexpr std::uint8_t kSimultaneousValue = 16;

MetaRequestCheck Refuse(const CStringW& message) { return {false, message}; }

CStringW RangeMessage(const CStringW& range) {
  return CStringW(L"The input channel or frequency value is not in the ") + range +
         L" range,and the boundary value is invalid, please refer to the 3GPP protocol to re-enter!";
}

// low < frequency < high for the band's range text; a band without one passes.
bool InRange(const CStringW& range, int frequency) {
  if (range.IsEmpty()) return true;
  // "2110000-2170000kHz" splits into two parts, and the second keeps its unit, so this relies on
  // MetaIntegerValue taking the leading number. Both limits are excluded: 2110000 fails and
  // 2110001 passes.
  CStringArray parts;
  CTextTools::GetInstance()->SplitTrimmed(CTextTools::GetInstance()->WideToAnsi(range), '-', parts);
  const int low = MetaIntegerValue(CTextTools::GetInstance()->GetItemOrNull(parts, 0));
  const int high = MetaIntegerValue(CTextTools::GetInstance()->GetItemOrNull(parts, 1));
  return low < frequency && frequency < high;
}

std::int16_t Low16(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)); }

}  // namespace

int MetaIntegerValue(const CStringW& text) { return TextToInt(text); }

double MetaDecimalValue(const CStringW& text) { return std::wcstod(text.GetString(), nullptr); }

// Converting a double that does not fit an int is undefined in C++, so NaN becomes 0 and large
// values stop at the int limits. The rest is cut toward zero: -0.9 gives 0.
int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT_MAX;
  if (value <= -2147483648.0) return INT_MIN;
  return static_cast<int>(value);
}

MetaRequestCheck BuildContinuousRxRequest(const ContinuousRxInputs& in, std::array<std::uint8_t, 40>& out) {
  out.fill(0);
  if (in.powerMode.IsEmpty() || in.bandwidth.IsEmpty() || in.band.IsEmpty() || in.compRoute.IsEmpty() ||
      in.calType.IsEmpty() || in.frequency.IsEmpty())
    return Refuse(L"Please select all parameters!");
  const CStringW range = MetaValueOr(RxBandDlRangeMap(), in.band);
  const int frequency = MetaIntegerValue(in.frequency);
  if (!InRange(range, frequency)) return Refuse(RangeMessage(range));

  // Drops the unit from the last M on: "20MHz" becomes "20" and is sent as 20000.
  const int cut = in.bandwidth.ReverseFind(L'M');
  const CStringW bandwidth = cut < 0 ? in.bandwidth : in.bandwidth.Left(cut);
  const bool simultaneous = in.calType.Find(L"Simultaneously") >= 0;
  // Path 3 stands for the simultaneous type and for a text that names no path. In the latter case
  // bytes 24 to 35 stay zero.
  int path = 3;
  if (!simultaneous) {
    if (in.calType.Find(L"Path0") >= 0) path = 0;
    if (in.calType.Find(L"Path1") >= 0) path = 1;
  }
  PutU32(out.data() + 0, 0);
  PutU32(out.data() + 4, in.powerMode.Find(L"HPM") >= 0 ? 0 : 1);
  PutU32(out.data() + 8, static_cast<std::uint32_t>(TruncateToInt(MetaDecimalValue(bandwidth) * 1000.0)));
  PutU16(out.data() + 12, static_cast<std::uint16_t>(MetaValueOr(RxBandNumberMap(), in.band)));
  PutU16(out.data() + 14, static_cast<std::uint16_t>(MetaIntegerValue(in.compRoute)));
  out[16] = simultaneous ? 0 : 1;
  PutU32(out.data() + 20, static_cast<std::uint32_t>(path));
  if (simultaneous) {
    // The simultaneous form fills four single bytes at 24 to 27 and four 16-bit values at 28 to
    // 34; a single path fills just two 16-bit values, at 24 and 26.
    for (int i = 24; i < 28; ++i) out[i] = kSimultaneousValue;
    for (int i = 28; i < 36; i += 2) PutU16(out.data() + i, kFixedValue);
  } else if (path != 3) {
    PutU16(out.data() + 24, kFixedValue);
    PutU16(out.data() + 26, kFixedValue);
  }
  PutU32(out.data() + 36, static_cast<std::uint32_t>(frequency));
  return {true, {}};
}

MetaRequestCheck BuildPushTxRequest(const PushTxInputs& in, std::array<std::uint8_t, 84>& out) {
  out.fill(0);
  if (in.band.IsEmpty() || in.frequency.IsEmpty() || in.power.IsEmpty() || in.route.IsEmpty())
    return Refuse(L"Please select all parameters!");
  out[0] = 1;
  out[4] = 1;
  out[6] = static_cast<std::uint8_t>(MetaValueOr(RxBandNumberMap(), in.band));
  const CStringW range = MetaValueOr(TxBandUlRangeMap(), in.band);
  // Compared in kHz like the range table. The field below takes it divided by 100, so 1950000 is
  // sent as 19500 and the last two digits are lost.
  const int frequency = MetaIntegerValue(in.frequency);
  if (!InRange(range, frequency)) {
    // Some bytes are already set by now, so the array is cleared again before refusing.
    out.fill(0);
    return Refuse(RangeMessage(range));
  }
  // A power that does not fit the 1/256 dB field, or is no number, is refused.
  const double power = MetaDecimalValue(in.power) * 256.0;
  if (!std::isfinite(power) || power >= 32768.0 || power <= -32769.0) {
    out.fill(0);
    return Refuse(CStringW(CTextTools::GetInstance()->AnsiToWide(MetaErrorMessage(5))));
  }
  // Bands above 3276.7 MHz exceed the signed field: its low 16 bits are sent,
  // the two bytes an unsigned field would hold.
  PutU16(out.data() + 10, static_cast<std::uint16_t>(Low16(frequency / 100)));
  PutU16(out.data() + 12, static_cast<std::uint16_t>(Low16(MetaIntegerValue(in.pcell))));
  // The bandwidth is not among the required texts; an empty or unknown one gives index 0, the same
  // as "6 RB".
  out[14] = static_cast<std::uint8_t>(MetaValueOr(RbBandwidthIndexMap(), in.bandwidth));
  out[15] = static_cast<std::uint8_t>(MetaIntegerValue(in.vrbStart));
  out[16] = static_cast<std::uint8_t>(MetaIntegerValue(in.vrbLength));
  out[17] = static_cast<std::uint8_t>(in.modulationIndex);
  // The power goes out in 1/256: 23.5 becomes 6016. The check above keeps the cast within 16 bits.
  PutU16(out.data() + 18, static_cast<std::uint16_t>(static_cast<std::int16_t>(power)));
  out[20] = static_cast<std::uint8_t>(in.nsIndex);
  // Any text other than "FDD", an empty one included, takes the second branch. For FDD bytes 8 and
  // 9 stay zero.
  if (in.duplex == L"FDD") {
    out[7] = 1;
  } else {
    out[8] = static_cast<std::uint8_t>(MetaIntegerValue(in.tddConfig));
    out[9] = static_cast<std::uint8_t>(MetaIntegerValue(in.tddSubframe));
  }
  out[22] = 1;
  PutU16(out.data() + 24, static_cast<std::uint16_t>(Low16(MetaIntegerValue(in.route))));
  return {true, {}};
}
