// The window of the benchmarks that run pages on a UI thread: a popup whose
// messages go to the benchmark's paint manager, and the loop that runs the
// thread's messages while a benchmark waits.
#pragma once

#include "duilib/UIlib.h"
#include "win32/messages.h"
#include "win32/systime.h"
#include "win32/window.h"

namespace bench {

// The paint manager of the benchmark's window, while there is one.
inline DuiLib::CPaintManagerUI* g_pm = nullptr;

inline LRESULT CALLBACK PaintManagerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (g_pm && g_pm->MessageHandler(msg, wParam, lParam, r)) return r;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registers the window class `className` and creates the benchmark's popup
// of `width` x `height` at the origin.
inline HWND CreateBenchWindow(const wchar_t* className, int width, int height) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PaintManagerProc;
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
  return CreateWindowExW(0, className, L"bench", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

// Runs the UI thread's messages until `done()` holds or `bound` milliseconds
// have passed; whether it held.
template <typename Done>
bool RunUiUntil(Done done, DWORD bound) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > bound) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  return true;
}

}  // namespace bench
