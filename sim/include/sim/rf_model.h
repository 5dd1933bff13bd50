// The module's RF state as the over-the-air RF page and the antenna tuner
// page see it: RX and antenna paths, the TX power tables, forced TX, the RF
// test state, the NR TX antenna states (live and NV) and the tuner settings.
// Part of the module state, touched only by the simulator's event loop.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sim {

struct RfModel {
  // at+gtlhor: the carrier and RX mask digits, "" until set.
  std::string rxChains;
  // AT+GTRXPATHEN: mask per RAT code (1, 3, 15) and the RAT set last.
  std::map<int, int> rxPathMask{{1, 15}, {3, 15}, {15, 15}};
  int rxPathLastRat = 3;
  // Current maximum TX power per RAT code (1, 4, 7) and band; 0 not set.
  std::map<int, std::map<int, int>> txPower;
  // AT+GTTXRTPO mode 1.
  bool forcedTx = false;
  std::vector<int> forcedTxValues;  // rat, band, channel, power, antenna
  // AT+EFUN=0 until the next CFUN or AT+EFUN=1; a start runs within it.
  bool testState = false;
  bool testRunning = false;
  std::string lastStart;  // the last accepted start command
  // NR TX antenna states by band (41, 77, 78, 79).
  std::map<int, int> nrAntLive;
  std::map<int, int> nrAntNv;
  // Tuner settings, as their query answers them.
  int controlMode = 0;
  int tuneMode = 1;
  int profile = 0;
  std::vector<int> gpo{0, 0, 0, 0};
  std::vector<int> tunerCfg{2, 1, 1};
  std::vector<std::string> mipiCfg{"1", "0x1C"};
  int tuningPower = 0;
  bool rebootPending = false;  // AT+CFUN=15 answered, reboot to come

  static RfModel Default();
  // What a reboot leaves: forced TX and the test state gone, the NV antenna
  // states live.
  void AfterReboot();
  // The "show rf" items, one per entry.
  std::vector<std::string> Describe() const;
};

// The TX power table bands per RAT code, in the module's record order.
const std::vector<int>& RfTxPowerBands(int ratCode);
// The default maximum power (1/8 dBm) of a band's calibration item.
int RfDefaultPower(int ratCode, int band);

// "set ntxant<band> <state>" and the other RF keys; empty when the key is not
// an RF key (then `handled` is false), else the error text or "".
std::string SetRfStateValue(RfModel& rf, const std::string& key, std::string_view value, bool& handled);

}  // namespace sim
