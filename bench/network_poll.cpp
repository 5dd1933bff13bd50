// One full query of the network page, the road a user's Refresh takes: the
// command engine over COM to the simulated module, the result pump and the
// result dispatcher, the page's parsers, and its "pageshow" payloads fired
// into the page's skin on a UI thread of its own. A round runs from the
// first command queued until the payload after its last reply (the +CGPADDR
// follow-ups included) has been applied. Before the rounds the same commands
// are sent once each straight over the pty, and their summed answer times
// printed; the aim is a round within that sum plus 1 ms per command.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "module_info/moduleInfoRAT.h"
#include "orvessa/ControlFactory.h"
#include "sim/sim_process.h"
#include "win32/display.h"
#include "win32/host.h"
#include "win32/messages.h"
#include "win32/systime.h"
#include "win32/window.h"

#define BENCH_WIDEN2(x) L##x
#define BENCH_WIDEN(x) BENCH_WIDEN2(x)

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 20;

using bench::g_pm;
bool g_roundDone = false;
// Written by the result pump, read by the UI thread.
std::atomic<int> g_replies{0};
std::atomic<int> g_addressReplies{0};
std::atomic<int> g_payloadsSent{0};
std::atomic<int> g_finalPayload{-1};  // the number of the payload after the last reply
int g_payloadsFired = 0;

struct WorkbenchControls : DuiLib::IDialogBuilderCallback {
  DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateWorkbenchControl(tag); }
};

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

// The round's commands once each, written and read straight on the pty: the
// module's own answer time, summed.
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
  const char* const commands[] = {"at+cops?",       "at+cesq",      "at+cgdcont?",   "AT+CIREG?",     "at+cgcontrdp=0",
                                  "at+cops?",       "AT+EDMFAPP=6,4", "at+gtccinfo?", "at+cops?",      "AT+CGMR?",
                                  "at+gtcainfo?",   "at+gtact=?",   "at+gtact?",     "at+creg?",      "at+cgreg?",
                                  "at+cscon?",      "at+cgpaddr= 1", "at+cgpaddr= 2"};
  double total = 0;
  for (const char* c : commands) {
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
    answerMs = ModuleAnswerMs(simulator.port("at").path);

    HWND hwnd = bench::CreateBenchWindow(L"NetworkPoll", 1400, 700);
    auto pm = std::make_unique<DuiLib::CPaintManagerUI>();
    g_pm = pm.get();
    pm->Init(hwnd);
    DuiLib::CPaintManagerUI::SetResourcePath(BENCH_WIDEN(ORVESSA_SKIN_ROOT));
    WorkbenchControls factory;
    DuiLib::CDialogBuilder builder;
    // The whole skin, as the workbench builds it; only the network page is bound.
    DuiLib::CControlUI* skin = builder.Create(L"//skin//xml//duilib.xml", nullptr, &factory, pm.get());
    if (!skin) {
      std::fprintf(stderr, "network_poll: the skin did not build\n");
      return 1;
    }
    pm->AttachDialog(skin);
    PageShowReceiver receiver;
    pm->AddNotifier(&receiver);
    moduleInfoRAT& rat = *moduleInfoRAT::GetInstance();
    rat.Init(pm.get());
    CountingRoute route;
    CAtResultDispatcher::GetInstance()->RegisterPage(102, &route);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(hwnd);

    // The page queues on the engine of the process.
    ComThread_Process* engine = ComThread_Process::GetInstance();
    ThreadStopFlags& flags = *engine->StopFlags();
    engine->StartThreads(hwnd);
    ok = engine->ConnectCom(simulator.port("at").comNumber);
    if (ok) {
      CAtRequestItem echoOff;
      echoOff.m_strCommand = L"ATE0";
      engine->MainAtQueue().Push(echoOff, 1);
    }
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

    flags.RaiseAll();
    const DWORD start = GetTickCount();
    while (!flags.AllWorkersStopped() && GetTickCount() - start < 5500) Sleep(5);
    CAtResultDispatcher::GetInstance()->RegisterPage(102, nullptr);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(nullptr);
    bool never = false;
    RunUiUntil(never, 50);  // deliver what is still queued
    rat.Init(nullptr);
    pm->RemoveNotifier(&receiver);
    DestroyWindow(hwnd);
    g_pm = nullptr;
    pm.reset();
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
