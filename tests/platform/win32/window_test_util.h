// Helpers for the window tests: a window class that records the messages its
// windows receive, and bounded message pumps. Every test program using it
// runs on the headless display.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "win32/display.h"
#include "win32/systime.h"
#include "win32/threads.h"
#include "win32/window.h"

namespace window_test {

inline const bool kHeadless = win32::display::UseHeadless();

struct Received {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD thread;
};

// Messages of interest received by recording windows, in order.
class Journal {
 public:
  static Journal& Get() {
    static Journal j;
    return j;
  }
  void Add(const Received& r) {
    std::lock_guard<std::mutex> lock(m_);
    all_.push_back(r);
  }
  std::vector<Received> Take() {
    std::lock_guard<std::mutex> lock(m_);
    auto out = std::move(all_);
    all_.clear();
    return out;
  }
  std::vector<Received> Of(UINT msg) {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<Received> out;
    for (auto& r : all_)
      if (r.msg == msg) out.push_back(r);
    return out;
  }

 private:
  std::mutex m_;
  std::vector<Received> all_;
};

// A hook a test can set to answer a message itself (return true when handled).
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)>;
inline Handler& CurrentHandler() {
  static Handler h;
  return h;
}

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_SETCURSOR && msg != WM_NCHITTEST && msg != WM_GETTEXT && msg != WM_GETTEXTLENGTH)
    Journal::Get().Add(Received{hwnd, msg, wParam, lParam, GetCurrentThreadId()});
  LRESULT r = 0;
  if (CurrentHandler() && CurrentHandler()(hwnd, msg, wParam, lParam, r)) return r;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline LPCWSTR RecordingClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"RecordingWindow";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return L"RecordingWindow";
}

inline HWND MakeTop(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE) {
  return CreateWindowExW(0, RecordingClass(), L"top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

inline HWND MakeChild(HWND parent, int x, int y, int w, int h, int id = 0, DWORD extra = 0) {
  return CreateWindowExW(0, RecordingClass(), L"child", WS_CHILD | WS_VISIBLE | extra, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Handles every message already there (timers and paint included), without
// waiting.
inline void Drain() {
  MSG m{};
  for (int i = 0; i < 100000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Pumps messages until `done` holds or the time runs out.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Drain();
    if (done()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left, 20)), QS_ALLINPUT);
  }
}

}  // namespace window_test
