// The device-table rows of the simulated module: its serial ports (USB-style
// functions of one composite device) and its PCIe network adapter.
#pragma once

#include <string>

#include "win32/device_table.h"

namespace sim {

// The USB vendor and product under which the module's AT port appears; the
// service's port functions have product ids of their own (module_ids/ModuleUsbIds.h).
inline constexpr const char* kPortVendorId = "VID_5C9A";
inline constexpr const char* kPortProductId = "PID_0590";
// The PCIe function: the chip vendor's PCI vendor id and the module's device id.
inline constexpr const char* kPcieVendorId = "VEN_14C3";
inline constexpr const char* kPcieDeviceId = "DEV_4D75";

// What tells the ports apart.
struct PortIdentity {
  const char* key;             // order and table key: "at", "gnss"
  const char* name;            // "AT", "GNSS"
  const char* friendlyPrefix;  // the friendly name before " (COMn)"
  int interfaceNumber;         // the USB interface ("MI_02")
  const char* usbId;           // "VID_...&PID_..." of the function's USB device
  const char* extraInterfaceClass;  // a further device-interface class, or null
  const char* driverVersion;
  bool modulePortInterface;  // also an interface of the module-port class
};

// The ports, in the order they appear in the device table.
const PortIdentity* FindPortIdentity(const std::string& key);
extern const PortIdentity kAtPortIdentity;
extern const PortIdentity kGnssPortIdentity;
extern const PortIdentity kMetaPortIdentity;

win32::devices::DeviceRow MakeSerialPortRow(const PortIdentity& port, int comNumber, const std::string& tty);
win32::devices::DeviceRow MakePcieAdapterRow();

}  // namespace sim
