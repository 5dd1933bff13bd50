// Runs the real workbench window in the test's process: the host dialog with
// its main window, on the headless display, in a fresh host root with a
// program folder that holds the skin. A script of steps runs inside the
// dialog's modal loop, one step at a time on a 10 ms timer: each step is
// called until it reports done or its bound runs out. A step that runs out
// fails the test and closes the window; the whole run has a bound as well.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "orvessa/OrvessaApp.h"
#include "orvessa/OrvessaDlg.h"
#include "orvessa/PageSwitchboard.h"
#include "support/host_root.h"
#include "win32/display.h"
#include "win32/host.h"
#include "win32/input.h"
#include "win32/sync.h"
#include "win32/window.h"

#define WORKBENCH_WIDEN2(x) L##x
#define WORKBENCH_WIDEN(x) WORKBENCH_WIDEN2(x)

namespace workbench_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The program folder of the run: <host root>/C/Orvessa with the skin beside.
inline std::filesystem::path MakeProgramFolder(const std::filesystem::path& hostRoot) {
  const std::filesystem::path folder = hostRoot / "C" / "Orvessa";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directory_symlink(std::filesystem::path(ORVESSA_SOURCE_DIR) / "skin", folder / "skin");
  ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
  return folder;
}

// Every page event of kinds 3 (enter) and 4 (leave), passed on to the
// switchboard.
class RecordingSink : public IPageEventSink {
 public:
  void DispatchPageEvent(int pageId, int kind, void* object) override {
    if (kind == 3 || kind == 4) {
      std::lock_guard<std::mutex> guard(lock_);
      events_.emplace_back(pageId, kind);
    }
    CPageSwitchboard::GetInstance()->DispatchPageEvent(pageId, kind, object);
  }
  // The events since the last call.
  std::vector<std::pair<int, int>> Take() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::pair<int, int>> out;
    out.swap(events_);
    return out;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<int, int>> events_;
};

class Workbench {
 public:
  using Step = std::function<bool()>;

  Workbench() { win32::display::UseHeadless(); }

  COrvessaDlg& dialog() { return dlg_; }
  CDuiFrameWnd& frame() { return dlg_.MainWindow(); }
  DuiLib::CPaintManagerUI& pm() { return *dlg_.MainWindow().GetPaintManager(); }

  // Adds a step: `step` runs on the UI thread until it returns true.
  void Then(std::string name, Step step, std::chrono::milliseconds bound = 5s) {
    steps_.push_back({std::move(name), std::move(step), bound});
  }
  // Adds a step that runs once.
  void Do(std::string name, std::function<void()> action) {
    Then(std::move(name), [action = std::move(action)] {
      action();
      return true;
    });
  }

  // Runs the dialog until the script has closed it (its last step should),
  // or until the bound, after which the window is closed.
  void Run(std::chrono::milliseconds bound) {
    // The window sizes itself 30 ms after start and then nudges its layout
    // for two 30 ms ticks before its drawer buttons start to blink: clicks
    // wait until the blink has begun.
    steps_.insert(steps_.begin(), Entry{"settled layout", [this] {
                                          if (!watching_) {
                                            pm().AddNotifier(&settled_);
                                            watching_ = true;
                                          }
                                          return settled_.blinked.load();
                                        },
                                        3s});
    RegisterHostDialogTemplate();
    AfxGetApp()->m_pMainWnd = &dlg_;
    current_ = this;
    deadline_ = Clock::now() + bound;
    stepStart_ = Clock::now();
    const UINT_PTR tick = SetTimer(nullptr, 0, 10, &Workbench::Tick);
    dlg_.DoModal();
    if (watching_) pm().RemoveNotifier(&settled_);
    KillTimer(nullptr, tick);
    current_ = nullptr;
    AfxGetApp()->m_pMainWnd = nullptr;
    EXPECT_EQ(next_, steps_.size()) << "the window closed before the script ended";
  }

