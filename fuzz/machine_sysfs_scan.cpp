// The machine's sysfs as the host's device table reads it: a small tree of a
// PCI module with WWAN ports, a network interface and a USB serial function,
// whose attribute files (ids, classes, port types, uevent files) hold any
// bytes. A scan ends, gives COM numbers within their range, and names only
// device nodes under the tree's own /dev.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

#include "FuzzInput.h"
#include "win32/machine_devices.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Tree() {
  static const fs::path root = [] {
    const fs::path r = fs::temp_directory_path() / ("kt590-fuzz-sysfs-" + std::to_string(::getpid()));
    const fs::path pci = r / "sys/devices/pci0000:00/0000:04:00.0";
    const fs::path usb = r / "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3";
    for (const fs::path& d : {pci / "wwan/wwan0/wwan0at0", pci / "wwan/wwan0/wwan0mbim0", pci / "net/wwan0",
                              usb / "1-3:1.4/ttyUSB0/tty/ttyUSB0", r / "sys/class/wwan", r / "sys/class/net",
                              r / "sys/class/tty", r / "sys/bus/pci/devices", r / "dev"})
      fs::create_directories(d);
    const auto link = [](const fs::path& at, const fs::path& target) {
      std::error_code ec;
      fs::create_symlink(target.lexically_relative(at.parent_path()), at, ec);
    };
    link(r / "sys/bus/pci/devices/0000:04:00.0", pci);
    link(r / "sys/class/wwan/wwan0at0", pci / "wwan/wwan0/wwan0at0");
    link(r / "sys/class/wwan/wwan0mbim0", pci / "wwan/wwan0/wwan0mbim0");
    link(r / "sys/class/net/wwan0", pci / "net/wwan0");
    link(pci / "net/wwan0/device", pci);
    link(r / "sys/class/tty/ttyUSB0", usb / "1-3:1.4/ttyUSB0/tty/ttyUSB0");
    // The tree goes with the run.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() / ("kt590-fuzz-sysfs-" + std::to_string(::getpid())), ec);
    });
    return r;
  }();
  return root;
}

// The attribute files whose text the input gives, in order.
const char* const kAttributes[] = {
    "sys/devices/pci0000:00/0000:04:00.0/vendor",
    "sys/devices/pci0000:00/0000:04:00.0/device",
    "sys/devices/pci0000:00/0000:04:00.0/class",
    "sys/devices/pci0000:00/0000:04:00.0/wwan/wwan0/wwan0at0/type",
    "sys/devices/pci0000:00/0000:04:00.0/wwan/wwan0/wwan0at0/uevent",
    "sys/devices/pci0000:00/0000:04:00.0/wwan/wwan0/wwan0mbim0/type",
    "sys/devices/pci0000:00/0000:04:00.0/net/wwan0/address",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/idVendor",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/idProduct",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.4/bInterfaceNumber",
    "sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.4/ttyUSB0/tty/ttyUSB0/uevent",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  for (const char* name : kAttributes) {
    const std::string_view text = in.Until('\0');
    std::ofstream(Tree() / name, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  win32::devices::PortNumbers numbers;
  const auto rows = win32::devices::ScanMachine(Tree(), numbers);
  const std::string dev = (fs::canonical(Tree()) / "dev").string();
  for (const auto& row : rows) {
    FUZZ_CHECK(row.comNumber == 0 || (row.comNumber >= win32::devices::PortNumbers::kFirst &&
                                      row.comNumber <= win32::devices::PortNumbers::kLast));
    if (!row.tty.empty()) FUZZ_CHECK(fs::path(row.tty).lexically_normal().string().rfind(dev, 0) == 0);
    for (const auto& itf : row.interfaces)
      if (!itf.node.empty()) FUZZ_CHECK(fs::path(itf.node).lexically_normal().string().rfind(dev, 0) == 0);
  }
  return 0;
}
