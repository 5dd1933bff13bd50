// Configuration Manager notification registrations: each is a subscriber of
// the device watch that turns the events its filter selects into callbacks.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "device_watch.h"
#include "setupapi_device_row.h"
#include "setupapi_text_buffer.h"
#include "win32/cfgmgr.h"

using namespace win32::devices;
using namespace win32::devices::detail;

namespace {

// A checked copy of the caller's filter, filled by ReadFilter. Each subscription holds its own
// copy, so the caller's structure is needed only during registration. The class applies to
// interface filters and the instance id to instance filters; "all" makes either one irrelevant.
struct Filter {
  CM_NOTIFY_FILTER_TYPE type;
  bool all = false;
  GUID classGuid{};
  std::string instanceId;
};

// Picks the callback action for an event, or nothing when the filter does not select it.
std::optional<CM_NOTIFY_ACTION> ActionFor(const Filter& filter, const DeviceEvent& event) {
  using Kind = DeviceEvent::Kind;
  if (filter.type == CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE) {
    if (event.kind != Kind::InterfaceArrival && event.kind != Kind::InterfaceRemoval) return std::nullopt;
    if (!filter.all && !(event.interfaceClass == filter.classGuid)) return std::nullopt;
    return event.kind == Kind::InterfaceArrival ? CM_NOTIFY_ACTION_DEVICEINTERFACEARRIVAL
                                                : CM_NOTIFY_ACTION_DEVICEINTERFACEREMOVAL;
  }
  // Only instance filters get this far. Interface events match none of the three kinds below, so
  // the action stays empty and the event is dropped.
  std::optional<CM_NOTIFY_ACTION> action;
  if (event.kind == Kind::InstanceEnumerated) action = CM_NOTIFY_ACTION_DEVICEINSTANCEENUMERATED;
  if (event.kind == Kind::InstanceStarted) action = CM_NOTIFY_ACTION_DEVICEINSTANCESTARTED;
  if (event.kind == Kind::InstanceRemoved) action = CM_NOTIFY_ACTION_DEVICEINSTANCEREMOVED;
  if (action && !filter.all && !SameText(event.name, filter.instanceId)) return std::nullopt;
  return action;
}

// The event data: the fixed part, then the symbolic link or instance id
// with its zero, in storage aligned for the structure.
class EventData {
 public:
  EventData(const Filter& filter, const DeviceEvent& event) {
    const std::wstring text = win32::Utf8ToWide(event.name);
    const bool iface = filter.type == CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE;
    const std::size_t offset = iface ? offsetof(CM_NOTIFY_EVENT_DATA, u.DeviceInterface.SymbolicLink)
                                     : offsetof(CM_NOTIFY_EVENT_DATA, u.DeviceInstance.InstanceId);
    // A short text can end before the structure does, so the size never falls below the
    // structure's own. A text of 20 characters takes 21 wide characters from the offset on.
    size_ = std::max(sizeof(CM_NOTIFY_EVENT_DATA), offset + (text.size() + 1) * sizeof(wchar_t));
    // Rounds up to whole units: with a unit of 32 bytes, 100 bytes take (100 + 31) / 32 = 4 units.
    storage_ = std::make_unique<std::max_align_t[]>((size_ + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    // Clears the fields that are not set below, so the callback does not see leftover memory.
    std::memset(storage_.get(), 0, size_);
    auto* data = reinterpret_cast<CM_NOTIFY_EVENT_DATA*>(storage_.get());
    data->FilterType = filter.type;
    if (iface) data->u.DeviceInterface.ClassGuid = event.interfaceClass;
    std::memcpy(reinterpret_cast<BYTE*>(data) + offset, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  PCM_NOTIFY_EVENT_DATA get() const { return reinterpret_cast<PCM_NOTIFY_EVENT_DATA>(storage_.get()); }
  DWORD size() const { return static_cast<DWORD>(size_); }

 private:
  std::unique_ptr<std::max_align_t[]> storage_;
  std::size_t size_ = 0;
};

struct Registrations {
  std::mutex lock;
  std::map<HCMNOTIFICATION, SubscriptionId> byHandle;
  ULONG_PTR next = 0xC3000;
};

Registrations& State() {
  static Registrations* state = new Registrations;  // used until the process ends
  return *state;
}

// Validates the filter and copies it. The size is checked first, before any other field is read,
// and each type accepts only its own "all" flag.
CONFIGRET ReadFilter(const CM_NOTIFY_FILTER& in, Filter& out) {
  if (in.cbSize != sizeof(CM_NOTIFY_FILTER)) return CR_INVALID_STRUCTURE_SIZE;
  out.type = in.FilterType;
  switch (in.FilterType) {
    case CM_NOTIFY_FILTER_TYPE_DEVICEINTERFACE:
      if (in.Flags & ~CM_NOTIFY_FILTER_FLAG_ALL_INTERFACE_CLASSES) return CR_INVALID_FLAG;
      out.all = in.Flags & CM_NOTIFY_FILTER_FLAG_ALL_INTERFACE_CLASSES;
      out.classGuid = in.u.DeviceInterface.ClassGuid;
      return CR_SUCCESS;
    case CM_NOTIFY_FILTER_TYPE_DEVICEINSTANCE: {
      if (in.Flags & ~CM_NOTIFY_FILTER_FLAG_ALL_DEVICE_INSTANCES) return CR_INVALID_FLAG;
      out.all = in.Flags & CM_NOTIFY_FILTER_FLAG_ALL_DEVICE_INSTANCES;
      const WCHAR* id = in.u.DeviceInstance.InstanceId;
      // The search is bounded because the caller's array may hold no zero. In that case the length
      // equals the array's limit and the filter is refused.
      const std::size_t len = std::find(id, id + MAX_DEVICE_ID_LEN, L'\0') - id;
      if (len == MAX_DEVICE_ID_LEN) return CR_INVALID_DATA;
      out.instanceId = win32::WideToUtf8(std::wstring_view(id, len));
      // One instance, or every instance with an empty id: not both, not neither.
      if (out.all == !out.instanceId.empty()) return CR_INVALID_DATA;
      return CR_SUCCESS;
    }
    case CM_NOTIFY_FILTER_TYPE_DEVICEHANDLE:
      return CR_CALL_NOT_IMPLEMENTED;
    default:
      return CR_INVALID_DATA;
  }
}

}  // namespace

CONFIGRET CM_Register_Notification(PCM_NOTIFY_FILTER filter, PVOID context, PCM_NOTIFY_CALLBACK callback,
                                   PHCMNOTIFICATION notifyContext) {
  if (!filter || !callback || !notifyContext) return CR_INVALID_POINTER;
  *notifyContext = nullptr;
  Filter f;
  if (CONFIGRET cr = ReadFilter(*filter, f); cr != CR_SUCCESS) return cr;

  Registrations& state = State();
  HCMNOTIFICATION handle;
  {
    std::lock_guard lock(state.lock);
    // The first handle is 0xC3010 and the next 0xC3020. Numbers are not handed back, so an old
    // handle is not mistaken for a newer registration.
    state.next += 0x10;
    handle = reinterpret_cast<HCMNOTIFICATION>(state.next);
  }
  // The handle is made before subscribing because the callback passes it on. The lambda holds
  // copies of all it needs, and the registration lock is not held during Subscribe.
  const SubscriptionId id = Subscribe([f, context, callback, handle](const DeviceEvent& event) {
    const std::optional<CM_NOTIFY_ACTION> action = ActionFor(f, event);
    if (!action) return;
    // The data lives only for this call, so a callback must copy what it wants to keep.
    const EventData data(f, event);
    callback(handle, context, *action, data.get(), data.size());
  });
  // Zero means that no subscription was made; the handle number is simply skipped.
  if (id == 0) return CR_FAILURE;
  {
    std::lock_guard lock(state.lock);
    state.byHandle.emplace(handle, id);
  }
  *notifyContext = handle;
  return CR_SUCCESS;
}

// The entry is erased under the lock, so of two calls with the same handle only one gets the
// subscription id and the other returns CR_INVALID_DATA.
CONFIGRET CM_Unregister_Notification(HCMNOTIFICATION notifyContext) {
  if (!notifyContext) return CR_INVALID_POINTER;
  Registrations& state = State();
  SubscriptionId id = 0;
  {
    std::lock_guard lock(state.lock);
    auto it = state.byHandle.find(notifyContext);
    if (it == state.byHandle.end()) return CR_INVALID_DATA;
    id = it->second;
    state.byHandle.erase(it);
  }
  // Runs after the lock is released, so this thread does not hold the registrations while it is
  // inside the watch's code.
  Unsubscribe(id);
  return CR_SUCCESS;
}
