/*
 * Checks which device change messages reach registered windows and services when the device table
 * is saved anew. The fixture puts recording sinks in place of real recipients and saves an empty
 * table; a test then registers made-up handles and saves other rows, and the difference between
 * the two tables becomes arrivals and removals. Each sink copies what it gets into a Deliveries
 * list. Tests wait for the number of deliveries they expect and then take the list, which empties
 * it, so the next save is counted from zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/host_root.h"
#include "win32/device_notify.h"
#include "win32/device_table.h"
#include "win32/devguid.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

using namespace std::chrono_literals;
using win32::devices::DeviceRow;

// Makes a row with a COM number and one interface of the port class. Port(7, 2) yields COM7 and a
// path with MI_02; mi has to be a single digit, since a 0 is put before it.
DeviceRow Port(int com, int mi) {
  const std::string guid = win32::FormatGuid(GUID_DEVINTERFACE_COMPORT);
  const std::string usb = "VID_0E8D&PID_7127&MI_0" + std::to_string(mi);
  DeviceRow row;
  row.instanceId = "USB\\" + usb + "\\7&1B6E0D42&0&000" + std::to_string(mi);
  row.friendlyName = "KT590 AT Port (COM" + std::to_string(com) + ")";
  row.comNumber = com;
  row.interfaces.push_back({guid, "\\\\?\\USB#" + usb + "#" + std::to_string(mi) + "#" + guid, ""});
  return row;
}

// Has an interface but sets no COM number, so its coming and going is expected to bring no port
// record.
DeviceRow Adapter() {
  const std::string guid = win32::FormatGuid(GUID_DEVINTERFACE_NET);
  DeviceRow row;
  row.instanceId = "PCI\\VEN_14C3&DEV_4D75\\4&2C8A91F3&0&00E0";
  row.interfaces.push_back({guid, "\\\\?\\PCI#VEN_14C3&DEV_4D75#4&2C8A91F3&0&00E0#" + guid, ""});
  return row;
}

// What a sink was given, with the record copied out while it lived.
struct Delivery {
  HANDLE recipient;
  UINT msg;
  WPARAM event;
  DWORD type;  // record's device type; ~0 without a record
  std::wstring name;
  GUID classGuid;

  // Compares every field, so an expected Delivery must also match in those that do not apply: type
  // ~0 without a record, and a zero classGuid for a port.
  bool operator==(const Delivery&) const = default;
};

class Deliveries {
 public:
  // Copies the name out during the call, as the list outlives the record. The mutex and condition
  // variable let the sink run on another thread than the waiting test.
  void Add(HANDLE recipient, UINT msg, WPARAM event, const void* record) {
    Delivery d{recipient, msg, event, ~DWORD{0}, {}, {}};
    if (record) {
      const auto* hdr = static_cast<const DEV_BROADCAST_HDR*>(record);
      d.type = hdr->dbch_devicetype;
      if (d.type == DBT_DEVTYP_DEVICEINTERFACE) {
        const auto* di = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(record);
        d.name = di->dbcc_name;
        d.classGuid = di->dbcc_classguid;
        // The size counts the fixed part, the name and its closing null: a name of 3 characters
        // needs the offset of dbcc_name plus 4 wide characters. It is not sizeof the structure.
        EXPECT_EQ(hdr->dbch_size, offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (d.name.size() + 1) * sizeof(wchar_t));
      } else if (d.type == DBT_DEVTYP_PORT) {
        d.name = static_cast<const DEV_BROADCAST_PORT_W*>(record)->dbcp_name;
      }
    }
    std::lock_guard lock(lock_);
    list_.push_back(std::move(d));
    cv_.notify_all();
  }
  // Returns at once if enough deliveries are already there, and false after 3 seconds without
  // them. More than count also satisfies it, so tests that need an exact number check the taken
  // list.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(lock_);
    return cv_.wait_for(lock, 3s, [&] { return list_.size() >= count; });
  }
  std::vector<Delivery> Take() {
    std::lock_guard lock(lock_);
    return std::exchange(list_, {});
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<Delivery> list_;
};

// Makes a distinct non-null value to tell recipients apart, such as 0x1001 for Window(1). No
// window stands behind it; the sinks only record it.
HANDLE Window(int n) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1000 + n)); }

DEV_BROADCAST_DEVICEINTERFACE_W Filter(const GUID& guid) {
  DEV_BROADCAST_DEVICEINTERFACE_W f{};
  f.dbcc_size = sizeof f;
  f.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  f.dbcc_classguid = guid;
  return f;
}

class DeviceNotifyTest : public ::testing::Test {
 protected:
  // The empty table is the baseline: any row a test saves first counts as an arrival.
  void SetUp() override {
    win32::devices::SetWindowNotifySink(
        [this](HANDLE r, UINT m, WPARAM e, const void* rec) { windows_.Add(r, m, e, rec); });
    win32::devices::SetServiceNotifySink(
        [this](HANDLE r, UINT m, WPARAM e, const void* rec) { services_.Add(r, m, e, rec); });
    Save({});
  }
  // The sinks capture this, so they are removed before the lists they write to are destroyed with
  // the fixture.
  void TearDown() override {
    win32::devices::SetWindowNotifySink(nullptr);
    win32::devices::SetServiceNotifySink(nullptr);
  }
  // Replaces the whole table and adds nothing to it: a device left out of rows counts as removed,
  // and one that is repeated unchanged brings no event.
  void Save(std::vector<DeviceRow> rows) {
    table_.devices = std::move(rows);
    ASSERT_TRUE(win32::devices::Save(table_));
  }

  testing_support::ScopedHostRoot root_;
  win32::devices::DeviceTable table_;
  Deliveries windows_, services_;
};

TEST_F(DeviceNotifyTest, WindowGetsInterfacePortAndNodeChanges) {
  auto filter = Filter(GUID_DEVINTERFACE_COMPORT);
  HDEVNOTIFY h = RegisterDeviceNotificationW(Window(1), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  ASSERT_NE(h, nullptr);
  const DeviceRow port = Port(7, 2);
  const std::wstring path = win32::Utf8ToWide(port.interfaces[0].path);

  Save({port, Adapter()});
  // Three are due for the port: its port record, its interface record and the node change.
  ASSERT_TRUE(windows_.WaitFor(3));
  const Delivery ifaceArrival{Window(1), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, path,
                              GUID_DEVINTERFACE_COMPORT};
  const Delivery portArrival{Window(1), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, DBT_DEVTYP_PORT, L"COM7", {}};
  const Delivery nodes{Window(1), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, ~DWORD{0}, {}, {}};
  EXPECT_EQ(windows_.Take(), (std::vector<Delivery>{portArrival, ifaceArrival, nodes}))
      << "the adapter's interface is not of the registered class";

  Save({Adapter()});
  ASSERT_TRUE(windows_.WaitFor(3));
  Delivery ifaceRemoval = ifaceArrival, portRemoval = portArrival;
  ifaceRemoval.event = portRemoval.event = DBT_DEVICEREMOVECOMPLETE;
  // The order turns round on removal: the interface goes before the port, while on arrival the
  // port came first. The node change is last both times.
  EXPECT_EQ(windows_.Take(), (std::vector<Delivery>{ifaceRemoval, portRemoval, nodes}));

  ASSERT_TRUE(UnregisterDeviceNotification(h));
  EXPECT_TRUE(services_.Take().empty());
}

TEST_F(DeviceNotifyTest, ServicesGetInterfaceEventsOnly) {
  // The zero class is not what selects here; the flag for all interface classes below makes both
  // the port and the adapter match.
  auto filter = Filter(GUID{});
  HDEVNOTIFY h =
      RegisterDeviceNotificationW(Window(9), &filter, DEVICE_NOTIFY_SERVICE_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES);
  ASSERT_NE(h, nullptr);
  Save({Port(7, 2), Adapter()});
  ASSERT_TRUE(services_.WaitFor(2));
  const auto got = services_.Take();
  ASSERT_EQ(got.size(), 2u) << "no port records, no node changes for a service";
  for (const auto& d : got) {
    EXPECT_EQ(d.msg, win32::devices::kServiceControlDeviceEvent);
    EXPECT_EQ(d.event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(d.type, DBT_DEVTYP_DEVICEINTERFACE);
  }
  // Deliveries follow the order of the saved rows, port first and adapter second.
  EXPECT_EQ(got[0].classGuid, GUID_DEVINTERFACE_COMPORT);
  EXPECT_EQ(got[1].classGuid, GUID_DEVINTERFACE_NET);
  ASSERT_TRUE(UnregisterDeviceNotification(h));
}

TEST_F(DeviceNotifyTest, AWindowIsToldOfPortsOnceAndNothingAfterUnregistering) {
  auto com = Filter(GUID_DEVINTERFACE_COMPORT);
  auto net = Filter(GUID_DEVINTERFACE_NET);
  HDEVNOTIFY a = RegisterDeviceNotificationW(Window(1), &com, DEVICE_NOTIFY_WINDOW_HANDLE);
  HDEVNOTIFY b = RegisterDeviceNotificationW(Window(1), &net, DEVICE_NOTIFY_WINDOW_HANDLE);
  HDEVNOTIFY witness = RegisterDeviceNotificationW(Window(2), &com, DEVICE_NOTIFY_WINDOW_HANDLE);
  Save({Port(7, 2), Adapter()});
  // Window 1 gets four: one port record, two interfaces through its two registrations, and one
  // node change. Window 2 gets three: port, interface and node change.
  ASSERT_TRUE(windows_.WaitFor(7));
  int portRecords = 0, nodeChanges = 0, interfaces = 0;
  for (const auto& d : windows_.Take()) {
    if (d.recipient != Window(1)) continue;
    // Each comparison adds 0 or 1, so one pass counts all three kinds.
    portRecords += d.type == DBT_DEVTYP_PORT;
    nodeChanges += d.event == DBT_DEVNODES_CHANGED;
    interfaces += d.type == DBT_DEVTYP_DEVICEINTERFACE;
  }
  EXPECT_EQ(portRecords, 1);
  EXPECT_EQ(nodeChanges, 1);
  EXPECT_EQ(interfaces, 2);

  // With its first registration gone, the window hears of ports through the
  // other; with both gone, nothing reaches it.
  ASSERT_TRUE(UnregisterDeviceNotification(a));
  Save({Adapter()});
  // Window 2 gets the interface removal, the port removal and the node change. Window 1 gets two,
  // as its remaining registration is for the adapter's class and the adapter stays.
  ASSERT_TRUE(windows_.WaitFor(5));
  auto got = windows_.Take();
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Delivery& d) { return d.recipient == Window(1); }), 2)
      << "port removal and node change through the second registration";
  ASSERT_TRUE(UnregisterDeviceNotification(b));
  Save({});
  // The adapter's removal gives the witness just a node change, since its class does not match.
  // That one delivery shows that the save was acted on, which gives the silence of window 1 its
  // meaning.
  ASSERT_TRUE(windows_.WaitFor(1));
  for (const auto& d : windows_.Take()) EXPECT_NE(d.recipient, Window(1));
  ASSERT_TRUE(UnregisterDeviceNotification(witness));
  // The first call ended the registration, so the same handle is now refused.
  EXPECT_FALSE(UnregisterDeviceNotification(witness));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(DeviceNotifyTest, BadRegistrationsAreRefused) {
  auto filter = Filter(GUID_DEVINTERFACE_COMPORT);
  // Each row spoils one part of an otherwise good registration, so the error can be tied to that
  // part.
  struct Case {
    const char* name;
    HANDLE recipient;
    DWORD flags;
    DWORD size;
    DWORD type;
    DWORD error;
  } cases[] = {
      {"no window", nullptr, DEVICE_NOTIFY_WINDOW_HANDLE, sizeof filter, DBT_DEVTYP_DEVICEINTERFACE,
       ERROR_INVALID_WINDOW_HANDLE},
      {"handle filter", Window(1), DEVICE_NOTIFY_WINDOW_HANDLE, sizeof filter, DBT_DEVTYP_HANDLE, ERROR_NOT_SUPPORTED},
      {"short filter", Window(1), DEVICE_NOTIFY_WINDOW_HANDLE, sizeof(DEV_BROADCAST_HDR), DBT_DEVTYP_DEVICEINTERFACE,
       ERROR_INVALID_DATA},
      {"port filter", Window(1), DEVICE_NOTIFY_WINDOW_HANDLE, sizeof filter, DBT_DEVTYP_PORT, ERROR_INVALID_DATA},
      {"unknown flag", Window(1), 0x100, sizeof filter, DBT_DEVTYP_DEVICEINTERFACE, ERROR_INVALID_FLAGS},
  };
  for (const auto& c : cases) {
    // The filter is shared by all rows, so both fields are set anew each time and nothing carries
    // over from the row before.
    filter.dbcc_size = c.size;
    filter.dbcc_devicetype = c.type;
    EXPECT_EQ(RegisterDeviceNotificationW(c.recipient, &filter, c.flags), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  EXPECT_EQ(RegisterDeviceNotificationW(Window(1), nullptr, 0), nullptr);
}

}  // namespace
