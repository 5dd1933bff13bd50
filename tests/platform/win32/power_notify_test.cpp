// Power notifications from the host event channel: order, the first answer
// to a display registration, unregistering while a callback runs, and the
// kt590-host commands that post the events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/host_root.h"
#include "support/tool_run.h"
#include "win32/devguid.h"
#include "win32/errors.h"
#include "win32/host_events.h"
#include "win32/power_events.h"
#include "win32/power_notify.h"

namespace {

// Differs from the display's GUID, so the tests can tell whether a setting reaches the
// registrations made for it and no others.
constexpr GUID kOtherSetting{0x8E4F2A10, 0x1B2C, 0x4D3E, {0x9F, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD}};

// What one registration's callback was called with: the type, and for a
// setting change its GUID, length and first value.
struct Call {
  ULONG type;
  // Stays empty when the callback got no setting data, as for suspend and resume events.
  std::string setting;
  DWORD length = 0;
  DWORD value = 0;
  bool operator==(const Call&) const = default;
};

// googletest finds this by argument-dependent lookup and prints the calls with it when a
// comparison of call lists fails.
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.type << " " << c.setting << " " << c.length << " " << c.value << "}";
}

struct Recorder {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Call> calls;
  std::thread::id thread;

  // Runs on the delivering thread, so the call is put together first and the lock is held just to
  // store it and wake WaitFor. The setting data is copied out here because the list is read after
  // the callback has returned.
  static ULONG Callback(PVOID context, ULONG type, PVOID setting) {
    auto* self = static_cast<Recorder*>(context);
    Call c{type, ""};
    if (setting) {
      const auto* s = static_cast<const POWERBROADCAST_SETTING*>(setting);
      c.setting = win32::FormatGuid(s->PowerSetting);
      c.length = s->DataLength;
      // Data is a byte array, so the value is copied out bytewise instead of being read through a
      // DWORD pointer.
      std::memcpy(&c.value, s->Data, sizeof c.value);
    }
    std::lock_guard<std::mutex> l(self->lock);
    self->thread = std::this_thread::get_id();
    self->calls.push_back(c);
    self->changed.notify_all();
    return 0;
  }

  // The context is this object's address, so a recorder must stay where it is and outlive its
  // registration.
  DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS Params() { return {&Recorder::Callback, this}; }

  // Waits (bounded) for `n` calls and returns what came.
  std::vector<Call> WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> l(lock);
    // When the time runs out the calls so far are returned all the same, so the caller's
    // comparison fails and shows them instead of hanging.
    changed.wait_for(l, std::chrono::seconds(20), [&] { return calls.size() >= n; });
    return calls;
  }
};

// The expected call for a setting change; the length 4 is the size of the DWORD value.
Call Setting(const GUID& guid, DWORD value) { return {PBT_POWERSETTINGCHANGE, win32::FormatGuid(guid), 4, value}; }

// A failed ASSERT_TRUE returns from this helper alone: the test is marked as failed but goes on
// after the call.
void PostAll(std::initializer_list<std::string> lines) {
  for (const auto& line : lines) ASSERT_TRUE(win32::host_events::Post(line));
}

TEST(PowerNotify, SuspendResumeCallbacksComeInOrderOnAThreadOfTheLayer) {
  testing_support::ScopedHostRoot root;
  Recorder rec;
  auto params = rec.Params();
  HPOWERNOTIFY h = nullptr;
  ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &params, &h), ERROR_SUCCESS);
  ASSERT_NE(h, nullptr);
  // Setting changes and other host events are not for this registration.
  PostAll({"power 4", "display 0", "session logoff", "power 7", "power 99", "setting " + win32::FormatGuid(kOtherSetting) + " 1",
           "power 5", "power 8", "power 18"});
  // Nine lines were posted and the display, session and setting lines fall away, which leaves six.
  // The 99 shows that a number without a name of its own is passed on as it is.
  const std::vector<Call> want = {{4, ""}, {7, ""}, {99, ""}, {5, ""}, {8, ""}, {18, ""}};
  EXPECT_EQ(rec.WaitFor(want.size()), want);
  EXPECT_NE(rec.thread, std::this_thread::get_id());
  EXPECT_EQ(PowerUnregisterSuspendResumeNotification(h), ERROR_SUCCESS);
  EXPECT_EQ(PowerUnregisterSuspendResumeNotification(h), ERROR_INVALID_HANDLE);  // twice: harmless
  // Unregistered: nothing more arrives.
  PostAll({"power 4"});
  // This registration also serves as a marker: once it has its 7, the delivery is past the "power
  // 4" posted before it, so the size check on the first recorder below means something. Getting 7
  // alone shows that earlier events are not replayed.
  Recorder later;
  auto laterParams = later.Params();
  ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &laterParams, &h), ERROR_SUCCESS);
  PostAll({"power 7"});
  EXPECT_EQ(later.WaitFor(1), (std::vector<Call>{{7, ""}}));
  EXPECT_EQ(rec.calls.size(), want.size());
  EXPECT_EQ(PowerUnregisterSuspendResumeNotification(h), ERROR_SUCCESS);
}

