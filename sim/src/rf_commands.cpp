/*
 * Answers the RF test, transmit power, receive path and antenna tuner commands by checking their
 * arguments and changing the module's RfModel. The handlers split a set with SetFields, check its
 * fields with Int and answer Bad on a mismatch. AT+EFUN switches testState, which ErfTx needs
 * before it starts a transmission, while Egmc needs functionality level 4 instead. AT+CFUN and
 * AT+GTANTMIPICFG wrap the handler found in the table at registration, so the code that registers
 * those must run first.
 */
#include "sim/rf_commands.h"

#include <charconv>
#include <string>
#include <vector>

#include "sim/rf_model.h"

namespace sim {

namespace {

// Answered when the arguments pass but the module's state forbids the command. The state is tested
// last, so a wrong field gives the parameter error in any state.
constexpr int kCmeNotAllowed = 3;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The values of a set ("= a, b,c"): every comma-separated field, trimmed.
// False when the arguments are not a set.
bool SetFields(std::string_view args, std::vector<std::string>& fields) {
  args = Trim(args);
  // The test form "=?" does not count as a set, so handlers that take only sets refuse it.
  if (args.empty() || args.front() != '=' || Trim(args.substr(1)) == "?") return false;
  args.remove_prefix(1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = args.find(',', start);
    // Empty fields are kept: "=1,,2" gives three fields and "=" gives one empty one, so a true
    // result means at least one field. Quotes stay in the text and do not protect a comma.
    fields.emplace_back(Trim(args.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

bool Int(const std::string& text, int min, int max, int& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // out is written before the range is tested, so its value counts only when the result is true.
  // The whole text must be the number: "12x" fails.
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= min && out <= max;
}

// All fields as numbers within [min, max].
bool Ints(const std::vector<std::string>& fields, std::size_t from, std::size_t count, int min, int max,
          std::vector<int>& out) {
  // Values are appended to out, and a failure midway leaves the earlier ones there, so callers
  // pass an empty vector and drop it on false.
  if (fields.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    int v = 0;
    if (!Int(fields[i], min, max, v)) return false;
    out.push_back(v);
  }
  return true;
}

bool IsArgsQuery(std::string_view args) { return Trim(args) == "?"; }

// rat is 4 in the LTE start check and 7 in the NR one; the bands come from the model's list for
// that number.
bool HasBand(int rat, int band) {
  for (int b : RfTxPowerBands(rat))
    if (b == band) return true;
  return false;
}

AtResult Bad() { return AtResult::CmeError(kCmeIncorrectParameters); }

// Uplink ranges: UARFCNs for UMTS, kHz for LTE and NR.
struct Range {
  int band;
  // The users treat the ends differently: the UMTS check refuses both end values, the LTE and NR
  // checks accept them.
  long long low, high;
};
const std::vector<Range>& UmtsRanges() {
  static const std::vector<Range> r{{1, 9612, 9888}, {2, 9262, 9538}, {4, 1312, 1513}, {5, 4132, 4233}, {8, 2712, 2863}};
  return r;
}
const std::vector<Range>& UplinkRanges() {
  static const std::vector<Range> r{
      {1, 1920000, 1980000}, {2, 1850000, 1910000}, {3, 1710000, 1785000}, {4, 1710000, 1755000}, {5, 824000, 849000},
      {7, 2500000, 2570000}, {8, 880000, 915000},   {12, 699000, 716000},  {13, 777000, 787000},  {14, 788000, 798000},
      {17, 704000, 716000},  {18, 815000, 830000},  {19, 830000, 845000},  {20, 832000, 862000},  {25, 1850000, 1915000},
      {26, 814000, 849000},  {28, 703000, 748000},  {30, 2305000, 2315000}, {34, 2010000, 2025000}, {38, 2570000, 2620000},
      {39, 1880000, 1920000}, {40, 2300000, 2400000}, {41, 2496000, 2690000}, {42, 3400000, 3600000},
      {43, 3600000, 3800000}, {48, 3550000, 3700000}, {66, 1710000, 1780000}, {71, 663000, 698000},
      {77, 3300000, 4200000}, {78, 3300000, 3800000}, {79, 4400000, 5000000}};
  return r;
}
// The result points into the list passed in, so that list must outlive it; the two static tables
// do. Null means the band has no entry.
const Range* FindRange(const std::vector<Range>& ranges, int band) {
  for (const Range& r : ranges)
    if (r.band == band) return &r;
  return nullptr;
}

// Only the listed widths pass: 60000 and 80000 do, 70000 does not.
bool IsNrBandwidthKhz(int khz) {
  for (int v : {1400, 3000, 5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000, 45000, 50000, 60000, 80000, 90000,
                100000})
    if (v == khz) return true;
  return false;
}

int NrAntBandCode(int band) {
  switch (band) {
    case 41: return 12;
    case 77: return 16;
    case 78: return 17;
    case 79: return 18;
    default: return -1;
  }
}
// Inverts NrAntBandCode by trying its four bands, so code 17 gives 78 and an unknown code gives
// -1. A band added there must join this list as well.
int NrAntBandOfCode(int code) {
  for (int band : {41, 77, 78, 79})
    if (NrAntBandCode(band) == code) return band;
  return -1;
}

// Digits are put in front, lowest first: 232 gives 8, then E, hence "E8". The do loop makes 0 come
// out as "0". A negative value would index outside the digits.
std::string Hex(int value) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value > 0);
  return out;
}

// Lists bands and powers in the same order, so the nth value belongs to the nth band; a band
// without a stored power shows 0. The at call throws if the model has no table for rat.
std::string PowerList(const RfModel& rf, int rat) {
  std::string bands, values;
  for (int band : RfTxPowerBands(rat)) {
    bands += (bands.empty() ? "" : ",") + std::to_string(band);
    const auto& table = rf.txPower.at(rat);
    const auto it = table.find(band);
    values += (values.empty() ? "" : ",") + std::to_string(it == table.end() ? 0 : it->second);
  }
  return "+EFMAXPWR: " + std::to_string(rat) + ",(" + bands + "),(" + values + ")";
}

// Sets the band's current power; the checks of both write commands.
AtResult SetTxPower(RfModel& rf, const std::string& ratText, const std::string& bandText, const std::string& valueText) {
  int rat = 0, band = 0, value = 0;
  // Int narrows the number to 1 to 7, then only 1, 4 and 7 remain. The order matters, as both the
  // band list and the power limit below depend on rat.
  if (!Int(ratText, 1, 7, rat) || (rat != 1 && rat != 4 && rat != 7)) return Bad();
  if (!Int(bandText, 1, 255, band) || !HasBand(rat, band)) return Bad();
  // A value of 210 is refused for rat 1 but accepted for 4 and 7.
  if (!Int(valueText, 0, rat == 1 ? 200 : 232, value)) return Bad();
  rf.txPower[rat][band] = value;
  return AtResult::Ok();
}

// The number of fields and the leading ones choose the form: two stops, a UMTS start and an LTE
// start. Any other shape is a parameter error.
AtResult ErfTx(ModuleState& m, const std::vector<std::string>& f) {
  RfModel& rf = m.rf;
  std::vector<int> v;
  // Both stop forms succeed even when no test runs, and neither asks for the test state.
  if (f.size() == 2 && f[0] == "0" && f[1] == "1") {
    rf.testRunning = false;
    return AtResult::Ok();
  }
  if (f.size() == 3 && f[0] == "6" && f[1] == "0" && f[2] == "0") {
    rf.testRunning = false;
    return AtResult::Ok();
  }
  if (f.size() == 5 && f[0] == "0" && f[1] == "0") {  // UMTS start
    int band = 0, channel = 0, power = 0;
    if (!Int(f[2], 1, 8, band) || !FindRange(UmtsRanges(), band)) return Bad();
    // The lookup cannot be null here, as the line above has just tested it.
    const Range& r = *FindRange(UmtsRanges(), band);
    // Both ends are excluded: for band 1 the channels 9613 to 9887 pass, 9612 and 9888 do not.
    if (!Int(f[3], 0, 65535, channel) || channel <= r.low || channel >= r.high) return Bad();
    if (!Int(f[4], 0, 26, power)) return Bad();
    if (!rf.testState) return AtResult::CmeError(kCmeNotAllowed);
    rf.testRunning = true;
    return AtResult::Ok();
  }
  if ((f.size() == 16 || f.size() == 13) && f[0] == "6" && f[1] == "0" && f[2] == "1") {  // LTE start
    int band = 0, bw = 0, freq = 0;
    if (!Int(f[3], 1, 255, band) || !HasBand(4, band)) return Bad();
    if (!Int(f[4], 0, 11, bw) || !Int(f[5], 0, 1000000, freq)) return Bad();
    const Range* r = FindRange(UplinkRanges(), band);
    // The field counts in units of 100 kHz and the table in kHz: for band 3, 17100 becomes 1710000
    // and just passes. 100LL matches the table's long long.
    if (!r || freq * 100LL < r->low || freq * 100LL > r->high) return Bad();
    // A band in either group needs three more fields for its duplex mode; one outside both takes
    // the short form of 13.
    const bool fdd = (band >= 1 && band <= 32) || band == 66 || band == 71;
    const bool tdd = band >= 33 && band <= 53;
    std::size_t at = 6;
    if (fdd || tdd) {
      // Fields 6 to 8 must read 1,0,0 for FDD and 0,1,4 for TDD. The seven common fields then
      // start at 9 instead of 6, which makes 16 or 13 in total.
      if (f.size() != 16 || f[6] != (fdd ? "1" : "0") || f[7] != (fdd ? "0" : "1") || f[8] != (fdd ? "0" : "4"))
        return Bad();
      at = 9;
    } else if (f.size() != 13) {
      return Bad();
    }
    int firstRb = 0, rbs = 0, mod = 0, power = 0, one = 0, a1 = 0, a2 = 0;
    if (!Int(f[at], 0, 273, firstRb) || !Int(f[at + 1], 0, 273, rbs) || !Int(f[at + 2], 0, 3, mod) ||
        !Int(f[at + 3], 0, 26, power) || !Int(f[at + 4], 1, 1, one) || !Int(f[at + 5], 0, 4, a1) ||
        !Int(f[at + 6], 0, 4, a2))
      return Bad();
    if (!rf.testState) return AtResult::CmeError(kCmeNotAllowed);
    rf.testRunning = true;
    return AtResult::Ok();
  }
  return Bad();
}

// Accepts three forms, and the quoted names are compared with their quotes because SetFields
// leaves them in.
AtResult Egmc(ModuleState& m, const std::vector<std::string>& f) {
  RfModel& rf = m.rf;
  // This form is only checked; it changes nothing in the model.
  if (f.size() == 5 && f[0] == "1" && f[1] == "\"NrForceTxRx\"" && f[2] == "1" && f[4] == "1") {
    int a = 0;
    return Int(f[3], 0, 4, a) ? AtResult::Ok() : Bad();
  }
  if (f.size() == 3 && f[0] == "1" && f[1] == "\"NrForcedTx\"" && f[2] == "0") {
    rf.testRunning = false;
    return AtResult::Ok();
  }
  if (f.size() == 12 && f[0] == "1" && f[1] == "\"NrForcedTx\"" && f[2] == "1" && f[11] == "1") {
    int band = 0, bw = 0, freq = 0, firstRb = 0, rbs = 0, mod = 0, scs = 0, power = 0;
    if (!Int(f[3], 1, 255, band) || !HasBand(7, band)) return Bad();
    if (!Int(f[4], 0, 100000, bw) || !IsNrBandwidthKhz(bw)) return Bad();
    const Range* r = FindRange(UplinkRanges(), band);
    // Unlike the LTE start, the frequency is already in kHz and is compared with the table as it
    // stands.
    if (!Int(f[5], 0, 100000000, freq) || !r || freq < r->low || freq > r->high) return Bad();
    if (!Int(f[6], 0, 273, firstRb) || !Int(f[7], 0, 273, rbs) || !Int(f[8], 0, 8, mod) || !Int(f[9], 0, 4, scs) ||
        !Int(f[10], 0, 26, power))
      return Bad();
    if (m.fields.functionality != 4) return AtResult::CmeError(kCmeNotAllowed);
    rf.testRunning = true;
    return AtResult::Ok();
  }
  return Bad();
}

}  // namespace

void RegisterRfCommands(CommandTable& table) {
  table.Register("at+gtlhor", [](AtContext& ctx, std::string_view args) {
    std::vector<std::string> f;
    if (!SetFields(args, f) || f.size() != 3 || f[0] != "1" || f[1] != "0") return Bad();
    const std::string& v = f[2];
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    // Takes two characters in quotes, the first 0 to 6 and the second a hex digit, such as "3F".
    // The size test comes first so that the indexes after it exist.
    if (v.size() != 4 || v.front() != '"' || v.back() != '"' || v[1] < '0' || v[1] > '6' || !hex(v[2])) return Bad();
    ctx.module.rf.rxChains = v.substr(1, 2);
    return AtResult::Ok();
  });

  table.Register("AT+GTRXPATHEN", [](AtContext& ctx, std::string_view args) {
    RfModel& rf = ctx.module.rf;
    // The query reports only the rat that was set last, with its mask.
    if (IsArgsQuery(args))
      return AtResult::Ok({"+GTRXPATHEN: " + std::to_string(rf.rxPathLastRat) + "," +
                           std::to_string(rf.rxPathMask[rf.rxPathLastRat])});
    std::vector<std::string> f;
    int rat = 0, mask = 0;
    if (!SetFields(args, f) || f.size() != 2 || !Int(f[0], 1, 15, rat) || !Int(f[1], 1, 15, mask)) return Bad();
    // A mask is one of the four single bits or all of them, 15; combinations such as 3 are
    // refused. For rat 1 the next check also rules out 4 and 8, leaving 1, 2 and 15.
    if ((rat != 1 && rat != 3 && rat != 15) || (mask != 1 && mask != 2 && mask != 4 && mask != 8 && mask != 15))
      return Bad();
    if (rat == 1 && (mask == 4 || mask == 8)) return Bad();
    rf.rxPathMask[rat] = mask;
    rf.rxPathLastRat = rat;
    return AtResult::Ok();
  });

  table.Register("AT+EMCFC", [](AtContext&, std::string_view args) {
    std::vector<std::string> f;
    if (!SetFields(args, f)) return Bad();
    // "10,1,1,1,<item>,"<n>"" and the two trailing empty fields the page adds.
    if (f.size() == 8 && f[6].empty() && f[7].empty()) f.resize(6);
    if (f.size() != 6 || f[0] != "10" || f[1] != "1" || f[2] != "1" || f[3] != "1") return Bad();
    const std::string& quoted = f[5];
    int n = 0;
    if (quoted.size() < 3 || quoted.front() != '"' || quoted.back() != '"' ||
        !Int(quoted.substr(1, quoted.size() - 2), 0, 30, n))
      return Bad();
    int rat = 0;
    // The item number selects which rat's band list the index n applies to.
    if (f[4] == "100050") rat = 1;
    else if (f[4] == "100048") rat = 4;
    else if (f[4] == "100049") rat = 7;
    else return Bad();
    const std::vector<int>& bands = RfTxPowerBands(rat);
    // n is a position in the band list, not a band number: 0 means the first band.
    if (static_cast<std::size_t>(n) >= bands.size()) return Bad();
    // Reports the default power, so a value stored by SetTxPower does not show here. A default of
    // 230 would give "E6" with the length 2 before it.
    const std::string hex = Hex(RfDefaultPower(rat, bands[static_cast<std::size_t>(n)]));
    return AtResult::Ok({"+EMCFC: 10,1,1,1," + std::to_string(hex.size()) + ",\"" + hex + "\""});
  });

  table.Register("AT+EFMAXPWR", [](AtContext& ctx, std::string_view args) {
    RfModel& rf = ctx.module.rf;
    if (IsArgsQuery(args)) return AtResult::Ok({PowerList(rf, 1), PowerList(rf, 4), PowerList(rf, 7)});
    std::vector<std::string> f;
    // Fields 1 and 4 are fixed; the rat, band and value sit at 0, 2 and 3.
    if (!SetFields(args, f) || f.size() != 5 || f[1] != "1" || f[4] != "0") return Bad();
    return SetTxPower(rf, f[0], f[2], f[3]);
  });

  table.Register("AT+GTTXPWR", [](AtContext& ctx, std::string_view args) {
    std::vector<std::string> f;
    if (!SetFields(args, f) || f.size() != 3) return Bad();
    // Writes the same store as AT+EFMAXPWR, whose query therefore shows the new value.
    return SetTxPower(ctx.module.rf, f[0], f[1], f[2]);
  });

  table.Register("AT+GTTXRTPO", [](AtContext& ctx, std::string_view args) {
    RfModel& rf = ctx.module.rf;
    if (IsArgsQuery(args)) {
      if (!rf.forcedTx) return AtResult::Ok({"+GTTXRTPO: 0"});
      std::string line = "+GTTXRTPO: 1";
      // The values follow in their stored order: rat, band, channel, power, ant.
      for (int v : rf.forcedTxValues) line += "," + std::to_string(v);
      return AtResult::Ok({line});
    }
    std::vector<std::string> f;
    int mode = 0, rat = 0;
    if (!SetFields(args, f) || f.empty() || !Int(f[0], 0, 2, mode)) return Bad();
    if (f.size() < 2 || !Int(f[1], 1, 7, rat) || (rat != 1 && rat != 4 && rat != 7)) return Bad();
    if (mode == 0) {
      if (f.size() != 2) return Bad();
      // Only the rat that is transmitting can be stopped, and it is the first stored value. Naming
      // another still answers OK and leaves the transmission running.
      if (rf.forcedTx && !rf.forcedTxValues.empty() && rf.forcedTxValues[0] == rat) {
        rf.forcedTx = false;
        rf.forcedTxValues.clear();
      }
      return AtResult::Ok();
    }
    std::vector<int> v;
    int band = 0, channel = 0, power = 0, ant = 0;
    // ant may be 0, 2, 3 or 4.
    if (f.size() != 6 || !Int(f[2], 1, 255, band) || !HasBand(rat, band) || !Int(f[3], 0, 10000000, channel) ||
        !Int(f[4], 0, 23, power) || !Int(f[5], 0, 4, ant) || ant == 1)
      return Bad();
    // Rat 7 needs functionality level 4, the other two need level 0.
    const int needed = rat == 7 ? 4 : 0;
    if (ctx.module.fields.functionality != needed) return AtResult::CmeError(kCmeNotAllowed);
    // Mode 2 passes the same checks and answers OK, but stores nothing.
    if (mode == 1) {
      rf.forcedTx = true;
      rf.forcedTxValues = {rat, band, channel, power, ant};
    }
    return AtResult::Ok();
  });

  // Each of these accepts one fixed argument list and changes nothing. The fields are joined again
  // after trimming, so "= 6, 4" still equals "6,4".
  for (const char* name : {"AT+EWMPOLICY", "AT+ECSRA", "AT+ERAT"}) {
    const std::string expected = std::string(name) == "AT+EWMPOLICY" ? "0"
                                 : std::string(name) == "AT+ECSRA"   ? "2,1,0,1,1,0"
                                                                     : "6,4";
    // expected is captured by value because the loop's string is gone by the time the handler
    // runs.
    table.Register(name, [expected](AtContext&, std::string_view args) {
      std::vector<std::string> f;
      if (!SetFields(args, f)) return Bad();
      std::string joined;
      for (std::size_t i = 0; i < f.size(); ++i) joined += (i ? "," : "") + f[i];
      return joined == expected ? AtResult::Ok() : Bad();
    });
  }

  table.Register("AT+EFUN", [](AtContext& ctx, std::string_view args) {
    std::vector<std::string> f;
    int v = 0;
    if (!SetFields(args, f) || f.size() != 1 || !Int(f[0], 0, 1, v)) return Bad();
    // 0 enters the RF test state and 1 leaves it, which also ends a running test.
    ctx.module.rf.testState = v == 0;
    if (v == 1) ctx.module.rf.testRunning = false;
    return AtResult::Ok();
  });

  // Only the arguments are checked; no state changes.
  table.Register("AT+ETXANT", [](AtContext&, std::string_view args) {
    std::vector<std::string> f;
    int a = 0;
    if (!SetFields(args, f) || f.size() != 5 || f[0] != "1" || f[1] != "2" || !Int(f[2], 0, 4, a) || f[3] != "0" ||
        f[4] != "0")
      return Bad();
    return AtResult::Ok();
  });

  table.Register("AT+ERFTX", [](AtContext& ctx, std::string_view args) {
    std::vector<std::string> f;
    if (!SetFields(args, f)) return Bad();
    AtResult result = ErfTx(ctx.module, f);
    // Only an accepted start is recorded: a stop clears testRunning and has at most three fields.
    // The text is kept as received, apart from the blanks around it.
    if (result.final == FinalCode::kOk && ctx.module.rf.testRunning && f.size() > 3)
      ctx.module.rf.lastStart = "AT+ERFTX=" + std::string(Trim(Trim(args).substr(1)));
    return result;
  });

  table.Register("AT+EGMC", [](AtContext& ctx, std::string_view args) {
    std::vector<std::string> f;
    if (!SetFields(args, f)) return Bad();
    AtResult result = Egmc(ctx.module, f);
    // Twelve fields occur only in the start form; the other accepted forms have five and three.
    if (result.final == FinalCode::kOk && f.size() == 12)
      ctx.module.rf.lastStart = "AT+EGMC=" + std::string(Trim(Trim(args).substr(1)));
    return result;
  });

  table.Register("AT+GTNRANTSTATE", [](AtContext& ctx, std::string_view args) {
    RfModel& rf = ctx.module.rf;
    std::vector<std::string> f;
    int op = 0, code = 0;
    if (!SetFields(args, f) || f.empty() || !Int(f[0], 0, 1, op)) return Bad();
    if (f.size() < 2 || !Int(f[1], 0, 255, code) || NrAntBandOfCode(code) < 0) return Bad();
    const int band = NrAntBandOfCode(code);
    // Op 0 reads nrAntLive while op 1 writes nrAntNv, so a write alone does not change what the
    // next read returns.
    if (op == 0) {
      if (f.size() != 2) return Bad();
      return AtResult::Ok({"+GTNRANTSTATE: " + std::to_string(code) + "," + std::to_string(rf.nrAntLive[band])});
    }
    int b = 0, state = 0;
    // The band is given twice, as a code and as a number, and both must agree: code 17 goes with
    // 78. State 1 is refused.
    if (f.size() != 5 || !Int(f[2], 0, 255, b) || b != band || !Int(f[3], 0, 4, state) || state == 1 || f[4] != "1")
      return Bad();
    rf.nrAntNv[band] = state;
    return AtResult::Ok();
  });

  // The functionality levels gain 15, a reboot about 200 ms after the
  // answer; every level ends the RF test state.
  const AtHandler* cfun = table.Find("AT+CFUN");
  // A copy is needed because Register below puts the new handler under the same name; looking it
  // up later would find the wrapper itself.
  const AtHandler previous = cfun ? *cfun : AtHandler();
  table.Register("AT+CFUN", [previous](AtContext& ctx, std::string_view args) {
    std::vector<std::string> f;
    const bool isSet = SetFields(args, f);
    // Level 15 is answered here and never reaches the previous handler.
    if (isSet && f.size() == 1 && f[0] == "15") {
      ctx.module.rf.testState = false;
      ctx.module.rf.testRunning = false;
      ctx.module.rf.rebootPending = true;
      // The callback may be unset; rebootPending then is the only trace of the request.
      if (ctx.module.requestReboot) ctx.module.requestReboot();
      return AtResult::Ok();
    }
    AtResult result = previous ? previous(ctx, args) : AtResult::Error();
    // A query or a refused level leaves the RF test state alone.
    if (isSet && result.final == FinalCode::kOk) {
      ctx.module.rf.testState = false;
      ctx.module.rf.testRunning = false;
    }
    return result;
  });
}

void RegisterTunerCommands(CommandTable& table) {
  // One row per command that holds a single number from 0 to max; value names the RfModel member,
  // so one handler body serves all rows.
  struct Single {
    const char* name;
    int RfModel::*value;
    int max;
  };
  for (const Single& s : {Single{"AT+GTANTCTRLMODE", &RfModel::controlMode, 2}, Single{"AT+GTANTTUNEMODE", &RfModel::tuneMode, 3},
                          Single{"AT+GTANTPROFILE", &RfModel::profile, 7}}) {
    // Skipping three characters drops "AT+": AT+GTANTPROFILE answers with "+GTANTPROFILE: ".
    const std::string prefix = std::string("+") + (s.name + 3) + ": ";
    // The row is copied into the handler, since the loop's list ends with the loop.
    table.Register(s.name, [s, prefix](AtContext& ctx, std::string_view args) {
      if (IsArgsQuery(args)) return AtResult::Ok({prefix + std::to_string(ctx.module.rf.*s.value)});
      std::vector<std::string> f;
      int v = 0;
      if (!SetFields(args, f) || f.size() != 1 || !Int(f[0], 0, s.max, v)) return Bad();
      ctx.module.rf.*s.value = v;
      return AtResult::Ok();
    });
  }
  // The same scheme for commands that hold a list of numbers.
  struct Several {
    const char* name;
    std::vector<int> RfModel::*values;
    int max;
  };
  for (const Several& s : {Several{"AT+GTANTGPOCFG", &RfModel::gpo, 1}, Several{"AT+GTANTTUNERCFG", &RfModel::tunerCfg, 255}}) {
    const std::string prefix = std::string("+") + (s.name + 3) + ": ";
    table.Register(s.name, [s, prefix](AtContext& ctx, std::string_view args) {
      std::vector<int>& values = ctx.module.rf.*s.values;
      if (IsArgsQuery(args)) {
        std::string line = prefix;
        for (std::size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + std::to_string(values[i]);
        return AtResult::Ok({line});
      }
      std::vector<std::string> f;
      std::vector<int> v;
      // The field count must equal the current length, so a set never resizes the list. Parsing
      // into v first keeps the old values when a later field is wrong.
      if (!SetFields(args, f) || f.size() != values.size() || !Ints(f, 0, f.size(), 0, s.max, v)) return Bad();
      values = v;
      return AtResult::Ok();
    });
  }

  // The query and the two-value set join the network page's antenna table
  // query (three values), which keeps its answers.
  const AtHandler* mipi = table.Find("AT+GTANTMIPICFG");
  // Copied before the name is registered anew, as with AT+CFUN; it stays empty if nothing was
  // registered earlier.
  const AtHandler table3 = mipi ? *mipi : AtHandler();
  table.Register("AT+GTANTMIPICFG", [table3](AtContext& ctx, std::string_view args) {
    std::vector<std::string>& cfg = ctx.module.rf.mipiCfg;
    // cfg must already hold two entries, as both are read without a check.
    if (IsArgsQuery(args)) return AtResult::Ok({"+GTANTMIPICFG: " + cfg[0] + "," + cfg[1]});
    std::vector<std::string> f;
    if (SetFields(args, f) && f.size() == 2) {
      int first = 0;
      // Takes 0x or 0X and one to four hex digits: "0x1F" passes, "0x" and "0x12345" do not.
      const bool hexValue = f[1].size() >= 3 && f[1].size() <= 6 && (f[1].rfind("0x", 0) == 0 || f[1].rfind("0X", 0) == 0) &&
                            f[1].find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
      if (!Int(f[0], 0, 255, first) || !hexValue) return Bad();
      cfg = {f[0], f[1]};
      return AtResult::Ok();
    }
    // Any other number of values goes to the earlier handler, or is a parameter error without one.
    return table3 ? table3(ctx, args) : Bad();
  });

  table.Register("AT+GTANTTUNINGEN", [](AtContext& ctx, std::string_view args) {
    std::vector<std::string> f;
    int v = 0;
    // There is no query form: "?" is not a set and is refused here.
    if (!SetFields(args, f) || f.size() != 1 || !Int(f[0], 0, 1, v)) return Bad();
    ctx.module.rf.tuningPower = v;
    return AtResult::Ok();
  });
}

}  // namespace sim
