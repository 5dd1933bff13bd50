// Lists of device-interface paths by interface class.
#include <algorithm>
#include <string>
#include <vector>

#include "setupapi_device_row.h"
#include "setupapi_text_buffer.h"
#include "win32/cfgmgr.h"

using namespace win32::devices;
using namespace win32::devices::detail;

namespace {

// Both entry points build their list here with the same filters, so the size call and the fetch
// agree as long as the table does not change in between.
CONFIGRET BuildList(LPGUID classGuid, DEVINSTID_W deviceId, ULONG flags, std::vector<wchar_t>& out) {
  if (!classGuid) return CR_INVALID_POINTER;
  if (flags & ~CM_GET_DEVICE_INTERFACE_LIST_BITS) return CR_INVALID_FLAG;
  const std::string device = FromCallerText(deviceId);
  if (device.size() >= MAX_DEVICE_ID_LEN) return CR_INVALID_DEVICE_ID;
  const bool all = flags & CM_GET_DEVICE_INTERFACE_LIST_ALL_DEVICES;
  std::vector<std::string> paths;
  for (const DeviceRow& row : LoadCleanTable().devices) {
    // An empty device id places no limit on the devices searched.
    if (!device.empty() && !SameText(row.instanceId, device)) continue;
    // Without the all-devices flag, a device that is not started adds nothing, even if its row
    // lists interfaces.
    if (!all && !Started(row)) continue;
    // Empty paths are left out because an empty string inside a multi-string reads as the end of
    // the list.
    for (const DeviceInterface& iface : row.interfaces)
      if (!iface.path.empty() && ClassGuidOf(iface) == *classGuid) paths.push_back(iface.path);
  }
  out = MultiStringImage<wchar_t>(paths);
  return CR_SUCCESS;
}

}  // namespace

CONFIGRET CM_Get_Device_Interface_List_SizeW(PULONG length, LPGUID interfaceClassGuid, DEVINSTID_W deviceId,
                                             ULONG flags) {
  if (!length) return CR_INVALID_POINTER;
  *length = 0;
  std::vector<wchar_t> list;
  if (CONFIGRET cr = BuildList(interfaceClassGuid, deviceId, flags, list); cr != CR_SUCCESS) return cr;
  *length = static_cast<ULONG>(list.size());
  return CR_SUCCESS;
}

CONFIGRET CM_Get_Device_Interface_ListW(LPGUID interfaceClassGuid, DEVINSTID_W deviceId, PZZWSTR buffer,
                                        ULONG length, ULONG flags) {
  if (!buffer || length == 0) return CR_INVALID_POINTER;
  std::vector<wchar_t> list;
  if (CONFIGRET cr = BuildList(interfaceClassGuid, deviceId, flags, list); cr != CR_SUCCESS) return cr;
  // The list may have grown since the caller asked for its size. The check above guarantees at
  // least one element, so the buffer can be made to read as an empty list.
  if (length < list.size()) {
    buffer[0] = L'\0';
    return CR_BUFFER_SMALL;
  }
  std::copy(list.begin(), list.end(), buffer);
  return CR_SUCCESS;
}
