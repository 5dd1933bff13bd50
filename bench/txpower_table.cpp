// The over-the-air RF page's default-power read against the simulated module
// over COM: the command engine, the result dispatcher and page 110 with its
// skin, headless, on this program's UI thread. A round runs from the first
// request queued (StartTxPowerDefaultsRead) until the "pageshow" that fills
// the list from the "AT+EFMAXPWR?" reply has been applied: 56 commands, each
// sent only after the previous reply. Before the rounds, the same 56 commands
// are sent with plain writes and reads on the pty, and their answer times
// summed (the module's own share of a round). Prints the median round.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/ota/moduleInfoOTA.h"
#include "page_bench.h"
#include "sim/sim_process.h"
#include "win32/display.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 20;
constexpr int kCommands = 56;

// Routes the page's replies and flushes as the workbench's page list does.
class OtaRoute : public IRoutedPage {
 public:
  void OnRoutedReply(const CAtRequestItem& item) override { moduleInfoOTA::GetInstance()->OnATResponse(item); }
  void PostPageShow() override { moduleInfoOTA::GetInstance()->PostPageShow(); }
};

// Applies the page's payloads; counts those after which the list is full.
class PageShowReceiver : public DuiLib::INotifyUI {
 public:
  explicit PageShowReceiver(QV_EditList_EX* list) : list_(list) {}
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType != L"pageshow" || msg.wParam != 110) return;
    ++seen;
    auto* payload = reinterpret_cast<PageDataSlots38*>(msg.lParam);
    const PageDataSlot& rowsSlot = payload->slots[moduleInfoOTA::kTxPowerRowsSlot];
    const bool filling = rowsSlot.IsPending() && !rowsSlot.m_strText.IsEmpty();
    moduleInfoOTA::GetInstance()->Show_On_UI(payload);
    if (filling) {
      filled = Clock::now();
      ++fills;
    }
  }
  Clock::time_point filled;
  int fills = 0;
  int seen = 0;

 private:
  QV_EditList_EX* list_;
};

std::vector<std::string> RoundCommands() {
  std::vector<std::string> out;
  const std::pair<int, int> groups[] = {{100050, 5}, {100048, 31}, {100049, 19}};
  for (const auto& [item, count] : groups)
    for (int n = 0; n < count; ++n)
      out.push_back("AT+EMCFC=10,1,1,1," + std::to_string(item) + ",\"" + std::to_string(n) + "\",,");
  out.push_back("AT+EFMAXPWR?");
  return out;
}

}  // namespace

int main() {
  win32::display::UseHeadless();
  const std::string root = bench::MakeHostRoot("txpower-table");
  std::vector<long long> rounds;
  long long moduleUs = 0;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    options.args = {"--no-at-service"};
    sim::SimProcess simulator(options);

    // The module's own answer times, on the raw pty.
    const double moduleMs = bench::PtyAnswerMs(simulator.port("at").path, RoundCommands());
    ok = moduleMs >= 0;
    moduleUs = static_cast<long long>(moduleMs * 1000);
    if (!ok) std::fprintf(stderr, "txpower_table: the module did not answer the plain commands\n");

    OtaRoute route;
    bench::PageBench bench("txpower_table", 1620, 950);
    auto* list = bench.SkinBuilt()
                     ? dynamic_cast<QV_EditList_EX*>(bench.PaintManager()->FindControl(L"1_10_TxPower_EditList_read"))
                     : nullptr;
    if (!list) {
      std::fprintf(stderr, "txpower_table: the skin has no power table\n");
      return 1;
    }
    PageShowReceiver receiver(list);
    moduleInfoOTA& page = *moduleInfoOTA::GetInstance();
    page.Init(bench.PaintManager());
    bench.RoutePage(110, &route, &receiver);

    // The page queues on the workbench's own engine.
    ok = ok && bench.StartEngine(simulator.port("at").comNumber, false);
    for (int i = 0; ok && i < kRounds; ++i) {
      const int before = receiver.fills;
      const auto start = Clock::now();
      page.StartTxPowerDefaultsRead();
      ok = bench::RunUiUntil([&] { return receiver.fills > before; }, 30000);
      if (ok) rounds.push_back(std::chrono::duration_cast<std::chrono::microseconds>(receiver.filled - start).count());
    }
    if (!ok)
      std::fprintf(stderr, "txpower_table: a round did not fill the list (%d payloads, %zu records)\n", receiver.seen,
                   page.DefaultRecords().size());

    bench.StopEngine();
    page.Init(nullptr);
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  const long long median = bench::Percentile(rounds, 0.5);
  std::printf("rounds %zu, median %.3f ms, module %.3f ms for %d commands\n", rounds.size(), median / 1000.0,
              moduleUs / 1000.0, kCommands);
  std::printf("txpower_table round_ms=%lld module_ms=%lld commands=%d\n", (median + 500) / 1000, (moduleUs + 500) / 1000,
              kCommands);
  return ok ? 0 : 1;
}
