// Configuration Manager over the host's device table (win32/device_table.h):
// device nodes, their status and properties, device-interface lists and
// notifications of interfaces and device instances that come and go.
//
// The device tree: a root node ("HTREE\ROOT\0") with every row of the table
// below it (under its parent row when it names one). A row with `present`
// set is in the tree; a row with `present` cleared is a phantom that only
// CM_LOCATE_DEVNODE_PHANTOM finds. A node in the tree is started when its
// problem code is 0; only a started node's interfaces are active (listed
// with CM_GET_DEVICE_INTERFACE_LIST_PRESENT), as a device that failed to
// start or was disabled enables no interfaces. Text is wide; ids compare
// without regard to letter case.
#pragma once

#include "win32/devguid.h"
#include "win32/types.h"

using CONFIGRET = DWORD;
using RETURN_TYPE = DWORD;
using DEVINST = DWORD;
using DEVNODE = DWORD;
using PDEVINST = DEVINST*;
using PDEVNODE = DEVNODE*;
using DEVINSTID_W = wchar_t*;
using PZZWSTR = wchar_t*;

constexpr ULONG MAX_DEVICE_ID_LEN = 200;

constexpr CONFIGRET CR_SUCCESS = 0x00000000;
constexpr CONFIGRET CR_DEFAULT = 0x00000001;
constexpr CONFIGRET CR_OUT_OF_MEMORY = 0x00000002;
constexpr CONFIGRET CR_INVALID_POINTER = 0x00000003;
constexpr CONFIGRET CR_INVALID_FLAG = 0x00000004;
constexpr CONFIGRET CR_INVALID_DEVNODE = 0x00000005;
constexpr CONFIGRET CR_INVALID_DEVINST = CR_INVALID_DEVNODE;
constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0000000D;
constexpr CONFIGRET CR_NO_SUCH_DEVINST = CR_NO_SUCH_DEVNODE;
constexpr CONFIGRET CR_FAILURE = 0x00000013;
constexpr CONFIGRET CR_BUFFER_SMALL = 0x0000001A;
constexpr CONFIGRET CR_REGISTRY_ERROR = 0x0000001D;
constexpr CONFIGRET CR_INVALID_DEVICE_ID = 0x0000001E;
constexpr CONFIGRET CR_INVALID_DATA = 0x0000001F;
constexpr CONFIGRET CR_DEVICE_NOT_THERE = 0x00000024;
constexpr CONFIGRET CR_NO_SUCH_VALUE = 0x00000025;
constexpr CONFIGRET CR_ACCESS_DENIED = 0x00000033;
constexpr CONFIGRET CR_CALL_NOT_IMPLEMENTED = 0x00000034;
constexpr CONFIGRET CR_INVALID_PROPERTY = 0x00000035;
constexpr CONFIGRET CR_NO_SUCH_DEVICE_INTERFACE = 0x00000037;
constexpr CONFIGRET CR_INVALID_STRUCTURE_SIZE = 0x0000003B;

constexpr ULONG CM_LOCATE_DEVNODE_NORMAL = 0x00000000;
constexpr ULONG CM_LOCATE_DEVNODE_PHANTOM = 0x00000001;
constexpr ULONG CM_LOCATE_DEVNODE_CANCELREMOVE = 0x00000002;
constexpr ULONG CM_LOCATE_DEVNODE_NOVALIDATION = 0x00000004;
constexpr ULONG CM_LOCATE_DEVNODE_BITS = 0x00000007;

constexpr ULONG CM_GET_DEVICE_INTERFACE_LIST_PRESENT = 0x00000000;
constexpr ULONG CM_GET_DEVICE_INTERFACE_LIST_ALL_DEVICES = 0x00000001;
constexpr ULONG CM_GET_DEVICE_INTERFACE_LIST_BITS = 0x00000001;

constexpr ULONG CM_REENUMERATE_NORMAL = 0x00000000;
constexpr ULONG CM_REENUMERATE_SYNCHRONOUS = 0x00000001;
constexpr ULONG CM_REENUMERATE_RETRY_INSTALLATION = 0x00000002;
constexpr ULONG CM_REENUMERATE_ASYNCHRONOUS = 0x00000004;
constexpr ULONG CM_REENUMERATE_BITS = 0x00000007;

