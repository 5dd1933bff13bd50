/*
 * Supplies the canned network answers for four presets: endc, lte, umts and none. SetNetworkPreset
 * stores the choice in the module state along with matching RAT settings and the attach flag, and
 * the functions in namespace network turn that state into response lines. In most of their
 * switches the default branch serves endc, sometimes together with other presets, so a new preset
 * would silently get those answers. The same cells appear in several answers and have to stay
 * consistent.
 */
#include "sim/network_model.h"

#include <cstdio>
#include <cstdlib>

#include "sim/module_state.h"

namespace sim {

namespace {

using Lines = std::vector<std::string>;

NetworkPreset Preset(const ModuleState& s) { return s.network; }

std::string Prefixed(const char* prefix, const std::string& line) { return std::string(prefix) + line; }

}  // namespace

// Returns an empty string on success. An unknown name returns the message before anything in the
// state has changed.
std::string SetNetworkPreset(ModuleState& state, std::string_view name) {
  if (name == "endc")
    state.network = NetworkPreset::kEndc;
  else if (name == "lte")
    state.network = NetworkPreset::kLte;
  else if (name == "umts")
    state.network = NetworkPreset::kUmts;
  else if (name == "none")
    state.network = NetworkPreset::kNone;
  else
    return "network takes endc, lte, umts or none";
  // The preset's RAT mode, preferred technologies and bands.
  FunctionState& f = state.functions;
  // The default branch covers both endc and none, so losing the network leaves the same RAT mode
  // and bands as endc; just the attach flag differs.
  switch (state.network) {
    case NetworkPreset::kLte:
      f.actMode = 2, f.act1 = -1, f.act2 = -1, f.actBands = {101, 103, 107};
      break;
    case NetworkPreset::kUmts:
      f.actMode = 1, f.act1 = 2, f.act2 = 6, f.actBands = {1, 8};
      break;
    default:
      f.actMode = 17, f.act1 = 6, f.act2 = 3, f.actBands = {101, 103, 5041, 5078};
      break;
  }
  // Without a network the packet domain is detached.
  state.fields.attached = state.network == NetworkPreset::kNone ? 0 : 1;
  return {};
}

namespace network {

// 99 and 255 stand for values that are not known. Umts fills the first four fields, lte the fifth
// and sixth, and endc the last five.
Lines Cesq(const ModuleState& s) {
  switch (Preset(s)) {
    case NetworkPreset::kLte:
      return {"+CESQ: 99,99,255,255,18,45,255,255,255"};
    case NetworkPreset::kUmts:
      return {"+CESQ: 40,0,45,30,255,255,255,255,255"};
    case NetworkPreset::kNone:
      return {"+CESQ: 99,99,255,255,255,255,255,255,255"};
    default:
      return {"+CESQ: 99,99,255,255,20,51,25,67,60"};
  }
}

// The last number is the access technology: 7 for LTE, 2 for UMTS and 13 for LTE with NR. The umts
// answer also differs in form, with manual mode and a numeric operator.
Lines Cops(const ModuleState& s) {
  switch (Preset(s)) {
    case NetworkPreset::kLte:
      return {"+COPS: 0,0,\"Simnet\",7"};
    case NetworkPreset::kUmts:
      return {"+COPS: 1,2,\"46001\",2"};
    case NetworkPreset::kNone:
      return {"+COPS: 0"};
    default:
      return {"+COPS: 0,0,\"Simnet\",13"};
  }
}

Lines Cgdcont(const ModuleState& s) {
  if (Preset(s) == NetworkPreset::kNone)
    return {"+CGDCONT: 1,\"IPV4V6\",\"cmnet\",\"0.0.0.0,0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0\",0,0,0,0",
            "+CGDCONT: 2,\"IPV6\",\"ims\",\"0.0.0.0,0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0\",0,0,0,0",
            "+CGDCONT: 3,\"IP\",\"test\",\"0.0.0.0,0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0\",0,0,0,0"};
  return {"+CGDCONT: 1,\"IPV4V6\",\"cmnet\",\"10.45.12.7,36.9.137.0.0.0.0.0.0.0.0.0.0.0.0.1\",0,0,0,0",
          "+CGDCONT: 2,\"IPV6\",\"ims\",\"0.0.0.0,36.9.137.0.0.0.0.0.0.0.0.0.0.0.0.2\",0,0,0,0",
          "+CGDCONT: 3,\"IP\",\"test\",\"0.0.0.0,0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0\",0,0,0,0"};
}

Lines Cgpaddr(const ModuleState& s, int cid) {
  const bool none = Preset(s) == NetworkPreset::kNone;
  switch (cid) {
    case 1:
      return {none ? "+CGPADDR: 1,\"0.0.0.0\",\"0:0:0:0:0:0:0:0\""
                   : "+CGPADDR: 1,\"10.45.12.7\",\"2409:8900:1A2B:3C4D:0000:0000:0000:0001\""};
    case 2:
      return {none ? "+CGPADDR: 2,\"0:0:0:0:0:0:0:0\",\"0:0:0:0:0:0:0:0\""
                   : "+CGPADDR: 2,\"2409:8900:1A2B:3C4D:0000:0000:0000:0002\","
                     "\"FE80:0000:0000:0000:0000:0000:0000:0002\""};
    case 3:
      return {"+CGPADDR: 3,\"0.0.0.0\",\"0:0:0:0:0:0:0:0\""};
    // No lines tells the AT+CGPADDR handler that the cid does not exist.
    default:
      return {};
  }
}

Lines Cireg(const ModuleState& s) {
  const NetworkPreset p = Preset(s);
  return {p == NetworkPreset::kUmts || p == NetworkPreset::kNone ? "+CIREG: 0,0" : "+CIREG: 0,1"};
}

Lines Cgcontrdp(const ModuleState& s) {
  switch (Preset(s)) {
    case NetworkPreset::kNone:
      // Unlike in Cgpaddr, empty is a valid answer here, and the command still ends in OK.
      return {};
    case NetworkPreset::kUmts:
      return {"+CGCONTRDP: 1,5,\"internet\",\"10.45.12.8.255.255.255.0\",\"10.45.12.1\",\"8.8.8.8\",\"8.8.4.4\""};
    default:
      return {"+CGCONTRDP: 0,5,\"ims.mnc001.mcc460.gprs\",\"10.45.12.8.255.255.255.0\",\"10.45.12.1\",\"8.8.8.8\","
              "\"8.8.4.4\""};
  }
}

// The channel and cell numbers repeat the serving cells of Gtccinfo, such as 1300 and 216 for LTE,
// so change both together.
Lines Edmfapp(const ModuleState& s) {
  switch (Preset(s)) {
    case NetworkPreset::kEndc:
      return {"+EDMFAPP: \"LTE PCC\",103,1300,216,0,100,100", "+EDMFAPP: \"NR PCC\",5078,627264,123,1,0,500"};
    case NetworkPreset::kLte:
      return {"+EDMFAPP: \"LTE PCC\",103,1300,216,0,100,100"};
    default:
      return {};
  }
}

// The serving cells come first and start with 1, followed by neighbours that start with 0. Line
// lengths vary: the umts serving line has 11 fields, while umtsNeighbour14 and umtsNeighbour13
// have 14 and 13. The NR lines keep an empty tenth field, which holds the later ones in place.
Lines Gtccinfo(const ModuleState& s) {
  const char* const p = "+GTCCINFO: ";
  const std::string lteServing = "1,4,460,01,5A1E,8F0B21C,1300,216,103,100,17,-90,-10";
  const std::string lteNeighbour1 = "0,4,460,01,5A1E,8F0B21D,1300,301,103,100,12,-101,-12";
  const std::string lteNeighbour2 = "0,4,460,01,5A1E,8F0B21E,1300,302,103,100,10,-104,-13";
  const std::string umtsNeighbour14 = "0,2,460,01,1A2B,0123ABC,10713,0,1,0,0,0,0,-5";
  const std::string umtsNeighbour13 = "0,2,460,01,1A2B,0123ABD,10738,0,1,0,0,0,0";
  switch (Preset(s)) {
    case NetworkPreset::kLte:
      return {Prefixed(p, lteServing), Prefixed(p, lteNeighbour1)};
    case NetworkPreset::kUmts:
      return {Prefixed(p, "1,2,460,01,1A2B,0123ABC,10700,0,1,12,0"), Prefixed(p, umtsNeighbour14)};
    case NetworkPreset::kNone:
      return {};
    default:
      return {Prefixed(p, lteServing),
              Prefixed(p, "1,9,460,1,5A1E,1A2B3C4D5,627264,123,5078,,20,-90,-11"),
              Prefixed(p, lteNeighbour1),
              Prefixed(p, lteNeighbour2),
              Prefixed(p, "0,9,460,01,5A1E,1A2B3C4D6,627264,456,5078,,15,-98,-12"),
              Prefixed(p, umtsNeighbour14),
              Prefixed(p, umtsNeighbour13)};
  }
}

Lines Gtcainfo(const ModuleState& s) {
  const NetworkPreset p = Preset(s);
  if (p == NetworkPreset::kUmts || p == NetworkPreset::kNone) return {};
  // Firmware before minor 16 reports the PCC line without its uplink bandwidth.
  Lines lines = {FirmwareMinor(s.firmware) < 16 ? "PCC:103,0,1300,100,2,1,3,2" : "PCC:103,0,1300,100,100,2,1,3,2"};
  if (p == NetworkPreset::kEndc) {
    lines.push_back("SCC:2,1,5078,0,627264,500,500,4,1,4,2");
    lines.push_back("SCC:1,1,101,0,100,75,255,2,1,255,255");
  }
  return lines;
}

// Status 1 is registered at home, 5 roaming and 2 searching. The LTE cell is the lteServing cell
// of Gtccinfo, padded here to eight digits.
Lines Creg(const ModuleState& s) {
  switch (Preset(s)) {
    case NetworkPreset::kUmts:
      return {"+CREG: 0,5"};
    case NetworkPreset::kNone:
      return {"+CREG: 0,2"};
    default:
      return {"+CREG: 2,1,\"5A1E\",\"08F0B21C\",7"};
  }
}

Lines Cgreg(const ModuleState& s) {
  switch (Preset(s)) {
    case NetworkPreset::kUmts:
      return {"+CGREG: 2,5,\"1A2B\",\"0123ABC\",2"};
    case NetworkPreset::kNone:
      return {"+CGREG: 0,4"};
    default:
      return {"+CGREG: 0,1"};
  }
}

Lines Cscon(const ModuleState& s) {
  const NetworkPreset p = Preset(s);
  return {p == NetworkPreset::kUmts || p == NetworkPreset::kNone ? "+CSCON: 0,0" : "+CSCON: 0,1"};
}

// Gives four lines, numbered 4k to 4k + 3, each with 34 pairs of band and value. The band table
// and both loops over it depend on the length 34.
Lines AntennaMipi(int i, int j, int k) {
  // The band of each row, in row order.
  static const int kBands[34] = {1,  2,  3,  4,  5,  7,  8,  12, 13, 14, 17, 18, 19, 20, 25, 26, 28,
                                 29, 30, 32, 34, 38, 39, 40, 41, 42, 43, 46, 48, 66, 71, 77, 78, 79};
  Lines lines;
  for (int p = 4 * k; p < 4 * k + 4; ++p) {
    std::string line = "+GTANTMIPICFG: " + std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(p);
    for (int r = 0; r < 34; ++r) {
      char value[8];
      // For i=1, j=2, k=1 the first line has p=4 and starts with 16 + 16 + 8 + 4 = 44, so band 1
      // gets 0x2C and band 2 gets 0x2D. The mask keeps the text at two hex digits, which fits the
      // buffer.
      std::snprintf(value, sizeof value, "0x%02X", (0x10 + 16 * i + 4 * j + p + r) & 0xFF);
      line += "," + std::to_string(kBands[r]) + "," + value;
    }
    lines.push_back(line);
  }
  return lines;
}

// Reads the number between the last two dots, so "89590.1000.00.29.20.00" gives 20. With a single
// dot it is the part before it, and without a dot the result is 0.
int FirmwareMinor(const std::string& firmware) {
  const std::size_t last = firmware.rfind('.');
  // A dot at position 0 must stop here, since last - 1 would wrap around.
  if (last == std::string::npos || last == 0) return 0;
  const std::size_t before = firmware.rfind('.', last - 1);
  const std::size_t start = before == std::string::npos ? 0 : before + 1;
  return std::atoi(firmware.substr(start, last - start).c_str());
}

}  // namespace network

}  // namespace sim
