// Median time of one AT command through the MBIM AT tunnel (the service's
// SetCommand, from the call to its completion) against the simulated
// module, beside the same command written to the module's AT pty and read
// back to its final result. The tunnel goes the way every program's does,
// through the host's Mobile Broadband service (in the host's System32,
// started by the measuring process and stopped again after each turn). Each
// turn is a process of its own that alternates tunnel and pty commands in
// blocks, so both see the same machine. Prints one line a turn, then the
// medians over the turns:
//   mbim_at_tunnel_turn N p50_us=N pty_p50_us=N ratio=R
//   mbim_at_tunnel p50_us=N pty_p50_us=N ratio=R
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "service/InstallDir.h"
#include "service/MbnClient.h"
#include "service/ServiceLog.h"
#include "sim/sim_process.h"
#include "win32/host.h"

extern char** environ;

namespace {

constexpr int kBlocks = 6;
constexpr int kRoundsPerBlock = 50;
constexpr int kWarmUp = 10;
constexpr int kTurns = 3;
constexpr const wchar_t* kTunnel = L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}";
constexpr const char* kMeasureArg = "--measure";

using Clock = std::chrono::steady_clock;

long long Median(std::vector<long long> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long long Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

bool TunnelCommand() {
  static BYTE payload[1024] = {'A', 'T', '\r'};
  BYTE answer[4096];
  uint32_t length = 0;
  return SetCommand(CurrentInterfaceId().c_str(), kTunnel, 1, sizeof payload, payload, &length, answer, 3000) == S_OK;
}

// The measuring process: the host root comes from the environment, the AT
// pty's path as its argument. Prints "<tunnel p50> <pty p50>".
int Measure(const char* atPath) {
  g_debugLevel = 0;
  // The service's install folder, where each set answer is appended to
  // log.txt as in the service itself.
  std::error_code made;
  std::filesystem::create_directories(InstallPath(L""), made);
  // The command dump that SetCommand prints goes nowhere while measuring.
  std::fflush(stdout);
  // Kept from the service this process may start, so that the pipe ends
  // with this process.
  const int result = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::close(null);

  bool ok = InitRegisterMBIMInterface() == S_OK && ConnectMBIMInterfaceOnce() == 1;
  const int fd = bench::OpenRawPty(atPath);
  ok = ok && fd >= 0 && bench::PtyCommand(fd, "ATE0\r");
  for (int i = 0; ok && i < kWarmUp; ++i) ok = TunnelCommand() && bench::PtyCommand(fd, "AT\r");
  std::vector<long long> tunnel, pty;
  for (int block = 0; ok && block < kBlocks; ++block) {
    for (int i = 0; ok && i < kRoundsPerBlock; ++i) {
      const auto start = Clock::now();
      ok = TunnelCommand();
      tunnel.push_back(Since(start));
    }
    for (int i = 0; ok && i < kRoundsPerBlock; ++i) {
      const auto start = Clock::now();
      ok = bench::PtyCommand(fd, "AT\r");
      pty.push_back(Since(start));
    }
  }
  if (fd >= 0) ::close(fd);
  DeInitRegisterMBIMInterface();
  std::fflush(stdout);
  if (!ok) return 1;
  const std::string line = std::to_string(Median(tunnel)) + " " + std::to_string(Median(pty)) + "\n";
  const bool written = ::write(result, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(result);
  return written ? 0 : 1;
}

struct Medians {
  long long tunnel = 0;
  long long pty = 0;
};

// Runs the measuring process.
std::optional<Medians> MeasureIn(const char* self, const std::string& atPath) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* argv[] = {const_cast<char*>(self), const_cast<char*>(kMeasureArg), const_cast<char*>(atPath.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; rc == 0 && (n = ::read(out[0], buf, sizeof buf)) != 0;)
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  if (rc != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Medians m;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lld %lld", &m.tunnel, &m.pty) != 2)
    return std::nullopt;
  return m;
}

// Asks the host root's service to end and waits until it has let go of the
// host (its lock), so that no service outlives the run.
void StopService(const std::string& root) {
  pid_t pid = 0;
  std::string program = (std::filesystem::path(root) / "C" / "Windows" / "System32" / "kt590-mbnsvc").string();
  std::string rootArg = root;
  char* argv[] = {program.data(), const_cast<char*>("--host-root"), rootArg.data(), const_cast<char*>("--stop"),
                  nullptr};
  if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  const std::string lock = (std::filesystem::path(root) / "mbn" / "service.lock").string();
  const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  for (int i = 0; i < 300 && ::flock(fd, LOCK_EX | LOCK_NB) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::close(fd);
}

double Ratio(const Medians& m) { return m.pty > 0 ? static_cast<double>(m.tunnel) / static_cast<double>(m.pty) : 0.0; }

// The medians over the turns; the ratio is the median of each turn's own.
struct Summary {
  long long tunnel = 0;
  long long pty = 0;
  double ratio = 0;
};

Summary Summarise(const std::vector<Medians>& turns) {
  std::vector<long long> tunnel, pty;
  std::vector<double> ratios;
  for (const auto& m : turns) {
    tunnel.push_back(m.tunnel);
    pty.push_back(m.pty);
    ratios.push_back(Ratio(m));
  }
  std::sort(ratios.begin(), ratios.end());
  return {Median(tunnel), Median(pty), ratios.empty() ? 0.0 : ratios[ratios.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kMeasureArg) == 0) return Measure(argv[2]);

  const std::string root = bench::MakeHostRoot("mbim-bench");
  std::error_code ec;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();

  std::vector<Medians> turns;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess simulator(options);
    const std::string at = simulator.port("at").path;
    for (int turn = 0; ok && turn < kTurns; ++turn) {
      const auto m = MeasureIn(self.c_str(), at);
      StopService(root);
      ok = m.has_value();
      if (!ok) break;
      turns.push_back(*m);
      std::printf("mbim_at_tunnel_turn %d p50_us=%lld pty_p50_us=%lld ratio=%.2f\n", turn + 1, m->tunnel, m->pty, Ratio(*m));
    }
  }
  std::filesystem::remove_all(root, ec);

  if (!ok) {
    std::printf("mbim_at_tunnel failed\n");
    return 1;
  }
  const Summary viaService = Summarise(turns);
  std::printf("mbim_at_tunnel p50_us=%lld pty_p50_us=%lld ratio=%.2f\n", viaService.tunnel, viaService.pty,
              viaService.ratio);
  return 0;
}
