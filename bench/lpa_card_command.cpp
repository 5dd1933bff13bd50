// The time of one card operation of the profile assistant as a caller sees
// it: lpaGetEID through the assistant, its driver, the AT translation, the
// command engine, the result dispatcher and the eSIM page object, against the
// simulated module over COM (the channel opening, the SELECT as AT+CCHO, the
// STORE DATA as AT+CGLA, the close as AT+CCHC). Before the engine opens the
// port, the same AT+CGLA goes 50 times over the pty with plain write and
// read, as the baseline of one AT command. The last line:
//   lpa_card_command geteid_p50_ms=N at_commands=N raw_p50_us=N
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/lpa_api.h"
#include "lpa_card_road.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 50;

long long Micros(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }

// The plain AT+CGLA on a channel of its own, 50 times; the median in µs.
long long RawCgla(const std::string& ptyPath) {
  const int fd = bench::OpenRawPty(ptyPath);
  if (fd < 0) return -1;
  std::vector<long long> times;
  bool ok = bench::PtyCommand(fd, "ATE0\r") && bench::PtyCommand(fd, "AT+CCHO=\"A0000005591010FFFFFFFF8900000100\"\r");
  for (int i = 0; ok && i < kRounds; ++i) {
    const auto start = Clock::now();
    ok = bench::PtyCommand(fd, "AT+CGLA=1,24,\"81E2910006BF3E035C015A00\"\r");
    times.push_back(Micros(Clock::now() - start));
  }
  ok = ok && bench::PtyCommand(fd, "AT+CCHC=1\r");
  ::close(fd);
  return ok ? bench::Percentile(times, 0.5) : -1;
}

}  // namespace

int main() {
  const std::string root = bench::MakeHostRoot("lpa-card-command");
  long long raw = -1, p50 = -1;
  std::size_t atCommands = 0;
  bool ok = true;
  {
    auto module = lpa_road::CardRoad::StartModule(root, lpa_road::CardRoad::Transport::kCom);
    module->Order("set dualsim 1");
    raw = RawCgla(module->port("at").path);
    lpa_road::CardRoad road(std::move(module), lpa_road::CardRoad::Transport::kCom);
    ok = raw > 0 && road.connected() && road.WaitCommands(1);
    std::filesystem::create_directories(std::filesystem::path(root) / "C" / "Orvessa");
    ok = ok && lpaInitialize("C:\\Orvessa");
    std::vector<long long> times;
    for (int i = 0; ok && i < kRounds; ++i) {
      const std::size_t before = road.AtLog().size();
      LpaEid eid{};
      const auto start = Clock::now();
      ok = lpaGetEID(&eid) && eid.length == 16;
      times.push_back(Micros(Clock::now() - start));
      atCommands = road.AtLog().size() - before;
    }
    if (!ok) std::fprintf(stderr, "lpa_card_command: lpaGetEID failed (0x%X)\n", static_cast<unsigned>(lpaGetErrorCode()));
    lpaUninitialize();
    p50 = bench::Percentile(times, 0.5);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  const double aimMs = static_cast<double>(atCommands) * (static_cast<double>(raw) / 1000.0 + 1.0);
  std::printf("lpaGetEID: rounds %d, median %.3f ms; aim %.3f ms (%zu AT commands of %.3f ms raw, 1 ms each added)\n", kRounds,
              p50 / 1000.0, aimMs, atCommands, raw / 1000.0);
  std::printf("lpa_card_command geteid_p50_ms=%lld at_commands=%zu raw_p50_us=%lld\n", (p50 + 500) / 1000, atCommands, raw);
  return ok ? 0 : 1;
}
