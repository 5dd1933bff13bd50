// The ping stand-in, run as the programs run it: a bare "ping" through the
// process layer, which finds it in the host's C:\Windows\System32. Echoes to
// the loopback address, the count bound, an unknown name and a silent
// address. Where the machine allows no ICMP at all the stand-in prints
// "General failure." for each echo, and the tests that need an echo skip.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "support/host_root.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace {

struct PingRun {
  std::string output;
  DWORD exitCode = 0;
  std::chrono::milliseconds took{};
};

PingRun RunPing(const std::string& arguments) {
  PingRun run;
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  PROCESS_INFORMATION pi{};
  std::wstring commandLine = win32::Utf8ToWide("ping " + arguments);
  const auto start = std::chrono::steady_clock::now();
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  EXPECT_TRUE(started) << "the stand-in is not in the host's System32";
  if (!started) {
    CloseHandle(readEnd);
    return run;
  }
  char buffer[512];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) run.output.append(buffer, got);
  WaitForSingleObject(pi.hProcess, INFINITE);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  GetExitCodeProcess(pi.hProcess, &run.exitCode);
  CloseHandle(readEnd);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return run;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

#define SKIP_WITHOUT_ICMP(run)                                                     \
  if ((run).output.find("General failure.") != std::string::npos)                 \
  GTEST_SKIP() << "this machine allows no ICMP: the stand-in says General failure."

class PingStandIn : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
};

TEST_F(PingStandIn, FourEchoesToLoopbackInWindowsForm) {
  const PingRun run = RunPing("127.0.0.1");
  SKIP_WITHOUT_ICMP(run);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(run.output.rfind("\r\nPinging 127.0.0.1 with 32 bytes of data:\r\n", 0), 0u) << run.output;
  EXPECT_EQ(Count(run.output, "Reply from 127.0.0.1: bytes=32 time"), 4) << run.output;
  EXPECT_EQ(Count(run.output, " TTL="), 4);
  EXPECT_NE(run.output.find("Packets: Sent = 4, Received = 4, Lost = 0 (0% loss),\r\n"), std::string::npos);
  EXPECT_NE(run.output.find("Approximate round trip times in milli-seconds:\r\n"), std::string::npos);
  // Every line ends in CR LF.
  EXPECT_EQ(Count(run.output, "\n"), Count(run.output, "\r\n"));
  // One echo per second: the fourth goes out three seconds after the first.
  EXPECT_GE(run.took, std::chrono::milliseconds(2900));
}

TEST_F(PingStandIn, TheCountStopsAfterOneEcho) {
  const PingRun run = RunPing("-n 1 127.0.0.1");
  SKIP_WITHOUT_ICMP(run);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_EQ(Count(run.output, "Reply from 127.0.0.1:"), 1) << run.output;
  EXPECT_NE(run.output.find("Sent = 1, Received = 1, Lost = 0 (0% loss)"), std::string::npos);
  EXPECT_LT(run.took, std::chrono::milliseconds(900));
}

TEST_F(PingStandIn, AnUnknownNameIsReportedAndFails) {
  const PingRun run = RunPing("-n 1 kt590-no-such-host.invalid");
  EXPECT_EQ(run.output,
            "Ping request could not find host kt590-no-such-host.invalid. Please check the name and try again.\r\n");
  EXPECT_EQ(run.exitCode, 1u);
}

TEST_F(PingStandIn, ASilentAddressTimesOutWithinItsBound) {
  // TEST-NET-2: documentation addresses, never answered.
  const PingRun run = RunPing("-n 1 -w 300 198.51.100.7");
  SKIP_WITHOUT_ICMP(run);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(Count(run.output, "Request timed out.\r\n"), 1) << run.output;
  EXPECT_NE(run.output.find("Sent = 1, Received = 0, Lost = 1 (100% loss),"), std::string::npos);
  EXPECT_EQ(run.output.find("Approximate round trip"), std::string::npos);
  EXPECT_LT(run.took, std::chrono::milliseconds(1500));
}

// The form the service runs: options on both sides of the target, values
// attached or apart; the compartment and the timestamp count ask nothing more.
TEST_F(PingStandIn, TheServicesFormSendsTwoEchoes) {
  const PingRun run = RunPing("-c1 -s1 127.0.0.1 -n 2");
  SKIP_WITHOUT_ICMP(run);
  EXPECT_EQ(run.exitCode, 0u) << run.output;
  EXPECT_EQ(Count(run.output, "Reply from 127.0.0.1"), 2) << run.output;
  EXPECT_NE(run.output.find("Packets: Sent = 2, Received = 2, Lost = 0 (0% loss),"), std::string::npos) << run.output;
}

TEST_F(PingStandIn, AnOfflineHostAnswersNoEcho) {
  std::ofstream(root.path() / "facts.ini") << "[Network]\nOffline=1\n";
  const PingRun run = RunPing("-c 1 -n 2 -w 100 127.0.0.1");
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(Count(run.output, "Request timed out."), 2) << run.output;
  EXPECT_NE(run.output.find("Packets: Sent = 2, Received = 0, Lost = 2 (100% loss),"), std::string::npos) << run.output;
}

// A target is one argument whatever it holds; one with blanks or quotes
// names no host and is never looked up or split.
TEST_F(PingStandIn, ATargetWithBlanksOrQuotesNamesNoHost) {
  for (const char* target : {"\"127.0.0.1 -t\"", "\"a'b\""}) {
    const PingRun run = RunPing(std::string("-n 1 ") + target);
    EXPECT_EQ(run.exitCode, 1u) << target;
    EXPECT_EQ(run.output.rfind("Ping request could not find host ", 0), 0u) << run.output;
    EXPECT_LT(run.took, std::chrono::milliseconds(1500));
  }
}

TEST_F(PingStandIn, BadCommandLinesAreRefused) {
  const struct {
    const char* arguments;
    const char* line;
  } cases[] = {
      {"", "IP address must be specified.\r\n"},
      {"-x 127.0.0.1", "Bad option -x.\r\n"},
      {"-n 0 127.0.0.1", "Bad value for option -n, valid range is from 1 to 4294967295.\r\n"},
      {"-w abc 127.0.0.1", "Bad value for option -w, valid range is from 0 to 4294967295.\r\n"},
      {"127.0.0.1 -n", "Value must be supplied for option -n.\r\n"},
      {"-n 1 127.0.0.1 127.0.0.2", "Bad parameter 127.0.0.2.\r\n"},
      {"-s 5 127.0.0.1", "Bad value for option -s, valid range is from 1 to 4.\r\n"},
      {"-c1 -s0 127.0.0.1", "Bad value for option -s, valid range is from 1 to 4.\r\n"},
  };
  for (const auto& c : cases) {
    const PingRun run = RunPing(c.arguments);
    EXPECT_EQ(run.output, c.line) << c.arguments;
    EXPECT_EQ(run.exitCode, 1u) << c.arguments;
  }
}

}  // namespace