// Device-node status flags.
constexpr ULONG DN_ROOT_ENUMERATED = 0x00000001;
constexpr ULONG DN_DRIVER_LOADED = 0x00000002;
constexpr ULONG DN_ENUM_LOADED = 0x00000004;
constexpr ULONG DN_STARTED = 0x00000008;
constexpr ULONG DN_HAS_PROBLEM = 0x00000400;
constexpr ULONG DN_DISABLEABLE = 0x00002000;
constexpr ULONG DN_REMOVABLE = 0x00004000;
constexpr ULONG DN_NT_ENUMERATOR = 0x00800000;
constexpr ULONG DN_NT_DRIVER = 0x01000000;

// Device-node problem numbers.
constexpr ULONG CM_PROB_NOT_CONFIGURED = 0x00000001;
constexpr ULONG CM_PROB_OUT_OF_MEMORY = 0x00000003;
constexpr ULONG CM_PROB_FAILED_START = 0x0000000A;
constexpr ULONG CM_PROB_NEED_RESTART = 0x0000000E;
constexpr ULONG CM_PROB_REINSTALL = 0x00000012;
constexpr ULONG CM_PROB_REGISTRY = 0x00000013;
constexpr ULONG CM_PROB_WILL_BE_REMOVED = 0x00000015;
constexpr ULONG CM_PROB_DISABLED = 0x00000016;
constexpr ULONG CM_PROB_DEVICE_NOT_THERE = 0x00000018;
constexpr ULONG CM_PROB_FAILED_INSTALL = 0x0000001C;
constexpr ULONG CM_PROB_HARDWARE_DISABLED = 0x0000001D;
constexpr ULONG CM_PROB_FAILED_ADD = 0x0000001F;
constexpr ULONG CM_PROB_DISABLED_SERVICE = 0x00000020;
constexpr ULONG CM_PROB_FAILED_DRIVER_ENTRY = 0x00000025;
constexpr ULONG CM_PROB_DRIVER_FAILED_LOAD = 0x00000027;
constexpr ULONG CM_PROB_FAILED_POST_START = 0x0000002B;
constexpr ULONG CM_PROB_HALTED = 0x0000002C;
constexpr ULONG CM_PROB_PHANTOM = 0x0000002D;
constexpr ULONG CM_PROB_SYSTEM_SHUTDOWN = 0x0000002E;
constexpr ULONG CM_PROB_DRIVER_BLOCKED = 0x00000030;
constexpr ULONG CM_PROB_UNSIGNED_DRIVER = 0x00000034;
constexpr ULONG CM_PROB_DEVICE_RESET = 0x00000036;

// Unified device properties.
using DEVPROPGUID = GUID;
using DEVPROPID = ULONG;
using DEVPROPTYPE = ULONG;
struct DEVPROPKEY {
  DEVPROPGUID fmtid;
  DEVPROPID pid;
};

constexpr DEVPROPTYPE DEVPROP_TYPE_EMPTY = 0x00000000;
constexpr DEVPROPTYPE DEVPROP_TYPE_UINT32 = 0x00000007;
constexpr DEVPROPTYPE DEVPROP_TYPE_GUID = 0x0000000D;
constexpr DEVPROPTYPE DEVPROP_TYPE_STRING = 0x00000012;
constexpr DEVPROPTYPE DEVPROP_TYPEMOD_LIST = 0x00002000;
constexpr DEVPROPTYPE DEVPROP_TYPE_STRING_LIST = DEVPROP_TYPE_STRING | DEVPROP_TYPEMOD_LIST;

// The device's display name: its friendly name, else its description.
inline constexpr DEVPROPKEY DEVPKEY_NAME{
    {0xB725F130, 0x47EF, 0x101A, {0xA5, 0xF1, 0x02, 0x60, 0x8C, 0x9E, 0xEB, 0xAC}}, 10};
inline constexpr DEVPROPKEY DEVPKEY_Device_InstanceId{
    {0x78C34FC8, 0x104A, 0x4ACA, {0x9E, 0xA4, 0x52, 0x4D, 0x52, 0x99, 0x6E, 0x57}}, 256};
