/*
 * Answers questions about device interfaces through the configuration manager.
 * SetDeviceInterfaceId turns a class and hardware id into an interface path; the other methods
 * take such a path, find the device node behind it with LocateNode, and read its driver version,
 * name or problem number. The methods return 1 on success and 0 on failure, and write to the
 * caller's output only on success.
 */
#include <cwchar>
#include <vector>

#include "service/DeviceMonitor.h"
#include "service/ServiceLog.h"
#include "win32/cfgmgr.h"
#include "win32/errors.h"

namespace {

constexpr std::size_t kPathChars = 260;

// `out` must have room for 260 characters even when the text is short, because wcsncpy fills the
// rest with nulls.
void CopyOut(wchar_t* out, const wchar_t* text) {
  std::wcsncpy(out, text, kPathChars - 1);
  out[kPathChars - 1] = 0;
}

// The device node behind an interface; 0 when it is not in the device tree.
// `located` receives the locate call's result.
bool LocateNode(const char* function, const wchar_t* interfacePath, DEVINST* node, CONFIGRET* located) {
  *located = CR_FAILURE;
  // The first call passes no buffer and only learns the size in bytes; 0 means that the interface
  // has no instance id to follow.
  ULONG size = 0;
  DEVPROPTYPE type = 0;
  CM_Get_Device_Interface_PropertyW(interfacePath, &DEVPKEY_Device_InstanceId, &type, nullptr, &size, 0);
  if (size == 0) return false;
  // The extra zeroed character keeps the id terminated whatever the property call writes within
  // `size`.
  std::vector<BYTE> id(size + sizeof(wchar_t), 0);
  if (id.empty()) {
    VyxLog("%s: Error allocating memory for device interface property\n", function);
    return false;
  }
  if (CM_Get_Device_Interface_PropertyW(interfacePath, &DEVPKEY_Device_InstanceId, &type, id.data(), &size, 0) !=
      CR_SUCCESS)
    return false;
  *located = CM_Locate_DevNodeW(node, reinterpret_cast<wchar_t*>(id.data()), CM_LOCATE_DEVNODE_NORMAL);
  return *located == CR_SUCCESS;
}

int ReadNodeText(const char* function, const wchar_t* interfacePath, wchar_t* out, const DEVPROPKEY& key,
                 const char* readError, const char* noBuffer) {
  DEVINST node = 0;
  // Stays CR_FAILURE when LocateNode gives up before its locate call, so the log then shows that
  // value and not a locate result.
  CONFIGRET located = CR_FAILURE;
  if (!LocateNode(function, interfacePath, &node, &located)) {
    VyxLog("%s: Error CM_Locate_DevNode failed: 0x%X\n", function, located);
    return 0;
  }
  ULONG size = 0;
  DEVPROPTYPE type = 0;
  CM_Get_DevNode_PropertyW(node, &key, &type, nullptr, &size, 0);
  std::vector<BYTE> text(size + sizeof(wchar_t), 0);
  if (size == 0 || CM_Get_DevNode_PropertyW(node, &key, &type, text.data(), &size, 0) != CR_SUCCESS) {
    VyxLog(readError, function, GetLastError());
    return 0;
  }
  // With a null `out` the text is only dropped with a log line, and the result is still 1.
  if (out)
    CopyOut(out, reinterpret_cast<const wchar_t*>(text.data()));
  else
    VyxLog(noBuffer, function);
  return 1;
}

}  // namespace

int DeviceMonitor::SetDeviceInterfaceId(wchar_t* out, GUID classGuid, const wchar_t* hwId, DWORD flags) {
  constexpr const char* kFunction = "DeviceMonitor::SetDeviceInterfaceId";
  ULONG length = 0;
  CONFIGRET cr = CM_Get_Device_Interface_List_SizeW(&length, &classGuid, nullptr, flags);
  if (cr != CR_SUCCESS) {
    VyxLog("%s: Error retrieving device interface list: 0x%x\n", kFunction, cr);
    return 0;
  }
  // The length counts characters and includes the list's closing null, so 1 means an empty list.
  if (length <= 1) return 0;
  std::vector<wchar_t> list(length, 0);
  cr = CM_Get_Device_Interface_ListW(&classGuid, nullptr, list.data(), length, flags);
  if (cr != CR_SUCCESS) {
    VyxLog("%s: Error retrieving device interface list: %lu\n", kFunction, static_cast<unsigned long>(cr));
    return 0;
  }
  if (list[0] == 0) {
    VyxLog("%s: Error: nextInterface is NULL or len is 0 failed\n", kFunction);
    return 0;
  }
  const wchar_t* id = hwId ? hwId : L"";
  // The list is a run of null-terminated paths closed by an empty one. For "AB", "C" the
  // characters are A B 0 C 0 0: the step from "AB" is 3, then 2 from "C", and the walk stops at
  // the last null.
  for (const wchar_t* entry = list.data(); entry < list.data() + length && *entry; entry += std::wcslen(entry) + 1) {
    // The id may stand anywhere in the path and its case counts. An empty id matches the first
    // entry, so the class alone decides.
    if (!std::wcsstr(entry, id)) continue;
    // A cut path would name another interface: one that does not fit is
    // passed over.
    const std::size_t chars = std::wcslen(entry);
    // A path of 259 characters still fits with its null; one of 260 does not.
    if (chars >= kPathChars) {
      VyxLog("%s: interface path of %zu characters passed over\n", kFunction, chars);
      continue;
    }
    if (out) CopyOut(out, entry);
    return 1;
  }
  return 0;
}

int DeviceMonitor::SetDeviceVersion(const wchar_t* interfacePath, wchar_t* out) {
  return ReadNodeText("DeviceMonitor::SetDeviceVersion", interfacePath, out, DEVPKEY_Device_DriverVersion,
                      "%s: Error DEVPKEY_Device_DriverVersion error: 0x%X\n", "%s: Error wcDriverVersion is NULL\n");
}

int DeviceMonitor::SetDriverFriendlyName(const wchar_t* interfacePath, wchar_t* out) {
  return ReadNodeText("DeviceMonitor::SetDriverFriendlyName", interfacePath, out, DEVPKEY_NAME,
                      "%s: Error CM_Get_DevNode_Property DEVPKEY_NAME error: 0x%X\n",
                      "%s: Error wcFriendlyName is NULL\n");
}

int DeviceMonitor::GetDeviceProblemCode(const wchar_t* interfacePath, DWORD* problemCode) {
  DEVINST node = 0;
  CONFIGRET located = CR_FAILURE;
  // The normal locate finds only nodes now in the device tree, so a device that is gone altogether
  // gives 0 here and no problem code.
  if (!LocateNode("DeviceMonitor::GetDeviceProblemCode", interfacePath, &node, &located)) return 0;
  ULONG status = 0, problem = 0;
  const CONFIGRET cr = CM_Get_DevNode_Status(&status, &problem, node, 0);
  if (cr != CR_SUCCESS) {
    VyxLog("%s: CM_Get_DevNode_Status failed: 0x%X\n", "DeviceMonitor::GetDeviceProblemCode", cr);
    return 0;
  }
  // A node without a problem gives 0 here, so callers must tell the result 1 with code 0 from a
  // failed query.
  if (problemCode) *problemCode = problem;
  return 1;
}
