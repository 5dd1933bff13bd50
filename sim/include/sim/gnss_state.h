// The GNSS receiver of the simulated module: its settings (SUPL server,
// version and security, satellite systems, positioning mode), the nine
// certificate places, and the fix model. After a power-on the receiver has no
// fix for a time that depends on the aiding data it kept (deleted with
// AT+GTGPSDELAID: cold longest, then warm, then hot), with a little jitter;
// then it fixes and moves slowly east. Faults: the fix can be turned off, and
// the next epoch can carry a bad checksum or a cut sentence.
#pragma once

#include <array>
#include <chrono>
#include <random>
#include <string>

namespace sim {

struct GnssState {
  using Clock = std::chrono::steady_clock;
  enum StartMode { kCold = 0, kWarm = 1, kHot = 2 };
  enum class Corruption { kNone, kChecksum, kTruncate };
  static constexpr int kCertificatePlaces = 9;
  static constexpr int kMaxCertificateBytes = 2000;

  // AT+GTGPSCFG=<item>,<value>: 0 SUPL version, 2 satellite systems, 3 SUPL security.
  int suplVersion = 1;
  int satelliteSystems = 3;
  int suplSecurity = 0;
  int positioningMode = 0;  // AT+GTGPSEPO: 0 standalone, 1 MSB, 2 MSA
  std::string suplServer = "supl.kt590.test";
  std::string suplPort = "7275";
  std::array<std::string, kCertificatePlaces> certificates;  // Base64 bodies; empty = free

  // The fix model. The start mode is what the next power-on finds: hot unless
  // aiding data was deleted since the last power-on.
  int nextStart = kHot;
  std::array<int, 3> ttffMs{12000, 6000, 2000};  // cold, warm, hot
  Clock::time_point fixAt{};
  bool fixEnabled = true;
  Corruption corruptNext = Corruption::kNone;
  std::minstd_rand random{20261227};

  // Called when the power goes from off to on: picks the time of the first fix.
  void PowerOn(Clock::time_point now);
  bool HasFix(Clock::time_point now) const { return fixEnabled && now >= fixAt; }
  // Seconds since the first fix (0 before it).
  double SecondsFixed(Clock::time_point now) const;
};

}  // namespace sim
