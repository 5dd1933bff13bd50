// Device-service commands against the simulated module: query and set with
// their completions, a completion that never comes, a late completion for
// an earlier request, and the port-switch services whose completion is not
// used.
#include "service_fixture.h"

namespace {

using namespace service_test;

constexpr const wchar_t* kTunnel = L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}";
constexpr const wchar_t* kTools = L"{4ADA4962-B988-46C3-87A7-97F20F994ABB}";
constexpr const wchar_t* kTrace = L"{59a7f323-fe5a-4301-b185-b8ea9e6167b7}";

class Commands : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartSimulator();
    Connect();
  }
  HRESULT Tunnel(const std::string& text, DWORD timeout, std::string* answer = nullptr) {
    BYTE payload[1024] = {};
    std::memcpy(payload, text.data(), std::min<std::size_t>(text.size(), 512));
    BYTE out[4096];
    uint32_t length = 0;
    const HRESULT hr = SetCommand(kSimInterfaceId, kTunnel, 1, sizeof payload, payload, &length, out, timeout);
    if (answer) answer->assign(reinterpret_cast<char*>(out), hr == S_OK ? length : 0);
    return hr;
  }
};

TEST_F(Commands, QueryAndSetReturnTheirAnswers) {
  BYTE out[4096];
  uint32_t length = 0;
  // A query without payload sends no array and still gets its answer.
  ASSERT_EQ(QueryCommand(kSimInterfaceId, kTools, 1, 0, nullptr, &length, out, 3000), S_OK);
  EXPECT_EQ(length, 24u);
  EXPECT_GE(out[0] | (out[1] << 8), 2020);  // the year
  // Without a length pointer the answer is copied all the same.
  std::memset(out, 0, sizeof out);
  BYTE cmd[4] = {3, 0, 0, 0};
  EXPECT_EQ(QueryCommand(kSimInterfaceId, kTools, 8, 4, cmd, nullptr, out, 3000), S_OK);
  EXPECT_TRUE(Logged("QueryCommand: pulResponseLength = NULL\n"));
  EXPECT_EQ(out[0], 3);

  std::string answer;
  ASSERT_EQ(Tunnel("AT+CGMI\r", 3000, &answer), S_OK);
  EXPECT_NE(answer.find("\r\nOK\r\n"), std::string::npos) << answer;
  EXPECT_EQ(ReadFile(MbimResponseLogPath()), answer);
  EXPECT_TRUE(Logged("SetCommand: SetCommand call successful: 0x0... waiting for callback -> requestID="));

  // A failure status is the result; nothing is copied.
  ASSERT_EQ(simulator->Order("mbim fail attunnel 2 1"), "ok");
  EXPECT_EQ(static_cast<std::uint32_t>(Tunnel("AT\r", 3000)), 0x80548202u);
  EXPECT_TRUE(Logged("SetCommand: g_MbnStatus FAILED: 0x80548202\n"));
}

TEST_F(Commands, ACompletionThatNeverComesTimesOut) {
  ASSERT_EQ(simulator->Order("mbim drop attunnel 1"), "ok");
  EXPECT_EQ(static_cast<std::uint32_t>(Tunnel("AT\r", 200)), 0x80070102u);
  ASSERT_EQ(simulator->Order("mbim drop tools 1"), "ok");
  uint32_t length = 0;
  EXPECT_EQ(static_cast<std::uint32_t>(QueryCommand(kSimInterfaceId, kTools, 1, 0, nullptr, &length, nullptr, 200)),
            0x80070102u);
  // The next command waits for its own completion only.
  EXPECT_EQ(Tunnel("AT\r", 3000), S_OK);
}

TEST_F(Commands, ALateCompletionIsDroppedAndNeverTakenByTheNextRequest) {
  ASSERT_EQ(simulator->Order("mbim delay attunnel 400"), "ok");
  EXPECT_EQ(static_cast<std::uint32_t>(Tunnel("ATI9\r", 100)), 0x80070102u);
  ASSERT_EQ(simulator->Order("mbim delay attunnel 0"), "ok");
  ClearMbimResponseLog();
  std::string first, second;
  ASSERT_EQ(Tunnel("AT+CGMI\r", 3000, &first), S_OK);
  // The earlier request's answer arrives now: logged, dropped, and kept out
  // of log.txt.
  EXPECT_TRUE(Eventually([&] { return Logged("SetCommand completion for requestID="); }));
  EXPECT_TRUE(Logged("came with nobody waiting: dropped\n"));
  EXPECT_EQ(ReadFile(MbimResponseLogPath()), first);
  ASSERT_EQ(Tunnel("AT+CGMI\r", 3000, &second), S_OK);
  EXPECT_EQ(first, second);
}

