// The service's power and screen notifications through the host event
// channel: the power table with the suspend actions, standby then resume,
// the display states, another setting, no modern standby, the capability
// query's answers and unregistering twice.
//
// The test registers a callback of its own after the service's: the layer
// calls registrations in the order they were made, so once the test's
// callback has an event, the service's callback is done with it.
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

#include "../mbim/hook_recorder.h"
#include "../mbim/service_fixture.h"
#include "service/DeviceMonitor.h"
#include "service/EventRecorder.h"
#include "service/ModernStandby.h"
#include "service/PowerState.h"
#include "service/ServiceParts.h"
#include "win32/devguid.h"
#include "win32/host_events.h"
#include "win32/host_facts.h"
#include "win32/power_events.h"
#include "win32/power_notify.h"

namespace {

using service_test::Eventually;
using service_test::g_calls;
namespace pe = win32::power_events;

constexpr GUID kOtherSetting{0x5D76A2CA, 0xE8C0, 0x402F, {0xA1, 0x33, 0x21, 0x58, 0x49, 0x2D, 0x58, 0xAD}};
const std::regex kPrefix(R"(^\d{4}-\d{1,2}-\d{1,2}\t\d\d:\d\d:\d\d\.\d{3}\t)");
constexpr const char* kSuspendStops = "StopCellularMissing StopSimLost StopDisconnect StopNoService StopNIA";

// Counts the events the layer has handed to registrations made after the
// service's.
class Barrier {
 public:
  static ULONG Callback(PVOID context, ULONG, PVOID) {
    auto* self = static_cast<Barrier*>(context);
    std::lock_guard<std::mutex> l(self->lock_);
    ++self->seen_;
    self->cv_.notify_all();
    return 0;
  }
  // Waits until `n` events in all have come.
  bool WaitFor(int n) {
    std::unique_lock<std::mutex> l(lock_);
    return cv_.wait_for(l, std::chrono::seconds(20), [&] { return seen_ >= n; });
  }
  DEVICE_NOTIFY_SUBSCRIBE_PARAMETERS params{&Barrier::Callback, this};

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  int seen_ = 0;
};

class PowerScreen : public service_test::ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    service_test::InstallRecorder();
    Hooks().ModemTraceRunning = [this] { return traceRunning_.load(); };
    Hooks().VyxModemTraceStopThread = [] { g_calls.Add("ModemTraceStop"); };
    InstallServiceParts();
    g_calls.Take();
    std::filesystem::create_directories(root.path() / "C" / "Telephonylogs");
    ASSERT_EQ(InitHistoryEvent(L"c:\\Telephonylogs"), 0);
  }
  void TearDown() override {
    CallHook(Hooks().UnregisterPowerNotification);
    CallHook(Hooks().UnregisterScreenNotification);
    for (HPOWERNOTIFY h : barriers_)
      if (!UnregisterPowerSettingNotification(h)) PowerUnregisterSuspendResumeNotification(h);
    ServiceFixture::TearDown();
    // A modem-trace stop thread may still be on its way to the recorder.
    Eventually([&] { return !stopPending_ || g_calls.Take().find("ModemTraceStop") != std::string::npos; });
    CloseHistoryEvent();
    Hooks() = ServiceHooks{};
    g_dwPowerState = 0;
    g_dwScreenState = 2;
    g_bModernStandby = 0;
  }

  void Facts(const std::string& power) { std::ofstream(win32::host::FactsPath()) << "[Power]\n" << power; }

  // The service's registrations as the start sequence makes them, then the
  // test's own behind them.
  void RegisterAll() {
    CallHook(Hooks().RegisterPowerNotification);
    CallHook(Hooks().RegisterScreenNotification);
    HPOWERNOTIFY h = nullptr;
    ASSERT_EQ(PowerRegisterSuspendResumeNotification(DEVICE_NOTIFY_CALLBACK, &power_.params, &h), ERROR_SUCCESS);
    barriers_.push_back(h);
    for (const GUID* g : {&GUID_MONITOR_POWER_ON, &kOtherSetting}) {
      barriers_.push_back(RegisterPowerSettingNotification(&settings_.params, g, DEVICE_NOTIFY_CALLBACK));
      ASSERT_NE(barriers_.back(), nullptr);
    }
    ASSERT_TRUE(settings_.WaitFor(++settingEvents_));  // the display registration's first answer
  }
  // Posts one event and waits until the service has handled it.
  void PostPower(ULONG type) {
    ASSERT_TRUE(win32::host_events::Post(pe::PowerLine(type)));
    ASSERT_TRUE(power_.WaitFor(++powerEvents_));
  }
  void PostSetting(const std::string& line) {
    ASSERT_TRUE(win32::host_events::Post(line));
    ASSERT_TRUE(settings_.WaitFor(++settingEvents_));
  }
  // The recorder lines since the last call, without their time prefix.
  std::string Recorded() {
    const std::string text =
        service_test::ReadFile((root.path() / "C" / "Telephonylogs" / "Event_Recorder.txt").string());
    std::string out;
    std::istringstream in(text.substr(recorded_));
    for (std::string line; std::getline(in, line);) out += std::regex_replace(line, kPrefix, "") + "\n";
    recorded_ = text.size();
    return out;
  }
  // The service log since the last call.
  std::string NewLog() {
    const std::string log = Log();
    const std::string out = log.substr(logged_);
    logged_ = log.size();
    return out;
  }

  std::atomic<bool> traceRunning_{false};
  bool stopPending_ = false;

 private:
  Barrier power_, settings_;
  int powerEvents_ = 0, settingEvents_ = 0;
  std::vector<HPOWERNOTIFY> barriers_;
  std::size_t recorded_ = 0, logged_ = 0;
};

