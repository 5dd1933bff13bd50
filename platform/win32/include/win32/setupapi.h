// SetupAPI over the host's device table (win32/device_table.h): device
// information sets (a snapshot of matching rows taken when the set is made),
// registry properties, instance ids, device interfaces, the device's hardware
// registry key and driver lists.
//
// Sizes of text buffers are in bytes of the caller's character type for
// properties and interface details (wchar_t is 4 bytes here) and in
// characters for instance ids; a short or missing buffer gives FALSE with
// ERROR_INSUFFICIENT_BUFFER and the size needed. Rows with `present` cleared
// are listed only without DIGCF_PRESENT.
#pragma once

#include <vector>

#include "win32/cfgmgr.h"
#include "win32/devguid.h"
#include "win32/registry.h"
#include "win32/types.h"

using HDEVINFO = PVOID;

// Errors of the device-installation functions.
constexpr DWORD ERROR_KEY_DOES_NOT_EXIST = 0xE0000204;
constexpr DWORD ERROR_INVALID_CLASS = 0xE0000206;
constexpr DWORD ERROR_INVALID_REG_PROPERTY = 0xE0000209;
constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020B;
constexpr DWORD ERROR_NO_SUCH_DEVICE_INTERFACE = 0xE0000225;

constexpr DWORD DIGCF_DEFAULT = 0x00000001;
constexpr DWORD DIGCF_PRESENT = 0x00000002;
constexpr DWORD DIGCF_ALLCLASSES = 0x00000004;
constexpr DWORD DIGCF_PROFILE = 0x00000008;
constexpr DWORD DIGCF_DEVICEINTERFACE = 0x00000010;

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

constexpr DWORD SPINT_ACTIVE = 0x00000001;
constexpr DWORD SPINT_DEFAULT = 0x00000002;
constexpr DWORD SPINT_REMOVED = 0x00000004;

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  ULONG_PTR Reserved;
};
using PSP_DEVICE_INTERFACE_DATA = SP_DEVICE_INTERFACE_DATA*;

// cbSize is sizeof the structure itself; the path runs past its end.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_W {
  DWORD cbSize;
  WCHAR DevicePath[ANYSIZE_ARRAY];
};
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
  DWORD cbSize;
  CHAR DevicePath[ANYSIZE_ARRAY];
};
using PSP_DEVICE_INTERFACE_DETAIL_DATA_W = SP_DEVICE_INTERFACE_DETAIL_DATA_W*;
using PSP_DEVICE_INTERFACE_DETAIL_DATA_A = SP_DEVICE_INTERFACE_DETAIL_DATA_A*;
using SP_DEVICE_INTERFACE_DETAIL_DATA = SP_DEVICE_INTERFACE_DETAIL_DATA_W;
using PSP_DEVICE_INTERFACE_DETAIL_DATA = PSP_DEVICE_INTERFACE_DETAIL_DATA_W;

// Registry properties of a device.
constexpr DWORD SPDRP_DEVICEDESC = 0x00000000;
constexpr DWORD SPDRP_HARDWAREID = 0x00000001;
constexpr DWORD SPDRP_COMPATIBLEIDS = 0x00000002;
constexpr DWORD SPDRP_SERVICE = 0x00000004;
constexpr DWORD SPDRP_CLASS = 0x00000007;
constexpr DWORD SPDRP_CLASSGUID = 0x00000008;
constexpr DWORD SPDRP_DRIVER = 0x00000009;
constexpr DWORD SPDRP_MFG = 0x0000000B;
constexpr DWORD SPDRP_FRIENDLYNAME = 0x0000000C;
constexpr DWORD SPDRP_LOCATION_INFORMATION = 0x0000000D;
constexpr DWORD SPDRP_ENUMERATOR_NAME = 0x00000016;
constexpr DWORD SPDRP_MAXIMUM_PROPERTY = 0x00000025;

// Scope and kind of a device's registry key.
constexpr DWORD DICS_FLAG_GLOBAL = 0x00000001;
constexpr DWORD DICS_FLAG_CONFIGSPECIFIC = 0x00000002;
constexpr DWORD DIREG_DEV = 0x00000001;
constexpr DWORD DIREG_DRV = 0x00000002;

// Driver lists.
constexpr DWORD SPDIT_NODRIVER = 0x00000000;
constexpr DWORD SPDIT_CLASSDRIVER = 0x00000001;
constexpr DWORD SPDIT_COMPATDRIVER = 0x00000002;
constexpr DWORD LINE_LEN = 256;

