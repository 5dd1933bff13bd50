/*
 * Builds a sysfs and /dev tree in a new temporary folder and names that folder in the environment
 * until destruction. Each Add method writes attribute files into a device folder under sys/devices
 * and links a class or bus entry to it; those for ports, ttys and cdc-wdm devices also make the
 * /dev node. They return the devpath that SendUevent takes. Nothing is announced on its own: a
 * test changes the tree first, then sends the event.
 */
#include "support/synthetic_machine.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "win32/host.h"

namespace fs = std::filesystem;

namespace testing_support {

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

std::string Hex(unsigned v, int digits, bool prefix) {
  char buf[16];
  // The star takes the minimum width from `digits`: 0x1c with 4 digits and the prefix gives
  // "0x001c", 10 with 2 digits and no prefix gives "0a".
  std::snprintf(buf, sizeof buf, prefix ? "0x%0*x" : "%0*x", digits, v);
  return buf;
}

}  // namespace

SyntheticMachine::SyntheticMachine() {
  // A writable array, because mkdtemp puts the final name in place of the X's.
  char pattern[] = "/tmp/kt590-machine-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  root_ = made ? fs::path(made) : fs::path();
  fs::create_directories(root_ / "dev");
  fs::create_directories(root_ / "sys/class");
  Write(root_ / "proc/sys/kernel/osrelease", "6.1.0-test");
  ::setenv(win32::host::kLinuxRootVariable, root_.c_str(), 1);
}

SyntheticMachine::~SyntheticMachine() {
  ::unsetenv(win32::host::kLinuxRootVariable);
  std::error_code ec;
  // Links are removed, not followed, so whatever a /dev node points to outside the folder stays.
  fs::remove_all(root_, ec);
}

void SyntheticMachine::Link(const fs::path& at, const fs::path& target) {
  fs::create_directories(at.parent_path());
  std::error_code ec;
  // create_symlink fails on a name that exists, so an earlier link goes first and an entry can be
  // added again.
  fs::remove(at, ec);
  // A relative link resolves from the folder that holds it, so a link in sys/class/net gets a
  // target starting with ../../devices/.
  fs::create_symlink(target.lexically_relative(at.parent_path()), at);
}

std::string SyntheticMachine::DevPath(const fs::path& real) const {
  // Drops the root and "sys": <root>/sys/devices/pci0000:00 becomes /devices/pci0000:00.
  return "/" + real.lexically_relative(root_ / "sys").string();
}

void SyntheticMachine::Node(const std::string& name, const std::string& node) {
  const fs::path at = root_ / "dev" / name;
  std::error_code ec;
  fs::remove(at, ec);
  if (node.empty())
    Write(at, "");
  else
    fs::create_symlink(node, at);
}

std::string SyntheticMachine::AddPciFunction(const std::string& bdf, unsigned vendor, unsigned device, unsigned cls,
                                             const std::string& driver, const std::string& version) {
  const fs::path dir = Devices() / "pci0000:00/0000:00:1c.0" / bdf;
  Write(dir / "vendor", Hex(vendor, 4, true));
  Write(dir / "device", Hex(device, 4, true));
  Write(dir / "subsystem_vendor", Hex(vendor, 4, true));
  Write(dir / "subsystem_device", Hex(device, 4, true));
  Write(dir / "revision", "0x00");
  Write(dir / "class", Hex(cls, 6, true));
  const fs::path drivers = root_ / "sys/bus/pci/drivers" / driver;
  fs::create_directories(drivers);
  Link(dir / "driver", drivers);
  // With an empty version no sys/module entry is made for the driver.
  if (!version.empty()) Write(root_ / "sys/module" / driver / "version", version);
  Link(root_ / "sys/bus/pci/devices" / bdf, dir);
  return DevPath(dir);
}

std::string SyntheticMachine::AddWwanPort(const std::string& bdf, const std::string& port, const std::string& type,
                                          const std::string& node) {
  const fs::path device = Devices() / "pci0000:00/0000:00:1c.0" / bdf / "wwan/wwan0";
  const fs::path dir = device / port;
  Write(dir / "type", type);
  Write(dir / "uevent", "MAJOR=511\nMINOR=0\nDEVNAME=" + port);
  // Ports of one function share the wwan0 folder, so each call remakes this link; a call with
  // another bdf moves it to that function.
  Link(root_ / "sys/class/wwan/wwan0", device);
  Link(root_ / "sys/class/wwan" / port, dir);
  Node(port, node);
  return DevPath(dir);
}

