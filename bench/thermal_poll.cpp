// One second of the thermal monitor, the road its timers take: the sensor,
// CA and power-and-cell requests over COM to the simulated module, the
// result pump and the dispatcher, the page's parsers, and its "pageshow"
// payloads applied to the page's skin on a UI thread of its own. A round
// runs from the first request queued until the payload after its last reply
// has been applied. Before the rounds the same commands are sent once each
// straight over the pty and their summed answer times printed; the aim is a
// round within that sum plus 1 ms per command. The two traffic counter calls
// of a rate tick are timed against the simulator's adapter too.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "module_info/MFNetTraffic.h"
#include "module_info/moduleInfoThermal2.h"
#include "page_bench.h"
#include "sim/sim_process.h"
#include "win32/display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 20;
const std::vector<std::string> kCommands = {"at+ethermal?", "at+gtccinfo?", "at+gtcainfo?", "at+gtsenrdtemp=0"};

bool g_roundDone = false;
std::atomic<int> g_replies{0};
std::atomic<int> g_finalPayload{-1};
std::atomic<int> g_payloadsSent{0};
int g_payloadsFired = 0;

class CountingRoute : public IRoutedPage {
 public:
  void OnRoutedReply(const CAtRequestItem& item) override {
    ++g_replies;
    moduleInfoThermal2::GetInstance()->OnATResponse(item);
  }
  void PostPageShow() override {
    const int number = ++g_payloadsSent;
    if (g_replies.load() >= 4 && g_finalPayload.load() < 0) g_finalPayload.store(number);
    moduleInfoThermal2::GetInstance()->SendSlotPayload();
  }
};

class PageShowReceiver : public DuiLib::INotifyUI {
 public:
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType != L"pageshow" || msg.wParam != 113) return;
    FireAndFree(reinterpret_cast<moduleInfoThermal2::Payload*>(msg.lParam));
    ++g_payloadsFired;
    const int last = g_finalPayload.load();
    if (last > 0 && g_payloadsFired >= last) g_roundDone = true;
  }
};

}  // namespace

int main() {
  win32::display::UseHeadless();
  const std::string root = bench::MakeHostRoot("thermal-poll");
  std::vector<double> rounds;
  double answerMs = -1, counterUs = -1;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess simulator(options);
    answerMs = bench::PtyAnswerMs(simulator.port("at").path, kCommands);

    // The counter: the two calls of a rate tick, against the adapter's files.
    {
      CStringW name, number, instance;
      FindAdapterFriendlyName(moduleInfoThermal2::kAdapterPattern, name, number);
      MFNetTraffic up, down;
      up.SetCounterIndex(506);
      down.SetCounterIndex(264);
      std::vector<long long> ticks;
      for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        const double u = up.GetCounterDelta(name, instance);
        const double d = down.GetCounterDelta(name, instance);
        ticks.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
        ok = ok && u >= 0 && d >= 0;
      }
      counterUs = static_cast<double>(bench::Percentile(ticks, 0.5));
      if (!ok) std::fprintf(stderr, "thermal_poll: the counter found no adapter\n");
    }

    CountingRoute route;
    PageShowReceiver receiver;
    bench::PageBench bench("thermal_poll", 1400, 700);
    if (!bench.SkinBuilt()) return 1;
    moduleInfoThermal2& page = *moduleInfoThermal2::GetInstance();
    page.Init(bench.PaintManager());
    bench.RoutePage(113, &route, &receiver);
    ok = ok && bench.StartEngine(simulator.port("at").comNumber, true);
    for (int i = -1; ok && i < kRounds; ++i) {
      g_roundDone = false;
      g_replies = 0;
      g_finalPayload = -1;
      g_payloadsFired = 0;
      g_payloadsSent = 0;
      const auto start = Clock::now();
      // A tick of timers 11301, 11303 and 11305, each batch at the front.
      page.QuerySensors();
      page.QueryCaInfo();
      page.QueryPowerAndCells();
      ok = bench::RunUiUntil([] { return g_roundDone; }, 10000);
      const auto end = Clock::now();
      bench::RunUiUntil([] { return false; }, 30);
      if (i >= 0) rounds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    if (!ok) std::fprintf(stderr, "thermal_poll: a round did not finish\n");
    ok = ok && !page.SlotCopy(moduleInfoThermal2::kSensorSlot).m_arrTexts.IsEmpty();

    bench.StopEngine();
    page.Init(nullptr);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  std::sort(rounds.begin(), rounds.end());
  const double median = rounds.empty() ? -1 : rounds[rounds.size() / 2];
  const int commands = static_cast<int>(kCommands.size());
  std::printf("module answer times: %.3f ms for %d commands (aim: a round within %.3f ms)\n", answerMs, commands,
              answerMs + commands);
  std::printf("rounds %zu, fastest %.3f ms, slowest %.3f ms; counter tick %.0f us (aim: under 1000)\n", rounds.size(),
              rounds.empty() ? -1 : rounds.front(), rounds.empty() ? -1 : rounds.back(), counterUs);
  std::printf("thermal_poll round_ms=%.0f answer_ms=%.0f counter_us=%.0f commands=%d\n", median, answerMs, counterUs,
              commands);
  return ok ? 0 : 1;
}
