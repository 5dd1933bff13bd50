// The device table of a host root that follows the machine: the rows a
// synthetic sysfs tree gives (a PCI module with WWAN ports, a USB module with
// serial functions, both, none), COM numbers that stay with their ports
// across plugs, and hot plug through the kernel's device events reaching the
// table and the Configuration Manager's notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "support/synthetic_machine.h"
#include "win32/cfgmgr.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/devguid.h"
#include "win32/machine_devices.h"
#include "win32/text.h"

namespace {

using namespace std::chrono_literals;
using testing_support::SyntheticMachine;
using win32::devices::DeviceRow;

// Shared by PciModule and the tests that add ports later, so that those ports belong to the same
// device.
constexpr const char* kBdf = "0000:04:00.0";
constexpr const char* kMbimClass = "{5B7E3A91-2C4D-4E8F-A06B-9D1C37E2F458}";
// Rows carry their interface classes as text, so the GUIDs are formatted once and compared as
// strings.
const std::string kComPort = win32::FormatGuid(GUID_DEVINTERFACE_COMPORT);
const std::string kGnss = win32::FormatGuid(GUID_DEVINTERFACE_GNSS);
const std::string kModulePort = win32::FormatGuid(GUID_DEVINTERFACE_MODULE_PORT);

// One function with three ports and a network interface gives two rows: the adapter and the AT
// port. The MBIM port becomes an interface of the adapter row, and the FASTBOOT port gets no row.
void PciModule(SyntheticMachine& m) {
  m.AddPciFunction(kBdf, 0x14C3, 0x4D75, 0x0D4000, "kt590_wwan", "2.3.1");
  m.AddWwanPort(kBdf, "wwan0at0", "AT");
  m.AddWwanPort(kBdf, "wwan0mbim0", "MBIM");
  m.AddWwanPort(kBdf, "wwan0fastboot0", "FASTBOOT");
  m.AddNetInterface(kBdf, "wwan0", "02:00:00:12:34:56");
}

// The number before the tty name is the USB interface, which shows up in the instance id as MI_04
// for 4. The adapter at 1-5 has other ids and must not appear in the table, and cdc-wdm0 sits on
// the same device as the AT port.
void UsbModule(SyntheticMachine& m) {
  m.AddUsbSerial("1-2", 0x5C9A, 0x0590, 2, "ttyACM0");   // the AT port of the composite function
  m.AddUsbSerial("1-3", 0x5C9A, 0x0592, 4, "ttyUSB0");   // the GNSS port
  m.AddUsbSerial("1-4", 0x5C9A, 0x0594, 3, "ttyUSB1");   // the MD logging port
  m.AddUsbSerial("1-5", 0x1234, 0x5678, 0, "ttyUSB2");   // someone else's serial adapter
  m.AddCdcWdm("1-2", 0x5C9A, 0x0590, 8, "cdc-wdm0");
}

// Matches by prefix because port names end in a COM number that depends on the scan. The first
// match wins, and the pointer is good just as long as the vector is neither changed nor destroyed.
const DeviceRow* ByName(const std::vector<DeviceRow>& rows, const std::string& prefix) {
  for (const auto& r : rows)
    if (r.friendlyName.rfind(prefix, 0) == 0) return &r;
  return nullptr;
}

// An exact text comparison, so cls must be spelled as the rows spell it. The result points into
// the row, or is null when the row lacks that class.
const win32::devices::DeviceInterface* InterfaceOf(const DeviceRow& row, const std::string& cls) {
  for (const auto& i : row.interfaces)
    if (i.classGuid == cls) return &i;
  return nullptr;
}

TEST(MachineDevices, TreesGiveTheRowsOfTheirModules) {
  struct Case {
    const char* name;
    bool pci, usb;
    std::vector<std::string> rows;  // friendly names in table order
  };
  // Adapters come before ports, and the numbers run on from COM3 over both modules, so "both" ends
  // at COM6 with its four ports.
  const Case cases[] = {
      {"none", false, false, {}},
      {"pci", true, false, {"KT590 5G Mobile Broadband Device", "KT590 AT Port (COM3)"}},
      {"usb",
       false,
       true,
       {"KT590 5G Mobile Broadband Device", "KT590 AT Port (COM3)", "KT590 QUVE GNSS Port (COM4)",
        "KT590 MD Logging Port (COM5)"}},
      {"both",
       true,
       true,
       {"KT590 5G Mobile Broadband Device", "KT590 5G Mobile Broadband Device", "KT590 AT Port (COM3)",
        "KT590 AT Port (COM4)", "KT590 QUVE GNSS Port (COM5)", "KT590 MD Logging Port (COM6)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyntheticMachine m;
    if (c.pci) PciModule(m);
    if (c.usb) UsbModule(m);
    // New for each case; numbers kept from an earlier tree would shift the expected names.
    win32::devices::PortNumbers numbers;
    const auto rows = win32::devices::ScanMachine(m.root(), numbers);
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.friendlyName);
    EXPECT_EQ(names, c.rows);
  }
}

TEST(MachineDevices, PciModuleRowsCarryWhatTheProgramsLookFor) {
  SyntheticMachine m;
  PciModule(m);
  win32::devices::PortNumbers numbers;
  const auto rows = win32::devices::ScanMachine(m.root(), numbers);
  const DeviceRow* adapter = ByName(rows, "KT590 5G Mobile Broadband Device");
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->className, "Net");
  EXPECT_EQ(adapter->service, "kt590_wwan");
  EXPECT_EQ(adapter->driverVersion, "2.3.1");
  EXPECT_EQ(adapter->properties.at("NetConnectionId"), "wwan0");
  EXPECT_EQ(adapter->properties.at("PhysicalAddress"), "02:00:00:12:34:56");
  const auto* net = InterfaceOf(*adapter, win32::FormatGuid(GUID_DEVINTERFACE_NET));
  ASSERT_NE(net, nullptr);
  EXPECT_NE(net->path.find("PCI#VEN_14C3&DEV_4D75"), std::string::npos) << net->path;
  const auto* mbim = InterfaceOf(*adapter, kMbimClass);
  ASSERT_NE(mbim, nullptr);
  // The node lies under the synthetic root, so a program that opens it stays inside the test's
  // tree.
  EXPECT_EQ(mbim->node, (m.root() / "dev/wwan0mbim0").string());

  const DeviceRow* at = ByName(rows, "KT590 AT Port");
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->className, "Ports");
  EXPECT_EQ(at->comNumber, 3);
  EXPECT_EQ(at->tty, (m.root() / "dev/wwan0at0").string());
  // The port names its adapter through the instance id, which is how the two rows of one module
  // are tied together.
  EXPECT_EQ(at->parent, adapter->instanceId);
  ASSERT_NE(InterfaceOf(*at, kComPort), nullptr);
  EXPECT_EQ(win32::devices::PortName(*at), "COM3");
}

