/*
 * Checks the configuration manager calls (CM_...) against a device table that the tests write to a
 * temporary host root. The query tests save rows, then look up interfaces, nodes, parents, status
 * and properties and compare them with those same rows. The notification tests register a
 * Recorder, save a changed table and wait for the callbacks, so a save is what sets events off.
 * Callbacks arrive while the test goes on, so a test waits for the events of one save before it
 * makes the next. A Recorder is the callback's context and has to outlive its registration.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "win32/cfgmgr.h"
#include "win32/device_table.h"
#include "win32/devguid.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace {

using namespace std::chrono_literals;
using win32::devices::DeviceRow;

// The text form serves twice in a row's interface: as its class and as the tail of its path.
const std::string kComPort = win32::FormatGuid(GUID_DEVINTERFACE_COMPORT);
const std::string kNet = win32::FormatGuid(GUID_DEVINTERFACE_NET);

// Builds a serial port row. mi sets the ids apart and must be a single digit, as the zeros before
// it are fixed: Port("AT", 7, 2) gives USB\VID_0E8D&PID_7127&MI_02\7&1B6E0D42&0&0002, the name
// "KT590 AT Port (COM7)" and driver version 1.0.2.2. Two ports with the same mi would share one
// instance id.
DeviceRow Port(const std::string& kind, int com, int mi, bool present = true, DWORD problem = 0) {
  DeviceRow row;
  const std::string usb = "VID_0E8D&PID_7127&MI_0" + std::to_string(mi);
  const std::string inst = "7&1B6E0D42&0&000" + std::to_string(mi);
  row.instanceId = "USB\\" + usb + "\\" + inst;
  row.friendlyName = "KT590 " + kind + " Port (COM" + std::to_string(com) + ")";
  row.className = "Ports";
  row.classGuid = win32::FormatGuid(GUID_DEVCLASS_PORTS);
  row.driverVersion = "1.0.2." + std::to_string(mi);
  row.comNumber = com;
  row.present = present;
  row.problemCode = problem;
  // An interface path is the instance id with "#" for each backslash, then "#" and the class GUID,
  // all behind "\\?\".
  row.interfaces.push_back({kComPort, "\\\\?\\USB#" + usb + "#" + inst + "#" + kComPort, ""});
  return row;
}

// The driver version is left empty as well; the property test counts on that for its
// CR_NO_SUCH_VALUE case.
DeviceRow Adapter() {
  DeviceRow row;
  row.instanceId = "PCI\\VEN_14C3&DEV_4D75&SUBSYS_4D7514C3&REV_00\\4&2C8A91F3&0&00E0";
  row.description = "KT590 5G Mobile Broadband Device";  // no friendly name
  row.className = "Net";
  row.interfaces.push_back({kNet, "\\\\?\\PCI#VEN_14C3&DEV_4D75&SUBSYS_4D7514C3&REV_00#4&2C8A91F3&0&00E0#" + kNet, ""});
  return row;
}

std::wstring W(const std::string& s) { return win32::Utf8ToWide(s); }

// Takes a list of strings that each end in a zero, with one more zero to close the list. For "ab",
// "c" the pointer moves on by 3, then by 2, and stops at the closing zero. A list that starts with
// a zero gives an empty vector.
std::vector<std::wstring> Split(const wchar_t* list) {
  std::vector<std::wstring> out;
  for (const wchar_t* p = list; *p; p += out.back().size() + 1) out.emplace_back(p);
  return out;
}

// The interface list of a class, by the two-call protocol.
std::vector<std::wstring> InterfaceList(const GUID& guid, ULONG flags, const wchar_t* device = nullptr) {
  // The length counts characters, the closing zero included, and the second call gets the same
  // flags and device as the first so that it fits. The GUID is copied and the device cast because
  // the calls take pointers to non-const.
  ULONG len = 0;
  GUID g = guid;
  EXPECT_EQ(CM_Get_Device_Interface_List_SizeW(&len, &g, const_cast<wchar_t*>(device), flags), CR_SUCCESS);
  std::vector<wchar_t> buf(len);
  EXPECT_EQ(CM_Get_Device_Interface_ListW(&g, const_cast<wchar_t*>(device), buf.data(), len, flags), CR_SUCCESS);
  return Split(buf.data());
}

class CfgMgrTest : public ::testing::Test {
 protected:
  void SetUp() override { Save(DefaultRows()); }

  // Tests pick these rows by index, so the order matters: 0 is present and working, 1 is absent, 2
  // is present but stopped by problem 22 (CM_PROB_DISABLED), and 3 is the network adapter.
  static std::vector<DeviceRow> DefaultRows() {
    return {Port("AT", 7, 2), Port("QUVE GNSS", 9, 4, false), Port("Diagnostics", 11, 3, true, 22), Adapter()};
  }

  // Replaces the whole table, so a row left out of the next save counts as a device that has gone.
  void Save(std::vector<DeviceRow> rows) {
    table_.devices = std::move(rows);
    ASSERT_TRUE(win32::devices::Save(table_));
  }

  // Built before SetUp runs, so the first save already goes to this test's own root.
  testing_support::ScopedHostRoot root_;
  win32::devices::DeviceTable table_;
};

TEST_F(CfgMgrTest, InterfaceListsByClassPresenceAndDevice) {
  const auto rows = DefaultRows();
  const std::wstring at = W(rows[0].interfaces[0].path), gnss = W(rows[1].interfaces[0].path);
  const std::wstring diag = W(rows[2].interfaces[0].path), net = W(rows[3].interfaces[0].path);
  EXPECT_EQ(InterfaceList(GUID_DEVINTERFACE_COMPORT, CM_GET_DEVICE_INTERFACE_LIST_PRESENT),
            std::vector<std::wstring>{at})
      << "an absent device and one that failed to start have no active interface";
  // With this flag the absent and the disabled port are listed too, in table order.
  EXPECT_EQ(InterfaceList(GUID_DEVINTERFACE_COMPORT, CM_GET_DEVICE_INTERFACE_LIST_ALL_DEVICES),
            (std::vector<std::wstring>{at, gnss, diag}));
  EXPECT_EQ(InterfaceList(GUID_DEVINTERFACE_NET, CM_GET_DEVICE_INTERFACE_LIST_PRESENT), std::vector<std::wstring>{net});
  // The device id is in lower case and the row's is not, so the filter has to ignore case. Only
  // the flag for all devices lets the absent port through.
  EXPECT_EQ(InterfaceList(GUID_DEVINTERFACE_COMPORT, CM_GET_DEVICE_INTERFACE_LIST_ALL_DEVICES,
                          L"usb\\vid_0e8d&pid_7127&mi_04\\7&1b6e0d42&0&0004"),
            std::vector<std::wstring>{gnss});

  // An empty list is one zero; a buffer that is too short is refused.
  GUID modem = GUID_DEVINTERFACE_MODEM, com = GUID_DEVINTERFACE_COMPORT;
  // Starts at 99 so that the 1 below can only come from the call.
  ULONG len = 99;
  ASSERT_EQ(CM_Get_Device_Interface_List_SizeW(&len, &modem, nullptr, 0), CR_SUCCESS);
  EXPECT_EQ(len, 1u);
  ASSERT_EQ(CM_Get_Device_Interface_List_SizeW(&len, &com, nullptr, 0), CR_SUCCESS);
  // One zero ends the only path and a second ends the list, hence 2 more than the path's length.
  EXPECT_EQ(len, at.size() + 2);
  std::vector<wchar_t> buf(len);
  EXPECT_EQ(CM_Get_Device_Interface_ListW(&com, nullptr, buf.data(), len - 1, 0), CR_BUFFER_SMALL);
  // 2 is neither of the flags used above, which are 0 for present devices and 1 for all of them.
  EXPECT_EQ(CM_Get_Device_Interface_List_SizeW(&len, &com, nullptr, 2), CR_INVALID_FLAG);
  EXPECT_EQ(CM_Get_Device_Interface_List_SizeW(&len, nullptr, nullptr, 0), CR_INVALID_POINTER);
}

TEST_F(CfgMgrTest, DeviceNodesIdsAndParents) {
  DeviceRow composite;
  composite.instanceId = "USB\\VID_0E8D&PID_7127\\5&3A1F0C2&0&4";
  DeviceRow at = Port("AT", 7, 2);
  // Only this row names a parent. The composite device names none and must answer with the root of
  // the tree.
  at.parent = composite.instanceId;
  Save({composite, at, Port("QUVE GNSS", 9, 4, false)});

  DEVINST root = 0, node = 0, parent = 0;
  // A null id asks for the root node.
  ASSERT_EQ(CM_Locate_DevNodeW(&root, nullptr, CM_LOCATE_DEVNODE_NORMAL), CR_SUCCESS);
  std::wstring lower = W(at.instanceId);
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  ASSERT_EQ(CM_Locate_DevNodeW(&node, lower.data(), CM_LOCATE_DEVNODE_NORMAL), CR_SUCCESS) << "ids ignore case";

  ULONG len = 0;
  ASSERT_EQ(CM_Get_Device_ID_Size(&len, node, 0), CR_SUCCESS);
  // This length leaves out the closing zero, unlike the interface list size, so the buffer needs
  // len + 1. The id is plain ASCII, so its byte count equals its count of wide characters.
  EXPECT_EQ(len, at.instanceId.size());
  std::vector<wchar_t> id(len + 1);
  EXPECT_EQ(CM_Get_Device_IDW(node, id.data(), len, 0), CR_BUFFER_SMALL) << "no room for the zero";
  ASSERT_EQ(CM_Get_Device_IDW(node, id.data(), len + 1, 0), CR_SUCCESS);
  EXPECT_EQ(std::wstring(id.data()), W(at.instanceId)) << "the id as the table has it";

  ASSERT_EQ(CM_Get_Parent(&parent, node, 0), CR_SUCCESS);
  DEVINST composite_node = 0;
  std::wstring compositeId = W(composite.instanceId);
  ASSERT_EQ(CM_Locate_DevNodeW(&composite_node, compositeId.data(), 0), CR_SUCCESS);
  EXPECT_EQ(parent, composite_node);
  ASSERT_EQ(CM_Get_Parent(&parent, composite_node, 0), CR_SUCCESS);
  EXPECT_EQ(parent, root);
  // The root is the top of the tree and has no parent to give.
  EXPECT_EQ(CM_Get_Parent(&parent, root, 0), CR_NO_SUCH_DEVNODE);

  std::wstring gnss = W(Port("QUVE GNSS", 9, 4).instanceId);
  // The absent port is found only when phantoms are asked for. node still holds the AT port's
  // value from above, so the check for 0 shows that a failed lookup clears it.
  EXPECT_EQ(CM_Locate_DevNodeW(&node, gnss.data(), CM_LOCATE_DEVNODE_NORMAL), CR_NO_SUCH_DEVNODE);
  EXPECT_EQ(node, 0u);
  EXPECT_EQ(CM_Locate_DevNodeW(&node, gnss.data(), CM_LOCATE_DEVNODE_PHANTOM), CR_SUCCESS);
  // Asking for phantoms finds absent rows of the table, not ids that the table lacks.
  std::wstring unknown = L"USB\\VID_FFFF&PID_0001\\1";
  EXPECT_EQ(CM_Locate_DevNodeW(&node, unknown.data(), CM_LOCATE_DEVNODE_PHANTOM), CR_NO_SUCH_DEVNODE);
  EXPECT_EQ(CM_Get_Device_ID_Size(&len, 0x7777, 0), CR_INVALID_DEVNODE);
  EXPECT_EQ(CM_Reenumerate_DevNode(root, CM_REENUMERATE_NORMAL), CR_SUCCESS);
}

TEST_F(CfgMgrTest, StatusAndProblemCodes) {
  const auto rows = DefaultRows();
  // The cases hold references into rows, so rows has to stay alive and unchanged through the loop.
  struct Case {
    const DeviceRow& row;
    CONFIGRET result;
    bool started;
    ULONG problem;
  } cases[] = {
      {rows[0], CR_SUCCESS, true, 0},
      {rows[1], CR_NO_SUCH_DEVINST, false, 0},  // a phantom: not in the tree
      {rows[2], CR_SUCCESS, false, CM_PROB_DISABLED},
  };
  for (const auto& c : cases) {
    std::wstring id = W(c.row.instanceId);
    DEVINST node = 0;
    // Located as a phantom so that the absent row gets a node too; it is then the status call that
    // must report it as not in the tree.
    ASSERT_EQ(CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_PHANTOM), CR_SUCCESS);
    // 99 shows that a problem of 0 was written by the call and not left over.
    ULONG status = 0, problem = 99;
    ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, node, 0), c.result) << c.row.friendlyName;
    if (c.result != CR_SUCCESS) continue;
    EXPECT_EQ((status & DN_STARTED) != 0, c.started) << c.row.friendlyName;
    // A device in the tree has either started or has a problem, so the two flags must be opposite.
    EXPECT_EQ((status & DN_HAS_PROBLEM) != 0, !c.started) << c.row.friendlyName;
    EXPECT_EQ(problem, c.problem) << c.row.friendlyName;
  }
}

// The chain the service walks for a device question: interface path ->
// instance id -> node -> property.
TEST_F(CfgMgrTest, PropertiesFromInterfaceToNode) {
  const auto rows = DefaultRows();
  struct Case {
    const DeviceRow& row;
    std::wstring name;
    std::wstring version;  // empty: the row has none
  } cases[] = {
      {rows[0], L"KT590 AT Port (COM7)", L"1.0.2.2"},
      {rows[3], L"KT590 5G Mobile Broadband Device", L""},  // the description stands in for the name
  };
  for (const auto& c : cases) {
    std::wstring path = W(c.row.interfaces[0].path);
    // Upper case throughout, GUID included, to show that paths are matched without regard to case.
    for (auto& ch : path) ch = static_cast<wchar_t>(std::towupper(ch));
    DEVPROPTYPE type = 0;
    ULONG size = 0;
    // With no buffer and a size of 0 the call fails but reports the size it needs. That size is in
    // bytes and includes the closing zero, so it is divided by sizeof(wchar_t) for the vector.
    ASSERT_EQ(CM_Get_Device_Interface_PropertyW(path.c_str(), &DEVPKEY_Device_InstanceId, &type, nullptr, &size, 0),
              CR_BUFFER_SMALL);
    EXPECT_EQ(size, (c.row.instanceId.size() + 1) * sizeof(wchar_t));
    std::vector<wchar_t> id(size / sizeof(wchar_t));
    ASSERT_EQ(CM_Get_Device_Interface_PropertyW(path.c_str(), &DEVPKEY_Device_InstanceId, &type,
                                                reinterpret_cast<PBYTE>(id.data()), &size, 0),
              CR_SUCCESS);
    EXPECT_EQ(type, DEVPROP_TYPE_STRING);

    DEVINST node = 0;
    ASSERT_EQ(CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL), CR_SUCCESS);
    wchar_t text[260];
    size = sizeof text;
    ASSERT_EQ(CM_Get_DevNode_PropertyW(node, &DEVPKEY_NAME, &type, reinterpret_cast<PBYTE>(text), &size, 0),
              CR_SUCCESS);
    EXPECT_EQ(std::wstring(text), c.name);
    // size goes in as the room and comes out as the length used, so it must be set again before
    // text is reused.
    size = sizeof text;
    const CONFIGRET cr =
        CM_Get_DevNode_PropertyW(node, &DEVPKEY_Device_DriverVersion, &type, reinterpret_cast<PBYTE>(text), &size, 0);
    if (c.version.empty()) {
      EXPECT_EQ(cr, CR_NO_SUCH_VALUE);
    } else {
      ASSERT_EQ(cr, CR_SUCCESS);
      EXPECT_EQ(std::wstring(text), c.version);
    }
  }
  DEVPROPTYPE type = 0;
  ULONG size = 0;
  EXPECT_EQ(CM_Get_Device_Interface_PropertyW(L"\\\\?\\USB#NOTHING", &DEVPKEY_Device_InstanceId, &type, nullptr,
                                              &size, 0),
            CR_NO_SUCH_DEVICE_INTERFACE);
}

// Collects callbacks; optionally holds the first one until released.
class Recorder {
 public:
  // Holds copies, because the event data belongs to the caller and is good only during the
  // callback.
  struct Event {
    CM_NOTIFY_ACTION action;
    std::wstring name;
    GUID classGuid;
  };

  // Static, since the API takes a plain function pointer; the Recorder comes back through context.
  // It runs apart from the test's own thread, so the events and the hold flags are touched only
  // under lock_.
  static DWORD Callback(HCMNOTIFICATION handle, PVOID context, CM_NOTIFY_ACTION action, PCM_NOTIFY_EVENT_DATA data,
                        DWORD size) {
    auto* self = static_cast<Recorder*>(context);
    // FilterType tells which member of the union is filled. An instance event has no class, so its
    // classGuid stays all zero.
    const bool iface = data->FilterType == CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
    Event e{action, iface ? data->u.DeviceInterface.SymbolicLink : data->u.DeviceInstance.InstanceId,
            iface ? data->u.DeviceInterface.ClassGuid : GUID{}};
    EXPECT_GE(size, sizeof(CM_NOTIFY_EVENT_DATA));
    std::unique_lock lock(self->lock_);
    // Unregistering comes before the event is recorded. A test that has seen the event through
    // WaitFor therefore knows that the registration has already ended.
    if (self->unregisterInside_) {
      EXPECT_EQ(CM_Unregister_Notification(handle), CR_SUCCESS);
    }
    self->events_.push_back(std::move(e));
    self->cv_.notify_all();
    // The wait gives up the lock, so WaitFor, Events and Hold still work while the callback is
    // parked. A thread woken by the notify above cannot test its condition until then, and by that
    // time held_ is true. The 3 seconds keep a failed test from hanging.
    if (self->hold_) {
      self->held_ = true;
      self->cv_.wait_for(lock, 3s, [&] { return !self->hold_; });
      self->held_ = false;
    }
    return ERROR_SUCCESS;
  }

  // count is the total since the Recorder was made, not the number of new events. While a hold is
  // on, it also waits until the callback is parked, so the caller knows that it is still running.
  // Returns false after 3 seconds.
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(lock_);
    return cv_.wait_for(lock, 3s, [&] { return events_.size() >= count && (!hold_ || held_); });
  }
  // Returns a copy, so a test can index it while callbacks go on adding events.
  std::vector<Event> Events() {
    std::lock_guard lock(lock_);
    return events_;
  }
  // Wakes both sides: a parked callback that may now go on and a WaitFor whose condition depends
  // on hold_.
  void Hold(bool on) {
    std::lock_guard lock(lock_);
    hold_ = on;
    cv_.notify_all();
  }
  // Call before registering, so that the first callback sees it. The flag is set without the lock,
  // hence the atomic.
  void UnregisterInside() { unregisterInside_ = true; }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  bool hold_ = false;
  bool held_ = false;
  std::atomic<bool> unregisterInside_{false};
};

// Passes the Recorder's address as context, so r must stay alive until the handle is unregistered.
HCMNOTIFICATION RegisterInterfaces(Recorder& r, const GUID& guid) {
  CM_NOTIFY_FILTER f{};
  f.cbSize = sizeof f;
  f.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
  f.u.DeviceInterface.ClassGuid = guid;
  HCMNOTIFICATION h = nullptr;
  EXPECT_EQ(CM_Register_Notification(&f, &r, Recorder::Callback, &h), CR_SUCCESS);
  return h;
}

HCMNOTIFICATION RegisterInstance(Recorder& r, const std::string& id) {
  CM_NOTIFY_FILTER f{};
  f.cbSize = sizeof f;
  f.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINSTANCE;
  const std::wstring w = W(id);
  // Copies the id without a closing zero; f{} has zeroed the array, which ends the string as long
  // as the id is shorter than the array.
  std::copy(w.begin(), w.end(), f.u.DeviceInstance.InstanceId);
  HCMNOTIFICATION h = nullptr;
  EXPECT_EQ(CM_Register_Notification(&f, &r, Recorder::Callback, &h), CR_SUCCESS);
  return h;
}

TEST_F(CfgMgrTest, InterfaceArrivalAndRemovalRemovalsFirst) {
  // Clears the rows from SetUp before registering, so the ports saved next are new arrivals.
  Save({});
  Recorder ports, nets;
  HCMNOTIFICATION hp = RegisterInterfaces(ports, GUID_DEVINTERFACE_COMPORT);
  HCMNOTIFICATION hn = RegisterInterfaces(nets, GUID_DEVINTERFACE_NET);

  const DeviceRow at = Port("AT", 7, 2), gnss = Port("QUVE GNSS", 9, 4);
  Save({at, Adapter()});
  ASSERT_TRUE(ports.WaitFor(1));
  ASSERT_TRUE(nets.WaitFor(1));
  EXPECT_EQ(ports.Events()[0].action, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL);
  EXPECT_EQ(ports.Events()[0].name, W(at.interfaces[0].path));
  EXPECT_EQ(ports.Events()[0].classGuid, GUID_DEVINTERFACE_COMPORT);

  // One save swaps the AT port for the GNSS port: the removal comes first.
  Save({gnss, Adapter()});
  // 3 is the running total: the first arrival, then the removal and the arrival from this one
  // save. The adapter stays in each table, so nets must not hear of it again.
  ASSERT_TRUE(ports.WaitFor(3));
  auto e = ports.Events();
  EXPECT_EQ(e[1].action, CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL);
  EXPECT_EQ(e[1].name, W(at.interfaces[0].path));
  EXPECT_EQ(e[2].action, CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL);
  EXPECT_EQ(e[2].name, W(gnss.interfaces[0].path));

  // A device that stays in the tree but stops with a problem loses its
  // interface; its node still answers with the problem code.
  DeviceRow disabled = gnss;
  disabled.problemCode = CM_PROB_DISABLED;
  Save({disabled, Adapter()});
  ASSERT_TRUE(ports.WaitFor(4));
  EXPECT_EQ(ports.Events()[3].action, CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL);
  std::wstring id = W(gnss.instanceId);
  DEVINST node = 0;
  ULONG status = 0, problem = 0;
  ASSERT_EQ(CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL), CR_SUCCESS);
  ASSERT_EQ(CM_Get_DevNode_Status(&status, &problem, node, 0), CR_SUCCESS);
  EXPECT_EQ(problem, CM_PROB_DISABLED);

  EXPECT_EQ(nets.Events().size(), 1u) << "port changes are not the adapter's";
  EXPECT_EQ(CM_Unregister_Notification(hp), CR_SUCCESS);
  EXPECT_EQ(CM_Unregister_Notification(hn), CR_SUCCESS);
  // A handle is good for one unregistering; the second try is refused.
  EXPECT_EQ(CM_Unregister_Notification(hn), CR_INVALID_DATA);
}

TEST_F(CfgMgrTest, InstanceNotifications) {
  Save({});
  const DeviceRow at = Port("AT", 7, 2);
  Recorder one, all;
  HCMNOTIFICATION h1 = RegisterInstance(one, at.instanceId);
  CM_NOTIFY_FILTER f{};
  f.cbSize = sizeof f;
  f.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINSTANCE;
  // With this flag the filter may leave InstanceId empty, which is refused without it.
  f.Flags = CM_NOTIFY_FILTER_FLAG_ALL_DEVICE_INSTANCES;
  HCMNOTIFICATION h2 = nullptr;
  ASSERT_EQ(CM_Register_Notification(&f, &all, Recorder::Callback, &h2), CR_SUCCESS);

  Save({Adapter(), at});
  // Each of the two devices brings two events, enumerated and started: 4 for the Recorder of all
  // instances and 2 for the one that follows the AT port.
  ASSERT_TRUE(all.WaitFor(4));
  ASSERT_TRUE(one.WaitFor(2));
  // Leaving the AT port out of the table brings its third event, the removal.
  Save({Adapter()});
  ASSERT_TRUE(one.WaitFor(3));
  const auto e = one.Events();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].action, CM_NOTIFY_ACTION_DEVICEINSTANCEENUMERATED);
  EXPECT_EQ(e[1].action, CM_NOTIFY_ACTION_DEVICEINSTANCESTARTED);
  EXPECT_EQ(e[2].action, CM_NOTIFY_ACTION_DEVICEINSTANCEREMOVED);
  EXPECT_EQ(e[2].name, W(at.instanceId));
  EXPECT_EQ(all.Events()[0].name, W(Adapter().instanceId)) << "arrivals in table order";
  CM_Unregister_Notification(h1);
  CM_Unregister_Notification(h2);
}

TEST_F(CfgMgrTest, UnregisterWaitsForARunningCallbackAndEndsDelivery) {
  Save({});
  Recorder held, witness;
  // Set before registering, so the very first callback parks.
  held.Hold(true);
  HCMNOTIFICATION h = RegisterInterfaces(held, GUID_DEVINTERFACE_COMPORT);
  HCMNOTIFICATION hw = RegisterInterfaces(witness, GUID_DEVINTERFACE_COMPORT);
  Save({Port("AT", 7, 2)});
  ASSERT_TRUE(held.WaitFor(1));  // the callback is running and holds

  std::atomic<bool> returned{false};
  std::thread unregister([&] {
    EXPECT_EQ(CM_Unregister_Notification(h), CR_SUCCESS);
    returned = true;
  });
  // Gives the other thread time to return too early if it is going to. It has to stay well under
  // the 3 seconds after which the callback stops holding by itself.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(returned.load()) << "returned while the callback still ran";
  // Release comes before join, because the unregistering thread waits for the callback that this
  // sets free.
  held.Hold(false);
  unregister.join();
  EXPECT_TRUE(returned.load());

  Save({});
  // The witness has the same filter and stays registered. Its second event proves that the removal
  // was sent out, so a count of 1 for held means it was left out, not that nothing had happened
  // yet.
  ASSERT_TRUE(witness.WaitFor(2));
  EXPECT_EQ(held.Events().size(), 1u) << "a callback after unregistering";
  CM_Unregister_Notification(hw);
}

TEST_F(CfgMgrTest, UnregisterFromInsideTheCallback) {
  Save({});
  Recorder self, witness;
  self.UnregisterInside();
  // The handle is not kept: the callback receives it and unregisters it itself.
  RegisterInterfaces(self, GUID_DEVINTERFACE_COMPORT);
  HCMNOTIFICATION hw = RegisterInterfaces(witness, GUID_DEVINTERFACE_COMPORT);
  Save({Port("AT", 7, 2)});
  ASSERT_TRUE(self.WaitFor(1));
  Save({});
  // As above, the witness shows that the second save was delivered before the count of the
  // unregistered Recorder is checked.
  ASSERT_TRUE(witness.WaitFor(2));
  EXPECT_EQ(self.Events().size(), 1u);
  CM_Unregister_Notification(hw);
}

TEST_F(CfgMgrTest, WatchFollowsTheHostRootWhenItMoves) {
  // early registers under the fixture's root, where the table holds a working AT port.
  Recorder early, late;
  HCMNOTIFICATION h1 = RegisterInterfaces(early, GUID_DEVINTERFACE_COMPORT);
  {
    // From here saves go to a second root. The first event early sees must be the NPT port, so the
    // move itself may not report the AT port as removed.
    testing_support::ScopedHostRoot moved;
    HCMNOTIFICATION h2 = RegisterInterfaces(late, GUID_DEVINTERFACE_COMPORT);
    win32::devices::DeviceTable table;
    table.devices = {Port("NPT", 5, 6)};
    ASSERT_TRUE(win32::devices::Save(table));
    ASSERT_TRUE(late.WaitFor(1));
    ASSERT_TRUE(early.WaitFor(1)) << "a registration made before the move sees the new root too";
    EXPECT_EQ(early.Events()[0].name, W(Port("NPT", 5, 6).interfaces[0].path));
    // Both registrations end inside the block, while the second root is still in place, so going
    // back to the first root reaches neither Recorder.
    CM_Unregister_Notification(h2);
    CM_Unregister_Notification(h1);
  }
}

// One filter is changed step by step, so the order counts: each check builds on the fields set
// before it. No host root is needed, as nothing gets registered.
TEST(CfgMgrFilters, BadFiltersAreRefused) {
  Recorder r;
  HCMNOTIFICATION h = nullptr;
  CM_NOTIFY_FILTER f{};
  f.cbSize = sizeof f - 4;
  EXPECT_EQ(CM_Register_Notification(&f, &r, Recorder::Callback, &h), CR_INVALID_STRUCTURE_SIZE);
  f.cbSize = sizeof f;
  f.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEHANDLE;
  EXPECT_EQ(CM_Register_Notification(&f, &r, Recorder::Callback, &h), CR_CALL_NOT_IMPLEMENTED);
  f.FilterType = CM_NOTIFY_FILTER_TYPE_DEVICEINSTANCE;
  EXPECT_EQ(CM_Register_Notification(&f, &r, Recorder::Callback, &h), CR_INVALID_DATA) << "no instance named";
  // The flag for all interface classes does not go with an instance filter. The empty InstanceId
  // is still there, so the flag must be tested before the missing name for this result to come
  // back.
  f.Flags = CM_NOTIFY_FILTER_FLAG_ALL_INTERFACE_CLASSES;
  EXPECT_EQ(CM_Register_Notification(&f, &r, Recorder::Callback, &h), CR_INVALID_FLAG);
  EXPECT_EQ(CM_Register_Notification(nullptr, &r, Recorder::Callback, &h), CR_INVALID_POINTER);
  // None of the refused calls may write a handle.
  EXPECT_EQ(h, nullptr);
}

}  // namespace
