// AT requests over the AT debug port, a pty of the test's own standing as the
// port: the exchange ends at a final result line, and log.txt holds the
// answer or the failure text.
#include <atomic>
#include <thread>

#include "platform/serial/pty_port.h"
#include "service/AtCommandRequests.h"
#include "service/DeviceTable.h"
#include "service/MbimResponseLog.h"
#include "service/PortConfigRequests.h"
#include "service/logs/log_capture.h"
#include "service/logs/logs_fixture.h"
#include "win32/file_io.h"
#include "win32/handles.h"

namespace logs_test {
namespace {

using namespace std::chrono_literals;

// Row of g_monitoredDevices that SetUp fills with kPath and marks present. A DeviceState of 0 here
// is what makes SendAtOverUsbDbg report that the AT debug port is not available.
constexpr int kAtDebugRow = 2;
constexpr const char* kPath = "\\\\?\\USB#VID_0E8D&PID_7127&MI_10#TEST#{0fbc87d3-225c-4db1-b3b8-73c476638875}";

// Fixture that joins the service to a pty: the device table maps kPath to the pty's tty, the
// monitored row gives the service that same path, and a thread started by Modem() answers at the
// other end. Settings, port links and the request bound are process-wide, so TearDown puts them
// back for the tests that follow.
class AtRequestTest : public LogsTest {
 protected:
  static void SetUpTestSuite() { LogCapture::Open(); }
  void SetUp() override {
    LogsTest::SetUp();
    g_debugLevel = 3;
    // The links are copied before ConnectOnce is replaced, so TearDown can restore the ones that
    // were there.
    saved_ = PortRequests();
    PortRequests().ConnectOnce = [] { return 0; };
    ASSERT_TRUE(pty_.ok());
    win32::devices::DeviceRow row;
    row.instanceId = "USB\\VID_0E8D&PID_7127&MI_10\\TEST";
    row.className = "Ports";
    row.tty = pty_.tty();
    row.interfaces.push_back({"{0FBC87D3-225C-4DB1-B3B8-73C476638875}", kPath, pty_.tty()});
    ASSERT_TRUE(serial_test::AddRow(row));
    SetRowTexts(kAtDebugRow, nullptr, win32::Utf8ToWide(kPath).c_str(), nullptr, nullptr);
    g_monitoredDevices[kAtDebugRow].DeviceState = 1;
    g_bStopAtExchange = false;
    log_.Begin();
  }
  void TearDown() override {
    // The flag has to be set before the join. The streaming loop checks it on each pass, and
    // without it the join could wait for up to 1500 passes.
    stopModem_ = true;
    if (modem_.joinable()) modem_.join();
    if (HasFailure()) std::printf("service log:\n%s\n", log_.Since().c_str());
    PortRequests() = saved_;
    g_monitoredDevices[kAtDebugRow].DeviceState = 0;
    g_settings.AtCommandConfirmed = 0;
    g_settings.AtPortNum = 0;
    g_atRequestBoundMs = 10000;
    LogsTest::TearDown();
    g_debugLevel = 3;
  }
  // The module: reads the command, then sends `reply` (and keeps sending
  // `stream` until the port closes, when given).
  void Modem(std::string reply, std::string stream = {}) {
    // `reply` and `stream` are captured by copy because Modem() returns while the thread is still
    // using them. The thread writes received_ without a lock, so a test may read it only after
    // joining modem_.
    modem_ = std::thread([this, reply, stream] {
      // The first read waits up to 3 s for the command to begin; the pause and the second read
      // gather the rest of it before the reply goes out.
      received_ = pty_.Receive(1, 3s);
      std::this_thread::sleep_for(20ms);
      received_ += pty_.Receive(4096, 50ms);
      pty_.Send(reply);
      // 1500 passes with a 10 ms pause last at least 15 s, longer than the usual request bound of
      // 10000 ms. A failed Send, as after the port closes, ends the stream sooner.
      for (int i = 0; !stream.empty() && !stopModem_ && i < 1500 && pty_.Send(stream, 100ms); ++i)
        std::this_thread::sleep_for(10ms);
    });
  }
  std::string LogTxt() const { return Read(MbimResponseLogPath()); }