TEST_F(PowerScreen, PowerEventsSetThePowerStateAndASuspendStopsTheScenarios) {
  Facts("AoAc=0\n");
  RegisterAll();
  EXPECT_NE(NewLog().find("DeviceMonitor::RegisterPowerNotification...\n"), std::string::npos);
  Recorded();
  struct Case {
    ULONG type;
    DWORD powerState;
    const char* name;   // nullptr: no line
    const char* calls;
  };
  // Standby then resume without a stop; a suspend's stops in order; another
  // type leaves the state as it is.
  const Case cases[] = {
      {PBT_APMSTANDBY, 1, "PBT_APMSTANDBY", ""},
      {PBT_APMRESUMEAUTOMATIC, 0, "PBT_APMRESUMEAUTOMATIC", ""},
      {PBT_APMSUSPEND, 1, "PBT_APMSUSPEND", kSuspendStops},
      {99, 1, nullptr, ""},
      {PBT_APMRESUMESUSPEND, 0, "PBT_APMRESUMESUSPEND", ""},
      {PBT_APMSTANDBY, 1, "PBT_APMSTANDBY", ""},
      {PBT_APMRESUMESTANDBY, 0, "PBT_APMRESUMESTANDBY", ""},
      {PBT_POWERSETTINGCHANGE, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    PostPower(c.type);
    EXPECT_EQ(g_dwPowerState.load(), c.powerState) << c.type;
    const std::string name = c.name ? c.name : "";
    EXPECT_EQ(Recorded(), c.name ? "   PowerState changed: **** " + name + "!\n" : "") << c.type;
    const std::string log = NewLog();
    if (c.name)
      EXPECT_NE(log.find("\t PowerState changed: **** " + name + "!\n"), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("PowerState changed"), std::string::npos) << log;
    EXPECT_EQ(g_calls.Take(), c.calls) << c.type;
  }
  // No modem trace ran: no stop thread.
  EXPECT_EQ(Log().find("STOP Modem trace thread start"), std::string::npos);
}

TEST_F(PowerScreen, ASuspendWhileTheModemTraceRunsStartsItsStop) {
  Facts("AoAc=0\n");
  RegisterAll();
  traceRunning_ = true;
  stopPending_ = true;
  PostPower(PBT_APMSUSPEND);
  std::string calls;
  EXPECT_TRUE(Eventually([&] {
    calls += (calls.empty() ? "" : " ") + g_calls.Take();
    return calls.find("ModemTraceStop") != std::string::npos;
  }));
  stopPending_ = false;
  // The stops first, then the trace's stop on a thread of its own.
  EXPECT_EQ(calls, std::string(kSuspendStops) + " ModemTraceStop");
  EXPECT_NE(Log().find("DeviceMonitor::PowerNotifyCallback: STOP Modem trace thread start\n"), std::string::npos);
  EXPECT_EQ(g_dwPowerState.load(), 1u);
}

TEST_F(PowerScreen, DisplayStatesAreFollowedWithModernStandby) {
  Facts("AoAc=1\n");
  ASSERT_TRUE(win32::host_events::Post(pe::DisplayLine(0)));  // the display is off when the service starts
  RegisterAll();
  EXPECT_NE(NewLog().find("CheckModernStandbyCapability: Support AOAC\n"), std::string::npos);
  EXPECT_EQ(g_bModernStandby.load(), 1u);
  // The registration's first answer: the state as it is.
  EXPECT_EQ(g_dwScreenState.load(), 0u);
  EXPECT_EQ(Recorded(), "   ScreenState changed: **** SCREEN OFF\n");
  struct Case {
    std::string line;
    DWORD screenState;
    const char* text;  // nullptr: no line
  };
  const Case cases[] = {
      {pe::DisplayLine(1), 1, "SCREEN ON"},
      {pe::DisplayLine(7), 2, "UNKNOWN SCREEN STATE"},
      {pe::SettingLine(GUID_MONITOR_POWER_ON, 0), 0, "SCREEN OFF"},
      {pe::SettingLine(kOtherSetting, 1), 0, nullptr},
      {pe::DisplayLine(2), 2, "UNKNOWN SCREEN STATE"},
      {pe::DisplayLine(1), 1, "SCREEN ON"},
  };
  for (const Case& c : cases) {
    PostSetting(c.line);
    EXPECT_EQ(g_dwScreenState.load(), c.screenState) << c.line;
    const std::string text = c.text ? c.text : "";
    EXPECT_EQ(Recorded(), c.text ? "   ScreenState changed: **** " + text + "\n" : "") << c.line;
    const std::string log = NewLog();
    if (c.text)
      EXPECT_NE(log.find("ScreenState changed: **** " + text + "\n"), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("ScreenState changed"), std::string::npos) << log;
  }
  // The callback itself also passes over other settings and short records.
  struct {
    POWERBROADCAST_SETTING s;
    DWORD more;
  } record{{kOtherSetting, 4, {0}}, 0};
  EXPECT_EQ(DeviceMonitor::ScreenNotifyCallback(nullptr, PBT_POWERSETTINGCHANGE, &record.s), 0u);
  record.s.PowerSetting = GUID_MONITOR_POWER_ON;
  record.s.DataLength = 1;
  EXPECT_EQ(DeviceMonitor::ScreenNotifyCallback(nullptr, PBT_POWERSETTINGCHANGE, &record.s), 0u);
  EXPECT_EQ(g_dwScreenState.load(), 1u);
  EXPECT_EQ(Recorded(), "");
  // Power events leave the display state alone, and the reverse.
  PostPower(PBT_APMSUSPEND);
  EXPECT_EQ(g_dwScreenState.load(), 1u);
  EXPECT_EQ(Recorded(), "   PowerState changed: **** PBT_APMSUSPEND!\n");
}

// Without modern standby (or when the query fails) the display is never
// followed and stays unknown.
TEST_F(PowerScreen, NoModernStandbyMeansNoScreenRegistration) {
  struct Case {
    std::string facts;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"AoAc=0\n", {"CheckModernStandbyCapability: NONE AOAC\n"}},
      {"AoAc=1\nQueryStatus=0xC0000001\n",
       {"CheckModernStandbyCapability: get info error: c0000001\n", "CheckModernStandbyCapability: NONE AOAC\n"}},
  };
  for (const Case& c : cases) {
    Facts(c.facts);
    g_dwScreenState = 0;
    g_bModernStandby = 1;
    RegisterAll();
    const std::string log = NewLog();
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      at = log.find(line, at);
      EXPECT_NE(at, std::string::npos) << c.facts << log;
    }
    EXPECT_EQ(g_bModernStandby.load(), 0u);
    EXPECT_EQ(g_dwScreenState.load(), 2u);
    for (DWORD value : {0u, 1u, 5u}) PostSetting(pe::DisplayLine(value));
    EXPECT_EQ(g_dwScreenState.load(), 2u);
    EXPECT_EQ(Recorded().find("ScreenState"), std::string::npos);
    EXPECT_EQ(NewLog().find("ScreenState changed"), std::string::npos);
    CallHook(Hooks().UnregisterPowerNotification);
  }
}

