// The maker's MBIM device services of the module, with the payloads each
// command must carry (little-endian u32 fields). A command whose payload
// breaks its layout is answered with INVALID_PARAMETERS, an unknown CID or
// command type with NO_DEVICE_SUPPORT.
//
//   AT tunnel     DA138C64-6515-4893-92B2-A1E1CA7C81CA
//     CID 1 set   1024 bytes: the command text from offset 0, at most 512
//                 bytes, ended by a zero byte when shorter; every byte after
//                 the text is zero. Answer: the module's reply text.
//   trace port    59a7f323-fe5a-4301-b185-b8ea9e6167b7
//     CID 1 set   portNum (DebugPortMask, 1 to 511), portStatus (0 off, 1 on):
//                 the ports go up or down at once. No answer data.
//     CID 1 query the same 8 bytes; answer portNum and 1 when every asked
//                 port is up, else 0.
//   USB profile   fa142322-166b-4fd9-89f0-99be90ae8e3d
//     CID 1 set   as the trace port, but the ports change at the next start.
//     CID 1 query as the trace port, against the profile for the next start.
//   firmware update 0ED374CB-F835-4474-BC11-3B3FD76F5641
//     CID 1 set   BootMode (0 normal, 1 download, 3 set time-out), Timeout.
//   tools         4ADA4962-B988-46C3-87A7-97F20F994ABB
//     CID 1 query empty; answer year, month, day, hour, minute, second.
//     CID 1 set   the same six values (a valid date and time of 1980-2099).
//     CID 2 set   count (0 to 6), then count items of 32 bytes: a name of 28
//                 bytes (NUL-terminated, one of the six dual-IPC names) and
//                 a value u32. Exactly 4 + 32 x count bytes.
//     CID 8 query TraceSetCmd (0 to 15); answer TraceSetCmd, TraceValue.
//     CID 8 set   TraceSetCmd (0 to 15), TraceValue.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "at_responder.h"
#include "mbim_modem_state.h"
#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_bytes.h"
#include "mbn/mbim_uuid.h"

namespace sim {

extern const mbim::Uuid kAtTunnelService;
extern const mbim::Uuid kTracePortService;
extern const mbim::Uuid kUsbProfileService;
extern const mbim::Uuid kFirmwareUpdateService;
extern const mbim::Uuid kToolsService;

inline constexpr std::uint32_t kAllDebugPorts = 511;

struct ExtensionAnswer {
  std::uint32_t status = 0;
  mbim::Bytes info;
};

class ExtensionServices {
 public:
  ExtensionServices(AtResponder& at, MbimModemState& state) : at_(at), state_(state) {}

  bool Handles(const mbim::Uuid& service) const;
  ExtensionAnswer Handle(const mbim::Uuid& service, std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info);
  // The services as DEVICE_SERVICES lists them.
  static std::vector<mbim::DeviceServiceElement> Elements();

  // Called when a trace-port set changes which debug ports are up.
  std::function<void(std::uint32_t ports)> onDebugPortsChanged;
  // Called after a firmware-update set was taken: the module acts on the
  // boot mode once the answer is out.
  std::function<void(std::uint32_t mode, std::uint32_t timeout)> onBootMode;

 private:
  ExtensionAnswer AtTunnel(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info);
  ExtensionAnswer PortSwitch(bool usb, std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info);
  ExtensionAnswer FirmwareUpdate(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info);
  ExtensionAnswer Tools(std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info);

  AtResponder& at_;
  MbimModemState& state_;
};

}  // namespace sim
