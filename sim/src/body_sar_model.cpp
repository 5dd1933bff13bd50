/*
 * Builds the default body SAR table, cuts a table into parts for listing, and rewrites single rows
 * from text. A row has a rat number and one half, made of a band mask, an antenna mask and four
 * values; rows with rat 3 use a second half too. Line and WriteBodySarRow share one field order,
 * so a printed row can be edited and written back. The default table is built once and copied into
 * each table of a new state, which keeps later writes away from it.
 */
#include "sim/body_sar_model.h"

#include <algorithm>
#include <initializer_list>

#include "sim/order_table.h"

namespace sim {

namespace {

// Band n sets bit n - 1, written as one hex digit and a run of zeros: band 5 gives "0x10", and
// band 66 (bit 65) gives "0x2" followed by 16 zeros. Text is used because such a bit does not fit
// a 64-bit integer.
std::string Mask(int band) {
  const int bit = band - 1;
  std::string mask = "0x";
  mask += static_cast<char>('0' + (1 << (bit % 4)));
  mask.append(static_cast<std::size_t>(bit / 4), '0');
  return mask;
}

bool Holds(std::initializer_list<int> list, int band) { return std::find(list.begin(), list.end(), band) != list.end(); }

constexpr std::initializer_list<int> kWcdmaLow = {5, 8};
constexpr std::initializer_list<int> kLteLow = {5, 8, 12, 13, 14, 17, 18, 19, 20, 26, 28, 71};
constexpr std::initializer_list<int> kNrLow = {5, 8, 20, 28, 71};
constexpr std::initializer_list<int> kNrHigh = {41, 77, 78, 79};

BodySarHalf Half(int rat, int band) {
  BodySarHalf half;
  half.mask = Mask(band);
  // The rat matters as well as the band: band 41 gets antenna mask 15 and 208 under rat 2, but 5
  // and 184 under rat 1.
  const bool high = rat == 2 && Holds(kNrHigh, band);
  half.antennaMask = high ? 15 : 5;
  int value = 184;
  if ((rat == 0 && Holds(kWcdmaLow, band)) || (rat == 1 && Holds(kLteLow, band)) || (rat == 2 && Holds(kNrLow, band)))
    value = 192;
  if (high) value = 208;
  // All four slots are filled, even those outside the antenna mask, which are never printed.
  half.values.fill(value);
  return half;
}

void AppendHalf(std::string& line, const BodySarHalf& half) {
  line += "\"" + half.mask + "\"," + std::to_string(half.antennaMask);
  // Antenna mask 5 has bits 0 and 2 set, so values[0] and values[2] are printed and the other two
  // skipped.
  for (int k = 0; k < 4; ++k)
    if (half.antennaMask & (1 << k)) line += "," + std::to_string(half.values[k]);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The fields are views into text, which must outlive them. Nothing between two commas gives an
// empty field, so positions never shift.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    fields.push_back(Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

bool Quoted(std::string_view field, std::string& mask) {
  // The minimum of three characters rules out an empty mask.
  if (field.size() < 3 || field.front() != '"' || field.back() != '"') return false;
  mask.assign(field.substr(1, field.size() - 2));
  return true;
}

// One half's bitmap and values from fields[at]; the next field's index in
// `at`. The bits must lie within the row's antenna mask.
bool TakeHalf(const std::vector<std::string_view>& fields, std::size_t& at, const BodySarHalf& row,
              std::array<int, 4>& values, int& bitmap) {
  if (at >= fields.size() || !ParseInt(fields[at], 0, 15, bitmap)) return false;
  if (bitmap & ~row.antennaMask) return false;
  ++at;
  // Slots whose bit is clear keep the value of the row passed in: bitmap 1 on antenna mask 5 takes
  // one number and carries values[2] over.
  values = row.values;
  for (int k = 0; k < 4; ++k) {
    if (!(bitmap & (1 << k))) continue;
    if (at >= fields.size() || !ParseInt(fields[at], 0, 255, values[k])) return false;
    ++at;
  }
  return true;
}

}  // namespace

std::string BodySarRow::Line() const {
  std::string line = std::to_string(rat) + ",";
  AppendHalf(line, first);
  if (rat == 3) {
    line += ",";
    AppendHalf(line, second);
  }
  return line;
}

const BodySarTable& BodySarDefaultTable() {
  // Built on the first call and shared from then on, so pointers to its rows stay valid while the
  // program runs.
  static const BodySarTable table = [] {
    BodySarTable rows;
    for (int band : {1, 2, 4, 5, 8}) rows.push_back({0, Half(0, band), {}});
    for (int band : {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20, 25, 26, 28, 30, 34, 38, 39, 40, 41, 42, 43, 48,
                     66, 71})
      rows.push_back({1, Half(1, band), {}});
    for (int band : {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79, 80, 81, 82, 83, 84})
      rows.push_back({2, Half(2, band), {}});
    const std::pair<int, int> pairs[] = {{2, 77}, {66, 77}, {5, 77}, {30, 77}, {3, 78}, {1, 78},
                                         {28, 78}, {20, 28}, {3, 8},  {7, 8},   {1, 20}, {26, 78}};
    // The first number is looked up as rat 1 and the second as rat 2, so {5, 77} pairs a half of
    // 192 with one of 208.
    for (const auto& [lte, nr] : pairs) rows.push_back({3, Half(1, lte), Half(2, nr)});
    return rows;
  }();
  return table;
}

BodySarState BodySarState::Default() {
  BodySarState state;
  state.tables.assign(kBodySarTables, BodySarDefaultTable());
  return state;
}

std::vector<const BodySarRow*> BodySarPart(const BodySarTable& table, int part) {
  std::vector<const BodySarRow*> rows;
  // Rounded up so that the parts together cover every row. Split into 8, the 69 default rows would
  // make parts of 9 and a last one of 6; a part beyond the end is empty.
  const std::size_t size = (table.size() + kBodySarParts - 1) / kBodySarParts;
  const std::size_t begin = static_cast<std::size_t>(part) * size;
  for (std::size_t i = begin; i < table.size() && i < begin + size; ++i)
    rows.push_back(&table[i]);
  return rows;
}

// The text 1,"0x10",1,200 sets values[0] of the rat 1 row for band 5 to 200. Masks are compared as
// text, so "0x010" finds nothing.
bool WriteBodySarRow(BodySarTable& table, std::string_view text) {
  const std::vector<std::string_view> fields = SplitFields(text);
  int rat = 0;
  std::string mask1, mask2;
  if (fields.size() < 3 || !ParseInt(fields[0], 0, 3, rat) || !Quoted(fields[1], mask1)) return false;
  std::size_t at = 2;
  // The EN-DC mask pair sits around the first half's values: find the row by
  // the first mask, then read the second mask where the first half ends.
  for (BodySarRow& row : table) {
    if (row.rat != rat || row.first.mask != mask1) continue;
    std::array<int, 4> values1{}, values2{};
    int bitmap1 = 0, bitmap2 = 0;
    if (!TakeHalf(fields, at, row.first, values1, bitmap1)) return false;
    if (rat != 3) {
      // Leftover fields refuse the whole line, and the row is touched only after this check.
      if (at != fields.size()) return false;
      row.first.values = values1;
      return true;
    }
    if (at >= fields.size() || !Quoted(fields[at], mask2)) return false;
    ++at;
    BodySarRow* target = nullptr;
    for (BodySarRow& pair : table)
      if (pair.rat == 3 && pair.first.mask == mask1 && pair.second.mask == mask2) target = &pair;
    if (!target) return false;
    // The first half was read against this row's masks, which every pair
    // with the same LTE band shares.
    if (!TakeHalf(fields, at, target->second, values2, bitmap2) || at != fields.size()) return false;
    // Both halves are stored together, after the last field has been checked, so a bad second half
    // changes nothing.
    target->first.values = values1;
    target->second.values = values2;
    return true;
  }
  return false;
}

}  // namespace sim