TEST_F(PowerScreen, UnregisteringTwiceOnlyLogs) {
  Facts("AoAc=1\n");
  RegisterAll();
  NewLog();
  for (int round = 0; round < 2; ++round) {
    CallHook(Hooks().UnregisterPowerNotification);
    CallHook(Hooks().UnregisterScreenNotification);
  }
  const std::string once =
      "DeviceMonitor::UnRegisterPowerNotification: ++\n"
      "DeviceMonitor::UnRegisterPowerNotification: --\n"
      "DeviceMonitor::UnRegisterScreenNotification: ++\n"
      "DeviceMonitor::UnRegisterScreenNotification: --\n";
  std::string log = NewLog();
  for (int round = 0; round < 2; ++round) {
    for (std::size_t from = 0, to; (to = once.find('\n', from)) != std::string::npos; from = to + 1) {
      const std::string line = once.substr(from, to - from + 1);
      const std::size_t at = log.find(line);
      ASSERT_NE(at, std::string::npos) << line << log;
      log.erase(0, at + line.size());
    }
  }
  // Nothing reaches the service any more.
  Recorded();
  PostPower(PBT_APMSUSPEND);
  PostSetting(pe::DisplayLine(0));
  EXPECT_EQ(Recorded(), "");
  EXPECT_EQ(g_dwPowerState.load(), 0u);
  EXPECT_EQ(g_calls.Take(), "");
}

}  // namespace