struct SP_DRVINFO_DATA_V1_W {
  DWORD cbSize;
  DWORD DriverType;
  ULONG_PTR Reserved;
  WCHAR Description[LINE_LEN];
  WCHAR MfgName[LINE_LEN];
  WCHAR ProviderName[LINE_LEN];
};
struct SP_DRVINFO_DATA_V2_W {
  DWORD cbSize;
  DWORD DriverType;
  ULONG_PTR Reserved;
  WCHAR Description[LINE_LEN];
  WCHAR MfgName[LINE_LEN];
  WCHAR ProviderName[LINE_LEN];
  FILETIME DriverDate;
  ULONGLONG DriverVersion;  // four 16-bit parts, the highest first
};
using SP_DRVINFO_DATA_W = SP_DRVINFO_DATA_V2_W;
using PSP_DRVINFO_DATA_W = SP_DRVINFO_DATA_W*;
using SP_DRVINFO_DATA = SP_DRVINFO_DATA_W;
using PSP_DRVINFO_DATA = PSP_DRVINFO_DATA_W;

// HardwareID holds the driver's hardware id and then its compatible ids
// (CompatIDsOffset / CompatIDsLength, in characters), each zero-ended, with
// one more zero at the end.
struct SP_DRVINFO_DETAIL_DATA_W {
  DWORD cbSize;
  FILETIME InfDate;
  DWORD CompatIDsOffset;
  DWORD CompatIDsLength;
  ULONG_PTR Reserved;
  WCHAR SectionName[LINE_LEN];
  WCHAR InfFileName[MAX_PATH];
  WCHAR DrvDescription[LINE_LEN];
  WCHAR HardwareID[ANYSIZE_ARRAY];
};
using PSP_DRVINFO_DETAIL_DATA_W = SP_DRVINFO_DETAIL_DATA_W*;

constexpr DWORD DI_FLAGSEX_ALLOWEXCLUDEDDRVS = 0x00000800;
constexpr DWORD DI_FLAGSEX_INSTALLEDDRIVER = 0x04000000;

struct SP_DEVINSTALL_PARAMS_W {
  DWORD cbSize;
  DWORD Flags;
  DWORD FlagsEx;
  HWND hwndParent;
  PVOID InstallMsgHandler;
  PVOID InstallMsgHandlerContext;
  PVOID FileQueue;
  ULONG_PTR ClassInstallReserved;
  DWORD Reserved;
  WCHAR DriverPath[MAX_PATH];
};
using PSP_DEVINSTALL_PARAMS_W = SP_DEVINSTALL_PARAMS_W*;
using SP_DEVINSTALL_PARAMS = SP_DEVINSTALL_PARAMS_W;
using PSP_DEVINSTALL_PARAMS = PSP_DEVINSTALL_PARAMS_W;

// Without DIGCF_DEVICEINTERFACE, `classGuid` is a setup class and
// `enumerator` an enumerator name ("USB", "PCI"); with it, `classGuid` is an
// interface class (with DIGCF_ALLCLASSES: any class), only devices with such
// an interface are listed (with DIGCF_PRESENT: an active one), and
// `enumerator` is a device instance id. DIGCF_ALLCLASSES ignores
// `classGuid`; a null `classGuid` selects no class. Returns
// INVALID_HANDLE_VALUE on failure.
HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags);
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
// ERROR_NO_MORE_ITEMS past the last device.
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA info);

// SPDRP_HARDWAREID and SPDRP_COMPATIBLEIDS are REG_MULTI_SZ, the others
// REG_SZ; a property the device lacks gives ERROR_INVALID_DATA.
BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD property, PDWORD dataType,
                                       PBYTE buffer, DWORD size, PDWORD requiredSize);
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD property, PDWORD dataType,
                                       PBYTE buffer, DWORD size, PDWORD requiredSize);
// `size` and `requiredSize` in characters, the terminating zero included.
BOOL SetupDiGetDeviceInstanceIdW(HDEVINFO set, PSP_DEVINFO_DATA info, PWSTR id, DWORD size, PDWORD requiredSize);
BOOL SetupDiGetDeviceInstanceIdA(HDEVINFO set, PSP_DEVINFO_DATA info, LPSTR id, DWORD size, PDWORD requiredSize);

// DIREG_DEV: the device's hardware key, whose values (read afresh from the
// table on every query) hold "PortName" for a port. Returns
// INVALID_HANDLE_VALUE on failure; close the key with RegCloseKey.
HKEY SetupDiOpenDevRegKey(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD scope, DWORD hwProfile, DWORD keyType,
                          REGSAM access);

// The interfaces of `interfaceClassGuid` of the set's devices (or of `info`
// only), in table order; ERROR_NO_MORE_ITEMS past the last one.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA info, const GUID* interfaceClassGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA interfaceData);
// `detail` null with size 0 asks for the size; otherwise detail->cbSize must
// be sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W/_A) (ERROR_INVALID_USER_BUFFER).
BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size, PDWORD requiredSize,
                                      PSP_DEVINFO_DATA info);
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size, PDWORD requiredSize,
                                      PSP_DEVINFO_DATA info);

