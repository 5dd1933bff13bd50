/*
 * Builds the Windows-style device table from what Linux lists in sysfs. SyncMachineTable takes a
 * file lock, loads the remembered COM numbers, lets ScanMachine collect rows and writes the table
 * if they differ from the saved ones. ScanMachine finds PCI adapters first, then attaches WWAN
 * ports and network interfaces to them, and adds the module's USB functions as rows of their own.
 * The Linux root is a parameter throughout, so a synthetic tree can stand in for the real machine.
 */
#include "win32/machine_devices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "atomic_file.h"
#include "ini_document.h"
#include "machine_follower.h"
#include "module_ids/ModuleUsbIds.h"
#include "win32/host.h"
#include "win32/host_facts.h"

namespace fs = std::filesystem;

namespace win32::devices {

namespace {

// What the kernel lists is outside input: bounded at every step.
constexpr std::size_t kMaxAttributeBytes = 4096;
constexpr std::size_t kMaxFolderEntries = 4096;
constexpr int kMaxAncestors = 32;

constexpr const char* kPortsClassGuid = "{4D36E978-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kNetClassGuid = "{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kComPortInterfaceGuid = "{86E0D1E0-8089-11D0-9CE4-08003E301F73}";
constexpr const char* kNetInterfaceGuid = "{CAC88484-7515-4C03-82E6-71A87ABAC361}";
constexpr const char* kNetAdapterControlGuid = "{C471D7F9-A744-45E8-B376-F9A01093009F}";
// The interface class under which a Mobile Broadband function's MBIM
// character device is listed.
constexpr const char* kMbimEndpointGuid = "{5B7E3A91-2C4D-4E8F-A06B-9D1C37E2F458}";

constexpr const char* kModuleManufacturer = "Quvenda";
constexpr unsigned kModulePciVendor = 0x14C3;
constexpr unsigned kModulePciDevice = 0x4D75;
constexpr unsigned kModuleUsbVendor = 0x5C9A;
// The module's composite USB function: its AT and META MD ports by interface.
constexpr unsigned kModuleCompositeProduct = 0x0590;
constexpr unsigned kAtInterface = 2;
constexpr unsigned kMetaInterface = 6;
// PCI class 0x0D40: a cellular wireless controller.
constexpr unsigned kCellularControllerClass = 0x0D40;

// The names the simulated module gives its port functions, by function.
struct FunctionName {
  module_ids::PortFunction function;
  const char* name;
};
// Pairs a port function with its display name. ModuleUsbFunction also uses the function as an
// index into the built-in USB ids, so a function without a row here is not recognised.
constexpr FunctionName kFunctionNames[] = {
    {module_ids::kFlashPort, "KT590 Flash Port"},
    {module_ids::kGnssPort, "KT590 QUVE GNSS Port"},
    {module_ids::kSapLoggingPort, "KT590 sAP Logging Port"},
    {module_ids::kMdLoggingPort, "KT590 MD Logging Port"},
    {module_ids::kFullRamDumpPort, "KT590 Full RAM Dump Port"},
    {module_ids::kAtDebugPort, "KT590 AT Debug Port"},
    {module_ids::kAdbPort, "KT590 ADB Port"},
    {module_ids::kMetaPort, "KT590 META Port"},
    {module_ids::kNptPort, "KT590 NPT Logging Port"},
};

// The environment variable puts another tree in place of the real machine; unset or empty means
// "/".
fs::path LinuxRoot() {
  const char* env = std::getenv(host::kLinuxRootVariable);
  return fs::path(env && *env ? env : "/");
}

// A sysfs attribute's first line, trimmed.
std::optional<std::string> Attribute(const fs::path& file) {
  win32::detail::ReadLimits limits;
  limits.maxBytes = kMaxAttributeBytes;
  auto bytes = win32::detail::ReadWholeFile(file.string(), nullptr, limits);
  if (!bytes) return std::nullopt;
  // Without a newline, find gives npos and substr takes the whole text. An empty attribute comes
  // back as an empty string, apart from the nullopt of one that cannot be read.
  std::string text = bytes->substr(0, bytes->find('\n'));
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

// A hexadecimal attribute ("0x14c3" or "14c3") within 16 bits, else nullopt.
std::optional<unsigned> HexAttribute(const fs::path& file, unsigned limit = 0xFFFF) {
  const auto text = Attribute(file);
  if (!text || text->empty()) return std::nullopt;
  std::string_view s = *text;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  // Eight digits are at most 32 bits, so the value below cannot overflow.
  if (s.empty() || s.size() > 8) return std::nullopt;
  unsigned long value = 0;
  for (char c : s) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                  : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned long>(digit);
  }
  // A value that is too large is refused, not cut: "0x10002" under the default limit gives
  // nullopt, not 2.
  if (value > limit) return std::nullopt;
  return static_cast<unsigned>(value);
}

// The entries of a folder by name, at most kMaxFolderEntries of them.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && names.size() < kMaxFolderEntries;
       it.increment(ec))
    names.push_back(it->path().filename().string());
  // Sorted because folder order is arbitrary, while new COM numbers and the order of the rows
  // follow this list.
  std::sort(names.begin(), names.end());
  return names;
}

// The real place of a sysfs entry; empty when it leads outside the machine's
// root (a synthetic tree's absolute link) or nowhere.
fs::path Resolve(const fs::path& linuxRoot, const fs::path& entry) {
  std::error_code ec;
  fs::path real = fs::canonical(entry, ec);
  if (ec) return {};
  const fs::path root = fs::canonical(linuxRoot, ec);
  if (ec) return {};
  // With the root at /tmp/m, an entry that resolves to /sys/x has the relative path ../../sys/x
  // and is refused by its first component.
  const auto rel = real.lexically_relative(root);
  if (rel.empty() || *rel.begin() == "..") return {};
  return real;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// USB devices are told apart by their idVendor file, which a PCI function does not have.
bool IsPciFunction(const fs::path& dir) {
  return Exists(dir / "vendor") && Exists(dir / "device") && Exists(dir / "class") && !Exists(dir / "idVendor");
}

// The nearest folder at or above `dir` (within the root) that passes `test`.
template <class Test>
fs::path Ancestor(const fs::path& linuxRoot, fs::path dir, Test test) {
  std::error_code ec;
  const fs::path root = fs::canonical(linuxRoot, ec);
  // The climb ends before the root itself is tested. The comparison with root works on canonical
  // paths, so dir should come from Resolve.
  for (int i = 0; i < kMaxAncestors && !dir.empty() && dir != root && dir != dir.root_path(); ++i) {
    if (test(dir)) return dir;
    dir = dir.parent_path();
  }
  return {};
}

// The mask keeps the text at four digits, which the buffer can hold.
std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

// Takes the low byte alone, so PciAdapter can shift a class code and print it byte by byte.
std::string Hex2(unsigned v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

// A device path's part that instance ids may hold ("0000:04:00.0" becomes
// "0000_04_00_0").
std::string InstancePart(const std::string& name) {
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : '_';
  return out.substr(0, 64);
}

std::string KernelRelease(const fs::path& linuxRoot) {
  return Attribute(linuxRoot / "proc/sys/kernel/osrelease").value_or("");
}

// The driver bound to a device folder, and its version (the module's own, or
// the kernel's release for a built-in driver).
void DriverOf(const fs::path& linuxRoot, const fs::path& dir, DeviceRow& row) {
  std::error_code ec;
  // sysfs shows the bound driver as a link whose last component is the driver's name. With no link
  // the row keeps its service and version unchanged.
  const fs::path driver = fs::read_symlink(dir / "driver", ec);
  if (ec) return;
  row.service = driver.filename().string();
  row.driverVersion = Attribute(linuxRoot / "sys/module" / row.service / "version").value_or(KernelRelease(linuxRoot));
}

// The character device behind a sysfs class entry: /dev/<DEVNAME> under the
// machine's root (DEVNAME from its uevent file, else the entry's name).
std::string NodeOf(const fs::path& linuxRoot, const fs::path& entry) {
  std::string name = entry.filename().string();
  if (auto bytes = win32::detail::ReadWholeFile((entry / "uevent").string(), nullptr, {kMaxAttributeBytes, true})) {
    std::size_t pos = 0;
    while (pos < bytes->size()) {
      std::size_t end = bytes->find('\n', pos);
      // The last line may lack a newline; pos then moves past the end and the loop stops.
      if (end == std::string::npos) end = bytes->size();
      const std::string_view line(bytes->data() + pos, end - pos);
      // "DEVNAME=" is 8 characters, so a line with nothing after it keeps the entry's own name.
      // "DEVNAME=wwan0at0" gives dev/wwan0at0 under the root.
      if (line.substr(0, 8) == "DEVNAME=" && line.size() > 8 && line.find("..") == std::string_view::npos)
        name = std::string(line.substr(8));
      pos = end + 1;
    }
  }
  return (linuxRoot / "dev" / name).lexically_normal().string();
}

// The device path is the base, a '#' and the class GUID, so one device listed under several
// classes gets a distinct path for each. The node is empty where no character device stands behind
// the interface.
DeviceInterface Interface(const std::string& classGuid, const std::string& base, const std::string& node) {
  return {classGuid, base + "#" + classGuid, node};
}

// One adapter (the module's function on the PCI bus or on USB) while it is
// being put together.
struct Adapter {
  DeviceRow row;
  std::string pathBase;  // "\\?\PCI#VEN_...#<instance>"
  bool module = false;
  bool hasWwan = false;
  bool hasNet = false;
};

// An id that is missing or malformed counts as 0, so an incomplete folder still gives a
// well-formed row. The caller has found dir with IsPciFunction and adds the interfaces later.
Adapter PciAdapter(const fs::path& linuxRoot, const fs::path& dir) {
  const unsigned vendor = HexAttribute(dir / "vendor").value_or(0);
  const unsigned device = HexAttribute(dir / "device").value_or(0);
  const unsigned subVendor = HexAttribute(dir / "subsystem_vendor").value_or(0);
  const unsigned subDevice = HexAttribute(dir / "subsystem_device").value_or(0);
  const unsigned revision = HexAttribute(dir / "revision", 0xFF).value_or(0);
  const unsigned cls = HexAttribute(dir / "class", 0xFFFFFF).value_or(0);
  const std::string id = "VEN_" + Hex4(vendor) + "&DEV_" + Hex4(device);
  const std::string subsys = "SUBSYS_" + Hex4(subDevice) + Hex4(subVendor);
  // The class attribute is 24 bits: 0x0D4000 becomes "CC_0D4000". substr(0, 7) below shortens it
  // to "CC_0D40", which leaves out the last byte.
  const std::string cc = "CC_" + Hex2(cls >> 16) + Hex2(cls >> 8) + Hex2(cls);
  const std::string instance = "LNX&" + InstancePart(dir.filename().string());

  Adapter a;
  a.module = vendor == kModulePciVendor && device == kModulePciDevice;
  DeviceRow& row = a.row;
  row.instanceId = "PCI\\" + id + "&" + subsys + "&REV_" + Hex2(revision) + "\\" + instance;
  // Ordered from the most specific id to the broadest, with the revision first and the two-byte
  // class last.
  row.hardwareIds = {"PCI\\" + id + "&" + subsys + "&REV_" + Hex2(revision), "PCI\\" + id + "&" + subsys,
                     "PCI\\" + id + "&" + cc, "PCI\\" + id + "&" + cc.substr(0, 7)};
  row.compatibleIds = {"PCI\\" + id + "&REV_" + Hex2(revision), "PCI\\" + id, "PCI\\" + cc, "PCI\\" + cc.substr(0, 7)};
  row.friendlyName = a.module ? "KT590 5G Mobile Broadband Device" : "Mobile Broadband Device";
  row.description = row.friendlyName;
  row.className = "Net";
  row.classGuid = kNetClassGuid;
  if (a.module) row.manufacturer = kModuleManufacturer;
  DriverOf(linuxRoot, dir, row);
  row.properties["LocationInformation"] = "PCI " + dir.filename().string();
  // The same parts as the instance id, joined with '#' as device paths are. It must follow any
  // change made to instanceId above.
  a.pathBase = "\\\\?\\PCI#" + id + "&" + subsys + "&REV_" + Hex2(revision) + "#" + instance;
  return a;
}

// The module's USB device folder and interface of a USB interface folder.
struct UsbPlace {
  unsigned vendor = 0, product = 0, interfaceNumber = 0;
  fs::path interfaceDir;
};

// Climbs from a class entry to the interface folder, which holds bInterfaceNumber; its parent is
// the USB device with the vendor and product ids. If one of the three numbers is missing there is
// no place at all, since ids built from zeros could match wrongly.
std::optional<UsbPlace> UsbPlaceOf(const fs::path& linuxRoot, const fs::path& real) {
  const fs::path itf = Ancestor(linuxRoot, real, [](const fs::path& d) { return Exists(d / "bInterfaceNumber"); });
  if (itf.empty()) return std::nullopt;
  const fs::path dev = itf.parent_path();
  UsbPlace p;
  const auto vendor = HexAttribute(dev / "idVendor");
  const auto product = HexAttribute(dev / "idProduct");
  const auto number = HexAttribute(itf / "bInterfaceNumber", 0xFF);
  if (!vendor || !product || !number) return std::nullopt;
  p.vendor = *vendor;
  p.product = *product;
  p.interfaceNumber = *number;
  p.interfaceDir = itf;
  return p;
}

std::string UsbId(const UsbPlace& p) { return "VID_" + Hex4(p.vendor) + "&PID_" + Hex4(p.product); }
std::string UsbMi(const UsbPlace& p) { return "MI_" + Hex2(p.interfaceNumber); }

// What a USB serial function of the module is, by its ids: its name, and
// whether it is one of the module's port functions (listed under the module
// port interface class for the service) or the GNSS port.
struct UsbFunction {
  std::string name;
  bool modulePort = false;
  bool gnss = false;
};

// The composite product carries several functions under one product id, so the interface number
// decides there. For other products the vendor and product ids alone are compared with the table.
// A function that matches neither way gives nullopt, and the scan leaves it out.
std::optional<UsbFunction> ModuleUsbFunction(const UsbPlace& p) {
  if (p.vendor != kModuleUsbVendor) return std::nullopt;
  if (p.product == kModuleCompositeProduct) {
    if (p.interfaceNumber == kAtInterface) return UsbFunction{"KT590 AT Port", false, false};
    if (p.interfaceNumber == kMetaInterface) return UsbFunction{"KT590 META MD Port", false, false};
    return std::nullopt;
  }
  const std::string id = UsbId(p);
  for (const auto& f : kFunctionNames)
    if (id == module_ids::kBuiltInUsbIds[f.function])
      return UsbFunction{f.name, true, f.function == module_ids::kGnssPort};
  return std::nullopt;
}

// Fills in what serial ports have in common. The caller still has to set the instance id, the
// hardware ids and the interfaces.
DeviceRow PortRow(const std::string& name, int com, const std::string& node) {
  DeviceRow row;
  row.friendlyName = name + " (COM" + std::to_string(com) + ")";
  row.description = name;
  row.className = "Ports";
  row.classGuid = kPortsClassGuid;
  row.manufacturer = kModuleManufacturer;
  row.comNumber = com;
  row.tty = node;
  row.properties["PortName"] = "COM" + std::to_string(com);
  return row;
}

}  // namespace

// Compares without regard to letter case; a missing setting means the machine is not followed.
bool FollowsMachine() {
  const auto source = host::FactText("Devices", "Source");
  if (!source) return false;
  std::string s = *source;
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s == "machine";
}

// A known key keeps its number, and a new one gets the lowest free number from kFirst to kLast.
// Nothing here gives numbers back, so a port that disappears finds its old number when it returns.
// 0 means that none is left, and ScanMachine then skips the port.
int PortNumbers::NumberFor(const std::string& key) {
  if (auto it = numbers_.find(key); it != numbers_.end()) return it->second;
  std::set<int> taken;
  for (const auto& [k, n] : numbers_) taken.insert(n);
  for (int n = kFirst; n <= kLast; ++n)
    if (!taken.count(n)) {
      numbers_[key] = n;
      return n;
    }
  return 0;
}

// The order of the passes matters: network interfaces attach only to adapters that the PCI and
// WWAN passes have already entered, and USB network names are collected before the pass that looks
// them up. New numbers are stored in the caller's PortNumbers, which the caller has to save.
std::vector<DeviceRow> ScanMachine(const fs::path& linuxRoot, PortNumbers& numbers) {
  std::vector<DeviceRow> rows;
  std::map<fs::path, Adapter> adapters;  // by the function's real folder
  // Gives the one adapter for the PCI function at or above a folder and creates it on first use.
  // The pointer stays valid while more adapters are added, because std::map does not move its
  // elements.
  const auto adapterFor = [&](const fs::path& real) -> Adapter* {
    const fs::path dir = Ancestor(linuxRoot, real, IsPciFunction);
    if (dir.empty()) return nullptr;
    auto it = adapters.find(dir);
    if (it == adapters.end()) it = adapters.emplace(dir, PciAdapter(linuxRoot, dir)).first;
    return &it->second;
  };

  // Cellular controllers on the PCI bus, with or without ports yet.
  const fs::path pci = linuxRoot / "sys/bus/pci/devices";
  for (const auto& name : Entries(pci)) {
    const fs::path real = Resolve(linuxRoot, pci / name);
    if (real.empty() || !IsPciFunction(real)) continue;
    const unsigned cls = HexAttribute(real / "class", 0xFFFFFF).value_or(0);
    const bool module = HexAttribute(real / "vendor").value_or(0) == kModulePciVendor &&
                        HexAttribute(real / "device").value_or(0) == kModulePciDevice;
    // The shift drops the lowest byte of the class: 0x0D4000 becomes 0x0D40.
    if (module || (cls >> 8) == kCellularControllerClass) adapterFor(real);
  }

  // WWAN ports: AT ports become the module's AT ports, the MBIM port the
  // adapter's MBIM function.
  std::vector<DeviceRow> ports;
  const fs::path wwan = linuxRoot / "sys/class/wwan";
  for (const auto& name : Entries(wwan)) {
    const fs::path real = Resolve(linuxRoot, wwan / name);
    if (real.empty()) continue;
    const auto type = Attribute(real / "type");
    if (!type) continue;  // the WWAN device itself, not a port
    // Runs before the type is tested, so a port of another type also enters its PCI function into
    // the map. The filter at the end drops it again if nothing else speaks for it.
    Adapter* adapter = adapterFor(real);
    const std::string node = NodeOf(linuxRoot, real);
    if (*type == "MBIM" && adapter) {
      adapter->hasWwan = true;
      adapter->row.interfaces.push_back(Interface(kMbimEndpointGuid, adapter->pathBase, node));
    } else if (*type == "AT") {
      if (adapter) adapter->hasWwan = true;
      // The key is the port's sysfs name, so the COM number stays with that name from one scan to
      // the next.
      const int com = numbers.NumberFor(name);
      if (com == 0) continue;
      DeviceRow row = PortRow("KT590 AT Port", com, node);
      // The last part is taken from the adapter's instance id. A port wwan0at0 on 0000:04:00.0
      // becomes WWAN\WWAN0AT0\LNX&0000_04_00_0, and one without an adapter ends in \0.
      row.instanceId = "WWAN\\" + InstancePart(name) + "\\" + (adapter ? adapter->row.instanceId.substr(
                                                                               adapter->row.instanceId.rfind('\\') + 1)
                                                                         : std::string("0"));
      row.hardwareIds = {"WWAN\\PORT_AT"};
      row.service = adapter ? adapter->row.service : "";
      row.driverVersion = adapter ? adapter->row.driverVersion : "";
      row.parent = adapter ? adapter->row.instanceId : "";
      row.interfaces.push_back(Interface(kComPortInterfaceGuid, "\\\\?\\WWAN#" + InstancePart(name), node));
      ports.push_back(std::move(row));
    }
  }

  // The network interface of an adapter.
  const fs::path net = linuxRoot / "sys/class/net";
  std::map<fs::path, std::string> usbNet;  // USB interface folder -> interface name
  for (const auto& name : Entries(net)) {
    const fs::path real = Resolve(linuxRoot, net / name);
    if (real.empty()) continue;
    const fs::path device = Resolve(linuxRoot, net / name / "device");
    if (device.empty()) continue;
    if (IsPciFunction(device)) {
      auto it = adapters.find(device);
      // An ordinary network card has no entry in the map, and leaving it out here keeps it from
      // becoming an adapter.
      if (it == adapters.end()) continue;
      it->second.hasNet = true;
      it->second.row.properties["NetConnectionId"] = name;
      if (auto mac = Attribute(real / "address")) it->second.row.properties["PhysicalAddress"] = *mac;
      it->second.row.interfaces.push_back(Interface(kNetInterfaceGuid, it->second.pathBase, ""));
    } else if (Exists(device / "bInterfaceNumber")) {
      // The key is the folder of the USB device, the parent of the interface folder. The network
      // and control functions may be different interfaces of one device, and the lookup below uses
      // the same parent.
      usbNet[device.parent_path()] = name;
    }
  }

  // USB serial functions of the module.
  const fs::path tty = linuxRoot / "sys/class/tty";
  for (const auto& name : Entries(tty)) {
    if (name.rfind("ttyUSB", 0) != 0 && name.rfind("ttyACM", 0) != 0) continue;
    const fs::path real = Resolve(linuxRoot, tty / name);
    if (real.empty()) continue;
    const auto place = UsbPlaceOf(linuxRoot, real);
    if (!place) continue;
    const auto function = ModuleUsbFunction(*place);
    if (!function) continue;
    const std::string usb = UsbId(*place), mi = UsbMi(*place);
    // Keyed by the USB ids and interface number, not by the tty name, so the COM number survives
    // when the kernel numbers the tty differently after a reconnect.
    const int com = numbers.NumberFor("usb:" + usb + "&" + mi);
    if (com == 0) continue;
    const std::string instance = "LNX&" + InstancePart(place->interfaceDir.filename().string());
    const std::string node = NodeOf(linuxRoot, real);
    DeviceRow row = PortRow(function->name, com, node);
    row.instanceId = "USB\\" + usb + "&" + mi + "\\" + instance;
    row.hardwareIds = {"USB\\" + usb + "&" + mi};
    // USB drivers bind to interfaces, so the link is looked for in the interface folder, not in
    // the device folder.
    DriverOf(linuxRoot, place->interfaceDir, row);
    const std::string base = "\\\\?\\USB#" + usb + "&" + mi + "#" + instance;
    row.interfaces.push_back(Interface(kComPortInterfaceGuid, base, node));
    // The port stays listed as a COM port; the further classes add paths that lead to the same
    // node.
    if (function->gnss) row.interfaces.push_back(Interface(module_ids::kGnssInterfaceClass, base, node));
    if (function->modulePort)
      row.interfaces.push_back(Interface(module_ids::kModulePortInterfaceClass, base, node));
    ports.push_back(std::move(row));
  }

  // A USB module's MBIM function: its control device and network interface.
  const fs::path usbmisc = linuxRoot / "sys/class/usbmisc";
  for (const auto& name : Entries(usbmisc)) {
    if (name.rfind("cdc-wdm", 0) != 0) continue;
    const fs::path real = Resolve(linuxRoot, usbmisc / name);
    if (real.empty()) continue;
    const auto place = UsbPlaceOf(linuxRoot, real);
    // Only the vendor is compared here, so a cdc-wdm device of another product from that vendor is
    // listed too.
    if (!place || place->vendor != kModuleUsbVendor) continue;
    const std::string usb = UsbId(*place), mi = UsbMi(*place);
    const std::string instance = "LNX&" + InstancePart(place->interfaceDir.filename().string());
    DeviceRow row;
    row.instanceId = "USB\\" + usb + "&" + mi + "\\" + instance;
    row.hardwareIds = {"USB\\" + usb + "&" + mi};
    row.friendlyName = "KT590 5G Mobile Broadband Device";
    row.description = row.friendlyName;
    row.className = "Net";
    row.classGuid = kNetClassGuid;
    row.manufacturer = kModuleManufacturer;
    DriverOf(linuxRoot, place->interfaceDir, row);
    const std::string base = "\\\\?\\USB#" + usb + "&" + mi + "#" + instance;
    row.interfaces.push_back(Interface(kMbimEndpointGuid, base, NodeOf(linuxRoot, real)));
    row.interfaces.push_back(Interface(kNetAdapterControlGuid, base, ""));
    if (auto it = usbNet.find(place->interfaceDir.parent_path()); it != usbNet.end()) {
      row.properties["NetConnectionId"] = it->second;
      row.interfaces.push_back(Interface(kNetInterfaceGuid, base, ""));
    }
    rows.push_back(std::move(row));
  }

  std::vector<DeviceRow> pciRows;
  for (auto& [dir, a] : adapters) {
    // The module itself is listed even with no port or network interface yet; another controller
    // needs at least one of the two.
    if (!a.module && !a.hasWwan && !a.hasNet) continue;
    if (a.hasWwan) a.row.interfaces.push_back(Interface(kNetAdapterControlGuid, a.pathBase, ""));
    pciRows.push_back(std::move(a.row));
  }
  // Adapters on PCI come first, then those on USB, then the ports. SyncMachineTable compares whole
  // lists, so a change in this order alone would make it rewrite the table.
  pciRows.insert(pciRows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  pciRows.insert(pciRows.end(), std::make_move_iterator(ports.begin()), std::make_move_iterator(ports.end()));
  return pciRows;
}

namespace {

fs::path NumbersPath(const fs::path& hostRoot) { return hostRoot / "Devices" / "machine-ports.ini"; }

PortNumbers LoadNumbers(const fs::path& hostRoot) {
  PortNumbers numbers;
  // A file that cannot be read within the limit gives empty numbers, and numbering then starts
  // afresh.
  const auto bytes = win32::detail::ReadWholeFile(NumbersPath(hostRoot).string(), nullptr, {64 * 1024, false});
  if (!bytes) return numbers;
  const auto doc = win32::detail::IniDocument::Parse(*bytes);
  for (const auto& key : doc.KeyNames("Ports")) {
    const auto value = doc.Value("Ports", key);
    if (!value) continue;
    char* end = nullptr;
    const long n = std::strtol(value->c_str(), &end, 10);
    // Takes a value only if the whole text is a number within range: "12x" stops before its end
    // and is skipped, and so is an empty value. The port then gets a new number in the scan.
    if (end != value->c_str() && !*end && n >= PortNumbers::kFirst && n <= PortNumbers::kLast)
      numbers.Set(key, static_cast<int>(n));
  }
  return numbers;
}

void SaveNumbers(const fs::path& hostRoot, const PortNumbers& numbers) {
  std::string text = "[Ports]\r\n";
  for (const auto& [key, n] : numbers.numbers()) text += key + "=" + std::to_string(n) + "\r\n";
  win32::detail::ReplaceFileAtomically(NumbersPath(hostRoot).string(), text);
}

}  // namespace

bool SyncMachineTable() { return detail::SyncMachineTable(host::Root(), LinuxRoot()); }

namespace detail {

// Returns true only after the table was written. False covers a lock not gained within 5 seconds
// and a table already up to date, as well as a failed save, so it does not by itself mean an
// error.
bool SyncMachineTable(const fs::path& hostRoot, const fs::path& linuxRoot) {
  const fs::path folder = hostRoot / "Devices";
  const fs::path file = folder / "devices.json";
  std::error_code ec;
  fs::create_directories(folder, ec);
  // One process at a time rescans and saves; the others then find the table
  // up to date.
  win32::detail::ExclusiveFileLock lock((folder / ".machine.lock").string(), true, std::chrono::seconds(5));
  if (!lock.locked()) return false;
  PortNumbers numbers = LoadNumbers(hostRoot);
  // A copy taken before the scan, which adds to numbers; comparing the two shows whether the file
  // has to be written.
  const auto before = numbers.numbers();
  std::vector<DeviceRow> rows = ScanMachine(linuxRoot, numbers);
  // Saved before the table, so that a COM number is on record by the time a reader can see it in
  // the table.
  if (numbers.numbers() != before) SaveNumbers(hostRoot, numbers);
  DeviceTable table = Load(file);
  // An unchanged table is left alone. The Exists test makes a first run write the file even when
  // the scan found no devices.
  if (table.devices == rows && Exists(file)) return false;
  // Only the device list is replaced; whatever else Load put into the table is saved back with it.
  table.devices = std::move(rows);
  return Save(table, file);
}

}  // namespace detail

}  // namespace win32::devices