  serial_test::PtyPort pty_;
  std::atomic<bool> stopModem_{false};
  std::thread modem_;
  std::string received_;
  PortRequestLinks saved_;
  LogCapture log_;
};

TEST_F(AtRequestTest, AnswerEndsAtItsFinalResultLine) {
  // Each LF of the answer is written as CR LF; the CR LF after the result
  // code is not part of it.
  struct Case {
    std::string reply, logTxt;
  };
  // Traced on the last case: the LF before ERROR gains a CR, so "\r\n" becomes "\r\r\n", and the
  // closing CR LF is dropped, which leaves "\r\r\nERROR".
  const Case cases[] = {
      {"ATI\r\r\nKT590\r\n\r\nOK\r\n", "ATI\r\r\r\nKT590\r\r\n\r\r\nOK"},
      // "OK" inside a value, and an error with its number.
      {"ATI\r\r\n+X: \"BOOK\",OK1\r\n\r\n+CME ERROR: 10\r\n", "ATI\r\r\r\n+X: \"BOOK\",OK1\r\r\n\r\r\n+CME ERROR: 10"},
      {"\r\nERROR\r\n", "\r\r\nERROR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Modem(c.reply);
    EXPECT_EQ(SendAtOverUsbDbg("ATI\r", 4), 0);
    // The join makes received_ readable and also frees modem_ for the next case: assigning to a
    // std::thread that is still joinable ends the process.
    modem_.join();
    EXPECT_EQ(received_, "ATI\r");
    EXPECT_EQ(LogTxt(), c.logTxt);
  }
}

TEST_F(AtRequestTest, LongAnswerIsReadWhole) {
  // The final OK comes after 20000 characters of one line, so the log matches only if reading goes
  // on until the result line and nothing is cut on the way.
  const std::string value(20000, 'v');
  Modem("\r\n" + value + "\r\n\r\nOK\r\n");
  EXPECT_EQ(SendAtOverUsbDbg("AT+X\r", 5), 0);
  EXPECT_EQ(LogTxt(), "\r\r\n" + value + "\r\r\n\r\r\nOK");
}

TEST_F(AtRequestTest, SilentModemAndPortFailuresAreAnsweredAndReturn2) {
  // An empty reply: the command is read by the modem, but nothing is sent back.
  Modem("");
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(SendAtOverUsbDbg("ATI\r", 4), 2);
  // The lower bound shows that the call really waited for an answer instead of failing early.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 2900ms);
  EXPECT_EQ(LogTxt(), "Tool: read response TIMEOUT");
  modem_.join();
  // Held by another handle.
  HANDLE held = CreateFileW(win32::Utf8ToWide(kPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(SendAtOverUsbDbg("ATI\r", 4), 2);
  CloseHandle(held);
  EXPECT_EQ(LogTxt(), "Tool: Open Comport FAILED");
}

TEST_F(AtRequestTest, AbsentPortShowsItsTextForHalfASecond) {
  g_monitoredDevices[kAtDebugRow].DeviceState = 0;
  std::string seen;
  // The text is gone again when the call returns, so a second thread has to poll log.txt while the
  // call runs. `seen` belongs to that thread until the join.
  std::thread watch([&] {
    Eventually([&] { return !(seen = LogTxt()).empty(); }, 3s);
  });
  EXPECT_EQ(SendAtOverUsbDbg("ATI\r", 4), 2);
  watch.join();
  EXPECT_EQ(seen, "Command send FAIL: AT debug port is not available. \r\n");
  EXPECT_EQ(LogTxt(), "");
}

TEST_F(AtRequestTest, StreamingModemIsStoppedAtTheBound) {
  g_atRequestBoundMs = 700;
  Write(fs::path(MbimResponseLogPath()), "earlier");
  g_settings.AtPortNum = 7;
  g_settings.SetText(&SettingsTexts::AtCommand, std::wstring(L"AT+LOG"));
  g_settings.AtCommandConfirmed = 1;
  // The stream holds no line end and no result code, so the exchange can't finish by itself and
  // the 700 ms bound has to end it.
  Modem("", "log line without end ");
  const auto begin = std::chrono::steady_clock::now();
  ServeAtCommandRequest();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
  EXPECT_TRUE(log_.Has("Force kill HandleSendAtCommandThread"));
  // A request stopped at the bound leaves the earlier log.txt as it was, yet the command and its
  // confirmation are cleared in config.ini.
  EXPECT_EQ(LogTxt(), "earlier");
  EXPECT_EQ(ConfigValue(L"Sendatcommand", L"AtCommandConfirmed"), "0");
  EXPECT_EQ(ConfigValue(L"Sendatcommand", L"AtCommand"), "");
  EXPECT_EQ(g_settings.AtCommandConfirmed, 0);
  stopModem_ = true;
}

TEST_F(AtRequestTest, WorkerOverMbimWithoutAdapterSendsNothing) {
  bool connectAsked = false;
  // The comma expression records that a connection was asked for and then returns 1. The flag must
  // stay false, since the absent adapter has to end the request first.
  PortRequests().ConnectOnce = [&] { return connectAsked = true, 1; };
  g_monitoredDevices[1].DeviceState = 0;
  g_settings.AtPortNum = 0;
  g_settings.SetText(&SettingsTexts::AtCommand, std::wstring(L"ATI"));
  g_settings.AtCommandConfirmed = 1;
  HandleSendAtCommandThread(nullptr);
  EXPECT_FALSE(connectAsked);
  EXPECT_TRUE(log_.Has("Command send FAIL: MBIM device is not available."));
  EXPECT_EQ(ConfigValue(L"Sendatcommand", L"AtCommandConfirmed"), "0");
}

TEST(AtCommandBytes, AsciiOnlyAtMost512CharactersThenCr) {
  EXPECT_EQ(AtCommandBytes(L"AT+COPS?"), "AT+COPS?\r");
  // Each of the two non-ASCII characters becomes one question mark, so the length of the command
  // is kept.
  EXPECT_EQ(AtCommandBytes(L"AT+X=\"\u00e9\u4e2d\""), "AT+X=\"??\"\r");
  // 600 characters are cut to 512, and the CR added afterwards makes 513.
  EXPECT_EQ(AtCommandBytes(std::wstring(600, L'A')).size(), 513u);
}

}  // namespace
}  // namespace logs_test
