/*
 * Builds the Windows device rows for the module's serial ports and its PCIe network adapter. A
 * PortIdentity holds what is fixed for a port; MakeSerialPortRow joins it with a COM number and a
 * tty, so that instance id, hardware ids and interface paths are all made from the same parts. The
 * functions only return rows; putting them in the device table is left to the caller.
 */
#include "sim/device_rows.h"

#include <cstdio>
#include <string>

#include "module_ids/ModuleUsbIds.h"
#include "sim/row_names.h"
#include "sim/thermal_state.h"

namespace sim {

namespace {

// The first two are the Windows setup classes for ports and network adapters, the next two the
// device interface classes of COM ports and network interfaces. Programs search by these values,
// so they must stay exact.
constexpr const char* kPortsClassGuid = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kComPortInterfaceGuid = "{86E0D1E0-8089-11D0-9CE4-08003E301F73}";
constexpr const char* kNetInterfaceGuid = "{CAC88484-7515-4C03-82E6-71A87ABAC361}";
constexpr const char* kManufacturer = "Quvenda";
constexpr const char* kPcieSubsystem = "SUBSYS_4D7514C3";
constexpr const char* kPcieInstance = "4&2C8A91F3&0&00E0";

std::string TwoDigits(int n) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

// The number 2 becomes "MI_02". The META port has the same USB id, so this number is what keeps
// the two instance ids apart. The null pointer leaves out the extra interface, and the closing
// false the module-port one.
const PortIdentity kAtPortIdentity{"at", "AT", "KT590 AT Port", 2, "VID_5C9A&PID_0590", nullptr, kPortDriverVersion,
                                   false};
// The workbench recognises the GNSS port by "QUVE GNSS" in its name; the
// service by its id under the GNSS and the module-port interface classes.
const PortIdentity kGnssPortIdentity{"gnss",
                                     "GNSS",
                                     "KT590 QUVE GNSS Port",
                                     4,
                                     module_ids::kBuiltInUsbIds[module_ids::kGnssPort],
                                     module_ids::kGnssInterfaceClass,
                                     kGnssPortDriverVersion,
                                     true};

// The META port: the workbench lists it by "META" and "MD" in its name.
const PortIdentity kMetaPortIdentity{"meta",  "META", "KT590 META MD Port", 6, "VID_5C9A&PID_0590", nullptr,
                                     kPortDriverVersion, false};

const PortIdentity* FindPortIdentity(const std::string& key) {
  // key is a std::string, so == compares text, not pointers. The result points to a static object,
  // and null means an unknown key.
  for (const PortIdentity* p : {&kAtPortIdentity, &kGnssPortIdentity, &kMetaPortIdentity})
    if (key == p->key) return p;
  return nullptr;
}

win32::devices::DeviceRow MakeSerialPortRow(const PortIdentity& port, int comNumber, const std::string& tty) {
  const std::string usb = port.usbId;
  const std::string mi = "MI_" + TwoDigits(port.interfaceNumber);
  // For the AT port this is 7&1B6E0D42&0&0002: a fixed stem with the interface number as its last
  // digits.
  const std::string instance = "7&1B6E0D42&0&00" + TwoDigits(port.interfaceNumber);
  const std::string com = "COM" + std::to_string(comNumber);

  win32::devices::DeviceRow row;
  row.instanceId = "USB\\" + usb + "&" + mi + "\\" + instance;
  // Most specific first, the order in which Windows ranks ids when it looks for a driver.
  row.hardwareIds = {"USB\\" + usb + "&REV_0100&" + mi, "USB\\" + usb + "&" + mi};
  row.compatibleIds = {"USB\\Class_02&SubClass_02&Prot_01", "USB\\Class_02&SubClass_02", "USB\\Class_02"};
  row.friendlyName = std::string(port.friendlyPrefix) + " (" + com + ")";
  row.description = port.friendlyPrefix;
  row.className = "Ports";
  row.classGuid = kPortsClassGuid;
  row.service = "qvusbser";
  row.manufacturer = kManufacturer;
  row.driverVersion = port.driverVersion;
  row.comNumber = comNumber;
  row.tty = tty;
  const auto addInterface = [&](const char* classGuid) {
    // The interface path repeats the instance id with "#" for each backslash and the class GUID at
    // the end, so the two must change together.
    row.interfaces.push_back({classGuid, "\\\\?\\USB#" + usb + "&" + mi + "#" + instance + "#" + classGuid, tty});
  };
  addInterface(kComPortInterfaceGuid);
  if (port.extraInterfaceClass) addInterface(port.extraInterfaceClass);
  if (port.modulePortInterface) addInterface(module_ids::kModulePortInterfaceClass);
  row.properties["PortName"] = com;
  return row;
}

win32::devices::DeviceRow MakePcieAdapterRow() {
  const std::string id = std::string(kPcieVendorId) + "&" + kPcieDeviceId;
  win32::devices::DeviceRow row;
  row.instanceId = "PCI\\" + id + "&" + kPcieSubsystem + "&REV_00\\" + kPcieInstance;
  row.hardwareIds = {"PCI\\" + id + "&" + kPcieSubsystem + "&REV_00", "PCI\\" + id + "&" + kPcieSubsystem,
                     "PCI\\" + id + "&CC_0D4000", "PCI\\" + id + "&CC_0D40"};
  // The entries with VEN_14C3 spell out the vendor, so a change to kPcieVendorId does not reach
  // them.
  row.compatibleIds = {"PCI\\" + id + "&REV_00", "PCI\\" + id, "PCI\\VEN_14C3&CC_0D4000", "PCI\\VEN_14C3&CC_0D40",
                       "PCI\\VEN_14C3", "PCI\\CC_0D4000", "PCI\\CC_0D40"};
  row.friendlyName = "KT590 5G Mobile Broadband Device";
  row.description = row.friendlyName;
  row.className = "Net";
  row.classGuid = kNetClassGuid;
  row.service = "qvwwanpcie";
  row.manufacturer = kManufacturer;
  row.driverVersion = kAdapterDriverVersion;
  row.interfaces.push_back({kNetInterfaceGuid,
                            "\\\\?\\PCI#" + id + "&" + kPcieSubsystem + "&REV_00#" + kPcieInstance + "#" +
                                kNetInterfaceGuid,
                            ""});
  row.properties["LocationInformation"] = "PCI bus 4, device 0, function 0";
  // Where the adapter's byte counts are, as a real interface's statistics folder.
  row.properties["StatisticsFolder"] = thermal::StatisticsFolder().string();
  return row;
}

}  // namespace sim
