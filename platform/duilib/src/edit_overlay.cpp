/*
 * Runs the native edit window that lies over a CEditUI while it is being edited. Open creates it
 * from the owner's settings, and HandleMessage then copies each change by the user into the
 * owner's model and text and notifies the manager. Losing the focus posts WM_CLOSE, which destroys
 * the window; OnFinalMessage then clears the owner's pointer and deletes the object. It must
 * therefore live on the heap, and nobody may use it after DestroyWindow.
 */
#include "edit_overlay.h"

#include "duilib/edit.h"
#include "duilib/edit_window_class.h"
#include "duilib/paint_manager.h"
#include "win32/window.h"

namespace DuiLib {

namespace {
// COLORREF keeps red in the lowest byte and has no alpha: 0xFF112233 becomes 0x00332211.
COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }
}  // namespace

CEditWnd::~CEditWnd() {
  if (m_hBkBrush) DeleteObject(m_hBkBrush);
}

RECT CEditWnd::CalPos() const {
  RECT rc = m_pOwner->GetPos();
  RECT pad = m_pOwner->GetTextPadding();
  rc.left += pad.left;
  rc.top += pad.top;
  rc.right -= pad.right;
  rc.bottom -= pad.bottom;
  CPaintManagerUI* pm = m_pOwner->GetManager();
  TFontInfo* font = pm ? pm->GetFontInfo(m_pOwner->GetFont()) : nullptr;
  int h = font ? font->tm.tmHeight + 2 : 0;
  // Centres a box of font height plus 2 in the padded area. An area 30 high with a font of 16
  // gives a box of 18, moved down by 6.
  if (h > 0 && rc.bottom - rc.top > h) {
    rc.top += (rc.bottom - rc.top - h) / 2;
    rc.bottom = rc.top + h;
  }
  // Clipped by the ancestors: hidden ones or no overlap leave nothing.
  for (CControlUI* p = m_pOwner->GetParent(); p; p = p->GetParent()) {
    if (!p->IsVisible()) return RECT{0, 0, 0, 0};
    RECT clip;
    if (!rect_ops::Intersect(&clip, rc, p->GetClientPos())) return RECT{0, 0, 0, 0};
    rc = clip;
  }
  // Padding larger than the control would otherwise produce a negative size.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

bool CEditWnd::Open() {
  CPaintManagerUI* pm = m_pOwner->GetManager();
  if (!pm || !pm->GetPaintWindow()) return false;
  EnsureEditWindowClass();
  // WS_VISIBLE is left out, so the window appears only after font, limit and margins are set.
  DWORD style = WS_CHILD | ES_AUTOHSCROLL;
  UINT textStyle = m_pOwner->GetTextStyle();
  if (textStyle & DT_CENTER) style |= ES_CENTER;
  if (textStyle & DT_RIGHT) style |= ES_RIGHT;
  if (m_pOwner->IsPasswordMode()) style |= ES_PASSWORD;
  if (m_pOwner->IsNumberOnly()) style |= ES_NUMBER;
  if (m_pOwner->IsReadOnly()) style |= ES_READONLY;
  RECT rc = CalPos();
  std::wstring text = m_pOwner->GetText().str();
  if (!Create(pm->GetPaintWindow(), text.c_str(), style, 0, rc)) return false;
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pm->GetFont(m_pOwner->GetFont())), 0);
  ::SendMessageW(m_hWnd, EM_LIMITTEXT, m_pOwner->GetMaxChar(), 0);
  if (m_pOwner->IsPasswordMode()) ::SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, m_pOwner->GetPasswordChar(), 0);
  ::SendMessageW(m_hWnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  ::SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  ::SetFocus(m_hWnd);
  return true;
}

void CEditWnd::SetTextQuietly(const std::wstring& text) {
  // Setting the text makes the edit window report EN_CHANGE during the call; the flag makes
  // HandleMessage ignore it, so a change by the program sends no notification.
  m_bQuiet = true;
  ::SetWindowTextW(m_hWnd, text.c_str());
  ::SendMessageW(m_hWnd, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
  m_bQuiet = false;
}

LRESULT CEditWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_KILLFOCUS: {
      LRESULT r = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
      // Posted, not sent, so the window is not destroyed while the focus change is still being
      // processed.
      PostMessage(WM_CLOSE);
      return r;
    }
    case WM_CLOSE:
      ::DestroyWindow(m_hWnd);
      return 0;
    case WM_KEYDOWN:
      if (m_pOwner && wParam == VK_RETURN) {
        if (m_pOwner->GetManager()) m_pOwner->GetManager()->SendNotify(m_pOwner, DUI_MSGTYPE_RETURN);
        return 0;
      }
      if (m_pOwner && wParam == VK_TAB) {
        // The argument is true without Shift, for moving forward, and false with it.
        if (m_pOwner->GetManager()) m_pOwner->GetManager()->SetNextTabControl((::GetKeyState(VK_SHIFT) & 0x8000) == 0);
        return 0;
      }
      break;
    case OCM_COMMAND:
      if (m_pOwner && HIWORD(wParam) == EN_CHANGE && !m_bQuiet) {
        int n = ::GetWindowTextLengthW(m_hWnd);
        // One extra character makes room for the terminator that GetWindowTextW writes; the resize
        // below drops it again.
        std::wstring text(static_cast<size_t>(n) + 1, L'\0');
        ::GetWindowTextW(m_hWnd, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        m_pOwner->m_model.SetText(text);
        m_pOwner->m_sText = text;
        m_pOwner->Invalidate();
        if (m_pOwner->GetManager()) m_pOwner->GetManager()->SendNotify(m_pOwner, DUI_MSGTYPE_TEXTCHANGED);
      }
      return 0;
    case OCM_CTLCOLOREDIT:
    case OCM_CTLCOLORSTATIC: {
      if (!m_pOwner) return 0;
      CPaintManagerUI* pm = m_pOwner->GetManager();
      DWORD bk = m_pOwner->GetNativeEditBkColor();
      // Without a native colour the owner's background is used if its alpha is not zero, otherwise
      // white.
      if (bk == 0xFFFFFFFF || bk == 0) bk = (m_pOwner->GetBkColor() >> 24) ? m_pOwner->GetBkColor() : 0xFFFFFFFF;
      DWORD text = m_pOwner->GetNativeEditTextColor();
      if (text == 0) text = m_pOwner->GetTextColor();
      if (text == 0 && pm) text = pm->GetDefaultFontColor();
      if (bk == 0xFFFFFFFF && text == 0xFFFFFFFF) text = 0xFF000000;  // white on white cannot be read
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, ToColorRef(text));
      SetBkColor(dc, ToColorRef(bk));
      // The edit window paints with the brush after this call returns, so it is kept as a member
      // and replaced only when the colour changes.
      if (!m_hBkBrush || m_dwBrushColor != bk) {
        if (m_hBkBrush) DeleteObject(m_hBkBrush);
        m_hBkBrush = CreateSolidBrush(ToColorRef(bk));
        m_dwBrushColor = bk;
      }
      return reinterpret_cast<LRESULT>(m_hBkBrush);
    }
    default:
      break;
  }
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CEditWnd::OnFinalMessage(HWND) {
  // The owner is null if it was destroyed first and had detached itself.
  if (m_pOwner) {
    m_pOwner->m_pWindow = nullptr;
    m_pOwner->Invalidate();
  }
  delete this;
}

}  // namespace DuiLib
