// The host's device table: the devices a module presents to the host (ports,
// network adapter, MBIM endpoint), as the simulator or an administrator writes
// them into <root>/Devices/devices.json. SetupAPI, Configuration Manager and
// the serial kit answer from it. Text is UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace win32::devices {

struct DeviceInterface {
  std::string classGuid;  // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", upper case
  std::string path;       // the symbolic link name a program opens, e.g. "\\?\PCI#VEN_14C3&DEV_4D75#...#{guid}"
  std::string node;       // the native device node behind it (e.g. "/dev/pts/7"); empty if none

  bool operator==(const DeviceInterface&) const = default;
};

struct DeviceRow {
  std::string instanceId;  // e.g. "PCI\VEN_14C3&DEV_4D75&SUBSYS_00000000&REV_00\4&1A2B3C4D&0&00E0"
  std::vector<std::string> hardwareIds;
  std::vector<std::string> compatibleIds;
  std::string friendlyName;  // e.g. "KT590 AT Port (COM7)"
  std::string description;
  std::string className;  // setup class name: "Ports", "Net", "Modem", ...
  std::string classGuid;
  std::string service;       // driver service name
  std::string manufacturer;
  std::string driverVersion;
  std::string parent;        // parent instance id, empty at the root
  int comNumber = 0;         // n of "COMn" for a serial port, 0 when not a port
  std::string tty;           // the native tty behind the COM port
  std::vector<DeviceInterface> interfaces;
  bool present = true;
  std::uint32_t problemCode = 0;                 // 0: working; else a CM_PROB_* value
  std::map<std::string, std::string> properties;  // other named properties, e.g. "LocationInformation"

  bool operator==(const DeviceRow&) const = default;
};

struct DeviceTable {
  std::uint64_t generation = 0;  // raised by every save
  std::vector<DeviceRow> devices;
};

// <host root>/Devices/devices.json. In a host root whose table follows the
// machine, the first call brings the table in line with the machine and
// starts following its device events.
std::filesystem::path TablePath();

// The table as it is now; an empty table when the file is missing or broken.
DeviceTable Load();
// The same from a given table file (a thread that must not read the
// environment, which names the host root, uses this form).
DeviceTable Load(const std::filesystem::path& file);

// Writes the table atomically (a complete new file replaces the old one) and
// raises its generation. Returns false when the folder cannot be written.
bool Save(DeviceTable& table);
// The same into a given table file.
bool Save(DeviceTable& table, const std::filesystem::path& file);

// "COM7" for a port row, empty otherwise.
std::string PortName(const DeviceRow& row);

}  // namespace win32::devices
