/*
 * Describes the module's debug ports and builds their device-table rows. A fixed list holds what
 * differs between the ports, and MakeDebugPortRow turns one entry, with its tty if it has one,
 * into a row. The ids, names and interface path are all put together from the same few strings, so
 * they agree within a row.
 */
#include "debug_port_rows.h"

#include <cstdio>

#include "module_ids/ModuleUsbIds.h"
#include "sim/device_rows.h"
#include "sim/row_names.h"

namespace sim {

namespace {

constexpr const char* kPortsClassGuid = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kModulePortInterfaceGuid = module_ids::kModulePortInterfaceClass;
using module_ids::kBuiltInUsbIds;

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

const std::vector<DebugPortIdentity>& DebugPorts() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. The bits
  // skip 128, so position does not give the bit: the eighth entry has 256.
  static const std::vector<DebugPortIdentity> ports = {
      {1, "debug-at", "KT590 AT Debug Port", 10, 20, kBuiltInUsbIds[module_ids::kAtDebugPort]},
      {2, "debug-md", "KT590 MD Logging Port", 11, 21, kBuiltInUsbIds[module_ids::kMdLoggingPort]},
      {4, "debug-sap", "KT590 sAP Logging Port", 12, 22, kBuiltInUsbIds[module_ids::kSapLoggingPort]},
      {8, "debug-adb", "KT590 ADB Port", 13, 23, kBuiltInUsbIds[module_ids::kAdbPort]},
      {16, "debug-npt", "KT590 NPT Logging Port", 14, 24, kBuiltInUsbIds[module_ids::kNptPort]},
      {32, "debug-meta", "KT590 META Port", 15, 25, kBuiltInUsbIds[module_ids::kMetaPort]},
      {64, "debug-fullram", "KT590 Full RAM Dump Port", 16, 26, kBuiltInUsbIds[module_ids::kFullRamDumpPort]},
      {256, "debug-gnsstest", "KT590 QUVE GNSS Test Port", 17, 27, kBuiltInUsbIds[module_ids::kGnssPort]},
  };
  return ports;
}

win32::devices::DeviceRow MakeDebugPortRow(const DebugPortIdentity& port, const std::string& tty) {
  const std::string usb = port.usbId;
  const std::string mi = "MI_" + TwoDigits(port.interfaceNumber);
  // The interface number keeps the instances apart: interface 10 gives "7&1B6E0D42&0&0010".
  const std::string instance = "7&1B6E0D42&0&00" + TwoDigits(port.interfaceNumber);
  const std::string com = "COM" + std::to_string(port.comNumber);

  win32::devices::DeviceRow row;
  row.instanceId = "USB\\" + usb + "&" + mi + "\\" + instance;
  // The more specific id, with the revision, comes first, as Windows orders hardware ids.
  row.hardwareIds = {"USB\\" + usb + "&REV_0100&" + mi, "USB\\" + usb + "&" + mi};
  row.friendlyName = std::string(port.name) + " (" + com + ")";
  row.description = port.name;
  row.className = "Ports";
  row.classGuid = kPortsClassGuid;
  row.service = "qvusbser";
  row.manufacturer = "Quvenda";
  row.driverVersion = kPortDriverVersion;
  row.comNumber = port.comNumber;
  row.tty = tty;
  // The path repeats the instance id with "#" for each backslash, then adds the class GUID; a
  // change to the id's layout must be made here too.
  row.interfaces.push_back(
      {kModulePortInterfaceGuid, "\\\\?\\USB#" + usb + "&" + mi + "#" + instance + "#" + kModulePortInterfaceGuid, tty});
  row.properties["PortName"] = com;
  return row;
}

}  // namespace sim
