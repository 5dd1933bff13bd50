// The built-in USB ids of the module's port functions: the vendor id of the
// module's ports and one product id for each function, in the order the
// device-instance file lists them. The simulated module presents its ports
// under these ids, and the service finds them by the same ids when no
// "DeviceInstanceId.ini" names others.
#pragma once

namespace module_ids {

enum PortFunction {
  kFlashPort = 0,
  kGnssPort,
  kSapLoggingPort,
  kMdLoggingPort,
  kFullRamDumpPort,
  kAtDebugPort,
  kAdbPort,
  kMetaPort,
  kNptPort,
  kPortFunctionCount
};

// "VID_" + vendor + "&PID_" + product, 17 characters each.
inline constexpr const char* kBuiltInUsbIds[kPortFunctionCount] = {
    "VID_5C9A&PID_0591", "VID_5C9A&PID_0592", "VID_5C9A&PID_0593", "VID_5C9A&PID_0594", "VID_5C9A&PID_0595",
    "VID_5C9A&PID_0596", "VID_5C9A&PID_0597", "VID_5C9A&PID_0598", "VID_5C9A&PID_0599",
};
inline constexpr const wchar_t* kBuiltInUsbIdsW[kPortFunctionCount] = {
    L"VID_5C9A&PID_0591", L"VID_5C9A&PID_0592", L"VID_5C9A&PID_0593", L"VID_5C9A&PID_0594", L"VID_5C9A&PID_0595",
    L"VID_5C9A&PID_0596", L"VID_5C9A&PID_0597", L"VID_5C9A&PID_0598", L"VID_5C9A&PID_0599",
};

// The module's network adapter on the PCI bus.
inline constexpr const wchar_t* kNetAdapterHardwareId = L"PCI#VEN_14C3&DEV_4D75";

// Device-interface classes the service looks up.
inline constexpr const char* kModulePortInterfaceClass = "{0FBC87D3-225C-4DB1-B3B8-73C476638875}";
inline constexpr const char* kGnssInterfaceClass = "{3336E5E4-018A-4669-84C5-BD05F3BD368B}";
inline constexpr const char* kNetInterfaceClass = "{CAC88484-7515-4C03-82E6-71A87ABAC361}";

}  // namespace module_ids
