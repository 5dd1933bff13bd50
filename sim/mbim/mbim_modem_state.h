// What the module's MBIM function reports about the network side and what
// the maker's extension commands changed. Touched only on the simulator's
// event loop thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace sim {

struct DualIpcItem {
  std::string name;
  std::uint32_t value = 0;
};

struct MbimModemState {
  // Basic connect (values as MBIM sends them).
  std::uint32_t readyState = 1;        // 1 initialized, 2 SIM not inserted, ...
  std::uint32_t hardwareRadio = 1;     // 0 off, 1 on
  std::uint32_t softwareRadio = 1;
  std::uint32_t registerState = 3;     // 1 deregistered, 2 searching, 3 home, 4 roaming, 5 partner, 6 denied
  std::uint32_t packetService = 2;     // 2 attached
  std::uint32_t activationState = 1;   // 1 activated, 3 deactivated
  std::uint32_t rssi = 20;             // 0-31, 99 unknown
  std::uint32_t errorRate = 99;
  std::string subscriberId = "001010123456789";
  std::string iccid = "89860012345678901234";
  std::string providerId = "00101";
  std::string providerName = "Quvenda Net";

  // The maker's extensions.
  std::uint32_t debugPorts = 0;       // DebugPortMask of the debug ports that are up
  std::uint32_t usbProfile = 0;       // ports the module brings up at its next start
  std::uint32_t bootMode = 0;
  std::uint32_t bootTimeout = 0;
  std::array<DualIpcItem, 6> dualIpc{};
  std::uint32_t dualIpcCount = 0;
  long long clockOffsetSeconds = 0;   // modem clock minus host clock
  std::array<std::uint32_t, 16> traceLevels{};  // by TraceSetCmd

  // The workbench's device services.
  bool atServiceOffered = true;                  // the AT device service is there
  std::array<std::uint32_t, 3> deviceMode{1, 0, 0};  // the device-mode answer
};

}  // namespace sim
