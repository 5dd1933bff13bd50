// Median time of one AT command through the MBIM AT tunnel (the service's
// SetCommand, from the call to its completion) against the simulated
// module, beside the same command written to the module's AT pty and read
// back to its final result. Prints one line:
//   mbim_at_tunnel p50_us=N pty_p50_us=N ratio=R
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "service/MbnClient.h"
#include "service/ServiceLog.h"
#include "sim/sim_process.h"
#include "win32/host.h"

namespace {

constexpr int kRounds = 300;
constexpr const wchar_t* kTunnel = L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}";

using Clock = std::chrono::steady_clock;

long long Median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// One command on the pty: write, then read until the final "OK" line.
bool PtyCommand(int fd, const std::string& command) {
  if (::write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return false;
  std::string in;
  const auto end = Clock::now() + std::chrono::seconds(3);
  while (in.find("\r\nOK\r\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) in.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "mbim-bench-XXXXXX").string();
  const std::string root = ::mkdtemp(tmpl.data());
  ::setenv(win32::host::kRootVariable, root.c_str(), 1);
  g_debugLevel = 0;
  // The command dump that SetCommand prints goes nowhere while measuring.
  std::fflush(stdout);
  const int console = ::dup(1);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);

  long long mbim = 0, pty = 0;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess simulator(options);

    ok = InitRegisterMBIMInterface() == S_OK && ConnectMBIMInterfaceOnce() == 1;
    std::vector<long long> times;
    BYTE payload[1024] = {'A', 'T', '\r'};
    BYTE answer[4096];
    for (int i = 0; ok && i < kRounds + 10; ++i) {
      uint32_t length = 0;
      const auto start = Clock::now();
      ok = SetCommand(CurrentInterfaceId().c_str(), kTunnel, 1, sizeof payload, payload, &length, answer, 3000) == S_OK;
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      if (i >= 10) times.push_back(us);  // the first rounds warm up
    }
    mbim = Median(times);
    DeInitRegisterMBIMInterface();

    const int fd = ::open(simulator.port("at").path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ok = ok && fd >= 0 && PtyCommand(fd, "ATE0\r");
    times.clear();
    for (int i = 0; ok && i < kRounds + 10; ++i) {
      const auto start = Clock::now();
      ok = PtyCommand(fd, "AT\r");
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      if (i >= 10) times.push_back(us);
    }
    pty = Median(times);
    if (fd >= 0) ::close(fd);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  std::fflush(stdout);
  ::dup2(console, 1);
  ::close(console);
  ::close(null);
  if (!ok) {
    std::printf("mbim_at_tunnel failed\n");
    return 1;
  }
  std::printf("mbim_at_tunnel p50_us=%lld pty_p50_us=%lld ratio=%.2f\n", mbim, pty,
              pty > 0 ? static_cast<double>(mbim) / static_cast<double>(pty) : 0.0);
  return 0;
}
