// A Linux machine built under a folder: the sysfs entries and /dev nodes of
// WWAN and USB modules as the kernel lays them out (relative links, as sysfs
// has them), named by KT590_LINUX_ROOT for the test's process while it
// lives. Device nodes are links to whatever stands for them (a pty of the
// simulator) or empty files. Events are sent to every listener's socket as
// the kernel would send them.
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

class SyntheticMachine {
 public:
  SyntheticMachine();
  ~SyntheticMachine();
  SyntheticMachine(const SyntheticMachine&) = delete;
  SyntheticMachine& operator=(const SyntheticMachine&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // A PCI function with the given ids, bound to `driver` (whose module
  // version is `version`; empty: a built-in driver). Returns its devpath.
  std::string AddPciFunction(const std::string& bdf, unsigned vendor, unsigned device, unsigned cls,
                             const std::string& driver, const std::string& version);
  // A WWAN port ("AT", "MBIM", ...) of the PCI function's WWAN device
  // wwan0; its node /dev/<port> links to `node` (empty: an empty file).
  std::string AddWwanPort(const std::string& bdf, const std::string& port, const std::string& type,
                          const std::string& node = "");
  std::string AddNetInterface(const std::string& bdf, const std::string& name, const std::string& mac);
  // A USB serial function: device `usbDevice` ("1-2") with the ids,
  // interface `interfaceNumber`, tty `tty` ("ttyUSB0", "ttyACM0").
  std::string AddUsbSerial(const std::string& usbDevice, unsigned vendor, unsigned product, unsigned interfaceNumber,
                           const std::string& tty, const std::string& node = "");
  std::string AddCdcWdm(const std::string& usbDevice, unsigned vendor, unsigned product, unsigned interfaceNumber,
                        const std::string& name, const std::string& node = "");
  // Takes a class entry (and its device folder) away: "wwan/wwan0at0",
  // "tty/ttyUSB0". Returns its devpath.
  std::string Remove(const std::string& classEntry);

  // Sends "<action>@<devpath>" with SUBSYSTEM and DEVNAME to every listener.
  // Returns how many took it.
  int SendUevent(const std::string& action, const std::string& devpath, const std::string& subsystem,
                 const std::string& devname = "");

 private:
  std::filesystem::path Devices() const { return root_ / "sys/devices"; }
  void Link(const std::filesystem::path& at, const std::filesystem::path& target);
  std::string DevPath(const std::filesystem::path& real) const;
  void Node(const std::string& name, const std::string& node);

  std::filesystem::path root_;
};

}  // namespace testing_support
