// The modal loop of message boxes and path prompts, and their placement
// and owner handling around it.
#include "modal_loop.h"

#include <vector>

#include "win32/threads.h"

namespace win32::ui {

// Runs a window modally: PlaceModal finds the owner's root and a centred position, CreateModalBox
// makes the window there, and RunModal disables the root around the message loop. The loop asks
// the caller's predicate before each retrieval and hands messages to dialog handling first, then
// to normal dispatch. Messages it must not consume are posted again only after it ends, since
// posting them inside would make it fetch them over and over.
bool RunModalLoop(HWND box, const std::function<bool()>& done) {
  std::vector<MSG> kept;
  bool quit = false;
  int quitCode = 0;
  MSG m{};
  while (!done() && IsWindow(box)) {
    const BOOL r = GetMessageW(&m, nullptr, 0, 0);
    if (r <= 0) {
      // GetMessage returns 0 for WM_QUIT and -1 for an error; both end the loop, but only the
      // first is reported and posted again.
      quit = r == 0;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    // A timer with a callback in lParam has no window either, yet it must be dispatched now or its
    // callback would stall while the box is open.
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

ModalPlace PlaceModal(HWND owner, int width, int height) {
  RECT area{};
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (!root || !GetWindowRect(root, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // A box 300 wide over an owner from 100 to 900 starts at 100 + (800 - 300) / 2 = 350.
  return ModalPlace{root, area.left + (area.right - area.left - width) / 2,
                    area.top + (area.bottom - area.top - height) / 2};
}

HWND CreateModalBox(const ModalPlace& place, const wchar_t* className, const std::wstring& caption, int width,
                    int height, void* createParam) {
  return CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, className, caption.c_str(),
                         WS_POPUP | WS_CAPTION | WS_SYSMENU, place.x, place.y, width, height, place.root, nullptr,
                         nullptr, createParam);
}

bool RunModal(HWND root, HWND box, HWND focus, const std::function<bool()>& done) {
  const bool ownerWasEnabled = root && IsWindowEnabled(root);
  if (ownerWasEnabled) EnableWindow(root, FALSE);
  ShowWindow(box, SW_SHOW);
  if (focus) SetFocus(focus);
  const bool quit = RunModalLoop(box, done);
  // The root is enabled before the box goes away, because a disabled window cannot take over the
  // activation. One that was already disabled stays so.
  if (ownerWasEnabled) EnableWindow(root, TRUE);
  if (IsWindow(box)) DestroyWindow(box);
  if (root && IsWindow(root)) SetActiveWindow(root);
  return quit;
}

}  // namespace win32::ui
