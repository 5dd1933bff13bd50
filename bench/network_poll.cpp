// One full query of the network page, the road a user's Refresh takes: the
// command engine over COM to the simulated module, the result pump and the
// result dispatcher, the page's parsers, and its "pageshow" payloads fired
// into the page's skin on a UI thread of its own. A round runs from the
// first command queued until the payload after its last reply (the +CGPADDR
// follow-ups included) has been applied. Before the rounds the same commands
// are sent once each straight over the pty, and their summed answer times
// printed; the aim is a round within that sum plus 1 ms per command.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "module_info/moduleInfoRAT.h"
#include "page_bench.h"
#include "sim/sim_process.h"
#include "win32/display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 20;

bool g_roundDone = false;
// Written by the result pump, read by the UI thread.
std::atomic<int> g_replies{0};
std::atomic<int> g_addressReplies{0};
std::atomic<int> g_payloadsSent{0};
std::atomic<int> g_finalPayload{-1};  // the number of the payload after the last reply
int g_payloadsFired = 0;

// The page as the dispatcher sees it, counting the replies of a round.
class CountingRoute : public IRoutedPage {
 public:
  void OnRoutedReply(const CAtRequestItem& item) override {
    ++g_replies;
    moduleInfoRAT::GetInstance()->OnATResponse(item);
    if (item.m_nCmdIndex == 12) ++g_addressReplies;
  }
  void PostPageShow() override {
    const int number = ++g_payloadsSent;
    if (g_addressReplies.load() >= 2 && g_finalPayload.load() < 0) g_finalPayload.store(number);
    moduleInfoRAT::GetInstance()->SendSlotPayload();
  }
};

// The UI thread's side: fires the payload, then sees whether it was the one
// sent after the round's last reply (the second +CGPADDR).
class PageShowReceiver : public DuiLib::INotifyUI {
 public:
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType != L"pageshow" || msg.wParam != 102) return;
    FireAndFree(reinterpret_cast<moduleInfoRAT::Payload*>(msg.lParam));
    ++g_payloadsFired;
    // Payloads arrive in the order they were sent.
    const int last = g_finalPayload.load();
    if (last > 0 && g_payloadsFired >= last) g_roundDone = true;
  }
};

bool RunUiUntil(const bool& flag, DWORD bound) {
  return bench::RunUiUntil([&flag] { return flag; }, bound);
}

// The round's commands, as the page sends them.
const std::vector<std::string> kCommands = {
    "at+cops?",     "at+cesq",      "at+cgdcont?",    "AT+CIREG?", "at+cgcontrdp=0", "at+cops?",
    "AT+EDMFAPP=6,4", "at+gtccinfo?", "at+cops?",     "AT+CGMR?",  "at+gtcainfo?",   "at+gtact=?",
    "at+gtact?",    "at+creg?",     "at+cgreg?",      "at+cscon?", "at+cgpaddr= 1",  "at+cgpaddr= 2"};

}  // namespace

int main() {
  win32::display::UseHeadless();
  const std::string root = bench::MakeHostRoot("network-poll");
  std::vector<double> rounds;
  std::vector<int> commands;
  double answerMs = -1;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess simulator(options);
    answerMs = bench::PtyAnswerMs(simulator.port("at").path, kCommands);

    CountingRoute route;
    PageShowReceiver receiver;
    // The whole skin, as the workbench builds it; only the network page is bound.
    bench::PageBench bench("network_poll", 1400, 700);
    if (!bench.SkinBuilt()) return 1;
    moduleInfoRAT& rat = *moduleInfoRAT::GetInstance();
    rat.Init(bench.PaintManager());
    bench.RoutePage(102, &route, &receiver);
    // The page queues on the engine of the process.
    ok = bench.StartEngine(simulator.port("at").comNumber, true);
    // The warm-up round also fills the antenna table, so the timed rounds
    // send no antenna queries.
    for (int i = -1; ok && i < kRounds; ++i) {
      g_roundDone = false;
      g_replies = 0;
      g_addressReplies = 0;
      g_finalPayload = -1;
      g_payloadsFired = 0;
      g_payloadsSent = 0;
      const auto start = Clock::now();
      rat.QueryAll();
      ok = RunUiUntil(g_roundDone, 10000);
      const auto end = Clock::now();
      bool never = false;
      RunUiUntil(never, 30);  // the round's last flushes, before the next one counts
      if (i < 0) {
        const DWORD wait = GetTickCount();
        while (rat.TunerStoredCount() < 32 * 4 * 34 && GetTickCount() - wait < 10000) RunUiUntil(never, 20);
        RunUiUntil(never, 30);
        ok = ok && rat.TunerStoredCount() == 32 * 4 * 34;
        continue;
      }
      rounds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      commands.push_back(g_replies);
    }
    if (!ok) std::fprintf(stderr, "network_poll: a round did not finish\n");

    bench.StopEngine();
    rat.Init(nullptr);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  std::sort(rounds.begin(), rounds.end());
  const double median = rounds.empty() ? -1 : rounds[rounds.size() / 2];
  const int perRound = commands.empty() ? 0 : commands.back();
  std::printf("module answer times: %.3f ms for %d commands (aim: a round within %.3f ms)\n", answerMs, perRound,
              answerMs + perRound);
  std::printf("rounds %zu, fastest %.3f ms, slowest %.3f ms\n", rounds.size(), rounds.empty() ? -1 : rounds.front(),
              rounds.empty() ? -1 : rounds.back());
  std::printf("network_poll round_ms=%.0f commands=%d\n", median, perRound);
  return ok ? 0 : 1;
}
