// Device notifications for windows and services: each registration is a
// subscriber of the device watch; its events go, as DBT_* events with
// DEV_BROADCAST_* records, to the sink that the window layer or the service
// control layer installed.
#include "win32/device_notify.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "device_watch.h"
#include "win32/errors.h"
#include "win32/text.h"

using namespace win32::devices;
using namespace win32::devices::detail;

namespace {

// Not changed after registration: the subscriber holds its own copy, so OnEvent reads it without a
// lock. classGuid has no effect when allClasses is set.
struct Registration {
  HDEVNOTIFY handle = nullptr;
  HANDLE recipient = nullptr;
  bool service = false;
  bool allClasses = false;
  GUID classGuid{};
};

// The lock guards all the other fields. It is not held while a sink runs, nor across Subscribe and
// Unsubscribe, because those can wait for a delivery that itself needs this lock.
struct State {
  std::mutex lock;
  std::shared_ptr<const DeviceNotifySink> windowSink;
  std::shared_ptr<const DeviceNotifySink> serviceSink;
  std::map<HDEVNOTIFY, SubscriptionId> subscriptions;
  // A window's registrations in the order made: what every top-level window
  // is told goes to a window once, through its first registration.
  std::map<HANDLE, std::vector<HDEVNOTIFY>> windowRegistrations;
  // Raised by 0x10 before each use, so the first handle is 0xDB7010. Handles serve as map keys and
  // are not dereferenced here.
  ULONG_PTR next = 0xDB7000;
};

State& Get() {
  static State* state = new State;  // used until the process ends
  return *state;
}

// Picks the one registration that passes on what a window is to hear once. When the first is
// unregistered, the next in order takes its place. The list may be empty after a failed
// registration.
bool FirstOfItsWindow(const Registration& reg) {
  State& s = Get();
  std::lock_guard lock(s.lock);
  auto it = s.windowRegistrations.find(reg.recipient);
  return it != s.windowRegistrations.end() && !it->second.empty() && it->second.front() == reg.handle;
}

// The shared_ptr copy keeps the sink alive if another is installed while it runs. With no sink
// set, the event is dropped.
void Deliver(const Registration& reg, WPARAM event, const void* record) {
  std::shared_ptr<const DeviceNotifySink> sink;
  {
    State& s = Get();
    std::lock_guard lock(s.lock);
    sink = reg.service ? s.serviceSink : s.windowSink;
  }
  if (sink && *sink) (*sink)(reg.recipient, reg.service ? kServiceControlDeviceEvent : WM_DEVICECHANGE, event, record);
}

// A DEV_BROADCAST_* record whose name runs past the fixed part, in storage
// aligned for it.
template <class Record>
class NamedRecord {
 public:
  NamedRecord(DWORD deviceType, const std::string& name, std::size_t nameOffset) {
    const std::wstring text = win32::Utf8ToWide(name);
    // Room for the name and its terminator, but never less than the whole struct, since callers
    // write through a Record pointer. With a 4-byte wchar_t, a port record for COM3 takes 12 + 5 *
    // 4 = 32 bytes.
    const std::size_t size = std::max(sizeof(Record), nameOffset + (text.size() + 1) * sizeof(wchar_t));
    storage_ = std::make_unique<std::max_align_t[]>((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    std::memset(storage_.get(), 0, size);
    auto* hdr = reinterpret_cast<DEV_BROADCAST_HDR*>(storage_.get());
    // The size told to the receiver ends at the name's terminator and leaves out padding and
    // rounding.
    hdr->dbch_size = static_cast<DWORD>(nameOffset + (text.size() + 1) * sizeof(wchar_t));
    hdr->dbch_devicetype = deviceType;
    std::memcpy(reinterpret_cast<BYTE*>(storage_.get()) + nameOffset, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  Record* get() const { return reinterpret_cast<Record*>(storage_.get()); }

 private:
  std::unique_ptr<std::max_align_t[]> storage_;
};

// Runs on the watch thread for each event. The record is a local, so its pointer is good only
// until the sink returns; a sink that works later has to copy it.
void OnEvent(const Registration& reg, const DeviceEvent& event) {
  using Kind = DeviceEvent::Kind;
  switch (event.kind) {
    case Kind::InterfaceArrival:
    case Kind::InterfaceRemoval: {
      // Interface events go through each matching registration, so a window with two that match is
      // told twice, unlike for the port and node events below.
      if (!reg.allClasses && !(event.interfaceClass == reg.classGuid)) return;
      NamedRecord<DEV_BROADCAST_DEVICEINTERFACE_W> record(DBT_DEVTYP_DEVICEINTERFACE, event.name,
                                                          offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name));
      record.get()->dbcc_classguid = event.interfaceClass;
      Deliver(reg, event.kind == Kind::InterfaceArrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, record.get());
      return;
    }
    case Kind::PortArrival:
    case Kind::PortRemoval: {
      // Port events do not depend on the class asked for; services get none.
      if (reg.service || !FirstOfItsWindow(reg)) return;
      NamedRecord<DEV_BROADCAST_PORT_W> record(DBT_DEVTYP_PORT, event.name, offsetof(DEV_BROADCAST_PORT_W, dbcp_name));
      Deliver(reg, event.kind == Kind::PortArrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE, record.get());
      return;
    }
    case Kind::NodesChanged:
      if (!reg.service && FirstOfItsWindow(reg)) Deliver(reg, DBT_DEVNODES_CHANGED, nullptr);
      return;
    default:
      return;
  }
}

HDEVNOTIFY Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, LPVOID filter, DWORD flags) {
  if (flags & ~(DEVICE_NOTIFY_SERVICE_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES)) return Fail(ERROR_INVALID_FLAGS);
  Registration reg;
  reg.service = flags & DEVICE_NOTIFY_SERVICE_HANDLE;
  reg.allClasses = flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES;
  reg.recipient = recipient;
  if (!recipient) return Fail(reg.service ? ERROR_INVALID_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
  if (!filter) return Fail(ERROR_INVALID_PARAMETER);
  const auto* hdr = static_cast<const DEV_BROADCAST_HDR*>(filter);
  if (hdr->dbch_devicetype == DBT_DEVTYP_HANDLE) return Fail(ERROR_NOT_SUPPORTED);
  // The size is checked before the class GUID is read, because that field lies beyond the header.
  if (hdr->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE || hdr->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W))
    return Fail(ERROR_INVALID_DATA);
  reg.classGuid = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(filter)->dbcc_classguid;

  State& s = Get();
  {
    std::lock_guard lock(s.lock);
    s.next += 0x10;
    reg.handle = reinterpret_cast<HDEVNOTIFY>(s.next);
    // Listed before Subscribe, as events may come at once and FirstOfItsWindow would turn away a
    // handle not yet in the list.
    if (!reg.service) s.windowRegistrations[recipient].push_back(reg.handle);
  }
  // Called unlocked: it may join the thread of an earlier watch run, and that thread may be
  // waiting for s.lock inside a delivery.
  const SubscriptionId id = Subscribe([reg](const DeviceEvent& event) { OnEvent(reg, event); });
  std::lock_guard lock(s.lock);
  // Id 0 means that no watch could be started, so the entry made above is taken back.
  if (id == 0) {
    if (!reg.service) std::erase(s.windowRegistrations[recipient], reg.handle);
    return Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  s.subscriptions.emplace(reg.handle, id);
  SetLastError(ERROR_SUCCESS);
  return reg.handle;
}

// The entry goes first, under the lock, so a second call with the same handle fails with
// ERROR_INVALID_HANDLE.
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
  State& s = Get();
  SubscriptionId id = 0;
  {
    std::lock_guard lock(s.lock);
    auto it = s.subscriptions.find(handle);
    if (it == s.subscriptions.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    id = it->second;
    s.subscriptions.erase(it);
    for (auto w = s.windowRegistrations.begin(); w != s.windowRegistrations.end(); ++w) {
      if (std::erase(w->second, handle) == 0) continue;
      // Erasing invalidates w, so the loop must end here; a handle is in one window's list only.
      if (w->second.empty()) s.windowRegistrations.erase(w);
      break;
    }
  }
  // Waits for a delivery running on another thread, which may need s.lock; so the lock must be
  // free by now.
  Unsubscribe(id);
  return TRUE;
}

namespace win32::devices {

void SetWindowNotifySink(DeviceNotifySink sink) {
  // Declared before the lock guard and so destroyed after it, when it holds the old sink. An empty
  // sink makes Deliver drop window events.
  std::shared_ptr<const DeviceNotifySink> shared = std::make_shared<const DeviceNotifySink>(std::move(sink));
  State& s = Get();
  std::lock_guard lock(s.lock);
  s.windowSink.swap(shared);  // the old sink is let go after the lock
}

void SetServiceNotifySink(DeviceNotifySink sink) {
  std::shared_ptr<const DeviceNotifySink> shared = std::make_shared<const DeviceNotifySink>(std::move(sink));
  State& s = Get();
  std::lock_guard lock(s.lock);
  s.serviceSink.swap(shared);  // the old sink is let go after the lock
}

}  // namespace win32::devices