TEST(PowerNotify, ADisplayRegistrationIsAnsweredAtOnceWithTheCurrentState) {
  testing_support::ScopedHostRoot root;
  // The state the channel keeps: on while nothing was posted, then the last
  // display value, set by either form.
  EXPECT_EQ(win32::power_events::CurrentDisplayState(), 1u);
  // The power line after the display line must leave the kept display state alone.
  PostAll({"display 0", "power 4"});
  EXPECT_EQ(win32::power_events::CurrentDisplayState(), 0u);

  Recorder monitor, other;
  auto monitorParams = monitor.Params(), otherParams = other.Params();
  HPOWERNOTIFY hm = RegisterPowerSettingNotification(&monitorParams, &GUID_MONITOR_POWER_ON, DEVICE_NOTIFY_CALLBACK);
  HPOWERNOTIFY ho = RegisterPowerSettingNotification(&otherParams, &kOtherSetting, DEVICE_NOTIFY_CALLBACK);
  ASSERT_NE(hm, nullptr);
  ASSERT_NE(ho, nullptr);
  PostAll({"display 7", "setting " + win32::FormatGuid(kOtherSetting) + " 3", "power 7",
           "setting " + win32::FormatGuid(GUID_MONITOR_POWER_ON) + " 1"});
  // The 0 is the first answer, the state at registration. The 7 comes from the display line and
  // the 1 from the setting line that names the display's GUID; "power 7" is not passed to a
  // setting registration.
  EXPECT_EQ(monitor.WaitFor(3), (std::vector<Call>{Setting(GUID_MONITOR_POWER_ON, 0), Setting(GUID_MONITOR_POWER_ON, 7),
                                                   Setting(GUID_MONITOR_POWER_ON, 1)}));
  EXPECT_EQ(other.WaitFor(1), (std::vector<Call>{Setting(kOtherSetting, 3)}));
  EXPECT_EQ(win32::power_events::CurrentDisplayState(), 1u);

  // A second display registration while the first one runs gets the state
  // as it is now.
  PostAll({"display 0"});
  // Waits until the 0 has reached the first registration, so the second one is made after that
  // event and can learn of it just by its first answer.
  monitor.WaitFor(4);
  Recorder second;
  auto secondParams = second.Params();
  HPOWERNOTIFY h2 = RegisterPowerSettingNotification(&secondParams, &GUID_MONITOR_POWER_ON, DEVICE_NOTIFY_CALLBACK);
  EXPECT_EQ(second.WaitFor(1), (std::vector<Call>{Setting(GUID_MONITOR_POWER_ON, 0)}));

  for (HPOWERNOTIFY h : {hm, ho, h2}) EXPECT_TRUE(UnregisterPowerSettingNotification(h));
  // This function returns a BOOL and leaves the reason in the last error, while the suspend and
  // resume counterpart returns the error code itself.
  EXPECT_FALSE(UnregisterPowerSettingNotification(hm));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(other.calls.size(), 1u);  // no first answer for other settings
}

