// The port-configuration requests: every pending request served once per
// wake-up, the debug-port switch, the dual-IPC configuration, and the answers
// in config.ini; the Mobile Broadband calls are recorded fakes.
#include <mutex>
#include <vector>

#include "logs/ModemTraceComponent.h"
#include "service/DeviceTable.h"
#include "service/PortConfigRequests.h"
#include "service/logs/log_capture.h"
#include "service/logs/logs_fixture.h"
#include "win32/errors.h"

namespace logs_test {
namespace {

// Drives ServePortConfigRequest by setting request fields in g_settings and then checks two
// things: the calls that reached the outside links, and the answers written to config.ini. The
// fixture swaps those links for fakes that turn each call into a Call record, kept in order under
// a lock. A test can queue results in answers_ to make chosen calls fail or stay pending.
// Settings, device state and links are global, so they are reset around each test.
struct Call {
  std::string what;
  std::uint32_t a = 0, b = 0;
  bool operator==(const Call&) const = default;
};
// GoogleTest finds this by its name and argument type, and so prints a failed comparison as
// readable calls instead of raw bytes.
void PrintTo(const Call& c, std::ostream* os) { *os << c.what << "(" << c.a << "," << c.b << ")"; }

class PortConfigTest : public LogsTest {
 protected:
  static void SetUpTestSuite() { LogCapture::Open(); }
  void SetUp() override {
    LogsTest::SetUp();
    g_debugLevel = 3;
    // The fakes capture this fixture, so the saved links must be back in place before it is
    // destroyed; TearDown does that.
    saved_ = PortRequests();
    PortRequests().ConnectOnce = [this] { return connected_; };
    PortRequests().TracePort = [this](std::uint32_t p, std::uint32_t s) { return Record({"trace", p, s}); };
    PortRequests().UsbProfile = [this](std::uint32_t p, std::uint32_t s) { return Record({"usb", p, s}); };
    PortRequests().DualIpc = [this](const DipcConfig& c) {
      dipc_ = c;
      return Record({"dipc", c.count, 0});
    };
    PortRequests().SendFilterBin = [this](const char* path) {
      Record({std::string("filter ") + path});
      // The filter's own answer is always 1. Record still runs, so a queued answer would be used
      // up here without being returned.
      return 1;
    };
    PortRequests().SendAtOverMbim = [this](const wchar_t* command, BYTE*) {
      return Record({"at " + win32::WideToUtf8(command)});
    };
    // Device 1 must count as present, or a dual-IPC request is answered with 4 before any call is
    // made, as the DualIpc test shows.
    g_monitoredDevices[1].DeviceState = 1;
    g_bModemTraceRunning = false;
    ResetRequests();
    log_.Begin();
  }
  void TearDown() override {
    if (HasFailure()) std::printf("service log:\n%s\n", log_.Since().c_str());
    PortRequests() = saved_;
    g_monitoredDevices[1].DeviceState = 0;
    g_bModemTraceRunning = false;
    ResetRequests();
    LogsTest::TearDown();
    g_debugLevel = 3;
  }
  static void ResetRequests() {
    g_settings.SetText(&SettingsTexts::ModemFilterBin, std::string());
    g_settings.PortSwitch = 0;
    g_settings.PortSwitchResult = 0;
    g_settings.SwitchType = 0;
    g_settings.SwitchPortNumber = 0;
    g_settings.DIPCResult = 0;
    g_settings.DIPCSetItem = 0;
    g_settings.AtCommandConfirmed = 0;
    g_settings.AtPortNum = 0;
  }
  // Each call takes the next queued answer, and S_OK once the queue is empty, so a test lists
  // answers only up to the last one that matters.
  HRESULT Record(Call c) {
    std::lock_guard<std::mutex> lock(lock_);
    calls_.push_back(std::move(c));
    const HRESULT r = answers_.empty() ? S_OK : answers_.front();
    if (!answers_.empty()) answers_.erase(answers_.begin());
    return r;
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(lock_);
    return calls_;
  }

