// The texts that identify the module's devices to the port search.
#pragma once

// Vendor ids accepted in a device's instance id: the chip vendor's USB and
// PCI ids, the USB id under which the module's ports appear and the module
// maker's PCI id.
inline constexpr const wchar_t* kAcceptedVendorIds[] = {L"VID_0E8D", L"VEN_14C3", L"VID_5C9A", L"VEN_5C9A"};
// The USB vendor id of the module's ports.
inline constexpr const wchar_t* kModulePortsUsbVendorId = L"VID_5C9A";
// The PCIe module: the chip vendor's PCI id with the module's device id.
inline constexpr const wchar_t* kPcieModuleVendorId = L"VEN_14C3";
inline constexpr const wchar_t* kPcieModuleDeviceId = L"DEV_4D75";
// What the GNSS port's friendly name holds, upper-cased.
inline constexpr const wchar_t* kGnssPortNameMark = L"QUVE GNSS";