// A registration made while the host root has moved follows the new root's
// channel, and so do the registrations made before.
TEST(PowerNotify, RegistrationsFollowTheHostRootToItsNewPlace) {
  testing_support::ScopedHostRoot first;
  Recorder keeper, early, late;
  auto keeperParams = keeper.Params(), earlyParams = early.Params(), lateParams = late.Params();
  HPOWERNOTIFY hk = nullptr, he = nullptr, hl = nullptr;
  ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &keeperParams, &hk), ERROR_SUCCESS);
  PostAll({"power 4", "power 5"});
  // Makes sure both events were delivered in the first root before the next registration is made.
  keeper.WaitFor(2);
  // Made after some events were delivered in the first root.
  ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &earlyParams, &he), ERROR_SUCCESS);
  {
    testing_support::ScopedHostRoot second;
    ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &lateParams, &hl), ERROR_SUCCESS);
    // Posted while the second root is in force, so the lines go to its channel. The early
    // registration must get 7 and 8 from there, without the 4 and 5 that came before it.
    PostAll({"power 7", "power 8"});
    EXPECT_EQ(late.WaitFor(2), (std::vector<Call>{{7, ""}, {8, ""}}));
    EXPECT_EQ(early.WaitFor(2), (std::vector<Call>{{7, ""}, {8, ""}}));
    // Done inside the inner scope, while the second root and the recorders still exist.
    for (HPOWERNOTIFY h : {hk, he, hl}) EXPECT_EQ(PowerUnregisterSuspendResumeNotification(h), ERROR_SUCCESS);
  }
}

TEST(PowerNotify, BadRecipientsAreRefused) {
  testing_support::ScopedHostRoot root;
  HPOWERNOTIFY h = nullptr;
  DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS none{nullptr, nullptr};
  Recorder rec;
  auto params = rec.Params();
  // Each of these three calls has one thing wrong: no callback in the parameters, a recipient kind
  // other than a callback, or no parameters at all. The setting registration below reports its
  // refusals by a null handle instead of a code.
  EXPECT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &none, &h), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(PowerRegisterSuspendResumeNotification(0, &params, &h), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, nullptr, &h), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegisterPowerSettingNotification(&params, nullptr, DEVICE_NOTIFY_CALLBACK), nullptr);
  EXPECT_EQ(RegisterPowerSettingNotification(&params, &GUID_MONITOR_POWER_ON, 0), nullptr);
}

// A callback that blocks until released, and can unregister itself.
struct Blocker {
  std::mutex lock;
  std::condition_variable cv;
  // These flags are guarded by the lock: the callback sets entered and returned, and the test sets
  // release.
  bool entered = false, release = false, returned = false;
  HPOWERNOTIFY self = nullptr;
  // Starts as a value the test does not expect, so a callback that never ran cannot pass for
  // ERROR_SUCCESS, which is 0.
  DWORD selfResult = 0xFFFF;

  // The event type picks the part to play: a suspend event blocks until the test sets release, and
  // any other event unregisters the registration from inside its own callback. The wait gives up
  // the lock, which lets the test thread get in to set release.
  static ULONG Callback(PVOID context, ULONG type, PVOID) {
    auto* b = static_cast<Blocker*>(context);
    if (type == PBT_APMSUSPEND) {
      std::unique_lock<std::mutex> l(b->lock);
      b->entered = true;
      b->cv.notify_all();
      b->cv.wait(l, [&] { return b->release; });
      b->returned = true;
    } else {
      // Stored before returned is set under the lock, so a test that has seen returned under that
      // lock can read the result.
      b->selfResult = PowerUnregisterSuspendResumeNotification(b->self);  // from inside: returns at once
      std::lock_guard<std::mutex> l(b->lock);
      b->returned = true;
      b->cv.notify_all();
    }
    return 0;
  }
};