  // ---- helpers for the steps (UI thread) ----
  DuiLib::CControlUI* Find(const wchar_t* name) { return pm().FindControl(name); }
  std::wstring Text(const wchar_t* name) {
    DuiLib::CControlUI* c = Find(name);
    return c ? c->GetText().str() : std::wstring(L"<missing>");
  }
  // A left click in the middle of the control, as the display delivers it.
  bool Click(const wchar_t* name) {
    pm().UpdateLayout();
    DuiLib::CControlUI* c = Find(name);
    if (!c || !c->IsVisible()) return false;
    const RECT r = c->GetPos();
    if (r.right <= r.left || r.bottom <= r.top) return false;
    return win32::display::InjectMouse(dlg_.m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                       win32::display::MouseAction::LeftClick);
  }
  // A key with modifiers held, to the main window.
  void Keys(std::initializer_list<UINT> modifiers, UINT key) {
    ::SetFocus(frame().GetHWND());
    for (UINT m : modifiers) win32::display::InjectKey(m, true);
    win32::display::InjectKey(key, true);
    win32::display::InjectKey(key, false);
    for (UINT m : modifiers) win32::display::InjectKey(m, false);
  }
  int SubTab(const wchar_t* layout) {
    DuiLib::CControlUI* c = Find(layout);
    auto* tab = c ? static_cast<DuiLib::CTabLayoutUI*>(c->GetInterface(DUI_CTR_TABLAYOUT)) : nullptr;
    return tab ? tab->GetCurSel() : -2;
  }

 private:
  // Sees the first tick of the drawer blink, which follows the layout nudge.
  struct SettledWatch : DuiLib::INotifyUI {
    std::atomic<bool> blinked{false};
    void Notify(DuiLib::TNotifyUI& msg) override {
      if (msg.sType == DUI_MSGTYPE_TIMER && msg.wParam == CDuiFrameWnd::kDrawerBlinkTimer) blinked.store(true);
    }
  };

  struct Entry {
    std::string name;
    Step step;
    std::chrono::milliseconds bound;
  };

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_) current_->Advance();
  }

  void Advance() {
    if (closing_) return;
    if (Clock::now() > deadline_) {
      ADD_FAILURE() << "the run's bound ran out at step " << next_;
      Close();
      return;
    }
    if (next_ >= steps_.size()) return;
    if (inStep_) return;  // a step that pumps messages must not be entered again
    inStep_ = true;
    const bool done = steps_[next_].step();
    inStep_ = false;
    if (done) {
      ++next_;
      stepStart_ = Clock::now();
    } else if (Clock::now() - stepStart_ > steps_[next_].bound) {
      ADD_FAILURE() << "step '" << steps_[next_].name << "' did not finish in time";
      Close();
    }
  }

  void Close() {
    closing_ = true;
    next_ = steps_.size();  // nothing more runs
    ::PostMessageW(dlg_.m_hWnd, WM_CLOSE, 0, 0);
  }

  inline static Workbench* current_ = nullptr;
  COrvessaDlg dlg_;
  SettledWatch settled_;
  bool watching_ = false;
  std::vector<Entry> steps_;
  std::size_t next_ = 0;
  bool inStep_ = false;
  bool closing_ = false;
  Clock::time_point deadline_;
  Clock::time_point stepStart_;
};

// The lines of the program log.
inline std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  std::ifstream in(win32::host::ToNative(CAppLog::GetInstance()->Path()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline int CountLinesWith(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) ++n;
  return n;
}

// Every worker thread of the process's engine has ended (within 2 s each);
// call it through ASSERT_NO_FATAL_FAILURE.
inline void ExpectEveryWorkerEnded() {
  for (int i = 0; i < ComThread_Process::kWorkerCount; ++i) {
    const HANDLE h = ComThread_Process::GetInstance()->WorkerThreadHandle(static_cast<ComThread_Process::Worker>(i));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 2000), WAIT_OBJECT_0) << "worker T" << i + 1;
  }
}

}  // namespace workbench_test
