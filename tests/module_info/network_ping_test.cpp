// The network page's ping test with scripted "ping" programs in the program
// folder (found before any other): what counts as a reply, the tries per
// host and the messages.
#include <sys/stat.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "network_page_support.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

namespace fs = std::filesystem;

class NetworkPing : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program);
    ::setenv(win32::host::kProgramDirVariable, program.c_str(), 1);
    // No search may reach the system's own ping: the scripts name their tools.
    if (const char* path = std::getenv("PATH")) savedPath = path;
    ::setenv("PATH", program.c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }
  // Places the script as the program folder's "ping".
  void Script(const std::string& body, const char* interpreter = "/bin/sh") {
    const fs::path ping = program / "ping";
    std::ofstream(ping) << "#!" << interpreter << "\nPATH=/usr/bin:/bin\n" << body;
    ::chmod(ping.c_str(), 0755);
  }
  // The runs the script logged, one line each.
  std::vector<std::string> Runs() {
    std::vector<std::string> runs;
    std::ifstream in(program / "runs.txt");
    for (std::string line; std::getline(in, line);) runs.push_back(line);
    return runs;
  }

  std::string savedPath;
  testing_support::ScopedHostRoot root;
  fs::path program = root.path() / "C" / "Orvessa";
};

TEST_F(NetworkPing, WhatCountsAsAReply) {
  const struct {
    const char* output;
    bool reply;
  } cases[] = {
      {"printf 'Reply from 10.1.2.3: bytes=32 time=12ms TTL=55\\r\\n'", true},
      {"printf 'Request timed out.\\r\\n'", false},
      {"printf 'Reply from 10.1.2.3: bytes=32 time=12ms ttl=55\\r\\n'", false},
      // The marker split over two writes of the program.
      {"printf 'Reply from 10.1.2.3: bytes=32 time<1ms TT'; sleep 0.3; printf 'L=64\\r\\n'", true},
      {"exit 1", false},
  };
  for (const auto& c : cases) {
    Script(std::string(c.output) + "\n");
    EXPECT_EQ(PingHostOnce("ping 10.1.2.3"), c.reply) << c.output;
  }
  // A program that cannot start counts as no reply.
  Script("echo TTL=1\n", "/nonexistent/shell");
  EXPECT_FALSE(PingHostOnce("ping 10.1.2.3"));
}

TEST_F(NetworkPing, TriesAndMessages) {
  moduleInfoRAT& page = *moduleInfoRAT::GetInstance();
  page.SetPingHosts(L"primary.test", L"secondary.test");
  const std::string runs = (program / "runs.txt").string();
  // The primary host answers on its third try.
  Script("echo \"$1\" >> '" + runs + "'\n" + "n=$(grep -c primary '" + runs +
         "')\n"
         "[ \"$1\" = primary.test ] && [ \"$n\" -ge 3 ] && echo 'Reply from 1.2.3.4: bytes=32 time=1ms TTL=60'\n"
         "exit 0\n");
  EXPECT_EQ(page.PingTestMessage(), L"ping primary.test success !");
  EXPECT_EQ(Runs(), (std::vector<std::string>{"primary.test", "primary.test", "primary.test"}));

  fs::remove(runs);
  Script("echo \"$1\" >> '" + runs + "'\n[ \"$1\" = secondary.test ] && echo 'TTL=9'\nexit 0\n");
  EXPECT_EQ(page.PingTestMessage(), L"ping secondary.test success !");
  EXPECT_EQ(Runs().size(), 4u);

  fs::remove(runs);
  Script("echo \"$1\" >> '" + runs + "'\necho 'Request timed out.'\n");
  EXPECT_EQ(page.PingTestMessage(),
            L"ping primary.test and secondary.test failed three times. Please check the network status !");
  EXPECT_EQ(Runs(), (std::vector<std::string>{"primary.test", "primary.test", "primary.test", "secondary.test",
                                              "secondary.test", "secondary.test"}));
}

}  // namespace