TEST_F(Commands, PortSwitchSetsDoNotUseTheirCompletion) {
  BYTE payload[8] = {2, 0, 0, 0, 1, 0, 0, 0};
  BYTE out[4096];
  uint32_t length = 1234;
  ASSERT_EQ(simulator->Order("mbim fail trace 2 1"), "ok");
  EXPECT_EQ(SetCommand(kSimInterfaceId, kTrace, 1, 8, payload, &length, out, 3000), S_OK);
  EXPECT_EQ(length, 1234u);
  EXPECT_TRUE(Logged("SetCommand: SetCommand call successful... ignore the callback.\n"));
  // The same service named in upper case gets the usual treatment.
  ASSERT_EQ(simulator->Order("mbim fail trace 2 1"), "ok");
  EXPECT_EQ(static_cast<std::uint32_t>(SetCommand(kSimInterfaceId, L"{59A7F323-FE5A-4301-B185-B8EA9E6167B7}", 1, 8,
                                                  payload, &length, out, 3000)),
            0x80548202u);
}

TEST_F(Commands, ASetPrintsItsCommandBytesOnTheConsoleWhateverTheLogLevel) {
  g_debugLevel = 0;
  testing::internal::CaptureStdout();
  const HRESULT hr = Tunnel("AT\r", 3000);
  const std::string console = testing::internal::GetCapturedStdout();
  g_debugLevel = 3;
  ASSERT_EQ(hr, S_OK);
  std::string bytes = "41 54 0D ";
  for (int i = 3; i < 1024; ++i) bytes += "00 ";
  EXPECT_NE(console.find("\t Command Data=\n" + bytes), std::string::npos) << console.substr(0, 200);
  EXPECT_EQ(console.find("00 00 \t"), std::string::npos);  // one dump, every byte once
  EXPECT_EQ(console.size(), std::string("\t Command Data=\n").size() + bytes.size());
}

TEST_F(Commands, TheAnswerFileFollowsTheInstallFolder) {
  std::string answer;
  ASSERT_EQ(Tunnel("AT+CGMI\r", 3000, &answer), S_OK);
  const std::string first = MbimResponseLogPath();
  EXPECT_EQ(ReadFile(first), answer);
  // Another install folder, given in another letter case than on the disk:
  // the next answer goes to the file there.
  const std::wstring saved = InstallDir();
  std::filesystem::create_directories(InstallPath(L"\\..\\Moved"));
  std::wcscpy(g_installDir, (saved + L"..\\moved\\").c_str());
  std::string second;
  ASSERT_EQ(Tunnel("ATI\r", 3000, &second), S_OK);
  const std::string moved = MbimResponseLogPath();
  std::wcscpy(g_installDir, saved.c_str());
  EXPECT_NE(moved, first);
  EXPECT_NE(moved.find("Moved"), std::string::npos) << moved;
  EXPECT_EQ(ReadFile(moved), second);
  EXPECT_EQ(ReadFile(first), answer);
}

TEST_F(Commands, EachAnswerReachesTheFileWhetherItWasEmptiedRemovedOrReplaced) {
  const std::string file = MbimResponseLogPath();
  std::string first, second, third, fourth;
  ASSERT_EQ(Tunnel("AT+CGMI\r", 3000, &first), S_OK);
  ASSERT_EQ(Tunnel("ATI\r", 3000, &second), S_OK);
  EXPECT_EQ(ReadFile(file), first + second);  // appended
  ClearMbimResponseLog();
  ASSERT_EQ(Tunnel("AT+CGMI\r", 3000, &third), S_OK);
  EXPECT_EQ(ReadFile(file), third);  // from the start of the emptied file
  std::filesystem::remove(file);
  ASSERT_EQ(Tunnel("ATI\r", 3000, &fourth), S_OK);
  EXPECT_EQ(ReadFile(file), fourth);  // a new file
  {
    std::ofstream other(file + ".new", std::ios::binary);
    other << "old";
  }
  std::filesystem::rename(file + ".new", file);
  ASSERT_EQ(Tunnel("AT+CGMI\r", 3000, &third), S_OK);
  EXPECT_EQ(ReadFile(file), "old" + third);  // the file that replaced it
}

}  // namespace
