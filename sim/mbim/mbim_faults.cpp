/*
 * Turns the fault counts ordered per target into a decision for one completion, looking first
 * under the service's own name from TargetOf and then under "any", and uses up the counts it
 * applies.
 */
#include "mbim_faults.h"

#include "extension_services.h"
#include "workbench_services.h"

namespace sim {

bool MbimFaults::KnownTarget(const std::string& t) {
  return t == "any" || t == "basic" || t == "attunnel" || t == "trace" || t == "usb" || t == "fwupdate" ||
         t == "tools" ||
         t == "atservice" || t == "devmode";
}

std::string TargetOf(const mbim::Uuid& s) {
  if (s == mbim::kBasicConnect) return "basic";
  if (s == kAtTunnelService) return "attunnel";
  if (s == kTracePortService) return "trace";
  if (s == kUsbProfileService) return "usb";
  if (s == kFirmwareUpdateService) return "fwupdate";
  if (s == kToolsService) return "tools";
  if (s == kAtDeviceService) return "atservice";
  if (s == kDeviceModeService) return "devmode";
  return "other";
}

MbimFaults::Decision MbimFaults::Decide(const mbim::Uuid& service) {
  Decision d;
  for (const std::string& name : {TargetOf(service), std::string("any")}) {
    auto it = targets_.find(name);
    if (it == targets_.end()) continue;
    auto& f = it->second;
    if (d.delay.count() == 0 && f.delayMs > 0) d.delay = std::chrono::milliseconds(f.delayMs);
    // With one drop ordered on "tools" and one on "any", the first tools completion uses the
    // former and the second the latter. A drop does not end the pass, so pending fail, cut and
    // wrong-id counts go down with it.
    if (!d.drop && f.dropCount > 0) {
      --f.dropCount;
      d.drop = true;
    }
    if (!d.failStatus && f.failCount > 0) {
      --f.failCount;
      d.failStatus = f.failStatus;
    }
    if (!d.cutTo && f.cutCount > 0) {
      --f.cutCount;
      d.cutTo = static_cast<std::size_t>(f.cutBytes);
    }
    if (!d.wrongId && f.wrongIdCount > 0) {
      --f.wrongIdCount;
      d.wrongId = true;
    }
  }
  return d;
}

}  // namespace sim