TEST(PowerNotify, UnregisteringWaitsForACallbackInProgress) {
  testing_support::ScopedHostRoot root;
  // Another registration keeps the layer's delivery running throughout.
  Recorder other;
  auto otherParams = other.Params();
  HPOWERNOTIFY ho = RegisterPowerSettingNotification(&otherParams, &kOtherSetting, DEVICE_NOTIFY_CALLBACK);
  ASSERT_NE(ho, nullptr);
  Blocker b;
  DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS params{&Blocker::Callback, &b};
  HPOWERNOTIFY h = nullptr;
  ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &params, &h), ERROR_SUCCESS);
  PostAll({"power 4"});
  {
    std::unique_lock<std::mutex> l(b.lock);
    // The callback has to be inside before the unregistration starts; otherwise the registration
    // could be gone before the event is delivered and there would be nothing to wait for.
    ASSERT_TRUE(b.cv.wait_for(l, std::chrono::seconds(20), [&] { return b.entered; }));
  }
  std::atomic<bool> unregistered{false};
  // On a thread of its own because the call is expected to block, and this thread is the one that
  // has to release the callback.
  std::thread t([&] {
    EXPECT_EQ(PowerUnregisterSuspendResumeNotification(h), ERROR_SUCCESS);
    unregistered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a wrong early return
  EXPECT_FALSE(unregistered.load());
  {
    std::lock_guard<std::mutex> l(b.lock);
    b.release = true;
    b.cv.notify_all();
  }
  t.join();
  EXPECT_TRUE(b.returned);  // the callback had ended when the unregistration returned

  // A callback that unregisters its own registration.
  Blocker s;
  DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS selfParams{&Blocker::Callback, &s};
  // The handle is stored in s.self before the events are posted, so the callback finds its own
  // registration there.
  ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &selfParams, &s.self), ERROR_SUCCESS);
  // The 7 takes the branch that unregisters; the 8 is queued behind it for a registration that is
  // gone by then.
  PostAll({"power 7", "power 8"});
  std::unique_lock<std::mutex> l(s.lock);
  ASSERT_TRUE(s.cv.wait_for(l, std::chrono::seconds(20), [&] { return s.returned; }));
  EXPECT_EQ(s.selfResult, ERROR_SUCCESS);
  l.unlock();
  EXPECT_TRUE(UnregisterPowerSettingNotification(ho));
}

// kt590-host's event commands and the channel lines they post.
TEST(PowerNotify, HostToolPostsPowerDisplayAndSettingEvents) {
  testing_support::ScopedHostRoot root;
  const std::string other = win32::FormatGuid(kOtherSetting);
  struct Case {
    std::string args;
    std::string line;  // "" when refused with the usage
  };
  // The named power events become their numbers, such as 4 for suspend and 18 for resume-auto, and
  // a plain number is kept. A GUID in lower case is posted in FormatGuid's form and a value in
  // hexadecimal as decimal, so 0x10 becomes 16.
  const Case cases[] = {
      {"event power suspend", "power 4"},
      {"event power standby", "power 5"},
      {"event power resume-suspend", "power 7"},
      {"event power resume-standby", "power 8"},
      {"event power resume-auto", "power 18"},
      {"event power 42", "power 42"},
      {"event display off", "display 0"},
      {"event display on", "display 1"},
      {"event display 3", "display 3"},
      {"event setting " + other + " 9", "setting " + other + " 9"},
      {"event setting 8e4f2a10-1b2c-4d3e-9f01-23456789abcd 0x10", "setting " + other + " 16"},
      {"event session logoff", "session logoff"},
      {"event session shutdown", "session shutdown"},
      {"event power", ""},
      {"event power sleep", ""},
      {"event power -1", ""},
      {"event display dim", ""},
      {"event setting not-a-guid 1", ""},
      {"event setting " + other, ""},
      {"event session reboot", ""},
  };
  std::string expected;
  for (const Case& c : cases) {
    const auto run = testing_support::RunTool(std::string(KT590_HOST_TOOL) + " " + c.args);
    ASSERT_TRUE(run.started);
    // A refused command ends with exit code 2 and prints its usage on standard error.
    EXPECT_EQ(run.exitCode, c.line.empty() ? 2u : 0u) << c.args;
    if (c.line.empty()) {
      EXPECT_NE(run.err.find("usage:"), std::string::npos) << c.args;
    } else {
      // Gathers the lines of the accepted commands in order. The one comparison with the whole
      // channel file at the end thus also shows that the refused commands posted nothing.
      expected += c.line + "\n";
    }
  }
  EXPECT_EQ(testing_support::ReadFileText(win32::host_events::ChannelPath().string()), expected);
}

}  // namespace