inline constexpr DEVPROPKEY DEVPKEY_Device_DriverVersion{
    {0xA8B865DD, 0x2E3D, 0x4094, {0xAD, 0x97, 0xE5, 0x93, 0xA7, 0x0C, 0x75, 0xD6}}, 3};

inline bool operator==(const DEVPROPKEY& a, const DEVPROPKEY& b) { return a.pid == b.pid && a.fmtid == b.fmtid; }

// A null or empty id locates the root node. CM_LOCATE_DEVNODE_NORMAL finds
// nodes in the tree only; CM_LOCATE_DEVNODE_PHANTOM also rows not present.
CONFIGRET CM_Locate_DevNodeW(PDEVINST devInst, DEVINSTID_W deviceId, ULONG flags);
inline CONFIGRET CM_Locate_DevNode(PDEVINST devInst, DEVINSTID_W deviceId, ULONG flags) {
  return CM_Locate_DevNodeW(devInst, deviceId, flags);
}
// `length` is in characters and must leave room for the terminating zero.
CONFIGRET CM_Get_Device_IDW(DEVINST devInst, PWSTR buffer, ULONG length, ULONG flags);
inline CONFIGRET CM_Get_Device_ID(DEVINST devInst, PWSTR buffer, ULONG length, ULONG flags) {
  return CM_Get_Device_IDW(devInst, buffer, length, flags);
}
// The id's length in characters, without the terminating zero.
CONFIGRET CM_Get_Device_ID_Size(PULONG length, DEVINST devInst, ULONG flags);
CONFIGRET CM_Get_Parent(PDEVINST parent, DEVINST devInst, ULONG flags);
// Status flags (DN_*) and problem number of a node in the tree; a phantom
// node gives CR_NO_SUCH_DEVINST.
CONFIGRET CM_Get_DevNode_Status(PULONG status, PULONG problemNumber, DEVINST devInst, ULONG flags);
// The table is always current: re-enumeration only checks its arguments.
CONFIGRET CM_Reenumerate_DevNode(DEVINST devInst, ULONG flags);

// DEVPKEY_NAME, DEVPKEY_Device_InstanceId and DEVPKEY_Device_DriverVersion,
// as DEVPROP_TYPE_STRING. `size` is in bytes: a null buffer or a short size
// gives CR_BUFFER_SMALL with the size needed; a property the row lacks gives
// CR_NO_SUCH_VALUE.
CONFIGRET CM_Get_DevNode_PropertyW(DEVINST devInst, const DEVPROPKEY* key, DEVPROPTYPE* type, PBYTE buffer,
                                   PULONG size, ULONG flags);
// DEVPKEY_Device_InstanceId of the interface's device, by the same rules.
CONFIGRET CM_Get_Device_Interface_PropertyW(LPCWSTR deviceInterface, const DEVPROPKEY* key, DEVPROPTYPE* type,
                                            PBYTE buffer, PULONG size, ULONG flags);

// The interface paths of a class, in table order, as a list of zero-ended
// strings closed by one more zero (an empty list is a single zero).
// `deviceId`, when given, keeps the interfaces of that device only. Lengths
// are in characters. The list can grow between the two calls; a buffer that
// became too short gives CR_BUFFER_SMALL.
CONFIGRET CM_Get_Device_Interface_List_SizeW(PULONG length, LPGUID interfaceClassGuid, DEVINSTID_W deviceId,
                                             ULONG flags);
CONFIGRET CM_Get_Device_Interface_ListW(LPGUID interfaceClassGuid, DEVINSTID_W deviceId, PZZWSTR buffer,
                                        ULONG length, ULONG flags);
inline CONFIGRET CM_Get_Device_Interface_List_Size(PULONG length, LPGUID interfaceClassGuid, DEVINSTID_W deviceId,
                                                   ULONG flags) {
  return CM_Get_Device_Interface_List_SizeW(length, interfaceClassGuid, deviceId, flags);
}
inline CONFIGRET CM_Get_Device_Interface_List(LPGUID interfaceClassGuid, DEVINSTID_W deviceId, PZZWSTR buffer,
                                              ULONG length, ULONG flags) {
  return CM_Get_Device_Interface_ListW(interfaceClassGuid, deviceId, buffer, length, flags);
}