TEST(MachineDevices, UsbFunctionsAreNamedByTheModulesIds) {
  SyntheticMachine m;
  UsbModule(m);
  win32::devices::PortNumbers numbers;
  const auto rows = win32::devices::ScanMachine(m.root(), numbers);
  const DeviceRow* gnss = ByName(rows, "KT590 QUVE GNSS Port");
  ASSERT_NE(gnss, nullptr);
  EXPECT_EQ(gnss->tty, (m.root() / "dev/ttyUSB0").string());
  // Vendor, product and interface number all go into the id; interface 4 is written with two
  // digits.
  EXPECT_NE(gnss->instanceId.find("VID_5C9A&PID_0592&MI_04"), std::string::npos) << gnss->instanceId;
  EXPECT_NE(InterfaceOf(*gnss, kGnss), nullptr);
  EXPECT_NE(InterfaceOf(*gnss, kModulePort), nullptr);
  const DeviceRow* md = ByName(rows, "KT590 MD Logging Port");
  ASSERT_NE(md, nullptr);
  EXPECT_NE(InterfaceOf(*md, kModulePort), nullptr);
  // The GNSS port offers both classes, the logging port just the module one, so a search by GNSS
  // class must not find it.
  EXPECT_EQ(InterfaceOf(*md, kGnss), nullptr);
  const DeviceRow* mbim = ByName(rows, "KT590 5G Mobile Broadband Device");
  ASSERT_NE(mbim, nullptr);
  ASSERT_NE(InterfaceOf(*mbim, kMbimClass), nullptr);
  EXPECT_EQ(InterfaceOf(*mbim, kMbimClass)->node, (m.root() / "dev/cdc-wdm0").string());
}

