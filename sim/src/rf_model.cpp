/*
 * Holds the simulated radio settings: transmit power by RAT code and band, forced transmission,
 * test mode, receive paths, NR antenna states and tuner values. Default() builds the starting
 * model, SetRfStateValue() changes a live antenna state, and AfterReboot() drops what does not
 * outlast a restart. Describe() turns the whole model into text items.
 */
#include "sim/rf_model.h"

#include <charconv>

namespace sim {

namespace {

std::string Join(const std::vector<int>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + std::to_string(values[i]);
  return out;
}

}  // namespace

// The lists are static, so the returned reference stays valid for the whole run. An unknown code
// yields an empty list, and loops over it do nothing.
const std::vector<int>& RfTxPowerBands(int ratCode) {
  static const std::vector<int> umts{1, 2, 4, 5, 8};
  static const std::vector<int> lte{1,  2,  3,  4,  5,  7,  8,  12, 13, 14, 17, 18, 19, 20, 25, 26,
                                    28, 29, 30, 32, 34, 38, 39, 40, 41, 42, 43, 46, 48, 66, 71};
  static const std::vector<int> nr{1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79};
  static const std::vector<int> none;
  switch (ratCode) {
    case 1: return umts;
    case 4: return lte;
    case 7: return nr;
    default: return none;
  }
}

// Computed from the arguments alone, without reading a model or checking the band against the
// list. RfDefaultPower(4, 3) gives 184, although Default() stores 176 for that pair.
int RfDefaultPower(int ratCode, int band) {
  if (ratCode == 1) return 192;
  if (ratCode == 4) return band == 41 ? 208 : 184;
  return band == 41 || band == 77 || band == 78 || band == 79 ? 208 : 184;
}

RfModel RfModel::Default() {
  RfModel rf;
  // Zero keeps the band in the table, but Describe() prints nonzero values only.
  for (int rat : {1, 4, 7})
    for (int band : RfTxPowerBands(rat)) rf.txPower[rat][band] = 0;
  rf.txPower[1][1] = 192;
  rf.txPower[4][3] = 176;
  rf.txPower[7][78] = 200;
  for (int band : {41, 77, 78, 79}) rf.nrAntLive[band] = rf.nrAntNv[band] = 2;
  return rf;
}

void RfModel::AfterReboot() {
  forcedTx = false;
  forcedTxValues.clear();
  testState = false;
  testRunning = false;
  rebootPending = false;
  // Live states changed through SetRfStateValue() are lost here: band 78 set to 4 falls back to 2
  // if its NV value is still 2.
  nrAntLive = nrAntNv;
}

std::vector<std::string> RfModel::Describe() const {
  std::vector<std::string> items;
  items.push_back("rxchains " + (rxChains.empty() ? std::string("-") : rxChains));
  std::string paths = "rxpath";
  for (const auto& [rat, mask] : rxPathMask) paths += " " + std::to_string(rat) + ":" + std::to_string(mask);
  items.push_back(paths + " last " + std::to_string(rxPathLastRat));
  for (const auto& [rat, bands] : txPower) {
    std::string line = "txpower " + std::to_string(rat);
    for (const auto& [band, value] : bands)
      if (value != 0) line += " " + std::to_string(band) + ":" + std::to_string(value);
    items.push_back(line);
  }
  items.push_back("forcedtx " + (forcedTx ? Join(forcedTxValues) : std::string("off")));
  items.push_back(std::string("testmode ") + (testState ? "on" : "off") + (testRunning ? " running" : " idle"));
  items.push_back("laststart " + (lastStart.empty() ? std::string("-") : lastStart));
  std::string ant = "nrant";
  // Each band prints as live/NV, such as 78:4/2. The at() call throws unless every live band also
  // has an NV entry, so add new bands to both maps.
  for (const auto& [band, state] : nrAntLive)
    ant += " " + std::to_string(band) + ":" + std::to_string(state) + "/" + std::to_string(nrAntNv.at(band));
  items.push_back(ant);
  items.push_back("tuner ctrlmode " + std::to_string(controlMode) + " tunemode " + std::to_string(tuneMode) +
                  " profile " + std::to_string(profile) + " gpo " + Join(gpo) + " tunercfg " + Join(tunerCfg) +
                  " mipicfg " + mipiCfg[0] + "," + mipiCfg[1] + " tuning " + std::to_string(tuningPower));
  return items;
}

std::string SetRfStateValue(RfModel& rf, const std::string& key, std::string_view value, bool& handled) {
  // With handled false the key belongs to someone else; with handled true, empty text means stored
  // and other text is the refusal.
  handled = false;
  constexpr std::string_view prefix = "ntxant";
  if (key.rfind(prefix, 0) != 0) return {};
  handled = true;
  int band = 0, state = 0;
  const std::string_view b = std::string_view(key).substr(prefix.size());
  if (b.empty() || std::from_chars(b.data(), b.data() + b.size(), band).ptr != b.data() + b.size() ||
      !rf.nrAntLive.count(band))
    return "ntxant takes a band of 41, 77, 78, 79";
  if (value.empty() || std::from_chars(value.data(), value.data() + value.size(), state).ptr != value.data() + value.size() ||
      (state != 0 && state != 2 && state != 3 && state != 4))
    return "an antenna state is 0, 2, 3 or 4";
  rf.nrAntLive[band] = state;
  return {};
}

}  // namespace sim
