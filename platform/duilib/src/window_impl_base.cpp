/*
 * Base for windows whose content is built from a skin file. HandleMessage routes each window
 * message to a virtual handler, then to HandleCustomMessage, then to the paint manager m_pm, and
 * last to CWindowWnd, stopping at the first that reports it handled. OnCreate builds the control
 * tree and registers this object as message filter and notifier, and OnFinalMessage takes those
 * registrations back. Most handlers are empty hooks for derived classes that leave the message
 * unhandled, so the rest of the chain still runs.
 */
#include "duilib/window_impl_base.h"

#include "duilib/control.h"
#include "win32/window.h"

namespace DuiLib {

WindowImplBase::WindowImplBase() = default;
WindowImplBase::~WindowImplBase() = default;

// Reached from the window procedure at WM_NCDESTROY, when the window is finished. The paint
// manager must not keep pointers to this object or running timers after that.
void WindowImplBase::OnFinalMessage(HWND) {
  m_pm.RemovePreMessageFilter(this);
  m_pm.RemoveNotifier(this);
  m_pm.RemoveAllTimers();
}

// A click goes to OnClick first and then also to NotifyPump, so a handler in both places runs
// twice for one click.
void WindowImplBase::Notify(TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
  NotifyPump(msg);
}

void WindowImplBase::OnClick(TNotifyUI&) {}

UINT WindowImplBase::GetClassStyle() const { return CS_DBLCLKS; }
CControlUI* WindowImplBase::CreateControl(LPCTSTR) { return nullptr; }
LPCTSTR WindowImplBase::QueryControlText(LPCTSTR, LPCTSTR) { return nullptr; }

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

// The manager needs the window handle before the builder uses it, and the tree is attached before
// InitWindow so that derived code can work with its controls. If the skin yields no root, the
// method logs it and still returns 0, which lets window creation succeed; the notifier and
// InitWindow are then skipped.
LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = TRUE;
  m_pm.Init(m_hWnd);
  m_pm.AddPreMessageFilter(this);
  // Folder and file name are simply joined, so the folder has to bring its own trailing separator.
  CDuiString skin = GetSkinFolder() + GetSkinFile();
  CDialogBuilder builder;
  CControlUI* root = builder.Create(skin.GetData(), nullptr, this, &m_pm);
  if (!root) {
    CPaintManagerUI::Log(std::wstring(L"window '") + GetWindowClassName() + L"': the skin '" + skin.str() +
                         L"' gave no controls; the window stays empty");
    return 0;
  }
  m_pm.AttachDialog(root);
  m_pm.AddNotifier(this);
  InitWindow();
  return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  SIZE round = m_pm.GetRoundCorner();
  // Only a non-child window with a corner size set gets a rounded region, rebuilt on each size
  // change because a region does not follow the window's size.
  if ((round.cx || round.cy) && !(::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD)) {
    RECT rc{};
    ::GetWindowRect(m_hWnd, &rc);
    // The right and bottom edges of a region are exclusive, hence the + 1: a 200 by 100 window
    // passes 201 and 101. SetWindowRgn takes ownership of the region, so it is not deleted here.
    HRGN rgn = CreateRoundRectRgn(0, 0, rc.right - rc.left + 1, rc.bottom - rc.top + 1, round.cx, round.cy);
    ::SetWindowRgn(m_hWnd, rgn, TRUE);
  }
  bHandled = FALSE;
  return 0;
}

// Lets the user drag a top-level window by its skinned caption. The point arrives in screen
// coordinates and is converted to client coordinates first; child windows leave the test to the
// rest of the chain.
LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  bHandled = FALSE;
  if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) return 0;
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ::ScreenToClient(m_hWnd, &pt);
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  RECT caption = m_pm.GetCaptionRect();
  // The caption's left and right are insets from the client edges, while top and bottom are plain
  // coordinates. With a caption of {0, 0, 100, 30} and a client width of 400, the area covers x 0
  // to 299 and y 0 to 29.
  if (caption.bottom > 0 && pt.x >= client.left + caption.left && pt.x < client.right - caption.right &&
      pt.y >= caption.top && pt.y < caption.bottom) {
    CControlUI* c = m_pm.FindControl(pt);
    // Buttons, options, edits and the like in the caption stay clickable.
    if (!c || (!c->GetInterface(DUI_CTR_BUTTON) && !c->GetInterface(DUI_CTR_OPTION) &&
               !c->GetInterface(DUI_CTR_EDIT) && !c->GetInterface(DUI_CTR_COMBO) &&
               !c->GetInterface(DUI_CTR_RICHEDIT))) {
      bHandled = TRUE;
      return HTCAPTION;
    }
  }
  // Everything outside the draggable area counts as client, so the default procedure never gets to
  // report borders or a system caption for a top-level window.
  bHandled = TRUE;
  return HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
  auto* info = reinterpret_cast<LPMINMAXINFO>(lParam);
  SIZE minSize = m_pm.GetMinInfo(), maxSize = m_pm.GetMaxInfo();
  // A limit of zero means none is set and keeps the value the system filled in; width and height
  // are judged separately.
  if (info) {
    if (minSize.cx > 0) info->ptMinTrackSize.x = minSize.cx;
    if (minSize.cy > 0) info->ptMinTrackSize.y = minSize.cy;
    if (maxSize.cx > 0) info->ptMaxTrackSize.x = maxSize.cx;
    if (maxSize.cy > 0) info->ptMaxTrackSize.y = maxSize.cy;
  }
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}
LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  // Starts as TRUE, so an overriding handler that does not touch the flag ends the chain with its
  // own result.
  BOOL bHandled = TRUE;
  switch (uMsg) {
    case WM_CREATE:
      lRes = OnCreate(uMsg, wParam, lParam, bHandled);
      break;
    case WM_CLOSE:
      lRes = OnClose(uMsg, wParam, lParam, bHandled);
      break;
    case WM_DESTROY:
      lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SIZE:
      lRes = OnSize(uMsg, wParam, lParam, bHandled);
      break;
    case WM_NCHITTEST:
      lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
      break;
    case WM_GETMINMAXINFO:
      lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KEYDOWN:
      lRes = OnKeyDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_KILLFOCUS:
      lRes = OnKillFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SETFOCUS:
      lRes = OnSetFocus(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEMOVE:
      lRes = OnMouseMove(uMsg, wParam, lParam, bHandled);
      break;
    case WM_MOUSEWHEEL:
      lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONDOWN:
      lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled);
      break;
    case WM_LBUTTONUP:
      lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled);
      break;
    case WM_CHAR:
      lRes = OnChar(uMsg, wParam, lParam, bHandled);
      break;
    case WM_SYSCOMMAND:
      lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
      break;
    default:
      bHandled = FALSE;
      break;
  }
  if (bHandled) return lRes;
  // The flag is FALSE on entry here, so a custom handler has to set it to TRUE to stop the message
  // from going on to the paint manager.
  lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
  if (bHandled) return lRes;
  if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
