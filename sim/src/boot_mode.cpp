// The module's answer to the firmware-update service's boot modes.
#include "sim/simulator.h"

namespace sim {

void Simulator::OnBootMode(std::uint32_t mode, std::uint32_t timeout) {
  if (mode == 3) {
    downloadWait_ = timeout;
    return;
  }
  // The answer to the set goes out first.
  loop_.After(std::chrono::milliseconds(100), [this, mode, timeout] {
    if (mode == 1) {
      const std::uint32_t wait = timeout ? timeout : downloadWait_;
      if (std::string why = download_.Enter(std::chrono::seconds(wait)); !why.empty())
        Print("download mode refused: " + why);
    } else if (download_.active()) {
      download_.Leave();
    } else {
      Reboot([](const std::string&) {});
    }
  });
}

}  // namespace sim
