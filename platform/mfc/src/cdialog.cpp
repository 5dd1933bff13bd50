// CDialog: creation from a registered template, WM_INITDIALOG, the modal
// loop (GetMessage, PreTranslateMessage, TranslateMessage, DispatchMessage
// until EndDialog) and the dialog's default handling of its messages.
#include "mfc/cdialog.h"

#include <cstdio>
#include <optional>

#include "mfc/cwinapp.h"
#include "pretranslate.h"

namespace mfc {
std::optional<DialogTemplate> FindDialogTemplate(UINT id);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOKCommand)
ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
END_MESSAGE_MAP()

namespace {

// Looks at direct children only and tests each control's own style bits. IsWindowVisible would
// fail here while the dialog itself is still hidden, as it is during CreateFromTemplate.
HWND FirstTabStop(HWND dialog) {
  for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(c, GWL_STYLE));
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
  }
  return nullptr;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

// Makes the window hidden, adds the controls, runs WM_INITDIALOG and only then shows it, so
// OnInitDialog finds its controls and the user sees a finished dialog. Returns false also when the
// window was destroyed along the way.
bool CDialog::CreateFromTemplate(HWND parent) {
  const std::optional<mfc::DialogTemplate> t = mfc::FindDialogTemplate(m_nIDHelp);
  if (!t) {
    std::fprintf(stderr, "dialog: template %u is not registered\n", m_nIDHelp);
    return false;
  }
  const POINT pos = mfc::DialogUnitsToPixels(*t, t->x, t->y);
  const POINT size = mfc::DialogUnitsToPixels(*t, t->cx, t->cy);
  // The hook covers only the dialog's own window, so that its first messages reach this object; it
  // is ended before the controls are made.
  HookCreation();
  HWND h = ::CreateWindowExW(t->exStyle, WindowClassName(), t->title.c_str(), t->style & ~WS_VISIBLE, pos.x, pos.y,
                             size.x, size.y, parent, nullptr, AfxGetInstanceHandle(), nullptr);
  UnhookCreation();
  if (!h) {
    std::fprintf(stderr, "dialog: the window of template %u could not be made\n", m_nIDHelp);
    return false;
  }
  // A control that cannot be made is reported and skipped; the dialog still opens without it.
  for (const mfc::DialogControl& c : t->controls) {
    const POINT cp = mfc::DialogUnitsToPixels(*t, c.x, c.y);
    const POINT cs = mfc::DialogUnitsToPixels(*t, c.cx, c.cy);
    if (!::CreateWindowExW(0, c.className.c_str(), c.text.c_str(), c.style | WS_CHILD, cp.x, cp.y, cs.x, cs.y, h,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), AfxGetInstanceHandle(), nullptr))
      std::fprintf(stderr, "dialog: control %d of template %u could not be made\n", c.id, m_nIDHelp);
  }
  HWND first = FirstTabStop(h);
  // A nonzero answer, from OnInitDialog, asks for the default focus; zero means the handler has
  // set the focus itself.
  const LRESULT setFocus = ::SendMessageW(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
  if (!::IsWindow(h)) return false;
  if (t->style & WS_VISIBLE) ::ShowWindow(h, SW_SHOWNORMAL);
  if (setFocus) {
    // Searched again, because OnInitDialog may have hidden, disabled or removed the control found
    // before.
    first = FirstTabStop(h);
    ::SetFocus(first ? first : h);
  }
  return ::IsWindow(h) != FALSE;
}

INT_PTR CDialog::DoModal() {
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!parent) {
    CWnd* main = AfxGetMainWnd();
    if (main && main != this && main->m_hWnd) parent = main->m_hWnd;
  }
  // Remembers whether this call disables the parent, so that a parent already disabled by someone
  // else is not enabled at the end.
  const bool disabledParent = parent && ::IsWindowEnabled(parent);
  if (disabledParent) ::EnableWindow(parent, FALSE);
  // Both are set before creation because OnInitDialog may already call EndDialog. With
  // EndDialog(IDOK) there, continueModal_ is false on return, the loop is never entered and IDOK
  // is the result.
  result_ = -1;
  continueModal_ = true;
  if (!CreateFromTemplate(parent)) {
    continueModal_ = false;
    if (disabledParent) ::EnableWindow(parent, TRUE);
    if (m_hWnd) ::DestroyWindow(m_hWnd);
    return -1;
  }
  CWinThread* thread = AfxGetThread();
  while (continueModal_ && m_hWnd && ::IsWindow(m_hWnd)) {
    MSG msg{};
    const BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
    // 0 is WM_QUIT and -1 an error. The loop has consumed the quit message, so it is posted again
    // with its exit code, or the outer pump would go on running.
    if (r <= 0) {
      if (r == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop outside
      result_ = -1;
      break;
    }
    const BOOL taken = thread ? thread->PreTranslateMessage(&msg) : mfc::detail::WalkPreTranslateTree(&msg);
    if (!taken) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  continueModal_ = false;
  if (m_hWnd)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  // The parent is enabled before the dialog is destroyed; otherwise the system would find it
  // disabled when choosing the next active window and could activate another program's.
  if (disabledParent) ::EnableWindow(parent, TRUE);
  if (parent && ::IsWindow(parent)) ::SetActiveWindow(parent);
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  return result_;
}

// Only stores the result and stops the loop; DoModal hides and destroys the window. GetMessageW
// may be blocking, so WM_NULL is posted to wake it and have the condition tested again.
void CDialog::EndDialog(int result) {
  result_ = result;
  continueModal_ = false;
  if (m_hWnd) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // lets the loop see it
}

BOOL CDialog::OnInitDialog() { return TRUE; }
void CDialog::OnOK() { EndDialog(IDOK); }
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// IsDialogMessageW provides the Tab, arrow, Enter and Escape handling, and a message it takes must
// not be dispatched again.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (!msg) return FALSE;
  const bool key = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
  const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST;
  if (!key && !mouse) return FALSE;
  return ::IsDialogMessageW(m_hWnd, msg);
}

BOOL CDialog::OnCmdMsg(UINT id, int code) {
  if (CWnd::OnCmdMsg(id, code)) return TRUE;
  // Commands the dialog does not handle go on to the application.
  CWinApp* app = AfxGetApp();
  return app ? app->OnCmdMsg(id, code) : FALSE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Closing becomes a Cancel command, so it takes the same path as the button, through OnCancel.
    // Passing it to DefWindowProcW would destroy the window without EndDialog.
    case WM_CLOSE:
      ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
      return 0;
    case WM_ERASEBKGND: {
      RECT rc{};
      ::GetClientRect(m_hWnd, &rc);
      ::FillRect(reinterpret_cast<HDC>(wParam), &rc, ::GetSysColorBrush(COLOR_3DFACE));
      return 1;
    }
    case WM_ACTIVATE:
      // On deactivation the focused control is kept, so that the focus can return to it later.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND f = ::GetFocus();
        if (f && ::IsChild(m_hWnd, f)) lastFocus_ = f;
        return 0;
      }
      [[fallthrough]];
    case WM_SETFOCUS: {
      HWND f = ::GetFocus();
      if (f && ::IsChild(m_hWnd, f)) return 0;  // the focus is already inside
      // The kept handle may have gone stale meanwhile, so it is used only if it is still a child
      // of this dialog; otherwise the first tab stop gets the focus.
      HWND to = lastFocus_ && ::IsWindow(lastFocus_) && ::IsChild(m_hWnd, lastFocus_) ? lastFocus_ : FirstTabStop(m_hWnd);
      if (to) ::SetFocus(to);
      return 0;
    }
    default:
      return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
  }
}