std::string SyntheticMachine::AddNetInterface(const std::string& bdf, const std::string& name, const std::string& mac) {
  const fs::path function = Devices() / "pci0000:00/0000:00:1c.0" / bdf;
  const fs::path dir = function / "net" / name;
  Write(dir / "address", mac);
  // Leads from the interface back to the function folder two levels up, where AddPciFunction
  // writes the ids.
  Link(dir / "device", function);
  Link(root_ / "sys/class/net" / name, dir);
  return DevPath(dir);
}

std::string SyntheticMachine::AddUsbSerial(const std::string& usbDevice, unsigned vendor, unsigned product,
                                           unsigned interfaceNumber, const std::string& tty, const std::string& node) {
  const fs::path device = Devices() / "pci0000:00/0000:00:14.0/usb1" / usbDevice;
  Write(device / "idVendor", Hex(vendor, 4, false));
  Write(device / "idProduct", Hex(product, 4, false));
  // The interface number is decimal in the folder name but hexadecimal in the attribute: device
  // "1-2" with interface 10 gives the folder 1-2:1.10, whose bInterfaceNumber holds 0a.
  const fs::path itf = device / (usbDevice + ":1." + std::to_string(interfaceNumber));
  Write(itf / "bInterfaceNumber", Hex(interfaceNumber, 2, false));
  // A ttyUSB port has a folder of its own above "tty" (ttyUSB0/tty/ttyUSB0); other names, such as
  // ttyACM0, sit directly in the interface's "tty" folder.
  const fs::path dir = tty.rfind("ttyUSB", 0) == 0 ? itf / tty / "tty" / tty : itf / "tty" / tty;
  Write(dir / "uevent", "MAJOR=188\nMINOR=0\nDEVNAME=" + tty);
  Link(root_ / "sys/class/tty" / tty, dir);
  Node(tty, node);
  return DevPath(dir);
}

std::string SyntheticMachine::AddCdcWdm(const std::string& usbDevice, unsigned vendor, unsigned product,
                                        unsigned interfaceNumber, const std::string& name, const std::string& node) {
  // The same folder AddUsbSerial uses, so one USB device can carry both kinds of interface; the
  // later call's ids overwrite the earlier ones.
  const fs::path device = Devices() / "pci0000:00/0000:00:14.0/usb1" / usbDevice;
  Write(device / "idVendor", Hex(vendor, 4, false));
  Write(device / "idProduct", Hex(product, 4, false));
  const fs::path itf = device / (usbDevice + ":1." + std::to_string(interfaceNumber));
  Write(itf / "bInterfaceNumber", Hex(interfaceNumber, 2, false));
  const fs::path dir = itf / "usbmisc" / name;
  Write(dir / "uevent", "MAJOR=180\nMINOR=0\nDEVNAME=" + name);
  Link(root_ / "sys/class/usbmisc" / name, dir);
  Node(name, node);
  return DevPath(dir);
}

std::string SyntheticMachine::Remove(const std::string& classEntry) {
  const fs::path entry = root_ / "sys/class" / classEntry;
  std::error_code ec;
  // Resolved before the link is removed, since the link is the only way from the class entry to
  // the device folder. An unknown entry gives an empty path and so an empty result.
  const fs::path real = fs::canonical(entry, ec);
  fs::remove(entry, ec);
  if (real.empty()) return {};
  fs::remove_all(real, ec);
  fs::remove(root_ / "dev" / entry.filename(), ec);
  return DevPath(real);
}

int SyntheticMachine::SendUevent(const std::string& action, const std::string& devpath, const std::string& subsystem,
                                 const std::string& devname) {
  std::string message = action + "@" + devpath;
  // Zero bytes separate the parts: "add@/devices/x", then "ACTION=add", "DEVPATH=/devices/x" and
  // so on, each with its own terminator. They are pushed singly because appending a C string would
  // stop at the zero.
  message.push_back('\0');
  for (const std::string& field : {"ACTION=" + action, "DEVPATH=" + devpath, "SUBSYSTEM=" + subsystem,
                                   devname.empty() ? std::string() : "DEVNAME=" + devname}) {
    if (field.empty()) continue;
    message += field;
    message.push_back('\0');
  }
  int delivered = 0;
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  std::error_code ec;
  // Without a run/uevent folder `ec` is set, the loop is skipped and the result is 0.
  for (fs::directory_iterator it(root_ / "run/uevent", ec), end; !ec && it != end; it.increment(ec)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = it->path().string();
    // The path must fit in sun_path with its terminating zero; a longer one is passed over and not
    // counted.
    if (path.size() >= sizeof addr.sun_path) continue;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ==
        static_cast<ssize_t>(message.size()))
      ++delivered;
  }
  ::close(fd);
  return delivered;
}

}  // namespace testing_support
