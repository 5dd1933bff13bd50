// The road of the profile assistant's card commands without a window: the
// command engine (the process's one), the result dispatcher with the eSIM
// page object behind page 115, and the simulated module over COM or MBIM.
// Used by the translation tests, the ES10c tests and the benchmark.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "app/RoutedPage.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"
#include "sim/sim_process.h"
#include "win32/display.h"
#include "win32/messages.h"
#include "win32/window.h"

namespace lpa_road {

// Page 115's place in the dispatcher: the page object's reply handling.
class EsimRoute : public IRoutedPage {
 public:
  void OnRoutedReply(const CAtRequestItem& item) override { moduleInfoPCIOT_ESIM::GetInstance()->OnATResponse(item); }
  void PostPageShow() override {}
};

class CardRoad {
 public:
  enum class Transport { kCom, kMbim };

  // The simulated module in `hostRoot`, with its AT device service over MBIM
  // only for an MBIM road.
  static std::unique_ptr<sim::SimProcess> StartModule(const std::filesystem::path& hostRoot, Transport transport) {
    sim::SimProcess::Options options;
    options.hostRoot = hostRoot;
    if (transport == Transport::kCom) options.args.push_back("--no-at-service");
#ifdef KT590_SIM_PATH
    options.executable = KT590_SIM_PATH;
#endif
    return std::make_unique<sim::SimProcess>(options);
  }

  CardRoad(const std::filesystem::path& hostRoot, Transport transport) : CardRoad(StartModule(hostRoot, transport), transport) {}

  CardRoad(std::unique_ptr<sim::SimProcess> module, Transport transport) : transport_(transport), sim_(std::move(module)) {
    win32::display::UseHeadless();
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"LpaCardRoadOwner";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    owner_ = CreateWindowExW(0, L"LpaCardRoadOwner", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(owner_);
    CAtResultDispatcher::GetInstance()->RegisterPage(115, &route_);
    engine().StartThreads(owner_);
    connected_ = transport == Transport::kCom ? engine().ConnectCom(sim_->port("at").comNumber) : engine().ConnectMbim() == 1;
    if (connected_) Queue(L"ATE0");
  }
  ~CardRoad() {
    if (transport_ == Transport::kCom) {
      engine().SetTransport(ComThread_Process::kTransportCom, false);
      engine().AtPort().ClosePort();
    } else {
      engine().DisconnectMbim();
    }
    CAtResultDispatcher::GetInstance()->RegisterPage(115, nullptr);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(nullptr);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    if (owner_) DestroyWindow(owner_);
  }
  CardRoad(const CardRoad&) = delete;
  CardRoad& operator=(const CardRoad&) = delete;

  static ComThread_Process& engine() { return *ComThread_Process::GetInstance(); }
  bool connected() const { return connected_; }
  sim::SimProcess& sim() { return *sim_; }
  std::string Order(const std::string& order) { return sim_->Order(order); }

  // A request of another page (no page takes its reply).
  static void Queue(const wchar_t* command, int pageId = 0) {
    CAtRequestItem item;
    item.m_nPageId = pageId;
    item.m_strCommand = command;
    engine().MainAtQueue().Push(item, 0);
  }

  // The commands the module received on its AT port, in order.
  std::vector<std::string> AtLog() {
    const std::string reply = sim_->Order("log at");
    std::vector<std::string> commands;
    if (reply.rfind("ok", 0) != 0) return commands;
    for (std::size_t at = reply.find('\t'); at != std::string::npos;) {
      const std::size_t next = reply.find('\t', at + 1);
      commands.push_back(reply.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      at = next;
    }
    return commands;
  }

  // The eUICC's log: "<channel> <command> <answer> [request]" entries.
  std::vector<std::string> EuiccLog() {
    const std::string reply = sim_->Order("euicc log");
    std::vector<std::string> entries;
    for (std::size_t at = reply.find('\t'); at != std::string::npos;) {
      const std::size_t next = reply.find('\t', at + 1);
      entries.push_back(reply.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      at = next;
    }
    return entries;
  }

  // Waits until the module has received `count` commands since `from`.
  bool WaitCommands(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (AtLog().size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  Transport transport_;
  std::unique_ptr<sim::SimProcess> sim_;
  HWND owner_ = nullptr;
  EsimRoute route_;
  bool connected_ = false;
};

}  // namespace lpa_road
