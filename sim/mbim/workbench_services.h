// The two device services the workbench uses over MBIM:
//
//   AT device service  ffffffff-abca-4b11-a4e2-f2fc87f94488
//     CID 1 set    the AT command text and its terminating zero. Answer: the
//                  module's whole reply to it and a zero, from the same AT
//                  interpreter as the tunnel.
//   device mode    613A2C9F-7579-4BE2-BF30-94DC8FE47B1C
//     CID 3 query  no data. Answer 12 bytes: three u32 values, the device
//                  mode first.
//
// The AT device service can be withdrawn (a module without it): it is then
// neither listed by DEVICE_SERVICES nor answered.
#pragma once

#include <cstdint>
#include <vector>

#include "at_responder.h"
#include "extension_services.h"
#include "mbim_modem_state.h"
#include "mbn/mbim_basic_connect.h"
#include "mbn/mbim_uuid.h"

namespace sim {

extern const mbim::Uuid kAtDeviceService;
extern const mbim::Uuid kDeviceModeService;

class WorkbenchServices {
 public:
  WorkbenchServices(AtResponder& at, MbimModemState& state) : at_(at), state_(state) {}

  bool Handles(const mbim::Uuid& service) const;
  ExtensionAnswer Handle(const mbim::Uuid& service, std::uint32_t cid, std::uint32_t type, const mbim::Bytes& info);
  // The services as DEVICE_SERVICES lists them now.
  std::vector<mbim::DeviceServiceElement> Elements() const;

 private:
  AtResponder& at_;
  MbimModemState& state_;
};

}  // namespace sim
