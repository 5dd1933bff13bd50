// The modem trace component and the sAP trace's live operations, with the
// device rows set by the test and the trace-port command recorded.
#include <mutex>
#include <thread>
#include <vector>

#include "log_capture.h"
#include "logs/ModemTraceComponent.h"
#include "logs/SapTrace.h"
#include "logs_fixture.h"
#include "service/DeviceTable.h"
#include "service/ExtensionCommands.h"
#include "service/PowerState.h"
#include "win32/errors.h"
#include "win32/systime.h"

namespace logs_test {
namespace {

using namespace std::chrono_literals;
using Sent = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// These are indexes into g_monitoredDevices, through which a test makes a device come or go.
constexpr int kNetAdapterRow = 1;
constexpr int kMdLoggingRow = 3;
constexpr int kAdbRow = 5;

// The fixture swaps the MBIM links for lambdas, so a port command is only recorded, as a pair of
// port and status: {2, 1} switches the MD logging port on, {2, 0} switches it off, and {8, 1} asks
// for the ADB port. A test plays a device's arrival by setting its row and calling the start
// again, then checks the recorded pairs and the global flags.
class ModemTraceTest : public LogsTest {
 protected:
  static void SetUpTestSuite() { LogCapture::Open(); }
  void SetUp() override {
    LogsTest::SetUp();
    g_debugLevel = 3;
    // The links are global and the lambdas below capture this fixture, so TearDown must put the
    // saved ones back before the fixture goes away.
    saved_ = TraceMbim();
    TraceMbim().ConnectOnce = [this] { return connected_.load(); };
    TraceMbim().TracePort = [this](std::uint32_t port, std::uint32_t status) {
      // The pause comes before the lock, so Commands() can be called while a command is under way
      // and shows it only once it is done.
      if (commandPause_.count()) std::this_thread::sleep_for(commandPause_);
      std::lock_guard<std::mutex> lock(lock_);
      commands_.push_back({port, status});
      return answer_;
    };
    g_settings.isServiceLogging = 1;
    g_settings.ModemTrace = 1;
    g_settings.AutoCompress = 0;
    g_settings.SAPLOGGING = 1;
    g_bStoreFolderCreated = true;
    g_dwPowerState = 0;
    Row(kNetAdapterRow, true);
    Row(kMdLoggingRow, false);
    Row(kAdbRow, false);
    log_.Begin();
  }
  void TearDown() override {
    if (HasFailure()) std::printf("service log:\n%s\n", log_.Since().c_str());
    // The order matters: queued starts finish first, as they could still send commands or start
    // the trace. Clearing the flag then keeps the stop from sending a port-off command, and the
    // links are restored only after the stop.
    ModemTraceComponent::WaitQueuedStarts(5000);
    g_bMdLoggingPortEnabled = false;
    ModemTraceComponent::VyxModemTraceStopThread(nullptr);
    TraceMbim() = saved_;
    for (int row : {kNetAdapterRow, kMdLoggingRow, kAdbRow}) Row(row, false);
    LogsTest::TearDown();
    g_debugLevel = 3;
  }

  static void Row(int row, bool present) { g_monitoredDevices[row].DeviceState = present ? 1 : 0; }
  Sent Commands() {
    std::lock_guard<std::mutex> lock(lock_);
    return commands_;
  }
  // The start thread has run.
  static bool Running() {
    // The flag is set on the start thread, so it is polled for up to 2 s.
    return Eventually([] { return g_bModemTraceRunning.load(); }, 2s);
  }

