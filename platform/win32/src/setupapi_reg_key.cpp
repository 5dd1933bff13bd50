// The hardware registry key of a device, HKEY_LOCAL_MACHINE
// "SYSTEM\CurrentControlSet\Enum\<instance id>\Device Parameters", computed
// from the device table on every read.
#include <mutex>
#include <set>
#include <string>

#include "setupapi_device_info_set.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/setupapi.h"
#include "win32/text.h"

namespace win32::devices::detail {

namespace {

std::vector<registry::Value> HardwareKeyValues(const std::string& instanceId) {
  std::vector<registry::Value> values;
  const DeviceTable table = LoadCleanTable();
  if (const DeviceRow* row = FindRow(table, instanceId)) {
    if (const std::string port = PortNameOf(*row); !port.empty())
      values.push_back(registry::Value::String("PortName", port));
  }
  return values;
}

// Makes the device's key known to the registry once per instance id.
std::wstring HardwareKeyPath(const std::string& instanceId) {
  static std::mutex lock;
  static std::set<std::string>* registered = new std::set<std::string>;  // used until the process ends
  const std::wstring path = Utf8ToWide("SYSTEM\\CurrentControlSet\\Enum\\" + instanceId + "\\Device Parameters");
  std::string key = instanceId;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  bool first = false;
  {
    std::lock_guard guard(lock);
    first = registered->insert(key).second;
  }
  if (first) registry::RegisterVirtualKey(HKEY_LOCAL_MACHINE, path, [instanceId] { return HardwareKeyValues(instanceId); });
  return path;
}

HKEY Fail(DWORD error) {
  SetLastError(error);
  return static_cast<HKEY>(INVALID_HANDLE_VALUE);
}

}  // namespace

}  // namespace win32::devices::detail

using namespace win32::devices;
using namespace win32::devices::detail;

HKEY SetupDiOpenDevRegKey(HDEVINFO handle, PSP_DEVINFO_DATA info, DWORD scope, DWORD, DWORD keyType, REGSAM access) {
  std::string instanceId;
  {
    LockedSet set(handle);
    const DeviceMember* member = set.Member(info);
    if (!member) return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    instanceId = member->row.instanceId;
  }
  if (scope != DICS_FLAG_GLOBAL && scope != DICS_FLAG_CONFIGSPECIFIC) return Fail(ERROR_INVALID_FLAGS);
  // Only the hardware key exists; a driver key is nothing the devices carry.
  if (keyType != DIREG_DEV) return Fail(keyType == DIREG_DRV ? ERROR_KEY_DOES_NOT_EXIST : ERROR_INVALID_FLAGS);
  const std::wstring path = HardwareKeyPath(instanceId);
  HKEY key = nullptr;
  const LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key);
  if (status != ERROR_SUCCESS) return Fail(static_cast<DWORD>(status));
  SetLastError(ERROR_SUCCESS);
  return key;
}
