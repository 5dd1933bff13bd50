// The road of one page request: from the push onto the main AT queue, through
// the command engine's COM AT worker, the pty and the simulated module, back
// through the result pump and the result dispatcher to the page's result
// slot firing on the UI thread from a "pageshow" payload; then the same road
// over MBIM: the MBIM AT worker, the module's AT device service and the MBIM
// result pump. Prints the median and the 99th percentile of each, then one
// summary line for each transport.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "bench_support.h"
#include "bench_window.h"
#include "duilib/UIlib.h"
#include "orvessa/PageDataSlot.h"
#include "sim/sim_process.h"
#include "win32/display.h"
#include "win32/host.h"
#include "win32/messages.h"
#include "win32/systime.h"
#include "win32/window.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPageId = 401;
constexpr int kWarmUp = 20;
constexpr int kRounds = 300;

using bench::g_pm;
Clock::time_point g_fired;
int g_firedIndex = -1;

// The slot's updater: notes when the value reached the "control".
void NoteFired(void* /*context*/, const void* value) {
  g_fired = Clock::now();
  g_firedIndex = std::wcstol(static_cast<const CStringW*>(value)->GetString(), nullptr, 10);
}

// A page with one text slot: the reply handler stores the command index,
// the flush sends a copy of the slot.
class BenchPage : public IRoutedPage {
 public:
  explicit BenchPage(DuiLib::CControlUI* container) : container_(container) {
    slot_.Bind(&NoteFired, container, PageDataSlot::kText);
  }
  void OnRoutedReply(const CAtRequestItem& item) override {
    CStringW index;
    index.Format(L"%d", item.m_nCmdIndex);
    slot_.SetValue(&index, true);
  }
  void PostPageShow() override {
    auto* payload = new PageDataSlotArray<1>;
    payload->slots[0] = slot_;
    slot_.m_nPending = 0;
    g_pm->SendNotify(container_, L"pageshow", kPageId, reinterpret_cast<LPARAM>(payload), true);
  }

 private:
  DuiLib::CControlUI* container_;
  PageDataSlot slot_;
};

class PageShowReceiver : public DuiLib::INotifyUI {
 public:
  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType == L"pageshow") FireAndFree(reinterpret_cast<PageDataSlotArray<1>*>(msg.lParam));
  }
};

// Runs the UI thread's messages until the slot with this index fired.
bool WaitFired(int index, DWORD bound) {
  return bench::RunUiUntil([index] { return g_firedIndex == index; }, bound);
}

// Sends the rounds of one transport; false when a request did not come back.
bool RunRounds(ComThread_Process& engine, int& index, std::vector<long long>& times) {
  CAtRequestItem echoOff;
  echoOff.m_strCommand = L"ATE0";
  engine.MainAtQueue().Push(echoOff, 1);
  for (int i = 0; i < kWarmUp + kRounds; ++i, ++index) {
    CAtRequestItem item;
    item.m_nPageId = kPageId;
    item.m_nCmdIndex = index;
    item.m_strCommand = L"AT+CGMI?";
    const auto start = Clock::now();
    engine.MainAtQueue().Push(item, 0);
    if (!WaitFired(index, 5000)) return false;
    if (i >= kWarmUp) times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(g_fired - start).count());
  }
  return true;
}

}  // namespace

int main() {
  win32::display::UseHeadless();
  const std::string root = bench::MakeHostRoot("page-roundtrip");
  std::vector<long long> times, mbimTimes;
  bool ok = true;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess simulator(options);

    HWND hwnd = bench::CreateBenchWindow(L"PageRoundtrip", 200, 100);
    auto pm = std::make_unique<DuiLib::CPaintManagerUI>();
    g_pm = pm.get();
    pm->Init(hwnd);
    auto* container = new DuiLib::CVerticalLayoutUI;
    pm->AttachDialog(container);
    PageShowReceiver receiver;
    pm->AddNotifier(&receiver);
    BenchPage page(container);
    CAtResultDispatcher::GetInstance()->RegisterPage(kPageId, &page);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(hwnd);

    auto engine = std::make_unique<ComThread_Process>();
    ThreadStopFlags& flags = *engine->StopFlags();
    engine->StartThreads(hwnd);
    int index = 0;
    ok = engine->ConnectCom(simulator.port("at").comNumber) && RunRounds(*engine, index, times);
    if (!ok) std::fprintf(stderr, "page_roundtrip: a request over COM did not come back\n");
    engine->SetTransport(ComThread_Process::kTransportCom, false);
    engine->AtPort().ClosePort();
    if (ok) {
      ok = engine->ConnectMbim() == 1 && RunRounds(*engine, index, mbimTimes);
      if (!ok) std::fprintf(stderr, "page_roundtrip: a request over MBIM did not come back\n");
      engine->DisconnectMbim();
    }

    flags.RaiseAll();
    const DWORD start = GetTickCount();
    while (!flags.AllWorkersStopped() && GetTickCount() - start < 5500) Sleep(5);
    CAtResultDispatcher::GetInstance()->RegisterPage(kPageId, nullptr);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(nullptr);
    if (flags.AllWorkersStopped()) {
      WaitFired(-2, 50);  // deliver what is still queued
      engine.reset();
    } else {
      (void)engine.release();  // a worker still runs: left to the process exit
    }
    pm->RemoveNotifier(&receiver);
    DestroyWindow(hwnd);
    g_pm = nullptr;
    pm.reset();
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  const long long p50 = bench::Percentile(times, 0.5), p99 = bench::Percentile(times, 0.99);
  const long long m50 = bench::Percentile(mbimTimes, 0.5), m99 = bench::Percentile(mbimTimes, 0.99);
  std::printf("COM: rounds %zu, median %.3f ms, 99th percentile %.3f ms\n", times.size(), p50 / 1000.0, p99 / 1000.0);
  std::printf("MBIM: rounds %zu, median %.3f ms, 99th percentile %.3f ms\n", mbimTimes.size(), m50 / 1000.0,
              m99 / 1000.0);
  std::printf("page_roundtrip p50_us=%lld p99_us=%lld\n", p50, p99);
  std::printf("page_roundtrip_mbim p50_us=%lld p99_us=%lld\n", m50, m99);
  return ok ? 0 : 1;
}
