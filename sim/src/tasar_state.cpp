/*
 * Holds the text forms of the TA-SAR tables: it parses a row from command arguments, prints it
 * back in the same layout, and builds the default tables. Bands are kept as hexadecimal mask
 * strings with one bit set, and a mask is accepted only if it belongs to a band listed for its
 * rat. A row of rat 3 joins two bands, the first checked against the LTE list and the second
 * against the NR list.
 */
#include "sim/tasar_state.h"

#include <algorithm>

#include "sim/module_state.h"
#include "sim/order_table.h"

namespace sim {

namespace {

constexpr int kWcdmaBands[] = {1, 2, 4, 5, 8};
constexpr int kLteBands[] = {1,  2,  3,  4,  5,  7,  8,  12, 13, 14, 17, 18, 19, 20, 25, 26,
                             28, 29, 30, 32, 34, 38, 39, 40, 41, 42, 43, 46, 48, 66, 71};
constexpr int kNrBands[] = {1,  2,  3,  5,  7,  8,  20, 25, 28, 30, 38, 40,
                            41, 48, 66, 71, 77, 78, 79, 80, 81, 82, 83, 84};

template <std::size_t N>
bool MaskOfOne(const int (&bands)[N], std::string_view mask) {
  // Compares text, not numbers, so only the exact spelling of TaSarBandMask passes: "0x4" matches
  // band 3, "0x04" does not.
  for (int b : bands)
    if (TaSarBandMask(b) == mask) return true;
  return false;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The parts are views into s, so its text must outlive them. Empty input gives one empty part, and
// "a,,b" gives three with an empty middle.
std::vector<std::string_view> SplitCommas(std::string_view s) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t comma = s.find(',');
    parts.push_back(Trim(s.substr(0, comma)));
    if (comma == std::string_view::npos) return parts;
    s.remove_prefix(comma + 1);
  }
}

// One band from parts[at]: the quoted mask, the antenna mask and its values.
bool ParseBand(const std::vector<std::string_view>& parts, std::size_t& at, int rat, TaSarBand& band) {
  if (at + 2 > parts.size()) return false;
  std::string_view mask = parts[at];
  if (mask.size() < 3 || mask.front() != '"' || mask.back() != '"') return false;
  mask = mask.substr(1, mask.size() - 2);
  if (!IsTaSarBandMask(rat, mask)) return false;
  band.mask.assign(mask);
  if (!ParseInt(parts[at + 1], 0, 15, band.antennaMask)) return false;
  if (band.antennaMask != 5 && band.antennaMask != 15) return false;
  // Antenna mask 5 has two bits set and 15 has four; one value follows for each bit.
  const std::size_t count = band.antennaMask == 5 ? 2 : 4;
  at += 2;
  if (at + count > parts.size()) return false;
  band.values.clear();
  for (std::size_t i = 0; i < count; ++i) {
    int v = 0;
    if (!ParseInt(parts[at + i], -128, 255, v)) return false;
    band.values.push_back(v);
  }
  at += count;
  return true;
}

std::string BandText(const TaSarBand& b) {
  std::string s = "\"" + b.mask + "\"," + std::to_string(b.antennaMask);
  for (int v : b.values) s += "," + std::to_string(v);
  return s;
}

TaSarRow Row(int rat, int band, int antennaMask, std::vector<int> values) {
  TaSarRow r;
  r.rat = rat;
  r.band1 = {TaSarBandMask(band), antennaMask, std::move(values)};
  return r;
}

}  // namespace

std::string TaSarBandMask(int band) {
  if (band < 1) return {};
  // Band n is bit n - 1, written as one hex digit and a zero for each four bits below it. Band 41
  // is bit 40: digit 1 and ten zeros. Building text avoids an integer type, since band 71 needs
  // bit 70.
  const int bit = band - 1;
  static const char kHex[] = "0123456789abcdef";
  return std::string("0x") + kHex[1 << (bit % 4)] + std::string(static_cast<std::size_t>(bit / 4), '0');
}

bool IsTaSarBandMask(int rat, std::string_view mask) {
  switch (rat) {
    case 0:
      return MaskOfOne(kWcdmaBands, mask);
    case 1:
      return MaskOfOne(kLteBands, mask);
    case 2:
      return MaskOfOne(kNrBands, mask);
    default:
      return false;
  }
}

bool ParseTaSarRow(std::string_view args, TaSarRow& row) {
  const std::vector<std::string_view> parts = SplitCommas(args);
  TaSarRow r;
  if (parts.empty() || !ParseInt(parts[0], 0, 3, r.rat)) return false;
  std::size_t at = 1;
  if (!ParseBand(parts, at, r.rat == 3 ? 1 : r.rat, r.band1)) return false;
  if (r.rat == 3) {
    if (!ParseBand(parts, at, 2, r.band2)) return false;
    r.hasBand2 = true;
  }
  // Leftover parts fail the row. With rat 3 and antenna mask 5 twice, there must be 1 + 4 + 4 = 9
  // parts. The caller's row is written only after this check.
  if (at != parts.size()) return false;
  row = std::move(r);
  return true;
}

std::string TaSarRowLine(const TaSarRow& row) {
  std::string line = "+GTTASCFG: " + std::to_string(row.rat) + "," + BandText(row.band1);
  if (row.hasBand2) line += "," + BandText(row.band2);
  return line;
}

TaSarState TaSarState::Default() {
  TaSarState s;
  std::vector<TaSarRow> rows = {Row(0, 1, 5, {160, 152}), Row(1, 1, 5, {100, 96}), Row(1, 41, 15, {80, 84, 88, 92}),
                                Row(2, 78, 5, {176, 168})};
  TaSarRow endc = Row(3, 3, 5, {120, 112});
  endc.hasBand2 = true;
  endc.band2 = {TaSarBandMask(78), 5, {104, 96}};
  rows.push_back(endc);
  // Both tables get their own copy, so editing one profile leaves the other alone.
  s.tables[0] = rows;
  s.tables[1] = rows;
  return s;
}

std::string SetTaSarControl(ModuleState& state, std::string_view value) {
  const std::vector<std::string_view> parts = SplitCommas(value);
  // Filled locally, so a bad third number does not leave half of the control values changed.
  std::array<int, 4> control{};
  if (parts.size() != control.size()) return "expected four numbers a,b,c,d";
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!ParseInt(parts[i], 0, 1000000, control[i])) return "expected four numbers a,b,c,d";
  state.tasar.control = control;
  return {};
}

}  // namespace sim
