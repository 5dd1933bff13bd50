// Power notifications: the registrations of the process and one run per host
// root that follows the host event channel and calls them.
//
// A run has two threads: the channel's follower, which queues each power
// event it reads, and the delivery thread, which takes the queue in order
// and calls the registrations the event is for. The first answer to a
// display registration goes through the same queue, so it comes before
// every event queued after it and carries the display state as the queue
// has it at that point. When a registration comes while the host root has
// moved, a new run for the new root replaces the old one; the last
// unregistration stops the run.
#include "win32/power_notify.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "win32/errors.h"
#include "win32/host.h"
#include "win32/host_events.h"
#include "win32/power_events.h"

namespace {

using win32::power_events::PowerEvent;

struct Registration {
  HPOWERNOTIFY handle = nullptr;
  bool setting = false;  // a power-setting registration, else suspend and resume
  GUID guid{};
  PDEVICE_NOTIFY_CALLBACK_ROUTINE callback = nullptr;
  PVOID context = nullptr;
  std::uint64_t after = 0;      // gets the queued events numbered above this
  bool active = true;           // guarded by PowerWatch::lock_
  bool busy = false;            // its callback runs; guarded by PowerWatch::lock_
  std::thread::id busyThread;   // the thread that runs it
};

struct Item {
  std::uint64_t number = 0;
  std::optional<PowerEvent> event;           // an event of the channel, or
  std::shared_ptr<Registration> answerTo;    // the first answer to a display registration
};

class PowerRun;

class PowerWatch {
 public:
  static PowerWatch& Get() {
    static PowerWatch* watch = new PowerWatch;  // used until the process ends
    return *watch;
  }

  HPOWERNOTIFY Add(Registration proto);
  bool Remove(HPOWERNOTIFY handle);
  // Called by a run's delivery thread for each item, with the display state
  // after the item.
  void Deliver(const PowerRun& run, const Item& item, DWORD display);

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  std::vector<std::shared_ptr<Registration>> regs_;
  std::shared_ptr<PowerRun> run_;
  ULONG_PTR next_ = 0x9A0000;
};

class PowerRun : public std::enable_shared_from_this<PowerRun> {
 public:
  explicit PowerRun(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }
  bool stopping() const {
    std::lock_guard lock(lock_);
    return stop_;
  }

  // Follows the channel from its end and takes its display state as it is.
  bool Start() {
    std::weak_ptr<PowerRun> weak = weak_from_this();
    follower_ = std::make_unique<win32::host_events::Follower>([weak](const std::string& line) {
      const auto event = win32::power_events::Parse(line);
      if (!event) return;
      if (auto self = weak.lock()) self->Queue(Item{0, event, nullptr});
    });
    if (!follower_->running()) return false;
    display_ = win32::power_events::CurrentDisplayState();
    thread_ = std::thread([self = shared_from_this()] { self->Loop(); });
    return true;
  }

  // Queues an item and returns its number. Numbers rise across runs, so a
  // registration carried over to a new run misses none of its items.
  std::uint64_t Queue(Item item) {
    std::lock_guard lock(lock_);
    item.number = ++numbers_;
    const std::uint64_t number = item.number;
    items_.push_back(std::move(item));
    wake_.notify_one();
    return number;
  }

  static std::uint64_t LastQueued() { return numbers_.load(); }

  // Ends both threads: the delivery thread is joined, or left to end by
  // itself when the caller is that thread (a callback that dropped the last
  // registration).
  void Stop() {
    follower_.reset();
    {
      std::lock_guard lock(lock_);
      stop_ = true;
      wake_.notify_one();
    }
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }

 private:
  void Loop() {
    for (;;) {
      Item item;
      {
        std::unique_lock lock(lock_);
        wake_.wait(lock, [&] { return stop_ || !items_.empty(); });
        if (stop_) return;
        item = std::move(items_.front());
        items_.pop_front();
      }
      if (item.event && item.event->kind == PowerEvent::Kind::Setting && item.event->setting == GUID_MONITOR_POWER_ON)
        display_ = item.event->value;
      PowerWatch::Get().Deliver(*this, item, display_);
    }
  }

