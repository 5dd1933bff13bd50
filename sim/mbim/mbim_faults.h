// Faults a test orders on the MBIM function's completions, per target:
// "any", "basic" (basic connect), "attunnel", "trace", "usb", "fwupdate",
// "tools", "atservice" (the AT device service) or "devmode" (the device-mode
// service). A completion is delayed by the first matching delay, dropped
// while a matching drop count lasts, answered with a failure status while a
// matching failure count lasts, has its data cut short while a cut lasts and
// carries a wrong transaction id while a wrong-id count lasts.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "mbn/mbim_uuid.h"

namespace sim {

struct MbimTargetFaults {
  int delayMs = 0;
  int dropCount = 0;
  std::uint32_t failStatus = 0;
  int failCount = 0;
  int cutBytes = 0;    // answers cut to this many bytes ...
  int cutCount = 0;    // ... while this lasts
  int wrongIdCount = 0;  // completions under an id the host never used
};

class MbimFaults {
 public:
  static bool KnownTarget(const std::string& target);
  MbimTargetFaults& For(const std::string& target) { return targets_[target]; }

  // What happens to one completion of `service` (counts are used up).
  struct Decision {
    bool drop = false;
    std::optional<std::uint32_t> failStatus;
    std::chrono::milliseconds delay{0};
    std::optional<std::size_t> cutTo;
    bool wrongId = false;
  };
  Decision Decide(const mbim::Uuid& service);
  void Clear() { targets_.clear(); }

  // Largest COMMAND_DONE transfer; 0 leaves the host's own size.
  std::uint32_t fragmentSize = 0;

 private:
  std::map<std::string, MbimTargetFaults> targets_;
};

// The target name of a service ("basic", "attunnel", ...), "other" if none.
std::string TargetOf(const mbim::Uuid& service);

}  // namespace sim
