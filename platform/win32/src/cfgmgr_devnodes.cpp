// Device nodes: locating them, their ids, parents and status.
#include <cstring>
#include <string>

#include "cfgmgr_device_node.h"
#include "cfgmgr_devnode_numbers.h"
#include "setupapi_text_buffer.h"
#include "win32/cfgmgr.h"
#include "win32/text.h"

using namespace win32::devices;
using namespace win32::devices::detail;

namespace {

std::wstring IdOf(const DeviceNode& node) {
  return win32::Utf8ToWide(node.root ? std::string(kRootInstanceId) : node.row->instanceId);
}

}  // namespace

// Turns an id into a number through the current table. The root is recognised before the table is
// loaded, so it needs no row there.
CONFIGRET CM_Locate_DevNodeW(PDEVINST devInst, DEVINSTID_W deviceId, ULONG flags) {
  if (!devInst) return CR_INVALID_POINTER;
  *devInst = 0;
  if (flags & ~CM_LOCATE_DEVNODE_BITS) return CR_INVALID_FLAG;
  const std::string id = FromCallerText(deviceId);
  if (id.empty() || SameText(id, kRootInstanceId)) {
    *devInst = kRootDevInst;
    return CR_SUCCESS;
  }
  // An id of exactly this length would leave no room for its terminating zero.
  if (id.size() >= MAX_DEVICE_ID_LEN) return CR_INVALID_DEVICE_ID;
  const DeviceTable table = LoadCleanTable();
  const DeviceRow* row = FindRow(table, id);
  // A row outside the tree counts as missing unless the caller asks for phantoms. The number is
  // then taken from the row's own spelling of the id, not the caller's.
  if (!row || (!InTree(*row) && !(flags & CM_LOCATE_DEVNODE_PHANTOM))) return CR_NO_SUCH_DEVNODE;
  *devInst = DevInstFor(row->instanceId);
  return CR_SUCCESS;
}

// The length counts wide characters, the terminating zero included: an id of 20 characters needs
// 21. A buffer that is too small is left untouched.
CONFIGRET CM_Get_Device_IDW(DEVINST devInst, PWSTR buffer, ULONG length, ULONG flags) {
  if (!buffer) return CR_INVALID_POINTER;
  if (flags != 0) return CR_INVALID_FLAG;
  // The table is kept in a local because node.row points into it until the id is copied.
  const DeviceTable table = LoadCleanTable();
  const DeviceNode node = ResolveNode(table, devInst);
  if (node.status != CR_SUCCESS) return node.status;
  const std::wstring id = IdOf(node);
  if (length < id.size() + 1) return CR_BUFFER_SMALL;
  std::memcpy(buffer, id.c_str(), (id.size() + 1) * sizeof(wchar_t));
  return CR_SUCCESS;
}

// Reports the length without the terminating zero, so a caller adds one for the buffer of
// CM_Get_Device_IDW.
CONFIGRET CM_Get_Device_ID_Size(PULONG length, DEVINST devInst, ULONG flags) {
  if (!length) return CR_INVALID_POINTER;
  *length = 0;
  if (flags != 0) return CR_INVALID_FLAG;
  const DeviceTable table = LoadCleanTable();
  const DeviceNode node = ResolveNode(table, devInst);
  if (node.status != CR_SUCCESS) return node.status;
  *length = static_cast<ULONG>(IdOf(node).size());
  return CR_SUCCESS;
}

CONFIGRET CM_Get_Parent(PDEVINST parent, DEVINST devInst, ULONG flags) {
  if (!parent) return CR_INVALID_POINTER;
  *parent = 0;
  if (flags != 0) return CR_INVALID_FLAG;
  const DeviceTable table = LoadCleanTable();
  const DeviceNode node = ResolveNode(table, devInst);
  if (node.status != CR_SUCCESS) return node.status;
  if (node.root) return CR_NO_SUCH_DEVNODE;
  // A row that names no parent hangs directly below the root.
  if (node.row->parent.empty()) {
    *parent = kRootDevInst;
    return CR_SUCCESS;
  }
  // A named parent needs a row of its own, but it is not checked with InTree. If the row is
  // missing, the result stays 0.
  const DeviceRow* up = FindRow(table, node.row->parent);
  if (!up) return CR_NO_SUCH_DEVNODE;
  *parent = DevInstFor(up->instanceId);
  return CR_SUCCESS;
}

CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problemNumber, DEVINST devInst, ULONG flags) {
  if (!status || !problemNumber) return CR_INVALID_POINTER;
  *status = 0;
  *problemNumber = 0;
  if (flags != 0) return CR_INVALID_FLAG;
  const DeviceTable table = LoadCleanTable();
  const DeviceNode node = ResolveNode(table, devInst);
  if (node.status != CR_SUCCESS) return node.status;
  if (node.root) {
    *status = DN_ROOT_ENUMERATED | DN_DRIVER_LOADED | DN_STARTED | DN_NT_ENUMERATOR | DN_NT_DRIVER;
    return CR_SUCCESS;
  }
  const DeviceRow& row = *node.row;
  // ResolveNode accepts rows of any presence, so a number given for a phantom gets no status here.
  if (!InTree(row)) return CR_NO_SUCH_DEVINST;
  ULONG s = DN_DISABLEABLE | DN_NT_ENUMERATOR;
  if (SameText(EnumeratorOf(row.instanceId), "USB")) s |= DN_REMOVABLE;
  // A started device keeps problem number 0; otherwise DN_HAS_PROBLEM goes together with the row's
  // code.
  if (Started(row)) {
    s |= DN_DRIVER_LOADED | DN_STARTED | DN_NT_DRIVER;
  } else {
    s |= DN_HAS_PROBLEM;
    *problemNumber = row.problemCode;
  }
  *status = s;
  return CR_SUCCESS;
}

// Checks the flags and that the node is in the tree. No scan is started: the other calls load the
// table themselves when they need it.
CONFIGRET CM_Reenumerate_DevNode(DEVINST devInst, ULONG flags) {
  if (flags & ~CM_REENUMERATE_BITS) return CR_INVALID_FLAG;
  const DeviceTable table = LoadCleanTable();
  const DeviceNode node = ResolveNode(table, devInst);
  if (node.status != CR_SUCCESS) return node.status;
  if (!node.root && !InTree(*node.row)) return CR_NO_SUCH_DEVNODE;
  return CR_SUCCESS;
}
