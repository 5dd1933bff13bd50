/*
 * Turns a device-node number into its instance id and then into a row of the caller's table, so a
 * number can outlive its device's row.
 */
#include "cfgmgr_device_node.h"

#include "cfgmgr_devnode_numbers.h"

namespace win32::devices::detail {

DeviceNode ResolveNode(const DeviceTable& table, DEVINST devInst) {
  DeviceNode node;
  if (devInst == kRootDevInst) {
    node.root = true;
    return node;
  }
  const std::optional<std::string> id = InstanceIdFor(devInst);
  if (!id) {
    node.status = CR_INVALID_DEVNODE;
    return node;
  }
  node.row = FindRow(table, *id);
  if (!node.row) node.status = CR_NO_SUCH_DEVNODE;
  return node;
}

}  // namespace win32::devices::detail