TEST(MachineDevices, LinksLeadingOutOfTheTreeAreNotFollowed) {
  SyntheticMachine m;
  PciModule(m);
  // An absolute link to a port elsewhere (another machine's tree, the real
  // sysfs) is not this machine's.
  SyntheticMachine other;
  PciModule(other);
  // Had the scan followed the link, wwan0at9 would count as a second AT port. The canonical path
  // makes the link absolute and independent of links inside the other tree.
  std::filesystem::create_symlink(std::filesystem::canonical(other.root() / "sys/class/wwan/wwan0at0"),
                                  m.root() / "sys/class/wwan/wwan0at9");
  win32::devices::PortNumbers numbers;
  const auto rows = win32::devices::ScanMachine(m.root(), numbers);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const DeviceRow& r) { return r.className == "Ports"; }), 1);
}

class MachineTableTest : public ::testing::Test {
 protected:
  // This setting makes the host root take its devices from the machine, so it has to be written
  // before the first use of the table.
  void SetUp() override { std::ofstream(root_.path() / "facts.ini") << "[Devices]\nSource=machine\n"; }

  // The table's rows whose name starts with `prefix`, once `want` of them
  // are there (or after a few seconds).
  std::vector<DeviceRow> WaitForRows(const std::string& prefix, std::size_t want) {
    std::vector<DeviceRow> found;
    // Up to 300 tries of 10 ms, about 3 seconds. The last rows found are returned even when the
    // count is wrong, so the caller has to check the size.
    for (int i = 0; i < 300; ++i) {
      found.clear();
      // The file is loaded again on each try, because the change may be written by another thread.
      for (const auto& r : win32::devices::Load(root_.path() / "Devices/devices.json").devices)
        if (r.friendlyName.rfind(prefix, 0) == 0) found.push_back(r);
      if (found.size() == want) break;
      std::this_thread::sleep_for(10ms);
    }
    return found;
  }

  SyntheticMachine machine_;
  testing_support::ScopedHostRoot root_;
};

TEST_F(MachineTableTest, ComNumbersStayWithTheirPortsAcrossPlugs) {
  PciModule(machine_);
  EXPECT_TRUE(win32::devices::FollowsMachine());
  EXPECT_TRUE(win32::devices::SyncMachineTable());
  // The return value says whether the table changed, so a second sync of the same tree gives
  // false.
  EXPECT_FALSE(win32::devices::SyncMachineTable()) << "nothing changed: the table is left alone";
  ASSERT_EQ(WaitForRows("KT590 AT Port", 1).at(0).comNumber, 3);

  // The old port goes and a new one comes before the next sync. The new one gets 4 because 3 stays
  // reserved for wwan0at0 while it is away.
  machine_.Remove("wwan/wwan0at0");
  machine_.AddWwanPort(kBdf, "wwan0at1", "AT");
  EXPECT_TRUE(win32::devices::SyncMachineTable());
  ASSERT_EQ(WaitForRows("KT590 AT Port", 1).at(0).comNumber, 4) << "a new port, a new number";

  machine_.AddWwanPort(kBdf, "wwan0at0", "AT");
  EXPECT_TRUE(win32::devices::SyncMachineTable());
  // The order of the two rows is not assumed; each is checked by its tty, 3 for wwan0at0 and 4 for
  // the other.
  const auto rows = WaitForRows("KT590 AT Port", 2);
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows)
    EXPECT_EQ(r.comNumber, r.tty.find("wwan0at0") != std::string::npos ? 3 : 4) << r.tty;
}