// The setup classes of that name ("Ports", "Modem", "Net", ...); an unknown
// name gives TRUE and a required size of 0.
BOOL SetupDiClassGuidsFromNameW(PCWSTR className, LPGUID guids, DWORD guidCount, PDWORD requiredCount);

// A device's class or compatible driver list: one entry, the driver the row
// names (its driverVersion), or none when the row names no driver. The list
// must be built before it is enumerated.
BOOL SetupDiBuildDriverInfoList(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD driverType);
BOOL SetupDiEnumDriverInfoW(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD driverType, DWORD index,
                            PSP_DRVINFO_DATA_W driverInfo);
// `size` in bytes; a buffer that holds the fixed part but not the id list is
// filled up to the list and still gives ERROR_INSUFFICIENT_BUFFER.
BOOL SetupDiGetDriverInfoDetailW(HDEVINFO set, PSP_DEVINFO_DATA info, PSP_DRVINFO_DATA_W driverInfo,
                                 PSP_DRVINFO_DETAIL_DATA_W detail, DWORD size, PDWORD requiredSize);
BOOL SetupDiDestroyDriverInfoList(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD driverType);
BOOL SetupDiGetDeviceInstallParamsW(HDEVINFO set, PSP_DEVINFO_DATA info, PSP_DEVINSTALL_PARAMS_W params);
BOOL SetupDiSetDeviceInstallParamsW(HDEVINFO set, PSP_DEVINFO_DATA info, PSP_DEVINSTALL_PARAMS_W params);

inline HDEVINFO SetupDiGetClassDevs(const GUID* classGuid, PCWSTR enumerator, HWND parent, DWORD flags) {
  return SetupDiGetClassDevsW(classGuid, enumerator, parent, flags);
}
inline BOOL SetupDiGetDeviceRegistryProperty(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD property, PDWORD dataType,
                                             PBYTE buffer, DWORD size, PDWORD requiredSize) {
  return SetupDiGetDeviceRegistryPropertyW(set, info, property, dataType, buffer, size, requiredSize);
}
inline BOOL SetupDiGetDeviceInstanceId(HDEVINFO set, PSP_DEVINFO_DATA info, PWSTR id, DWORD size,
                                       PDWORD requiredSize) {
  return SetupDiGetDeviceInstanceIdW(set, info, id, size, requiredSize);
}
inline BOOL SetupDiGetDeviceInterfaceDetail(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                            PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                            PDWORD requiredSize, PSP_DEVINFO_DATA info) {
  return SetupDiGetDeviceInterfaceDetailW(set, interfaceData, detail, size, requiredSize, info);
}
inline BOOL SetupDiClassGuidsFromName(PCWSTR className, LPGUID guids, DWORD guidCount, PDWORD requiredCount) {
  return SetupDiClassGuidsFromNameW(className, guids, guidCount, requiredCount);
}
inline BOOL SetupDiEnumDriverInfo(HDEVINFO set, PSP_DEVINFO_DATA info, DWORD driverType, DWORD index,
                                  PSP_DRVINFO_DATA_W driverInfo) {
  return SetupDiEnumDriverInfoW(set, info, driverType, index, driverInfo);
}
inline BOOL SetupDiGetDriverInfoDetail(HDEVINFO set, PSP_DEVINFO_DATA info, PSP_DRVINFO_DATA_W driverInfo,
                                       PSP_DRVINFO_DETAIL_DATA_W detail, DWORD size, PDWORD requiredSize) {
  return SetupDiGetDriverInfoDetailW(set, info, driverInfo, detail, size, requiredSize);
}
inline BOOL SetupDiGetDeviceInstallParams(HDEVINFO set, PSP_DEVINFO_DATA info, PSP_DEVINSTALL_PARAMS_W params) {
  return SetupDiGetDeviceInstallParamsW(set, info, params);
}
inline BOOL SetupDiSetDeviceInstallParams(HDEVINFO set, PSP_DEVINFO_DATA info, PSP_DEVINSTALL_PARAMS_W params) {
  return SetupDiSetDeviceInstallParamsW(set, info, params);
}

namespace win32::devices {

// The values of HKEY_LOCAL_MACHINE "HARDWARE\DEVICEMAP\SERIALCOMM": one REG_SZ
// "COMn" per started port row, in table order, named "\Device\" and a name
// unique per row. The layer registers the key with the registry when the
// program starts; the call is idempotent.
std::vector<win32::registry::Value> SerialCommValues();
void RegisterSerialCommKey();

}  // namespace win32::devices
