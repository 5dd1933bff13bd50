// Resolves a device-node number against the device table as it is now.
#pragma once

#include "setupapi_device_row.h"
#include "win32/cfgmgr.h"

namespace win32::devices::detail {

struct DeviceNode {
  CONFIGRET status = CR_SUCCESS;  // CR_SUCCESS when the node was found
  bool root = false;
  const DeviceRow* row = nullptr;  // the node's row (any presence) unless root
};

// Finds the node in `table` (which must outlive the result).
DeviceNode ResolveNode(const DeviceTable& table, DEVINST devInst);

}  // namespace win32::devices::detail
