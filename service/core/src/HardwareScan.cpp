/*
 * Asks Plug and Play to look for changed hardware by re-enumerating the device tree from its root,
 * and returns false with a log line when either configuration manager call fails.
 */
#include "service/DeviceMonitor.h"
#include "service/ServiceLog.h"

bool DeviceMonitor::ScanForHardwareChanges() {
  constexpr const char* kName = "DeviceMonitor::ScanForHardwareChanges";
  VyxLog("%s: ++\n", kName);
  DEVINST root = 0;
  CONFIGRET cr = CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL);
  if (cr != CR_SUCCESS) {
    VyxLog("%s: CM_Locate_DevNode failed: %x\n", kName, cr);
    return false;
  }
  cr = CM_Reenumerate_DevNode(root, CM_REENUMERATE_NORMAL);
  if (cr != CR_SUCCESS) {
    VyxLog("%s: CM_Reenumerate_DevNode failed: %x\n", kName, cr);
    return false;
  }
  VyxLog("%s: --\n", kName);
  return true;
}
