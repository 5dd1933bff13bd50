/*
 * Asks the power API for the machine's capabilities, publishes in g_bModernStandby whether AoAc is
 * 1, and returns the same answer. A failed query is logged and counts as no support.
 */
#include "service/ModernStandby.h"

#include <cstring>

#include "service/PowerState.h"
#include "service/ServiceLog.h"
#include "win32/power_information.h"

bool CheckModernStandbyCapability() {
  SYSTEM_POWER_CAPABILITIES caps;
  std::memset(&caps, 0, sizeof caps);
  bool modern = false;
  const NTSTATUS status = CallNtPowerInformation(SystemPowerCapabilities, nullptr, 0, &caps, sizeof caps);
  if (status != STATUS_SUCCESS)
    VyxLog("%s: get info error: %x\n", "CheckModernStandbyCapability", static_cast<unsigned>(status));
  else
    modern = caps.AoAc == 1;
  g_bModernStandby = modern ? 1 : 0;
  VyxLog("%s: %s\n", "CheckModernStandbyCapability", modern ? "Support AOAC" : "NONE AOAC");
  return modern;
}
