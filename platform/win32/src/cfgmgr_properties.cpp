// Unified properties of device nodes and device interfaces.
#include <cstring>
#include <string>

#include "cfgmgr_device_node.h"
#include "cfgmgr_devnode_numbers.h"
#include "setupapi_text_buffer.h"
#include "win32/cfgmgr.h"

using namespace win32::devices;
using namespace win32::devices::detail;

namespace {

// A string property: the size protocol in bytes, the zero included.
CONFIGRET PutString(const std::string& value, DEVPROPTYPE* type, PBYTE buffer, PULONG size) {
  // An empty value counts as no value. The type stays DEVPROP_TYPE_EMPTY, as CheckArguments left
  // it, and the caller's size is unchanged.
  if (value.empty()) return CR_NO_SUCH_VALUE;
  const std::vector<wchar_t> image = StringImage<wchar_t>(value);
  const ULONG needed = static_cast<ULONG>(image.size() * sizeof(wchar_t));
  *type = DEVPROP_TYPE_STRING;
  // The size is both input and output, so the given value is read before the needed one replaces
  // it. Type and size are set even when the buffer is too small: a first call with size 0 learns
  // that "USB" needs four wide characters.
  const ULONG given = *size;
  *size = needed;
  if (!buffer || given < needed) return CR_BUFFER_SMALL;
  std::memcpy(buffer, image.data(), needed);
  return CR_SUCCESS;
}

CONFIGRET CheckArguments(const DEVPROPKEY* key, DEVPROPTYPE* type, PBYTE buffer, PULONG size, ULONG flags) {
  // A null buffer is allowed only with size 0, which is how a caller asks for the needed size.
  if (!key || !type || !size || (!buffer && *size != 0)) return CR_INVALID_POINTER;
  if (flags != 0) return CR_INVALID_FLAG;
  *type = DEVPROP_TYPE_EMPTY;
  return CR_SUCCESS;
}

}  // namespace

CONFIGRET CM_Get_DevNode_PropertyW(DEVINST devInst, const DEVPROPKEY* key, DEVPROPTYPE* type, PBYTE buffer,
                                   PULONG size, ULONG flags) {
  if (CONFIGRET cr = CheckArguments(key, type, buffer, size, flags); cr != CR_SUCCESS) return cr;
  const DeviceTable table = LoadCleanTable();
  const DeviceNode node = ResolveNode(table, devInst);
  if (node.status != CR_SUCCESS) return node.status;
  // The root has no row, so it must be answered before node.row is used.
  if (node.root) return *key == DEVPKEY_Device_InstanceId ? PutString(kRootInstanceId, type, buffer, size)
                                                           : CR_NO_SUCH_VALUE;
  // Rows outside the tree are served too, since InTree is not asked here.
  const DeviceRow& row = *node.row;
  if (*key == DEVPKEY_NAME) return PutString(DisplayNameOf(row), type, buffer, size);
  if (*key == DEVPKEY_Device_InstanceId) return PutString(row.instanceId, type, buffer, size);
  if (*key == DEVPKEY_Device_DriverVersion) return PutString(row.driverVersion, type, buffer, size);
  return CR_NO_SUCH_VALUE;
}

CONFIGRET CM_Get_Device_Interface_PropertyW(LPCWSTR deviceInterface, const DEVPROPKEY* key, DEVPROPTYPE* type,
                                            PBYTE buffer, PULONG size, ULONG flags) {
  if (!deviceInterface) return CR_INVALID_POINTER;
  if (CONFIGRET cr = CheckArguments(key, type, buffer, size, flags); cr != CR_SUCCESS) return cr;
  const std::string path = FromCallerText(deviceInterface);
  const DeviceTable table = LoadCleanTable();
  for (const DeviceRow& row : table.devices) {
    for (const DeviceInterface& iface : row.interfaces) {
      // The first interface with this path decides the result. The instance id of the device that
      // owns it is the one property offered; other keys end with CR_NO_SUCH_VALUE.
      if (!SameText(iface.path, path)) continue;
      if (*key == DEVPKEY_Device_InstanceId) return PutString(row.instanceId, type, buffer, size);
      return CR_NO_SUCH_VALUE;
    }
  }
  return CR_NO_SUCH_DEVICE_INTERFACE;
}