// Notifications.
struct HCMNOTIFICATION__;
using HCMNOTIFICATION = HCMNOTIFICATION__*;
using PHCMNOTIFICATION = HCMNOTIFICATION*;

enum CM_NOTIFY_FILTER_TYPE : DWORD {
  CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE = 0,
  CM_NOTIFY_FILTER_TYPE_DEVICEHANDLE = 1,
  CM_NOTIFY_FILTER_TYPE_DEVICEINSTANCE = 2,
  CM_NOTIFY_FILTER_TYPE_MAX = 3,
};

constexpr DWORD CM_NOTIFY_FILTER_FLAG_ALL_INTERFACE_CLASSES = 0x00000001;
constexpr DWORD CM_NOTIFY_FILTER_FLAG_ALL_DEVICE_INSTANCES = 0x00000002;

struct CM_NOTIFY_FILTER {
  DWORD cbSize;
  DWORD Flags;
  CM_NOTIFY_FILTER_TYPE FilterType;
  DWORD Reserved;
  union {
    struct {
      GUID ClassGuid;
    } DeviceInterface;
    struct {
      HANDLE hTarget;
    } DeviceHandle;
    struct {
      WCHAR InstanceId[MAX_DEVICE_ID_LEN];
    } DeviceInstance;
  } u;
};
using PCM_NOTIFY_FILTER = CM_NOTIFY_FILTER*;

enum CM_NOTIFY_ACTION : DWORD {
  CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL = 0,
  CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL = 1,
  CM_NOTIFY_ACTION_DEVICEQUERYREMOVE = 2,
  CM_NOTIFY_ACTION_DEVICEQUERYREMOVEFAILED = 3,
  CM_NOTIFY_ACTION_DEVICEREMOVEPENDING = 4,
  CM_NOTIFY_ACTION_DEVICEREMOVECOMPLETE = 5,
  CM_NOTIFY_ACTION_DEVICECUSTOMEVENT = 6,
  CM_NOTIFY_ACTION_DEVICEINSTANCEENUMERATED = 7,
  CM_NOTIFY_ACTION_DEVICEINSTANCESTARTED = 8,
  CM_NOTIFY_ACTION_DEVICEINSTANCEREMOVED = 9,
  CM_NOTIFY_ACTION_MAX = 10,
};

constexpr DWORD ANYSIZE_ARRAY = 1;

struct CM_NOTIFY_EVENT_DATA {
  CM_NOTIFY_FILTER_TYPE FilterType;
  DWORD Reserved;
  union {
    struct {
      GUID ClassGuid;
      WCHAR SymbolicLink[ANYSIZE_ARRAY];
    } DeviceInterface;
    struct {
      GUID EventGuid;
      LONG NameOffset;
      DWORD DataSize;
      BYTE Data[ANYSIZE_ARRAY];
    } DeviceHandle;
    struct {
      WCHAR InstanceId[ANYSIZE_ARRAY];
    } DeviceInstance;
  } u;
};
using PCM_NOTIFY_EVENT_DATA = CM_NOTIFY_EVENT_DATA*;

using PCM_NOTIFY_CALLBACK = DWORD (*)(HCMNOTIFICATION notify, PVOID context, CM_NOTIFY_ACTION action,
                                      PCM_NOTIFY_EVENT_DATA eventData, DWORD eventDataSize);

// Filters by interface class (or every class with
// CM_NOTIFY_FILTER_FLAG_ALL_INTERFACE_CLASSES) or by device instance (or
// every instance with CM_NOTIFY_FILTER_FLAG_ALL_DEVICE_INSTANCES). Handle
// filters are not offered (CR_CALL_NOT_IMPLEMENTED). The callback runs on the
// layer's notification thread, one event at a time, for every change of the
// device table after the registration: removals before arrivals. The event
// data lives for the call only.
CONFIGRET CM_Register_Notification(PCM_NOTIFY_FILTER filter, PVOID context, PCM_NOTIFY_CALLBACK callback,
                                   PHCMNOTIFICATION notifyContext);
// Returns once no callback of the registration runs any more (a call from
// inside the callback itself returns at once), so the context can be freed.
CONFIGRET CM_Unregister_Notification(HCMNOTIFICATION notifyContext);
