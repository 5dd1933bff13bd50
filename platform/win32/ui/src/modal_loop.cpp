// The modal loop of message boxes and path prompts.
#include "modal_loop.h"

#include <vector>

#include "win32/threads.h"

namespace win32::ui {

bool RunModalLoop(HWND box, const std::function<bool()>& done) {
  std::vector<MSG> kept;
  bool quit = false;
  int quitCode = 0;
  MSG m{};
  while (!done() && IsWindow(box)) {
    const BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      quit = r == 0;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (!m.hwnd && !(m.message == WM_TIMER && m.lParam)) {
      kept.push_back(m);
      continue;
    }
    if (!IsDialogMessageW(box, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  const DWORD me = GetCurrentThreadId();
  for (const MSG& k : kept) PostThreadMessageW(me, k.message, k.wParam, k.lParam);
  if (quit) PostQuitMessage(quitCode);
  return quit;
}

}  // namespace win32::ui
