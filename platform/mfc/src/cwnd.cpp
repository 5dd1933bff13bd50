// CWnd: binding objects to windows, the window procedure that dispatches
// through the message map, and the window wrappers.
#include "mfc/cwnd.h"

#include <mutex>
#include <unordered_map>

#include "mfc/cwinapp.h"

namespace {

// The lock and both maps are allocated and not deleted, so a CWnd destroyed while the process
// exits can still use them, whatever the order of static destruction.
std::mutex& MapLock() {
  static auto* m = new std::mutex;
  return *m;
}

// Objects that WndProcOf has bound to their windows. Temporary holds the wrappers FromHandle
// makes, which do not own their windows.
std::unordered_map<HWND, CWnd*>& Permanent() {
  static auto* m = new std::unordered_map<HWND, CWnd*>;
  return *m;
}

std::unordered_map<HWND, CWnd*>& Temporary() {
  static auto* m = new std::unordered_map<HWND, CWnd*>;
  return *m;
}

// The object whose window is being created on this thread.
thread_local CWnd* t_creating = nullptr;

}  // namespace

// These carry special z-order handles for the insertAfter argument of SetWindowPos, which reads
// only m_hWnd.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

CWnd::~CWnd() {
  // These handles name no real window, so there is nothing to unbind or destroy. HWND_TOP is null
  // and falls past both tests.
  if (m_hWnd && (m_hWnd == HWND_BOTTOM || m_hWnd == HWND_TOPMOST || m_hWnd == HWND_NOTOPMOST)) return;
  if (m_hWnd) {
    HWND h = m_hWnd;
    {
      // Unbinding comes first so that messages sent by DestroyWindow do not find this
      // half-destroyed object. The lock ends with the block, because WndProcOf takes the same
      // non-recursive mutex while DestroyWindow runs.
      std::lock_guard<std::mutex> lock(MapLock());
      auto it = Permanent().find(h);
      if (it != Permanent().end() && it->second == this) Permanent().erase(it);
    }
    if (!temporary_ && ::IsWindow(h)) ::DestroyWindow(h);
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  std::lock_guard<std::mutex> lock(MapLock());
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  // Has to come before the lock below, since FromHandlePermanent takes the same mutex.
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  if (!::IsWindow(hwnd)) return nullptr;
  std::lock_guard<std::mutex> lock(MapLock());
  auto& temp = Temporary();
  auto it = temp.find(hwnd);
  if (it != temp.end()) return it->second;
  // Kept until the process ends: a handful of wrappers for windows the
  // program did not make itself (its parent, its controls).
  auto* w = new CWnd();
  w->m_hWnd = hwnd;
  // Stops the destructor from destroying a window the wrapper does not own.
  w->temporary_ = true;
  temp.emplace(hwnd, w);
  return w;
}

// Call the pair around window creation on one thread. The new window's first message claims the
// object in WndProcOf; UnhookCreation clears the pointer in case no message arrived.
void CWnd::HookCreation() { t_creating = this; }
void CWnd::UnhookCreation() { t_creating = nullptr; }

LPCWSTR CWnd::WindowClassName() {
  // The static initializer registers the class once, on the first call, even when several threads
  // get here together.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &CWnd::WndProcOf;
    wc.cbWndExtra = 30;  // as dialogs have
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"AfxWnd";
    return RegisterClassExW(&wc) != 0;
  }();
  (void)registered;
  return L"AfxWnd";
}

LRESULT CALLBACK CWnd::WndProcOf(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hwnd);
  if (!wnd && t_creating) {
    wnd = t_creating;
    // Cleared at once, so that another window created while this message is handled is not bound
    // to the same object.
    t_creating = nullptr;
    wnd->m_hWnd = hwnd;
    std::lock_guard<std::mutex> lock(MapLock());
    Permanent()[hwnd] = wnd;
  }
  if (!wnd) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  // current_ is a stack because a handler can cause further messages to the same window before it
  // returns; Default reads the top entry. The object must outlive WindowProc, since the entry is
  // popped afterwards.
  wnd->current_.push_back(Current{message, wParam, lParam});
  const LRESULT r = wnd->WindowProc(message, wParam, lParam);
  wnd->current_.pop_back();
  if (message == WM_NCDESTROY) {
    {
      std::lock_guard<std::mutex> lock(MapLock());
      Permanent().erase(hwnd);
    }
    // The binding and the handle are gone before PostNcDestroy, where MFC classes commonly delete
    // themselves. After that call only the local r is used.
    wnd->m_hWnd = nullptr;
    wnd->PostNcDestroy();
  }
  return r;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