  const std::filesystem::path root_;
  std::unique_ptr<win32::host_events::Follower> follower_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Item> items_;
  static inline std::atomic<std::uint64_t> numbers_{0};
  bool stop_ = false;
  DWORD display_ = 1;  // the delivery thread's own once it started
  std::thread thread_;
};

// Calls one registration with a power event or a setting value.
void Call(const Registration& reg, const PowerEvent& event) {
  if (event.kind == PowerEvent::Kind::Power) {
    reg.callback(reg.context, event.type, nullptr);
    return;
  }
  alignas(POWERBROADCAST_SETTING) unsigned char storage[offsetof(POWERBROADCAST_SETTING, Data) + sizeof(DWORD)];
  auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(storage);
  setting->PowerSetting = event.setting;
  setting->DataLength = sizeof(DWORD);
  std::memcpy(storage + offsetof(POWERBROADCAST_SETTING, Data), &event.value, sizeof(DWORD));
  reg.callback(reg.context, PBT_POWERSETTINGCHANGE, setting);
}

bool IsFor(const Registration& reg, const Item& item) {
  if (item.answerTo) return item.answerTo.get() == &reg;
  if (item.number <= reg.after) return false;
  if (item.event->kind == PowerEvent::Kind::Power) return !reg.setting;
  return reg.setting && reg.guid == item.event->setting;
}

HPOWERNOTIFY PowerWatch::Add(Registration proto) {
  const std::filesystem::path root = win32::host::Root();
  std::shared_ptr<PowerRun> stale;
  HPOWERNOTIFY handle = nullptr;
  {
    std::lock_guard lock(lock_);
    if (run_ && run_->root() != root) stale = std::move(run_);
    if (!run_) {
      auto run = std::make_shared<PowerRun>(root);
      if (run->Start()) run_ = std::move(run);
    }
    if (run_) {
      auto reg = std::make_shared<Registration>(std::move(proto));
      next_ += 0x10;
      reg->handle = handle = reinterpret_cast<HPOWERNOTIFY>(next_);
      if (reg->setting && reg->guid == GUID_MONITOR_POWER_ON)
        reg->after = run_->Queue(Item{0, std::nullopt, reg});
      else
        reg->after = PowerRun::LastQueued();
      regs_.push_back(std::move(reg));
    }
  }
  if (stale) stale->Stop();
  return handle;
}

bool PowerWatch::Remove(HPOWERNOTIFY handle) {
  std::shared_ptr<PowerRun> stopping;
  {
    std::unique_lock lock(lock_);
    auto it = std::find_if(regs_.begin(), regs_.end(), [&](const auto& r) { return r->handle == handle; });
    if (it == regs_.end()) return false;
    std::shared_ptr<Registration> reg = *it;
    regs_.erase(it);
    reg->active = false;
    const auto self = std::this_thread::get_id();
    idle_.wait(lock, [&] { return !reg->busy || reg->busyThread == self; });
    if (regs_.empty()) stopping = std::move(run_);
  }
  if (stopping) stopping->Stop();
  return true;
}

void PowerWatch::Deliver(const PowerRun& run, const Item& item, DWORD display) {
  std::vector<std::shared_ptr<Registration>> regs;
  {
    std::lock_guard lock(lock_);
    regs = regs_;
  }
  PowerEvent answer;
  answer.kind = PowerEvent::Kind::Setting;
  answer.setting = GUID_MONITOR_POWER_ON;
  answer.value = display;
  for (const auto& reg : regs) {
    if (!IsFor(*reg, item)) continue;
    std::unique_lock lock(lock_);
    if (run.stopping() || !reg->active) continue;
    reg->busy = true;
    reg->busyThread = std::this_thread::get_id();
    lock.unlock();
    Call(*reg, item.event ? *item.event : answer);
    lock.lock();
    reg->busy = false;
    idle_.notify_all();
  }
}

const DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS* CallbackRecipient(HANDLE recipient, DWORD flags) {
  const auto* params = static_cast<const DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS*>(recipient);
  if (flags != DEVICE_NOTIFY_CALLBACK || !params || !params->Callback) return nullptr;
  return params;
}

}  // namespace

DWORD PowerRegisterSuspendResumeNotification(DWORD flags, HANDLE recipient, PHPOWERNOTIFY registrationHandle) {
  const auto* params = CallbackRecipient(recipient, flags);
  if (!params || !registrationHandle) return ERROR_INVALID_PARAMETER;
  Registration reg;
  reg.callback = params->Callback;
  reg.context = params->Context;
  *registrationHandle = PowerWatch::Get().Add(std::move(reg));
  return *registrationHandle ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

DWORD PowerUnregisterSuspendResumeNotification(HPOWERNOTIFY registrationHandle) {
  return PowerWatch::Get().Remove(registrationHandle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

HPOWERNOTIFY RegisterPowerSettingNotification(HANDLE recipient, const GUID* powerSettingGuid, DWORD flags) {
  const auto* params = CallbackRecipient(recipient, flags);
  if (!params || !powerSettingGuid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Registration reg;
  reg.setting = true;
  reg.guid = *powerSettingGuid;
  reg.callback = params->Callback;
  reg.context = params->Context;
  HPOWERNOTIFY handle = PowerWatch::Get().Add(std::move(reg));
  SetLastError(handle ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY);
  return handle;
}

BOOL UnregisterPowerSettingNotification(HPOWERNOTIFY handle) {
  if (PowerWatch::Get().Remove(handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