  TracePortLinks saved_;
  std::atomic<int> connected_{1};
  HRESULT answer_ = S_OK;
  std::chrono::milliseconds commandPause_{0};
  std::mutex lock_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> commands_;
  LogCapture log_;
};


// Each round turns off one of the two switches, and 255 counts as logging off. The port row is
// present, so a missing port cannot be what prevents the start.
TEST_F(ModemTraceTest, NoStartWhileLoggingOrTheModemTraceIsOff) {
  for (auto [logging, trace] : {std::pair{255, 1}, std::pair{1, 0}}) {
    g_settings.isServiceLogging = logging;
    g_settings.ModemTrace = trace;
    Row(kMdLoggingRow, true);
    ModemTraceComponent::StartThreadModemTrace();
    EXPECT_TRUE(log_.Has("not start modem trace, m_isServiceLogging: " + std::to_string(logging) +
                         ", m_modemTrace: " + std::to_string(trace)));
  }
  // A thread started by mistake gets time to set the flag.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(g_bModemTraceRunning);
  EXPECT_TRUE(Commands().empty());
}

// The same call does a different step each time: with only the adapter there it switches the port
// on, with the port there it starts the thread, and with the thread running it does nothing but
// log. The stop sends the port-off command because g_bMdLoggingPortEnabled is set.
TEST_F(ModemTraceTest, PortOnFirstThenStartOnItsArrivalThenPortOffAtTheStop) {
  ModemTraceComponent::StartThreadModemTrace();  // the adapter arrived
  EXPECT_EQ(Commands(), (Sent{{2, 1}}));
  EXPECT_TRUE(g_bMdLoggingPortEnabled);
  EXPECT_FALSE(g_bModemTraceRunning);
  Row(kMdLoggingRow, true);
  ModemTraceComponent::StartThreadModemTrace();  // the port arrived
  ASSERT_TRUE(Running());
  ModemTraceComponent::StartThreadModemTrace();
  EXPECT_TRUE(log_.Has("Modem trace thread already started"));
  EXPECT_EQ(Commands().size(), 1u);
  ModemTraceComponent::VyxModemTraceStopThread(nullptr);
  EXPECT_FALSE(g_bModemTraceRunning);
  EXPECT_FALSE(g_bMdLoggingPortEnabled);
  EXPECT_EQ(Commands(), (Sent{{2, 1}, {2, 0}}));
}

TEST_F(ModemTraceTest, PortOnAnswers) {
  struct Case {
    HRESULT answer;
    bool enabled;
    const char* line;
  };
  // A pending switch counts as success for this port, and a failure code leaves the flag false so
  // that a later start can ask again.
  for (const Case& c : {Case{kPortSwitchPending, true, "enable MD_LOGGING_PORT OK"},
                        Case{static_cast<HRESULT>(0x80070005), false, "enable MD_LOGGING_PORT FAIL"}}) {
    g_bMdLoggingPortEnabled = false;
    answer_ = c.answer;
    log_.Begin();
    ModemTraceComponent::StartThreadModemTrace();
    EXPECT_EQ(g_bMdLoggingPortEnabled.load(), c.enabled);
    EXPECT_TRUE(log_.Has(c.line)) << c.line;
  }
  // No adapter, or no MBIM connection: no command at all.
  commands_.clear();
  connected_ = 0;
  ModemTraceComponent::StartThreadModemTrace();
  EXPECT_TRUE(log_.Has("MBIM INTERFACE is not available"));
  // The connection is still down here, yet the missing adapter is what gets reported.
  Row(kNetAdapterRow, false);
  ModemTraceComponent::StartThreadModemTrace();
  EXPECT_TRUE(log_.Has("ARVEN_WWAN_Q7Z_NETADAPTER is NOT available"));
  EXPECT_TRUE(Commands().empty());
}

// The trace did not switch this port on, so the flag stays false and the stop leaves the port as
// it found it.
TEST_F(ModemTraceTest, PortPresentAtFirstIsNeitherSwitchedOnNorOff) {
  Row(kMdLoggingRow, true);
  ModemTraceComponent::StartThreadModemTrace();
  ASSERT_TRUE(Running());
  ModemTraceComponent::VyxModemTraceStopThread(nullptr);
  EXPECT_FALSE(g_bModemTraceRunning);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ModemTraceTest, StopAtSuspendLeavesThePortOnForTheNextStop) {
  ModemTraceComponent::StartThreadModemTrace();
  Row(kMdLoggingRow, true);
  ModemTraceComponent::StartThreadModemTrace();
  ASSERT_TRUE(Running());
  // A nonzero power state lets the stop end the trace but hold back the port-off command. The flag
  // stays set, and that is how the next stop knows that the command is still due.
  g_dwPowerState = 1;
  ModemTraceComponent::VyxModemTraceStopThread(nullptr);
  EXPECT_FALSE(g_bModemTraceRunning);
  EXPECT_EQ(Commands(), (Sent{{2, 1}}));
  EXPECT_TRUE(g_bMdLoggingPortEnabled);
  g_dwPowerState = 0;
  ModemTraceComponent::VyxModemTraceStopThread(nullptr);
  EXPECT_EQ(Commands(), (Sent{{2, 1}, {2, 0}}));
}

TEST_F(ModemTraceTest, OverlappingStopsSendThePortOffOnce) {
  ModemTraceComponent::StartThreadModemTrace();
  Row(kMdLoggingRow, true);
  ModemTraceComponent::StartThreadModemTrace();
  ASSERT_TRUE(Running());
  // The pause is set after the starts, so it slows only the port-off command; the other stops then
  // arrive while the first is still sending it, and they must not send a second one.
  commandPause_ = 20ms;
  std::vector<std::thread> stops;
  for (int i = 0; i < 6; ++i) stops.emplace_back([] { ModemTraceComponent::VyxModemTraceStopThread(nullptr); });
  for (auto& t : stops) t.join();
  EXPECT_EQ(Commands(), (Sent{{2, 1}, {2, 0}}));
  EXPECT_FALSE(g_bModemTraceRunning);
}

TEST_F(ModemTraceTest, StartThreadOfAnEarlierRunLeavesTheFlagAlone) {
  ModemTraceComponent::VyxModemTraceStopThread(nullptr);
  // The start routine runs on this thread, so the flag can be checked as soon as it returns. It
  // gets 0 after a stop, like a thread that comes to run too late, and must not report a running
  // trace.
  ModemTraceComponent::VyxModemTraceStartThread(reinterpret_cast<LPVOID>(std::uintptr_t{0}));
  EXPECT_FALSE(g_bModemTraceRunning);
}

TEST_F(ModemTraceTest, QueuedStartReturnsAtOnceAndRunsInTurn) {
  commandPause_ = 300ms;
  const auto begin = std::chrono::steady_clock::now();
  ModemTraceComponent::QueueStartThreadModemTrace();
  ModemTraceComponent::QueueStartThreadModemTrace();
  // One command takes 300 ms, so a start run on the calling thread would miss this limit. Two in
  // turn need about 600 ms, well inside the 3 s wait below.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 100ms);
  EXPECT_TRUE(Commands().empty());
  ASSERT_TRUE(ModemTraceComponent::WaitQueuedStarts(3000));
  // Both ran: the second found the port switched on but not yet there and
  // asked again, in the order they came.
  EXPECT_EQ(Commands(), (Sent{{2, 1}, {2, 1}}));
}

TEST_F(ModemTraceTest, StopWithCompressionLogsTheMissingFile) {
  g_settings.AutoCompress = 1;
  ModemTraceComponent::VyxModemTraceStopThread(nullptr);
  // The two spaces after "File:" enclose an empty file name.
  EXPECT_TRUE(Eventually([&] { return log_.Has("ModemTraceComponent::CompressModemLogs: File:  not exist."); }));
}

// With the switch off the start returns 0 and logs nothing. With the ADB port present it clears
// g_bSapStop without a command. With the port absent it has to ask for it, and a refusal leaves
// g_bSapStop set.
TEST_F(ModemTraceTest, SapTraceStart) {
  g_settings.SAPLOGGING = 0;
  EXPECT_EQ(SapTraceStart(), 0);
  EXPECT_FALSE(log_.Has("SapTraceStart"));
  g_settings.SAPLOGGING = 1;
  g_bSapStop = true;
  Row(kAdbRow, true);
  EXPECT_EQ(SapTraceStart(), 1);
  EXPECT_FALSE(g_bSapStop);
  EXPECT_TRUE(Commands().empty());
  // The ADB port's command counts only 0 as accepted.
  Row(kAdbRow, false);
  g_bSapStop = true;
  answer_ = kPortSwitchPending;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(SapTraceStart(), 0);
  // A refused command must return at once instead of entering the five-second wait for the port.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
  EXPECT_TRUE(log_.Has("SapTraceStart: -- Enable ADB port FAILED"));
  EXPECT_EQ(Commands(), (Sent{{8, 1}}));
  EXPECT_TRUE(g_bSapStop);
  // With g_bSapStop already set, the stop has nothing to end and sends no command.
  SapTraceStop();
  EXPECT_TRUE(g_bSapStop);
  EXPECT_EQ(Commands().size(), 1u);
}

// The command is accepted because answer_ is S_OK, but the ADB row never appears, so the wait runs
// its full length. The lower limit allows 100 ms of timer inaccuracy.
TEST_F(ModemTraceTest, SapTraceStartWaitsFiveSecondsForThePort) {
  g_bSapStop = true;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(SapTraceStart(), 0);
  const auto spent = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(spent, 4900ms);
  EXPECT_LT(spent, 7s);
  EXPECT_TRUE(log_.Has("SapTraceStart: -- wait ADB port TIMEOUT"));
  EXPECT_TRUE(g_bSapStop);
}

TEST(SapTraceNames, FileNameAndSizeLimit) {
  SYSTEMTIME t{};
  t.wYear = 2024;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 9;
  t.wMinute = 7;
  t.wSecond = 3;
  // Month and day are written without padding, so 2024, 3 and 5 give 202435, while hour, minute
  // and second take two digits each.
  EXPECT_EQ(SapLogFileName(L"c:\\Telephonylogs", t), L"c:\\Telephonylogs\\sAP_log_202435_09_07_03.txt");
  // Zero and negative sizes fall back to 100 MiB, which is 104857600 bytes; a positive one is
  // taken as MiB, so 7 gives 7340032.
  for (auto [etl, mib] : {std::pair{0, 100ull}, std::pair{-3, 100ull}, std::pair{7, 7ull}}) {
    g_settings.EtlSize = etl;
    EXPECT_EQ(SapFileLimitBytes(), mib << 20) << etl;
  }
}

}  // namespace
}  // namespace logs_test
