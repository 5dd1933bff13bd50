// The device table of a host root that follows the Linux machine instead of
// the simulator: rows built from sysfs the way kt590-sim builds its own, so
// that every lookup the programs make finds a real module's ports as it
// finds the simulated ones.
//
// A host root chooses its source in <root>/facts.ini:
//   [Devices]
//   Source=machine      the machine's devices (sysfs, uevents)
//   Source=simulator    the rows kt590-sim writes (the default)
//
// What the machine gives:
//   - the module's PCI function (a PCI device that has WWAN ports or a network
//     interface of its own, or whose class is a cellular controller) as the
//     network adapter row, with its driver's name and version;
//   - its WWAN ports (/sys/class/wwan/<port>, "type" AT, MBIM, ...): each AT
//     port as a module AT port, the MBIM port as the adapter's MBIM function;
//   - USB serial functions (/sys/class/tty/ttyUSB*, ttyACM*) whose device and
//     interface match the module's USB ids, each as the row of that function,
//     and a USB module's MBIM function (/sys/class/usbmisc/cdc-wdm*);
//   - the network interface whose device is the module's function.
// COM numbers stay with a port across plugs: they are kept per port in
// <root>/Devices/machine-ports.ini.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "win32/device_table.h"

namespace win32::devices {

// Whether the current host root's table follows the machine.
bool FollowsMachine();

// COM numbers by port key ("wwan0at0", "usb:VID_5C9A&PID_0592&MI_04"). A
// key seen for the first time gets the lowest number not yet given, from 3.
class PortNumbers {
 public:
  static constexpr int kFirst = 3;
  static constexpr int kLast = 255;

  int NumberFor(const std::string& key);
  const std::map<std::string, int>& numbers() const { return numbers_; }
  void Set(const std::string& key, int number) { numbers_[key] = number; }

 private:
  std::map<std::string, int> numbers_;
};

// The rows the machine under `linuxRoot` ("/" on a real machine) gives now.
// Every read is bounded: folder sizes, file sizes, link depth.
std::vector<DeviceRow> ScanMachine(const std::filesystem::path& linuxRoot, PortNumbers& numbers);

// Brings <root>/Devices/devices.json in line with the machine (scanned under
// the host's Linux root), under the table's lock, and saves it only when a
// row changed. Returns true when it saved.
bool SyncMachineTable();

}  // namespace win32::devices
