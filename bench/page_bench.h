// What the page benchmarks share: the workbench's whole skin built into a
// headless window of the benchmark's own, one page routed through the result
// dispatcher, the workbench's command engine connected to the simulated
// module's AT port, and the orderly stop of all of it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "app/RoutedPage.h"
#include "bench_window.h"
#include "duilib/UIlib.h"
#include "orvessa/ControlFactory.h"
#include "win32/systime.h"

#define BENCH_WIDEN2(x) L##x
#define BENCH_WIDEN(x) BENCH_WIDEN2(x)

namespace bench {

class PageBench {
 public:
  // Builds the skin in a `width` x `height` window; `name` names the
  // benchmark in its messages and the window class.
  PageBench(const char* name, int width, int height) : name_(name) {
    DuiLib::CPaintManagerUI::SetResourcePath(BENCH_WIDEN(ORVESSA_SKIN_ROOT));
    const std::wstring className(name_.begin(), name_.end());
    hwnd_ = CreateBenchWindow(className.c_str(), width, height);
    pm_ = std::make_unique<DuiLib::CPaintManagerUI>();
    g_pm = pm_.get();
    pm_->Init(hwnd_);
    DuiLib::CDialogBuilder builder;
    skin_ = builder.Create(L"//skin//xml//duilib.xml", nullptr, &factory_, pm_.get());
    if (skin_)
      pm_->AttachDialog(skin_);
    else
      std::fprintf(stderr, "%s: the skin did not build\n", name_.c_str());
  }

  PageBench(const PageBench&) = delete;
  PageBench& operator=(const PageBench&) = delete;

  ~PageBench() {
    StopEngine();
    DestroyWindow(hwnd_);
    g_pm = nullptr;
  }

  bool SkinBuilt() const { return skin_ != nullptr; }
  DuiLib::CPaintManagerUI* PaintManager() const { return pm_.get(); }
  HWND Window() const { return hwnd_; }

  // Routes page `page`'s replies to `route` and lets `receiver` see the
  // skin's notifications (the page's "pageshow" payloads among them).
  void RoutePage(int page, IRoutedPage* route, DuiLib::INotifyUI* receiver) {
    page_ = page;
    notifier_ = receiver;
    pm_->AddNotifier(receiver);
    CAtResultDispatcher::GetInstance()->RegisterPage(page, route);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(hwnd_);
  }

  // Starts the engine's workers and connects them to COM `comNumber`; with
  // `echoOff`, "ATE0" goes first. False when the port did not open.
  bool StartEngine(int comNumber, bool echoOff) {
    ComThread_Process* engine = ComThread_Process::GetInstance();
    engine->StartThreads(hwnd_);
    started_ = true;
    if (!engine->ConnectCom(comNumber)) {
      std::fprintf(stderr, "%s: the AT port did not open\n", name_.c_str());
      return false;
    }
    if (echoOff) {
      CAtRequestItem item;
      item.m_strCommand = L"ATE0";
      engine->MainAtQueue().Push(item, 1);
    }
    return true;
  }

  // Stops the workers (within their own bound), takes the page off the
  // dispatcher, delivers what is still queued for the window and lets the
  // receiver go. The page may be unbound from the skin after this.
  void StopEngine() {
    if (started_) StopWorkers();
    if (notifier_) pm_->RemoveNotifier(notifier_);
    notifier_ = nullptr;
  }

 private:
  void StopWorkers() {
    started_ = false;
    ThreadStopFlags& flags = *ComThread_Process::GetInstance()->StopFlags();
    flags.RaiseAll();
    const DWORD start = GetTickCount();
    while (!flags.AllWorkersStopped() && GetTickCount() - start < 5500) Sleep(5);
    if (page_ >= 0) CAtResultDispatcher::GetInstance()->RegisterPage(page_, nullptr);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(nullptr);
    if (flags.AllWorkersStopped()) RunUiUntil([] { return false; }, 50);
  }

  struct Factory : DuiLib::IDialogBuilderCallback {
    DuiLib::CControlUI* CreateControl(LPCTSTR tag) override { return CreateWorkbenchControl(tag); }
  };

  std::string name_;
  Factory factory_;
  HWND hwnd_ = nullptr;
  std::unique_ptr<DuiLib::CPaintManagerUI> pm_;
  DuiLib::CControlUI* skin_ = nullptr;
  DuiLib::INotifyUI* notifier_ = nullptr;
  int page_ = -1;
  bool started_ = false;
};

}  // namespace bench
