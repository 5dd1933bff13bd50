// The MD logging port: filter files written to a pty of the test's own that
// stands as the port's interface node, the path check, and the logging
// command frames and trace-file names.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "log_capture.h"
#include "logs/MdLoggingPort.h"
#include "logs/ModemLogCommands.h"
#include "logs_fixture.h"
#include "platform/serial/pty_port.h"
#include "service/DeviceMonitor.h"
#include "win32/file_io.h"
#include "win32/handles.h"

namespace logs_test {
namespace {

using namespace std::chrono_literals;

// The id has to agree with the hardware id in AddPortRow, which carries it behind "USB\\"; the
// service is given only this part.
constexpr const char* kHwId = "VID_0E8D&PID_7127&MI_11";
constexpr const char* kInterfacePath =
    "\\\\?\\USB#VID_0E8D&PID_7127&MI_11#TEST#{0fbc87d3-225c-4db1-b3b8-73c476638875}";

// SetUp puts the hardware id into the settings, and AddPortRow then publishes a device row whose
// interface node is the test's pty. HandleSendModemFilterBin looks up that port, sends the file
// and leaves its result in config.ini, where Answer reads it: 1 for sent, 2 for no port, 3 for a
// refused file or a failed transfer.
class MdLoggingPortTest : public LogsTest {
 protected:
  static void SetUpTestSuite() { LogCapture::Open(); }
  void SetUp() override {
    LogsTest::SetUp();
    g_debugLevel = 3;
    log_.Begin();
    g_settings.SetText(&SettingsTexts::m_MdLoggingPort, win32::Utf8ToWide(kHwId));
    fs::create_directories(C("filters"));
  }
  void TearDown() override {
    if (HasFailure()) std::printf("service log:\n%s\n", log_.Since().c_str());
    LogsTest::TearDown();
    // LogsTest::TearDown sets the level to 2, so this has to come after it.
    g_debugLevel = 3;
  }

  // The port's row, with the pty as its node.
  void AddPortRow() {
    // A fatal assertion leaves this helper only; the calling test records the failure and runs on.
    ASSERT_TRUE(pty_->ok());
    win32::devices::DeviceRow row;
    row.instanceId = "USB\\VID_0E8D&PID_7127&MI_11\\TEST";
    row.hardwareIds = {"USB\\VID_0E8D&PID_7127&MI_11"};
    row.className = "Ports";
    row.tty = pty_->tty();
    row.interfaces.push_back({"{0FBC87D3-225C-4DB1-B3B8-73C476638875}", kInterfacePath, pty_->tty()});
    ASSERT_TRUE(serial_test::AddRow(row));
  }
  // A filter file of `size` bytes (a counting pattern); its Windows path.
  std::string FilterFile(std::size_t size, const std::string& name = "f.bin") {
    std::string bytes(size, '\0');
    // The pattern repeats only after 256 bytes, because 7 is odd: it runs 3, 10, 17 up to 255 at i
    // = 36, then wraps to 6. A lost or doubled byte therefore shifts everything behind it and
    // shows in the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    Write(C("filters/" + name), bytes);
    // Reader threads use content_ without a lock, so the file must be made before such a thread
    // starts.
    content_ = bytes;
    return "C:\\filters\\" + name;
  }
  std::string Answer() const { return ConfigValue(L"Modembroadbandlog", L"ModemFilterBin"); }

