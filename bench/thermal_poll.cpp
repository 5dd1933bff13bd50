// One second of the thermal monitor, the road its timers take: the sensor,
// CA and power-and-cell requests over COM to the simulated module, the
// result pump and the dispatcher, the page's parsers, and its "pageshow"
// payloads applied to the page's skin on a UI thread of its own. A round
// runs from the first request queued until the payload after its last reply
// has been applied. Before the rounds the same commands are sent once each
// straight over the pty and their summed answer times printed; the aim is a
// round within that sum plus 1 ms per command. The two traffic counter calls
// of a rate tick are timed against the simulator's adapter too.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "app/RoutedPage.h"
#include "bench_support.h"
#include "bench_window.h"
#include "duilib/UIlib.h"
#include "module_info/MFNetTraffic.h"
#include "module_info/moduleInfoThermal2.h"
#include "orvessa/ControlFactory.h"
#include "sim/sim_process.h"
#include "win32/display.h"
#include "win32/host.h"
#include "win32/systime.h"
#include "win32/window.h"

#define BENCH_WIDEN2(x) L##x
#define BENCH_WIDEN(x) BENCH_WIDEN2(x)

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 20;
const char* const kCommands[] = {"at+ethermal?", "at+gtccinfo?", "at+gtcainfo?", "at+gtsenrdtemp=0"};

bool g_roundDone = false;
std::atomic<int> g_replies{0};
std::atomic<int> g_finalPayload{-1};
std::atomic<int> g_payloadsSent{0};
int g_payloadsFired = 0;

struct WorkbenchControls : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateWorkbenchControl(tag); }
};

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

double ModuleAnswerMs(const std::string& tty) {
  const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  const auto ask = [fd](const std::string& command) {
    const std::string line = command + "\r\n";
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    std::string got;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (got.find("\r\nOK\r\n") == std::string::npos && got.find("ERROR") == std::string::npos) {
      if (Clock::now() > deadline) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  };
  ask("ATE0");
  double total = 0;
  for (const char* c : kCommands) {
    const auto start = Clock::now();
    if (!ask(c)) {
      ::close(fd);
      return -1;
    }
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  ::close(fd);
  return total;
}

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
    answerMs = ModuleAnswerMs(simulator.port("at").path);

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

    HWND hwnd = bench::CreateBenchWindow(L"ThermalPoll", 1400, 700);
    auto pm = std::make_unique<DuiLib::CPaintManagerUI>();
    bench::g_pm = pm.get();
    pm->Init(hwnd);
    DuiLib::CPaintManagerUI::SetResourcePath(BENCH_WIDEN(ORVESSA_SKIN_ROOT));
    WorkbenchControls factory;
    DuiLib::CDialogBuilder builder;
    DuiLib::CControlUI* skin = builder.Create(L"//skin//xml//duilib.xml", nullptr, &factory, pm.get());
    if (!skin) {
      std::fprintf(stderr, "thermal_poll: the skin did not build\n");
      return 1;
    }
    pm->AttachDialog(skin);
    PageShowReceiver receiver;
    pm->AddNotifier(&receiver);
    moduleInfoThermal2& page = *moduleInfoThermal2::GetInstance();
    page.Init(pm.get());
    CountingRoute route;
    CAtResultDispatcher::GetInstance()->RegisterPage(113, &route);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(hwnd);

    ComThread_Process* engine = ComThread_Process::GetInstance();
    ThreadStopFlags& flags = *engine->StopFlags();
    engine->StartThreads(hwnd);
    ok = ok && engine->ConnectCom(simulator.port("at").comNumber);
    if (ok) {
      CAtRequestItem echoOff;
      echoOff.m_strCommand = L"ATE0";
      engine->MainAtQueue().Push(echoOff, 1);
    }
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

    flags.RaiseAll();
    const DWORD stop = GetTickCount();
    while (!flags.AllWorkersStopped() && GetTickCount() - stop < 5500) Sleep(5);
    CAtResultDispatcher::GetInstance()->RegisterPage(113, nullptr);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(nullptr);
    bench::RunUiUntil([] { return false; }, 50);
    page.Init(nullptr);
    pm->RemoveNotifier(&receiver);
    DestroyWindow(hwnd);
    bench::g_pm = nullptr;
    pm.reset();
  }
  std::error_code ec;
  std::filesystem::remove_all(root, ec);

  std::sort(rounds.begin(), rounds.end());
  const double median = rounds.empty() ? -1 : rounds[rounds.size() / 2];
  const int commands = static_cast<int>(std::size(kCommands));
  std::printf("module answer times: %.3f ms for %d commands (aim: a round within %.3f ms)\n", answerMs, commands,
              answerMs + commands);
  std::printf("rounds %zu, fastest %.3f ms, slowest %.3f ms; counter tick %.0f us (aim: under 1000)\n", rounds.size(),
              rounds.empty() ? -1 : rounds.front(), rounds.empty() ? -1 : rounds.back(), counterUs);
  std::printf("thermal_poll round_ms=%.0f answer_ms=%.0f counter_us=%.0f commands=%d\n", median, answerMs, counterUs,
              commands);
  return ok ? 0 : 1;
}