// Commands go through OnCommand to be matched by id and code. Other messages match by number
// alone, hence the zeros passed to FindMessageEntry. FALSE makes WindowProc fall back to
// DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (result) *result = 0;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  const LRESULT r = e->thunk(this, wParam, lParam);
  if (result) *result = r;
  return TRUE;
}

// The low word is the id and the high word the notification code: 0x03000064 gives id 100 and code
// 768.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Repeats the message with the parameters it arrived with, whatever the handler did with its own
// arguments. Outside a message it returns 0.
LRESULT CWnd::Default() {
  if (current_.empty()) return 0;
  // Taken by value, because default handling can send nested messages that push onto current_ and
  // move its storage.
  const Current c = current_.back();
  return DefWindowProc(c.message, c.wParam, c.lParam);
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
void CWnd::GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(LPCRECT rc, BOOL repaint) {
  if (rc) ::MoveWindow(m_hWnd, rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, repaint);
}

// Centers over the parent's client area for a child without an alternate owner, and otherwise over
// the alternate owner or owner. The screen's work area serves when that window is absent,
// minimized or gives no rectangle. Everything is worked out in screen coordinates.
void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT mine{}, area{};
  ::GetWindowRect(m_hWnd, &mine);
  HWND around = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  if ((GetStyle() & WS_CHILD) && !alternateOwner) {
    around = ::GetParent(m_hWnd);
    ::GetClientRect(around, &area);
    ::MapWindowPoints(around, nullptr, reinterpret_cast<LPPOINT>(&area), 2);
  } else if (!around || !::GetWindowRect(around, &area) || ::IsIconic(around)) {
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  // Half the spare width goes on the left: an area from 0 to 1000 and a window 300 wide give x =
  // 350. A window larger than the area gets a negative offset.
  int x = area.left + ((area.right - area.left) - (mine.right - mine.left)) / 2;
  int y = area.top + ((area.bottom - area.top) - (mine.bottom - mine.top)) / 2;
  // A child is positioned relative to its parent's client area, so the screen point is converted
  // back.
  if (GetStyle() & WS_CHILD) {
    POINT p{x, y};
    ::ScreenToClient(::GetParent(m_hWnd), &p);
    x = p.x;
    y = p.y;
  }
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }

// add is applied last, so a bit in both arguments ends up set. FALSE means the style already
// matched. Nonzero flags add a SetWindowPos call that keeps size, place and order; pass
// SWP_FRAMECHANGED to have a new frame style take effect. ModifyStyleEx works alike.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  const DWORD old = GetStyle();
  const DWORD now = (old & ~remove) | add;
  if (now == old) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(now));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  const DWORD old = GetExStyle();
  const DWORD now = (old & ~remove) | add;
  if (now == old) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(now));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
HICON CWnd::GetIcon(BOOL bigIcon) const {
  return reinterpret_cast<HICON>(SendMessage(WM_GETICON, bigIcon ? ICON_BIG : ICON_SMALL, 0));
}
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
void CWnd::GetWindowText(CString& text) const {
  const int n = ::GetWindowTextLengthW(m_hWnd);
  // One more than the length leaves room for the terminator, at which ReleaseBuffer then cuts. For
  // "abc", n is 3, the buffer holds at least 4 and the string ends with length 3.
  wchar_t* buf = text.GetBuffer(n + 1);
  ::GetWindowTextW(m_hWnd, buf, n + 1);
  text.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rc, BOOL erase) { ::InvalidateRect(m_hWnd, rc, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// The window that had the focus may have no object of its own, so FromHandle can return a
// temporary wrapper, or null if there was none.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
  return ::MessageBoxW(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// The base handlers from here to OnEraseBkgnd ignore their arguments and let Default pass on the
// message being handled, so an override can call its base version for the standard behavior.
void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
BOOL CWnd::OnDeviceChange(UINT, DWORD_PTR) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }

void CDC::FillSolidRect(LPCRECT rc, COLORREF color) {
  if (!rc) return;
  HBRUSH b = CreateSolidBrush(color);
  ::FillRect(m_hDC, rc, b);
  // The brush belongs to this call; without the delete, each fill would leak a GDI object.
  DeleteObject(b);
}

// Keeps the handle itself, so the destructor can end painting without using wnd again.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() {
  // EndPaint is paired only with a BeginPaint that gave a device context.
  if (m_hDC) ::EndPaint(m_hWnd, &m_ps);
}