  PortRequestLinks saved_;
  int connected_ = 1;
  std::vector<HRESULT> answers_;
  std::mutex lock_;
  std::vector<Call> calls_;
  DipcConfig dipc_{};
  LogCapture log_;
};

TEST_F(PortConfigTest, EveryPendingRequestIsServedOnceInOrder) {
  g_settings.SetText(&SettingsTexts::ModemFilterBin, std::string("C:\\f.bin"));
  g_settings.PortSwitch = 1;
  g_settings.SwitchPortNumber = 511;
  g_settings.DIPCResult = 1;
  g_settings.AtCommandConfirmed = 1;
  g_settings.SetText(&SettingsTexts::AtCommand, std::wstring(L"ATI"));
  ServePortConfigRequest();
  // The order is filter, port switch, dual IPC, AT command. Ports 511 leave nothing to turn off,
  // yet the off call is still made with 0. No dual-IPC item is chosen, so its count is 0, and the
  // AT command gains a carriage return.
  EXPECT_EQ(Calls(), (std::vector<Call>{{"filter C:\\f.bin"}, {"trace", 0, 0}, {"trace", 511, 1}, {"dipc", 0, 0},
                                        {"at ATI\r"}}));
  EXPECT_EQ(ConfigValue(L"Modembroadbandlog", L"ModemFilterBin"), "");
  EXPECT_EQ(ConfigValue(L"DebugPortControl", L"PortSwitchResult"), "2");
  EXPECT_EQ(ConfigValue(L"DebugPortControl", L"PortSwitch"), "0");
  EXPECT_EQ(ConfigValue(L"DualIpcConfig", L"DIPCResult"), "2");
  EXPECT_EQ(ConfigValue(L"Sendatcommand", L"AtCommandConfirmed"), "0");
  // Served once: a second wake-up finds nothing pending.
  ServePortConfigRequest();
  EXPECT_EQ(Calls().size(), 5u);
}

TEST_F(PortConfigTest, WhatIsNoRequest) {
  // A previous filter answer is no path, "0" is one; a switch waits for its
  // result key to be 0.
  for (const char* value : {"1", "2", "3"}) {
    g_settings.SetText(&SettingsTexts::ModemFilterBin, std::string(value));
    ServePortConfigRequest();
  }
  g_settings.PortSwitch = 1;
  // A result left at 6 holds the switch back even though PortSwitch is 1, so neither call is made.
  g_settings.PortSwitchResult = 6;
  ServePortConfigRequest();
  EXPECT_TRUE(Calls().empty());
  g_settings.SetText(&SettingsTexts::ModemFilterBin, std::string("0"));
  ServePortConfigRequest();
  EXPECT_EQ(Calls(), (std::vector<Call>{{"filter 0"}}));
}

// A switch makes two calls: first the ports not asked for are turned off, then the requested ones
// on. Type 0 goes to the trace link and type 1 to the USB link.
TEST_F(PortConfigTest, DebugPortSwitch) {
  constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);
  struct Case {
    int portSwitch, type, ports;
    bool traceRunning;
    std::vector<HRESULT> answers;
    int result;
    std::vector<Call> calls;
  };
  // The off mask is 511 minus the requested ports: 7 gives 504. While the modem trace runs, bit 1
  // is kept out of that mask, so ports 1 give 508 instead of 510, with result 7. Ports 258 already
  // include bit 1, so 253 needs no change and the result is 2. Pending answers count as success, a
  // failed off call skips the on call, and an unknown switch, type or port range gives 3 without
  // calls.
  const Case cases[] = {
      {1, 0, 258, true, {}, 2, {{"trace", 253, 0}, {"trace", 258, 1}}},
      {1, 0, 1, true, {}, 7, {{"trace", 508, 0}, {"trace", 1, 1}}},
      {1, 0, 1, false, {}, 2, {{"trace", 510, 0}, {"trace", 1, 1}}},
      {1, 1, 511, false, {}, 2, {{"usb", 0, 0}, {"usb", 511, 1}}},
      {1, 0, 7, false, {kPortSwitchPending, kPortSwitchPending}, 2, {{"trace", 504, 0}, {"trace", 7, 1}}},
      {1, 0, 7, false, {kFail}, 6, {{"trace", 504, 0}}},
      {1, 1, 7, false, {S_OK, kFail}, 6, {{"usb", 504, 0}, {"usb", 7, 1}}},
      {1, 2, 7, false, {}, 3, {}},
      {1, 0, 512, false, {}, 3, {}},
      {1, 0, -1, false, {}, 3, {}},
      {2, 0, 7, false, {}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "switch " << c.portSwitch << " type " << c.type << " ports " << c.ports);
    calls_.clear();
    answers_ = c.answers;
    g_bModemTraceRunning = c.traceRunning;
    g_settings.PortSwitch = c.portSwitch;
    // The previous case left its answer here, and a switch is taken up only while this is 0.
    g_settings.PortSwitchResult = 0;
    g_settings.SwitchType = c.type;
    g_settings.SwitchPortNumber = c.ports;
    ServePortConfigRequest();
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(ConfigValue(L"DebugPortControl", L"PortSwitchResult"), std::to_string(c.result));
    EXPECT_EQ(ConfigValue(L"DebugPortControl", L"PortSwitch"), "0");
  }
}

TEST_F(PortConfigTest, DualIpc) {
  g_settings.md_logging_interface = 3;
  g_settings.dual_ipc_mode = 9;
  // The value is 68: bit 2 selects md_logging_interface and bit 6 adds nothing, so one item is
  // sent. dual_ipc_mode has a value but its bit is not set, so it stays out.
  g_settings.DIPCSetItem = 4 | 64;  // bit 6 is no item
  g_settings.DIPCResult = 1;
  ServePortConfigRequest();
  ASSERT_EQ(dipc_.count, 1u);
  EXPECT_STREQ(dipc_.items[0].name, "md_logging_interface");
  EXPECT_EQ(dipc_.items[0].value, 3u);
  EXPECT_EQ(ConfigValue(L"DualIpcConfig", L"DIPCResult"), "2");
  struct Case {
    bool adapter;
    int connected;
    std::vector<HRESULT> answers;
    const char* result;
  };
  // No adapter gives 4, a failed connection 5 and a failed configuration 6. A pending answer
  // counts as a failure here, unlike in the port switch.
  for (const Case& c : {Case{false, 1, {}, "4"}, Case{true, 0, {}, "5"},
                        Case{true, 1, {kPortSwitchPending}, "6"}}) {
    g_monitoredDevices[1].DeviceState = c.adapter ? 1 : 0;
    connected_ = c.connected;
    answers_ = c.answers;
    // The request is marked by 1 in the same field that carries the result, so it must be set
    // again for each case.
    g_settings.DIPCResult = 1;
    ServePortConfigRequest();
    EXPECT_EQ(ConfigValue(L"DualIpcConfig", L"DIPCResult"), c.result);
  }
}

}  // namespace
}  // namespace logs_test
