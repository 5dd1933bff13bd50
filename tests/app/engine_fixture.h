// The engine under test: its own ComThread_Process with its workers, a window
// on the test thread that stands for the main window (it receives the AT
// console replies and the port-loss messages), and the stop sequence. Every
// wait is bounded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "app/AppMessages.h"
#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "serial/serial_messages.h"
#include "win32/display.h"
#include "win32/handles.h"
#include "win32/messages.h"
#include "win32/sync.h"
#include "win32/systime.h"
#include "win32/window.h"

namespace app_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The main window's stand-in. Messages posted to it are collected as they
// come; the AT console items it receives are freed with it.
class OwnerWindow {
 public:
  OwnerWindow() {
    win32::display::UseHeadless();
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefWindowProcW;
      wc.lpszClassName = L"EngineTestOwner";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowExW(0, L"EngineTestOwner", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(hwnd_);
  }
  ~OwnerWindow() {
    CAtResultDispatcher::GetInstance()->SetOwnerWindow(nullptr);
    Collect();
    if (hwnd_) DestroyWindow(hwnd_);
  }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;

  HWND hwnd() const { return hwnd_; }

  // The next AT console reply within the bound.
  std::optional<CAtRequestItem> NextConsoleReply(std::chrono::milliseconds bound) {
    if (!WaitFor([this] { return !replies_.empty(); }, bound)) return std::nullopt;
    CAtRequestItem item = std::move(replies_.front());
    replies_.pop_front();
    return item;
  }

  // Whether UM_TRANSPORT_LOST with this wParam came within the bound.
  bool WaitTransportLost(WPARAM which, std::chrono::milliseconds bound) {
    return WaitFor(
        [&] {
          for (WPARAM w : lost_)
            if (w == which) return true;
          return false;
        },
        bound);
  }
  std::size_t LostCount() {
    Collect();
    return lost_.size();
  }

 private:
  template <class Done>
  bool WaitFor(Done done, std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    for (;;) {
      Collect();
      if (done()) return true;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left, 50)), QS_ALLINPUT);
    }
  }

  void Collect() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == UM_AT_CONSOLE_REPLY) {
        std::unique_ptr<CAtRequestItem> item(reinterpret_cast<CAtRequestItem*>(msg.wParam));
        replies_.push_back(*item);
      } else if (msg.message == UM_TRANSPORT_LOST) {
        lost_.push_back(msg.wParam);
      } else if (msg.message == UM_SERIAL_RXSTR) {
        ReleaseSerialRx(msg.wParam, msg.lParam);
      }
    }
  }

  HWND hwnd_ = nullptr;
  std::deque<CAtRequestItem> replies_;
  std::deque<WPARAM> lost_;
};

// An engine with its six workers running, stopped as the main window's close
// sequence does.
class EngineRun {
 public:
  explicit EngineRun(HWND owner) : engine_(std::make_unique<ComThread_Process>()), flags_(engine_->StopFlags()) {
    engine_->StartThreads(owner);
  }
  ~EngineRun() {
    if (!stopped_ && !Stop()) {
      ADD_FAILURE() << "workers still running; the engine is left to the process end";
      (void)engine_.release();
    }
  }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  ComThread_Process& engine() { return *engine_; }
  ThreadStopFlags& flags() { return *flags_; }

  // Raises every stop flag and waits, within the bound, until every worker
  // has cleared its flag and its thread has ended.
  bool Stop(std::chrono::milliseconds bound = 5500ms) {
    flags_->RaiseAll();
    const auto deadline = Clock::now() + bound;
    while (!flags_->AllWorkersStopped()) {
      if (Clock::now() >= deadline) return false;
      Sleep(15);
    }
    for (int i = 0; i < ComThread_Process::kWorkerCount; ++i) {
      const HANDLE h = engine_->WorkerThreadHandle(static_cast<ComThread_Process::Worker>(i));
      if (h && WaitForSingleObject(h, 2000) != WAIT_OBJECT_0) return false;
    }
    stopped_ = true;
    return true;
  }

  // Queues an AT console command on the main AT queue.
  void SendConsole(const wchar_t* command, int front = 0) {
    CAtRequestItem item;
    item.m_nPageId = kAtConsolePageId;
    item.m_strCommand = command;
    engine_->MainAtQueue().Push(item, front);
  }

 private:
  std::unique_ptr<ComThread_Process> engine_;
  std::shared_ptr<ThreadStopFlags> flags_;
  bool stopped_ = false;
};

}  // namespace app_test