  std::unique_ptr<serial_test::PtyPort> pty_ = std::make_unique<serial_test::PtyPort>();
  LogCapture log_;
  std::string content_;
};

// The port is present, so the answer 3 comes from the empty file and not from a missing port,
// which would give 2.
TEST_F(MdLoggingPortTest, EmptyFileIsNotSent) {
  AddPortRow();
  EXPECT_EQ(HandleSendModemFilterBin(FilterFile(0).c_str()), 0);
  EXPECT_TRUE(log_.Has("Filter file size is zero."));
  EXPECT_EQ(Answer(), "3");
}

// The two sizes sit on either side of the chunk limit: 3072 bytes fit one write, while 3073 need a
// second write of 1 byte.
TEST_F(MdLoggingPortTest, WritesInChunksOf3072Bytes) {
  struct Case {
    std::size_t size;
    std::vector<std::string> writes;
  };
  for (const Case& c : {Case{3072, {"Written Size:3072 "}}, Case{3073, {"Written Size:3072 ", "Written Size:1 "}}}) {
    SCOPED_TRACE(c.size);
    // Each round takes a new pty and drops the device file, so that the row added next names the
    // current tty and no row of the round before is left.
    pty_ = std::make_unique<serial_test::PtyPort>();
    fs::remove(host_.path() / "Devices" / "devices.json");
    AddPortRow();
    log_.Begin();
    const std::string path = FilterFile(c.size);
    std::string got;
    // The sender blocks this thread, so the pty is drained from another one; got may be read only
    // after the join.
    std::thread reader([&] { got = pty_->Receive(c.size, 3s); });
    EXPECT_EQ(HandleSendModemFilterBin(path.c_str()), 1);
    reader.join();
    EXPECT_EQ(got, content_);
    EXPECT_EQ(Answer(), "1");
    EXPECT_EQ(log_.Count("Serial channel WriteFile"), static_cast<int>(c.writes.size()));
    for (const auto& w : c.writes) EXPECT_TRUE(log_.Has(w)) << w;
  }
}

// Nobody reads the pty, and 1 MiB is far more than it holds unread, so the writes stall. The first
// attempt and three retries take about 4 x 1 s + 3 x 100 ms = 4.3 s, which leaves slack below the
// 8 s limit.
TEST_F(MdLoggingPortTest, ReaderThatStopsEndsTheTransferAfterFourAttempts) {
  AddPortRow();
  const std::string path = FilterFile(1 << 20);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(HandleSendModemFilterBin(path.c_str()), 0);
  const auto spent = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(Answer(), "3");
  EXPECT_TRUE(log_.Has("Serial Channel WriteFile timeout(Retry:3/3)"));
  EXPECT_TRUE(log_.Has("SendFilterBinFile FAIL"));
  // Three pauses of 100 ms between the failed attempts, each write bounded
  // by its own second.
  EXPECT_GE(spent, 300ms);
  EXPECT_LT(spent, 8s);
}

TEST_F(MdLoggingPortTest, ReaderThatResumesWithinTheRetriesGetsEverything) {
  AddPortRow();
  const std::string path = FilterFile(256 * 1024);
  std::string got;
  std::thread reader([&] {
    // With 1 s per attempt and 100 ms between them, the third attempt lasts from about 2.2 s to
    // 3.2 s, so a reader that wakes at 2.5 s falls inside it.
    std::this_thread::sleep_for(2500ms);  // two attempts fail meanwhile
    got = pty_->Receive(content_.size(), 10s);
  });
  EXPECT_EQ(HandleSendModemFilterBin(path.c_str()), 1);
  reader.join();
  EXPECT_EQ(Answer(), "1");
  EXPECT_EQ(got.size(), content_.size());
  // A plain comparison keeps a failure from printing 256 KiB of binary data.
  EXPECT_TRUE(got == content_);
}

TEST_F(MdLoggingPortTest, NoPortAnswers2) {
  EXPECT_EQ(HandleSendModemFilterBin(FilterFile(10).c_str()), 0);
  EXPECT_TRUE(log_.Has("HandleSendModemFilterBin: Not trace port"));
  EXPECT_EQ(Answer(), "2");
}

TEST_F(MdLoggingPortTest, PortHeldByAnotherHandleFailsEveryAttempt) {
  AddPortRow();
  // Share mode 0 makes this handle exclusive, so it must stay open until the call has returned for
  // all four opens to fail.
  HANDLE held = CreateFileW(win32::Utf8ToWide(kInterfacePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(HandleSendModemFilterBin(FilterFile(100).c_str()), 0);
  CloseHandle(held);
  EXPECT_TRUE(log_.Has("OpenPort CreateFile FAILED"));
  EXPECT_EQ(log_.Count("WriteFile Written Size:0 "), 4);
  EXPECT_EQ(Answer(), "3");
}

// The port is present throughout, so each 3 is the path's doing. The link and the ".." path both
// lead to real.bin, which is accepted by its plain name at the end: the form of the path is
// refused, not the target.
TEST_F(MdLoggingPortTest, PathCheckRefusesWhatIsNoSafeRegularFile) {
  AddPortRow();
  FilterFile(10, "real.bin");
  fs::create_directories(C("filters/folder.bin"));
  fs::create_symlink(C("filters/real.bin"), C("filters/link.bin"));
  fs::create_directories(C("filters/sub"));
  {
    // Seeking to the limit and writing one byte gives a file of limit + 1 bytes without writing
    // the rest; the closing brace flushes it before the check.
    std::ofstream big(C("filters/big.bin"), std::ios::binary);
    big.seekp(static_cast<std::streamoff>(kMaxFilterFileBytes));
    big.put('x');
  }
  const char* paths[] = {"C:\\filters\\missing.bin", "C:\\filters\\folder.bin", "C:\\filters\\link.bin",
                         "C:\\filters\\sub\\..\\real.bin", "C:\\filters\\big.bin", "C:\\filters\\\"real.bin"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(HandleSendModemFilterBin(path), 0);
    EXPECT_EQ(Answer(), "3");
  }
  EXPECT_EQ(log_.Count("Serial channel WriteFile"), 0);
  // The real file itself goes.
  std::string got;
  std::thread reader([&] { got = pty_->Receive(10, 3s); });
  EXPECT_EQ(HandleSendModemFilterBin("C:\\filters\\real.bin"), 1);
  reader.join();
  EXPECT_EQ(got.size(), 10u);
}

// Reads four bytes, lowest first, so AC CA EF 10 gives 0x10EFCAAC. The top byte is widened before
// the shift because 0x80 or more would not fit a signed int. The caller must make sure that at + 3
// is inside the frame.
std::uint32_t Word(std::span<const std::uint8_t> f, std::size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
}

TEST(ModemLogCommands, FramesKeepTheirStructure) {
  const std::size_t sizes[] = {28, 20, 40, 37, 40, 40};
  for (std::uint32_t n = 0; n < kModemLogCommandCount; ++n) {
    SCOPED_TRACE(n);
    const auto f = ModemLogCommandFrame(n);
    // This is fatal because the reads below rely on the size; the table needs one entry for each
    // command.
    ASSERT_EQ(f.size(), sizes[n]);
    if (n == 1) {
      EXPECT_EQ(Word(f, 0), 0xE5CFDBACu);
      continue;
    }
    const std::size_t h = n == 0 ? 4 : 0;  // frame 0 begins with the sync word
    EXPECT_EQ(Word(f, h), 0x10EFCAACu);
    EXPECT_EQ(Word(f, h + 12), Word(f, h) ^ Word(f, h + 4) ^ Word(f, h + 8));
    // The length leaves out the 16 header bytes: 40 - 16 = 24 for a 40-byte frame, and 28 - 4 - 16
    // = 8 for frame 0.
    EXPECT_EQ(Word(f, h + 4), f.size() - h - 16);
    EXPECT_EQ(Word(f, h + 16), 0x00000817u);
    EXPECT_EQ(Word(f, h + 20), 0xE5CFDBACu);
    if (n == 0) continue;
    // The message: 0x16, its length, the payload, BD DB, the payload's sum, 0.
    const std::size_t m = 24;
    EXPECT_EQ(f[m], 0x16);
    EXPECT_EQ(Word(f, m + 1), f.size() - m);
    unsigned sum = 0;
    // The sum covers the payload alone: bytes 29 to 35 of a 40-byte frame, 29 to 32 of the 37-byte
    // one.
    for (std::size_t i = m + 5; i < f.size() - 4; ++i) sum += f[i];
    EXPECT_EQ(f[f.size() - 4], 0xBD);
    EXPECT_EQ(f[f.size() - 3], 0xDB);
    EXPECT_EQ(f[f.size() - 2], sum % 256);
    EXPECT_EQ(f.back(), 0x00);
  }
  EXPECT_TRUE(ModemLogCommandFrame(6).empty());
  EXPECT_STREQ(CcomPort::GetCommandName(3), L"Reboot MD Command");
  EXPECT_STREQ(CcomPort::GetCommandName(9), L"Unknown Command");
}

TEST_F(MdLoggingPortTest, InitCommandsGoOutInOrderAndUnknownOnesNot) {
  AddPortRow();
  CcomPort port;
  ASSERT_TRUE(port.InitPort(win32::Utf8ToWide(kInterfacePath).c_str()));
  DWORD written = 7;
  // A byte sent for the unknown command would arrive ahead of the expected ones and break the
  // comparison below.
  EXPECT_EQ(CcomPort::SendCommand(port.handle(), 6, &written, nullptr), 0);
  port.SendInitCommands();
  std::string expected;
  // Command 3, the reboot, must not be part of the initialisation.
  for (std::uint32_t n : {0u, 1u, 2u, 4u}) {
    const auto f = ModemLogCommandFrame(n);
    expected.append(reinterpret_cast<const char*>(f.data()), f.size());
  }
  // The four frames come to 28 + 20 + 40 + 40 = 128 bytes, few enough to wait in the pty without a
  // reader thread.
  EXPECT_EQ(pty_->Receive(expected.size()), expected);
}

TEST_F(MdLoggingPortTest, TraceFileNames) {
  CcomPort::RenameEeFile(L"C:\\logs\\ModemTrace_3_x");
  ModemLogNames n = GetModemLogNames();
  EXPECT_EQ(n.eeFile, L"C:\\logs\\ModemTrace_EE_3_x");
  EXPECT_EQ(n.eeArchive, L"ModemTrace_EE_3_x");
  // Only the first "ModemTrace_" gets the "EE_" behind it; a later one in the same name stays as
  // it is.
  CcomPort::RenameEeFile(L"ModemTrace_1_ModemTrace_2");
  EXPECT_EQ(GetModemLogNames().eeFile, L"ModemTrace_EE_1_ModemTrace_2");
  // Refused: no "ModemTrace_", or a path of 260 characters.
  CcomPort::RenameEeFile(L"C:\\logs\\other.bin");
  // This path has 3 + 246 + 12 = 261 characters and does contain "ModemTrace_", so its length
  // alone gets it refused. A refusal keeps the names set before.
  CcomPort::RenameEeFile((L"C:\\" + std::wstring(246, L'a') + L"ModemTrace_1").c_str());
  EXPECT_EQ(GetModemLogNames().eeFile, L"ModemTrace_EE_1_ModemTrace_2");
  EXPECT_TRUE(log_.Has("nothing renamed"));
  CcomPort::SetModemTraceFile(L"C:\\logs\\ModemTrace_1.muxz");
  CcomPort::SetModemTraceFile(std::wstring(260, L'b').c_str());
  EXPECT_EQ(GetModemLogNames().traceFile, L"C:\\logs\\ModemTrace_1.muxz");
}

}  // namespace
}  // namespace logs_test
