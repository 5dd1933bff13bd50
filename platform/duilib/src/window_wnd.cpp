/*
 * Binds a C++ object to a Win32 window and turns its messages into HandleMessage calls. A window
 * is either created, from a class registered here or one built on top of an existing class, or
 * taken over with Subclass. In each case the object pointer sits in the window's GWLP_USERDATA
 * slot, where the two static procedures look it up, and m_OldWndProc holds the procedure for
 * messages the object does not handle itself. At WM_NCDESTROY the link is cut and OnFinalMessage
 * is called last.
 */
#include "duilib/window_wnd.h"

#include <map>
#include <mutex>
#include <string>

#include "duilib/edit_window_class.h"
#include "duilib/paint_manager.h"
#include "win32/errors.h"
#include "win32/window.h"

namespace DuiLib {

namespace {

// Window procedures of the superclassed classes, by the new class name.
std::mutex& SuperLock() {
  static std::mutex m;
  return m;
}
// Shared by all windows in the process; take SuperLock around each access.
std::map<std::wstring, WNDPROC>& SuperProcs() {
  static std::map<std::wstring, WNDPROC> procs;
  return procs;
}

constexpr DWORD kClassAlreadyExists = 1410;  // kClassAlreadyExists

}  // namespace

// Starting with DefWindowProcW lets HandleMessage forward through m_OldWndProc even when no other
// class lies underneath.
CWindowWnd::CWindowWnd() : m_hWnd(nullptr), m_OldWndProc(&DefWindowProcW), m_bSubclassed(false) {}

CWindowWnd::~CWindowWnd() {
  // A window must not outlive the object its procedure calls.
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    // Only a subclassed window gets its procedure back. A created one keeps its thunk, which finds
    // no object any more and falls back to the underlying or default procedure.
    if (m_bSubclassed) ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
  }
}

HWND CWindowWnd::GetHWND() const { return m_hWnd; }
CWindowWnd::operator HWND() const { return m_hWnd; }

LPCTSTR CWindowWnd::GetSuperClassName() const { return nullptr; }
UINT CWindowWnd::GetClassStyle() const { return 0; }

bool CWindowWnd::RegisterWindowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = GetClassStyle() | CS_DBLCLKS;
  wc.lpfnWndProc = &CWindowWnd::WndProcThunk;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = GetWindowClassName();
  ATOM atom = ::RegisterClassExW(&wc);
  // Every Create call registers again, so a class that already exists counts as success.
  return atom != 0 || ::GetLastError() == kClassAlreadyExists;
}

// Builds a new class from a copy of an existing one, so its styles and extra window bytes, which
// the original procedure may rely on, are kept; only the procedure, instance and name change.
bool CWindowWnd::RegisterSuperclass() {
  EnsureEditWindowClass();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (!::GetClassInfoExW(nullptr, GetSuperClassName(), &wc)) {
    CPaintManagerUI::Log(std::wstring(L"window class '") + (GetSuperClassName() ? GetSuperClassName() : L"") +
                         L"' to build '" + GetWindowClassName() + L"' on does not exist");
    return false;
  }
  {
    std::lock_guard<std::mutex> l(SuperLock());
    // Kept by class name as well as in m_OldWndProc, because ControlProcThunk may have to serve a
    // window that has no object to ask.
    SuperProcs()[GetWindowClassName()] = wc.lpfnWndProc;
  }
  m_OldWndProc = wc.lpfnWndProc;
  wc.lpfnWndProc = &CWindowWnd::ControlProcThunk;
  wc.hInstance = CPaintManagerUI::GetInstance();
  wc.lpszClassName = GetWindowClassName();
  ATOM atom = ::RegisterClassExW(&wc);
  return atom != 0 || ::GetLastError() == kClassAlreadyExists;
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                        HMENU hMenu) {
  // Turns edges into a size: {10, 20, 110, 70} becomes position 10, 20 and size 100 by 50.
  return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                hMenu);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, HMENU hMenu) {
  if (GetSuperClassName() && !RegisterSuperclass()) return nullptr;
  if (!GetSuperClassName() && !RegisterWindowClass()) return nullptr;
  // The object travels as the creation parameter. The thunk picks it up at WM_NCCREATE and sets
  // m_hWnd there, so the handle is already usable in WM_CREATE, before this call returns.
  m_hWnd = ::CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent, hMenu,
                             CPaintManagerUI::GetInstance(), this);
  return m_hWnd;
}

HWND CWindowWnd::CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, DWORD dwStyle, DWORD dwExStyle) {
  return Create(hwndParent, pstrWindowName, dwStyle, dwExStyle, 0, 0, 0, 0, nullptr);
}

HWND CWindowWnd::Subclass(HWND hWnd) {
  if (!::IsWindow(hWnd)) return nullptr;
  // The old procedure is read before the thunk replaces it; read afterwards, it would be the thunk
  // itself and forwarding would never end.
  m_OldWndProc = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(hWnd, GWLP_WNDPROC));
  if (!m_OldWndProc) m_OldWndProc = &DefWindowProcW;
  ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWindowWnd::ControlProcThunk));
  ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_bSubclassed = true;
  m_hWnd = hWnd;
  return m_hWnd;
}

// Undoes Subclass but leaves m_hWnd set; it does nothing for windows made by Create.
void CWindowWnd::Unsubclass() {
  if (!m_bSubclassed || !::IsWindow(m_hWnd)) return;
  ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_OldWndProc));
  ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_OldWndProc = &DefWindowProcW;
  m_bSubclassed = false;
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
  if (!::IsWindow(m_hWnd)) return;
  ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

