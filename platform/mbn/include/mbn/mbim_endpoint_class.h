// How the host's device table names a Mobile Broadband function: a device row
// (normally the module's network adapter) lists an interface of the MBIM
// endpoint class whose `node` is the MBIM character device (a real module's
// /dev/wwan0mbim0 or /dev/cdc-wdm0, the simulator's pty). The row's property
// "NetCfgInstanceId" gives the interface id in registry form; a row without
// it gets an id derived from its instance id.
#pragma once

namespace mbim {

inline constexpr const char* kEndpointInterfaceClass = "{5B7E3A91-2C4D-4E8F-A06B-9D1C37E2F458}";
inline constexpr const char* kInterfaceIdProperty = "NetCfgInstanceId";

}  // namespace mbim
