// The module's configuration URL in its NVM, the security unlock that guards
// writing it, and the two-step reboot the eSIM page asks for afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sim {

struct ConfigUrlState {
  static constexpr std::size_t kMaxUrlLength = 1024;

  // The module's access code ("set accesscode <16 hex>").
  std::array<std::uint8_t, 8> accessCode = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  bool unlocked = false;     // until the next reboot
  std::string url;           // as last written
  std::string syncedUrl;     // kept over a reboot
  bool rebootArmed = false;  // at+gtcd=1

  // A reboot: the unlock and the arming end, an unsynced value is lost.
  void PowerCycle() {
    unlocked = false;
    url = syncedUrl;
    rebootArmed = false;
  }
};

}  // namespace sim