// Collects notifications from whichever thread delivers them. The lock guards events, and the
// object must outlive the registration, since the callback gets a bare pointer to it.
struct Notified {
  std::mutex lock;
  std::condition_variable cv;
  std::vector<std::pair<CM_NOTIFY_ACTION, std::wstring>> events;

  static DWORD CALLBACK Callback(HCMNOTIFICATION, PVOID context, CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA data,
                                 DWORD) {
    auto* self = static_cast<Notified*>(context);
    std::lock_guard<std::mutex> guard(self->lock);
    // The link text is copied into a string of its own, so it can be read after the callback has
    // returned. An event without data is recorded with an empty name.
    self->events.emplace_back(action, data ? std::wstring(data->u.DeviceInterface.SymbolicLink) : std::wstring());
    self->cv.notify_all();
    return ERROR_SUCCESS;
  }
  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> guard(lock);
    // The predicate is checked before waiting, so an event that has already arrived is not missed.
    // n counts from the start: WaitFor(2) after WaitFor(1) asks for one more.
    return cv.wait_for(guard, 5s, [&] { return events.size() >= n; });
  }
};

TEST_F(MachineTableTest, DeviceEventsBringArrivalsAndRemovalsToTheNotifications) {
  PciModule(machine_);
  // The first use of the table brings it up to date and starts following.
  ASSERT_FALSE(std::filesystem::exists(root_.path() / "Devices/devices.json")) << "not before anyone asked";
  // Called for its effect; the returned path is not needed.
  win32::devices::TablePath();
  ASSERT_EQ(WaitForRows("KT590 AT Port", 1).size(), 1u);

  Notified ports;
  CM_NOTIFY_FILTER f{};
  f.cbSize = sizeof f;
  f.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
  f.u.DeviceInterface.ClassGuid = GUID_DEVINTERFACE_COMPORT;
  HCMNOTIFICATION h = nullptr;
  // Registered after the first table is in place, so the port already there is not reported as an
  // arrival and events[0] is the one added below.
  ASSERT_EQ(CM_Register_Notification(&f, &ports, Notified::Callback, &h), CR_SUCCESS);

  // A burst of events (the port and its device) is one change.
  const std::string added = machine_.AddWwanPort(kBdf, "wwan0at1", "AT");
  ASSERT_GE(machine_.SendUevent("add", added, "wwan", "wwan0at1"), 1);
  machine_.SendUevent("bind", "/devices/pci0000:00/0000:00:1c.0/0000:04:00.0", "pci");
  ASSERT_TRUE(ports.WaitFor(1));
  EXPECT_EQ(WaitForRows("KT590 AT Port", 2).size(), 2u);

  // The device path that Remove returns goes into the event, since the entry can no longer be
  // looked up in the tree.
  const std::string removed = machine_.Remove("wwan/wwan0at0");
  machine_.SendUevent("remove", removed, "wwan", "wwan0at0");
  ASSERT_TRUE(ports.WaitFor(2));
  {
    // The callback may still run on another thread, so the list is read under its lock.
    std::lock_guard<std::mutex> guard(ports.lock);
    EXPECT_EQ(ports.events[0].first, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL);
    EXPECT_EQ(ports.events[1].first, CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL);
    // The symbolic link carries the port's name in upper case.
    EXPECT_NE(ports.events[1].second.find(L"WWAN0AT0"), std::wstring::npos);
  }
  // An event of a subsystem the table does not hold changes nothing.
  machine_.AddWwanPort(kBdf, "wwan0at2", "AT");
  // The tree now holds wwan0at2, but just the sound event is sent. A rescan would find two AT
  // ports, so the count of one below shows that none took place.
  machine_.SendUevent("add", "/devices/virtual/sound/card0", "sound");
  // WaitForRows returns at once when the count already fits, so the pause is what gives a wrong
  // rescan time to show.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(WaitForRows("KT590 AT Port", 1).size(), 1u);
  CM_Unregister_Notification(h);
}

}  // namespace