// Runs its own message loop until the window is destroyed, with the owner disabled meanwhile, and
// returns the code given to Close. The result stays 0 if the window goes away without a posted
// WM_CLOSE.
UINT CWindowWnd::ShowModal() {
  if (!::IsWindow(m_hWnd)) return 0;
  UINT result = 0;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
  if (owner) ::EnableWindow(owner, FALSE);
  MSG msg{};
  bool quit = false;
  while (::IsWindow(m_hWnd)) {
    if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      quit = true;
      break;
    }
    // Close posts its code as wParam, and this is where it is read. The owner is enabled before
    // the message is dispatched, because a disabled owner could not be activated when this window
    // disappears.
    if (msg.message == WM_CLOSE && msg.hwnd == m_hWnd) {
      result = static_cast<UINT>(msg.wParam);
      if (owner) {
        ::EnableWindow(owner, TRUE);
        ::SetFocus(owner);
      }
    }
    if (!CPaintManagerUI::TranslateMessage(&msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  // Repeated for the ways out that pass no WM_CLOSE through the queue.
  if (owner) {
    ::EnableWindow(owner, TRUE);
    ::SetFocus(owner);
  }
  // The loop has swallowed the WM_QUIT, so it is posted again with its exit code for the outer
  // loop to end too.
  if (quit) ::PostQuitMessage(static_cast<int>(msg.wParam));
  return result;
}

void CWindowWnd::Close(UINT nRet) {
  // Posted rather than sent: a sent message would go straight to the window procedure and
  // ShowModal would never see the code.
  if (::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, nRet, 0);
}

// Centers over the parent or owner, or over the primary screen when there is none. A child uses
// the parent's client rectangle, since its position is relative to that; other windows use screen
// coordinates.
void CWindowWnd::CenterWindow() {
  if (!::IsWindow(m_hWnd)) return;
  RECT rc{};
  ::GetWindowRect(m_hWnd, &rc);
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  HWND parent = (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(m_hWnd) : ::GetWindow(m_hWnd, GW_OWNER);
  if (parent) {
    ::GetWindowRect(parent, &area);
    if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) ::GetClientRect(parent, &area);
  }
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // For an area from 0 to 1920 and a window 400 wide, x is 0 + (1920 - 400) / 2 = 760.
  int x = area.left + (area.right - area.left - w) / 2;
  int y = area.top + (area.bottom - area.top - h) / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) {
  HICON icon = ::LoadIconW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(nRes));
  if (!icon) return;
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
  RECT rc{};
  if (!::GetClientRect(m_hWnd, &rc)) return;
  // -1 keeps the current width or height. The client rectangle starts at 0, 0, so right and bottom
  // are the size itself until the frame is added: with 8 pixels on each side, a width of 300
  // becomes -8 to 308, or 316 in all.
  if (cx != -1) rc.right = cx;
  if (cy != -1) rc.bottom = cy;
  ::AdjustWindowRectEx(&rc, static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)));
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOMOVE);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // CallWindowProcW is required because a procedure value read from a window can be a handle
  // rather than a callable address.
  return ::CallWindowProcW(m_OldWndProc, m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CALLBACK CWindowWnd::WndProcThunk(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (uMsg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
    self = static_cast<CWindowWnd*>(cs->lpCreateParams);
    if (self) {
      self->m_hWnd = hWnd;
      ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    // Messages that come before WM_NCCREATE find an empty slot here and go to DefWindowProcW.
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    // WM_NCDESTROY bypasses HandleMessage. The old procedure finishes first, then the link is
    // cleared, and OnFinalMessage comes last; self is not touched after it, so an override may
    // delete the object.
    if (uMsg == WM_NCDESTROY && self) {
      LRESULT r = ::CallWindowProcW(self->m_OldWndProc, hWnd, uMsg, wParam, lParam);
      ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
      if (self->m_bSubclassed) self->Unsubclass();
      self->m_hWnd = nullptr;
      self->OnFinalMessage(hWnd);
      return r;
    }
  }
  if (self) return self->HandleMessage(uMsg, wParam, lParam);
  return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// Serves both superclassed and subclassed windows. A subclassed one is past WM_NCCREATE, so its
// object pointer comes from the slot Subclass filled.
LRESULT CALLBACK CWindowWnd::ControlProcThunk(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  CWindowWnd* self = nullptr;
  if (uMsg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<LPCREATESTRUCTW>(lParam);
    self = static_cast<CWindowWnd*>(cs->lpCreateParams);
    if (self) {
      self->m_hWnd = hWnd;
      ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
  } else {
    self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  }
  if (!self) {
    // A superclassed window whose object is gone: the original procedure.
    wchar_t name[256] = {};
    ::GetClassNameW(hWnd, name, 256);
    WNDPROC original = nullptr;
    {
      // The lock is held only for the lookup and is released before the procedure runs, since that
      // call can lead to further messages and back into this thunk.
      std::lock_guard<std::mutex> l(SuperLock());
      auto it = SuperProcs().find(name);
      if (it != SuperProcs().end()) original = it->second;
    }
    return original ? ::CallWindowProcW(original, hWnd, uMsg, wParam, lParam)
                    : ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
  }
  if (uMsg == WM_NCDESTROY) {
    // Same closing order as in WndProcThunk, with the original control procedure getting the
    // message while the object is still attached.
    LRESULT r = ::CallWindowProcW(self->m_OldWndProc, hWnd, uMsg, wParam, lParam);
    ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
    if (self->m_bSubclassed) self->Unsubclass();
    self->m_hWnd = nullptr;
    self->OnFinalMessage(hWnd);
    return r;
  }
  return self->HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
