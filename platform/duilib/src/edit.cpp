/*
 * Implements a single-line edit control that can work in two ways. On focus it tries to lay a
 * native edit window (CEditWnd) over itself; while m_pWindow is set, that window takes the typing
 * and shows the text. Without it, DoEvent turns mouse and key events into calls on m_model, which
 * holds text, caret and selection, and PaintText draws them. m_sText mirrors the model's text and
 * is updated before a change is announced. The setters pass most settings on to both the model and
 * an open window.
 */
#include "duilib/edit.h"

#include <algorithm>
#include <cwchar>

#include "duilib/paint_manager.h"
#include "duilib/edit_window_class.h"
#include "edit_overlay.h"
#include "win32/window.h"
#include "duilib/render_engine.h"
#include "button_state.h"
#include "state_image.h"
#include "text_colors.h"
#include "window_bridge.h"
#include "mouse_pass_on.h"
#include "font_height.h"

namespace DuiLib {

namespace {
constexpr WORD kCtrl = 0x0008;   // MK_CONTROL
constexpr WORD kShift = 0x0004;  // MK_SHIFT

// Measures in the manager's paint DC and puts the previous font back afterwards, so that other
// drawing on that DC is not affected. Empty text or a missing manager gives 0.
int TextWidth(CPaintManagerUI* pm, int font, const std::wstring& text) {
  if (!pm || text.empty()) return 0;
  HDC dc = pm->GetPaintDC();
  HGDIOBJ old = SelectObject(dc, pm->GetFont(font));
  SIZE sz{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  if (old) SelectObject(dc, old);
  return sz.cx;
}
}  // namespace

CEditUI::CEditUI()
    : m_uMaxChar(255),
      m_bReadOnly(false),
      m_bPasswordMode(false),
      m_bNumberOnly(false),
      m_cPasswordChar(L'*'),
      m_uButtonState(0),
      m_nScrollX(0),
      m_bSelecting(false),
      m_dwTipValueColor(0xFFBAC0C5),
      m_dwEditbkColor(0xFFFFFFFF),
      m_dwEditTextColor(0) {
  SetTextPadding(RECT{4, 3, 4, 3});
  // The model keeps its own limit, so it is given the starting value of 255 as well.
  m_model.SetLimit(m_uMaxChar);
}

// The window is detached before it is destroyed, because DestroyWindow delivers the final message
// during the call and OnFinalMessage uses the owner it still knows. There is no delete here:
// OnFinalMessage frees the CEditWnd object.
CEditUI::~CEditUI() {
  if (m_pWindow) {
    CEditWnd* w = m_pWindow;
    m_pWindow = nullptr;
    w->Detach();
    if (w->GetHWND()) ::DestroyWindow(w->GetHWND());
  }
}

// Calling this again with a window open changes nothing. False means that no native window is
// available, and the control then edits with its own key handling and painting.
bool CEditUI::OpenNativeEdit() {
  if (m_pWindow) return true;
  if (!m_pManager || !m_pManager->GetPaintWindow() || !bridge::HasWindows()) return false;
  auto* w = new CEditWnd(this);
  // Set before Open, which creates, shows and focuses the window, so that code reached during
  // those steps already finds m_pWindow filled.
  m_pWindow = w;
  if (!w->Open()) {
    m_pWindow = nullptr;
    delete w;
    return false;
  }
  Invalidate();
  return true;
}

void CEditUI::CloseNativeEdit() {
  if (!m_pWindow) return;
  // The handle is fetched first, and m_pWindow must not be used after DestroyWindow, as the object
  // has deleted itself by then.
  HWND hwnd = m_pWindow->GetHWND();
  if (hwnd) ::DestroyWindow(hwnd);  // its final message clears m_pWindow
}

CControlUI* CEditUI::CreateControl() { return new CEditUI(); }
LPCTSTR CEditUI::GetClass() const { return L"EditUI"; }

LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_EDIT) == 0) return static_cast<CEditUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

UINT CEditUI::GetControlFlags() const {
  if (!IsEnabled()) return 0;
  return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

void CEditUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Asks IsEnabled after the base call, so the decision rests on the resulting state and not on
  // the argument. A disabled control must not keep an open window that still accepts typing.
  if (!IsEnabled()) {
    m_uButtonState = 0;
    CloseNativeEdit();
  }
}

void CEditUI::SetText(LPCTSTR pstrText) {
  // The copy is needed because pstrText may point into m_sText, which is overwritten below.
  // SetText sends no text-changed notification, and SetTextQuietly keeps the native window from
  // causing one.
  std::wstring text = pstrText ? pstrText : L"";
  m_model.SetText(text);
  m_sText = text;
  m_nScrollX = 0;
  if (m_pWindow) m_pWindow->SetTextQuietly(text);
  Invalidate();
}

// Field, model and open window must agree on the limit. A window opened later reads it through
// GetMaxChar in CEditWnd::Open.
void CEditUI::SetMaxChar(UINT uMax) {
  m_uMaxChar = uMax;
  m_model.SetLimit(uMax);
  if (m_pWindow) ::SendMessageW(m_pWindow->GetHWND(), EM_LIMITTEXT, uMax, 0);
}
UINT CEditUI::GetMaxChar() const { return m_uMaxChar; }
void CEditUI::SetReadOnly(bool b) {
  if (m_bReadOnly == b) return;
  m_bReadOnly = b;
  m_model.SetReadOnly(b);
  if (m_pWindow) ::SendMessageW(m_pWindow->GetHWND(), EM_SETREADONLY, b, 0);
  Invalidate();
}
bool CEditUI::IsReadOnly() const { return m_bReadOnly; }
void CEditUI::SetPasswordMode(bool b) {
  if (m_bPasswordMode == b) return;
  m_bPasswordMode = b;
  // A character of 0 switches the masking of the native window off.
  if (m_pWindow) ::SendMessageW(m_pWindow->GetHWND(), EM_SETPASSWORDCHAR, b ? m_cPasswordChar : 0, 0);
  Invalidate();
}
bool CEditUI::IsPasswordMode() const { return m_bPasswordMode; }
void CEditUI::SetPasswordChar(TCHAR c) {
  if (m_cPasswordChar == c) return;
  m_cPasswordChar = c;
  // Sent only in password mode, since the message itself would turn masking on in a plain edit
  // window.
  if (m_pWindow && m_bPasswordMode) ::SendMessageW(m_pWindow->GetHWND(), EM_SETPASSWORDCHAR, c, 0);
  Invalidate();
}
TCHAR CEditUI::GetPasswordChar() const { return m_cPasswordChar; }
void CEditUI::SetNumberOnly(bool b) {
  m_bNumberOnly = b;
  m_model.SetNumberOnly(b);
}
bool CEditUI::IsNumberOnly() const { return m_bNumberOnly; }

LPCTSTR CEditUI::GetNormalImage() { return m_sNormalImage; }
void CEditUI::SetNormalImage(LPCTSTR s) {
  m_sNormalImage = s;
  Invalidate();
}
LPCTSTR CEditUI::GetHotImage() { return m_sHotImage; }
void CEditUI::SetHotImage(LPCTSTR s) {
  m_sHotImage = s;
  Invalidate();
}
LPCTSTR CEditUI::GetFocusedImage() { return m_sFocusedImage; }
void CEditUI::SetFocusedImage(LPCTSTR s) {
  m_sFocusedImage = s;
  Invalidate();
}
LPCTSTR CEditUI::GetDisabledImage() { return m_sDisabledImage; }
void CEditUI::SetDisabledImage(LPCTSTR s) {
  m_sDisabledImage = s;
  Invalidate();
}
// Both 0xFFFFFFFF and 0 count as "no colour set" when the background is painted here and in
// CEditWnd.
void CEditUI::SetNativeEditBkColor(DWORD c) { m_dwEditbkColor = c; }
DWORD CEditUI::GetNativeEditBkColor() const { return m_dwEditbkColor; }
void CEditUI::SetNativeEditTextColor(DWORD c) { m_dwEditTextColor = c; }
DWORD CEditUI::GetNativeEditTextColor() const { return m_dwEditTextColor; }
void CEditUI::SetTipValue(LPCTSTR s) { m_sTipValue = s; }
LPCTSTR CEditUI::GetTipValue() { return m_sTipValue; }
void CEditUI::SetTipValueColor(LPCTSTR s) { m_dwTipValueColor = ParseColor(s); }
DWORD CEditUI::GetTipValueColor() { return m_dwTipValueColor; }

void CEditUI::SetSel(long nStartChar, long nEndChar) {
  m_model.SetSel(static_cast<int>(nStartChar), static_cast<int>(nEndChar));
  Invalidate();
}
void CEditUI::SetSelAll() { SetSel(0, -1); }
// Unlike SetText, this goes through TextChanged and therefore notifies listeners.
void CEditUI::SetReplaceSel(LPCTSTR lpszReplace) {
  m_model.ReplaceSel(lpszReplace ? lpszReplace : L"");
  TextChanged();
}
void CEditUI::GetSel(long& nStartChar, long& nEndChar) const {
  nStartChar = m_model.SelStart();
  nEndChar = m_model.SelEnd();
}

void CEditUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  if (!IsVisible()) {
    // Focus is given up before the window is closed. If the focus change has already closed it,
    // CloseNativeEdit finds m_pWindow null and does nothing.
    if (m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
    CloseNativeEdit();
  }
}

void CEditUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  if (!IsVisible()) {
    if (m_pManager && m_pManager->GetFocus() == this) m_pManager->SetFocus(nullptr);
    CloseNativeEdit();
  }
}

void CEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CLabelUI::SetPos(rc, bNeedInvalidate);
  if (m_pWindow) {
    // CalPos reads the owner's position, so the base class has to store the new rectangle first.
    RECT r = m_pWindow->CalPos();
    ::SetWindowPos(m_pWindow->GetHWND(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

SIZE CEditUI::EstimateSize(SIZE szAvailable) {
  // Without a fixed height the control is as high as its font plus 6, the sum of the default top
  // and bottom padding: a font height of 16 gives 22.
  if (m_cxyFixed.cy == 0) {
    int h = FontHeight(m_pManager, GetFont());
    return SIZE{GetFixedWidth(), h + 6};
  }
  return CControlUI::EstimateSize(szAvailable);
}

std::wstring CEditUI::DisplayText() const {
  // One mask character stands for each character of the text, so caret and selection indexes fit
  // the masked and the plain string alike.
  if (m_bPasswordMode) return std::wstring(m_model.Text().size(), m_cPasswordChar);
  return m_model.Text();
}

// Brings m_sText in line with the model before the notification, so a handler that reads the text
// gets the new one.
void CEditUI::TextChanged() {
  m_sText = m_model.Text();
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

// Finds the character boundary nearest to the mouse by measuring ever longer prefixes. With
// characters 8 wide, x = 11 gives position 1 (distance 3 against 5), while x = 13 gives 2. Points
// left of the text give 0 and points beyond it the text length. The scroll offset is added because
// the text is drawn shifted by it.
int CEditUI::PositionFromPoint(POINT pt) {
  RECT pad = GetTextPadding();
  int x = pt.x - (m_rcItem.left + pad.left) + m_nScrollX;
  std::wstring shown = DisplayText();
  int best = 0, bestDist = x < 0 ? -x : x;
  for (size_t i = 1; i <= shown.size(); ++i) {
    int w = TextWidth(m_pManager, m_iFont, shown.substr(0, i));
    int d = std::abs(w - x);
    if (d < bestDist) {
      best = static_cast<int>(i);
      bestDist = d;
    }
    // Prefixes only get wider from here on, so no later boundary can be closer.
    if (w > x) break;
  }
  return best;
}

// True means the event is used up, even if the model did not accept the character; only a disabled
// control lets it pass on.
bool CEditUI::HandleChar(TEventUI& event) {
  if (!IsEnabled()) return false;
  wchar_t ch = event.chKey;
  if (ch < 0x20) return true;  // control characters come as key-downs
  if (m_model.Type(ch)) TextChanged();
  return true;
}

// Returns false for keys it does not know, which DoEvent then hands to the label.
bool CEditUI::HandleKey(TEventUI& event) {
  bool ctrl = (event.wKeyState & kCtrl) != 0;
  bool shift = (event.wKeyState & kShift) != 0;
  switch (event.chKey) {
    case VK_LEFT:
      m_model.MoveLeft(shift, ctrl);
      break;
    case VK_RIGHT:
      m_model.MoveRight(shift, ctrl);
      break;
    case VK_HOME:
      m_model.MoveHome(shift);
      break;
    case VK_END:
      m_model.MoveEnd(shift);
      break;
    case VK_BACK:
      if (m_model.Backspace()) TextChanged();
      break;
    case VK_DELETE:
      if (m_model.Delete()) TextChanged();
      break;
    default:
      if (ctrl && (event.chKey == L'A' || event.chKey == L'a')) {
        m_model.SelectAll();
      } else if (ctrl && (event.chKey == L'C' || event.chKey == L'c')) {
        // Copy and cut are blocked in password mode, so the hidden text does not reach the
        // clipboard; pasting stays possible.
        if (!m_bPasswordMode) m_model.Copy();
      } else if (ctrl && (event.chKey == L'X' || event.chKey == L'x')) {
        if (!m_bPasswordMode && m_model.Cut()) TextChanged();
      } else if (ctrl && (event.chKey == L'V' || event.chKey == L'v')) {
        if (m_model.Paste()) TextChanged();
      } else {
        return false;
      }
      break;
  }
  // Caret and selection moves do not pass through TextChanged, so the repaint is requested here.
  Invalidate();
  return true;
}

void CEditUI::DoEvent(TEventUI& event) {
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CLabelUI::DoEvent(event); })) return;
  // A case that returns has finished the event; one that breaks passes it on to CLabelUI below.
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (IsEnabled()) {
        bridge::ShowCursor(IDC_IBEAM);
        return;
      }
      break;
    case UIEVENT_SETFOCUS:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_FOCUSED;
        // Selects everything in the model for the case that no native window opens; CEditWnd::Open
        // does the same in its own window.
        m_model.SelectAll();
        OpenNativeEdit();
        Invalidate();
      }
      CLabelUI::DoEvent(event);
      return;
    // The native window is not closed here: it closes itself when it loses the keyboard focus.
    // Selection and scrolling are reset, so the text is shown from its start again.
    case UIEVENT_KILLFOCUS:
      m_uButtonState &= ~UISTATE_FOCUSED;
      m_bSelecting = false;
      m_model.SetSel(-1, 0);
      m_nScrollX = 0;
      Invalidate();
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_RBUTTONDOWN:
      if (!IsEnabled()) return;
      // The native window closes when the keyboard focus leaves it, while this control may still
      // be the focused one in the manager. A click then opens it again.
      if (IsFocused() && !m_pWindow) OpenNativeEdit();
      if (m_pWindow) {
        if (event.Type != UIEVENT_RBUTTONDOWN) ::SendMessageW(m_pWindow->GetHWND(), EM_SETSEL, 0, -1);
        return;
      }
      if (m_pManager) m_pManager->ReleaseCapture();
      if (event.Type == UIEVENT_DBLCLICK) {
        m_model.SelectAll();
      } else if (event.Type == UIEVENT_BUTTONDOWN) {
        m_model.SetCaret(PositionFromPoint(event.ptMouse), (event.wKeyState & kShift) != 0);
        // From here until the button is released, mouse moves extend the selection from the
        // clicked position.
        m_bSelecting = true;
      }
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bSelecting) {
        m_model.SetCaret(PositionFromPoint(event.ptMouse), true);
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      m_bSelecting = false;
      return;
    case UIEVENT_CONTEXTMENU:
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) button_state::SetHot(*this, m_uButtonState, event.Type == UIEVENT_MOUSEENTER);
      return;
    case UIEVENT_CHAR:
      if (m_pWindow) return;  // the native window takes the typing
      if (HandleChar(event)) return;
      break;
    case UIEVENT_KEYDOWN:
      if (IsEnabled() && IsFocused() && !m_pWindow) {
        // Enter is announced here and then still goes to the label, because HandleKey does not
        // know it. With a native window open, CEditWnd sends this notification instead.
        if (event.chKey == VK_RETURN && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
        if (HandleKey(event)) return;
      }
      break;
    // wParam carries an edit message such as WM_CUT or WM_PASTE, which can be forwarded to the
    // native window as it is.
    case UIEVENT_COMMAND:
      if (m_pWindow) {
        ::SendMessageW(m_pWindow->GetHWND(), static_cast<UINT>(event.wParam), 0, 0);
        return;
      }
      if (IsEnabled()) {
        // WM_CLEAR requires a selection, because m_model.Delete also serves the Delete key. Only a
        // real change leads to a notification.
        bool changed = false;
        if (event.wParam == WM_CUT && !m_bPasswordMode)
          changed = m_model.Cut();
        else if (event.wParam == WM_COPY && !m_bPasswordMode)
          m_model.Copy();
        else if (event.wParam == WM_PASTE)
          changed = m_model.Paste();
        else if (event.wParam == WM_CLEAR)
          changed = m_model.HasSelection() && m_model.Delete();
        if (changed) TextChanged();
        return;
      }
      break;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

// Names are compared without regard to case, and unknown ones go to the label. Only the first
// character of "passwordchar" counts, and "maxchar" is read as decimal, so text without leading
// digits gives 0.
void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"readonly"))
    SetReadOnly(ParseBool(pstrValue));
  else if (is(L"numberonly"))
    SetNumberOnly(ParseBool(pstrValue));
  else if (is(L"password"))
    SetPasswordMode(ParseBool(pstrValue));
  else if (is(L"passwordchar"))
    SetPasswordChar(*pstrValue);
  else if (is(L"maxchar"))
    SetMaxChar(static_cast<UINT>(std::wcstoul(pstrValue, nullptr, 10)));
  else if (is(L"normalimage"))
    SetNormalImage(pstrValue);
  else if (is(L"hotimage"))
    SetHotImage(pstrValue);
  else if (is(L"focusedimage"))
    SetFocusedImage(pstrValue);
  else if (is(L"disabledimage"))
    SetDisabledImage(pstrValue);
  else if (is(L"tipvalue"))
    SetTipValue(pstrValue);
  else if (is(L"tipvaluecolor"))
    SetTipValueColor(pstrValue);
  else if (is(L"nativetextcolor"))
    SetNativeEditTextColor(ParseColor(pstrValue));
  else if (is(L"nativebkcolor"))
    SetNativeEditBkColor(ParseColor(pstrValue));
  else
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CEditUI::PaintBkColor(HDC hDC) {
  CLabelUI::PaintBkColor(hDC);
  if (IsFocused() && m_dwEditbkColor != 0xFFFFFFFF && m_dwEditbkColor != 0) {
    // The alpha byte is forced to opaque, so a colour given as 0x00FFEE00 is drawn as 0xFFFFEE00.
    CRenderEngine::DrawColor(hDC, rect_ops::Inset(m_rcItem, GetTextPadding()), m_dwEditbkColor | 0xFF000000);
  }
}

void CEditUI::PaintStatusImage(HDC hDC) {
  // Has to come before the table below, which reads the flags in m_uButtonState.
  button_state::FollowFocusAndEnabled(*this, m_uButtonState);
  state_image::Draw(*this, hDC,
                    {{(m_uButtonState & UISTATE_DISABLED) != 0, &m_sDisabledImage},
                     {(m_uButtonState & UISTATE_FOCUSED) != 0, &m_sFocusedImage},
                     {(m_uButtonState & UISTATE_HOT) != 0, &m_sHotImage}},
                    m_sNormalImage);
}

void CEditUI::PaintText(HDC hDC) {
  if (!m_pManager) return;
  TakeDefaultTextColors(*m_pManager, m_dwTextColor, m_dwDisabledTextColor);
  RECT rc = rect_ops::Inset(m_rcItem, GetTextPadding());
  UINT style = (m_uTextStyle | DT_SINGLELINE) & ~(DT_WORDBREAK);
  if (m_pWindow) return;  // the native window shows the text meanwhile
  const std::wstring& text = m_model.Text();
  bool focused = IsFocused() && IsEnabled();
  // The tip replaces the text only while the control is not being edited. Text equal to the tip is
  // also drawn as a tip, in the tip colour; empty text without a tip draws nothing.
  if (!focused && (text.empty() || (!m_sTipValue.IsEmpty() && m_sTipValue.str() == text))) {
    if (!m_sTipValue.IsEmpty()) {
      DWORD c = IsEnabled() ? m_dwTipValueColor : m_dwDisabledTextColor;
      CRenderEngine::DrawText(hDC, m_pManager, rc, m_sTipValue, c, m_iFont, style);
    }
    return;
  }
  std::wstring shown = DisplayText();
  DWORD color = !IsEnabled() ? m_dwDisabledTextColor : (focused && m_dwEditTextColor ? m_dwEditTextColor : m_dwTextColor);
  if (!focused) {
    CRenderEngine::DrawText(hDC, m_pManager, rc, shown.c_str(), color, m_iFont, style);
    return;
  }
  // Editing: left-aligned, scrolled so that the caret stays in view.
  int width = rc.right - rc.left;
  int caretX = TextWidth(m_pManager, m_iFont, shown.substr(0, static_cast<size_t>(m_model.Caret())));
  // Scrolls just far enough to keep the caret visible. With width 100 and caretX 130 the offset
  // becomes 31, which puts the caret in the last column, 99; if the caret then moves back to 20,
  // the offset becomes 20. PositionFromPoint uses the stored offset later.
  if (caretX - m_nScrollX > width - 1) m_nScrollX = caretX - width + 1;
  if (caretX - m_nScrollX < 0) m_nScrollX = caretX;
  if (m_nScrollX < 0) m_nScrollX = 0;
  CRenderClip clip;
  // Scrolled text starts left of rc and may run past its right edge, so drawing is limited to rc.
  CRenderClip::GenerateClip(hDC, rc, clip);
  int x0 = rc.left - m_nScrollX;
  if (m_model.HasSelection()) {
    int s = TextWidth(m_pManager, m_iFont, shown.substr(0, static_cast<size_t>(m_model.SelStart())));
    int e = TextWidth(m_pManager, m_iFont, shown.substr(0, static_cast<size_t>(m_model.SelEnd())));
    // Drawn before the text, which would otherwise be covered.
    CRenderEngine::DrawColor(hDC, RECT{x0 + s, rc.top, x0 + e, rc.bottom}, m_pManager->GetDefaultSelectedBkColor());
  }
  // The right edge lies far outside, so the text layout does not cut the text; the clip does that.
  RECT textRc{x0, rc.top, rc.right + std::max(0, m_nScrollX) + 9999, rc.bottom};
  // Centre and right alignment are dropped, because caret and selection are measured from the left
  // edge x0.
  UINT editStyle = (style & ~(DT_CENTER | DT_RIGHT | DT_END_ELLIPSIS)) | DT_LEFT;
  CRenderEngine::DrawText(hDC, m_pManager, textRc, shown.c_str(), color, m_iFont, editStyle);
  TFontInfo* font = m_pManager->GetFontInfo(m_iFont);
  int fh = font ? font->tm.tmHeight : rc.bottom - rc.top;
  // Centres the caret vertically: height 20 and font height 16 give an offset of 2. A font taller
  // than the field starts at the top.
  int top = rc.top + std::max<LONG>(0, (rc.bottom - rc.top - fh) / 2);
  int cx = x0 + caretX;
  CRenderEngine::DrawColor(hDC, RECT{cx, top, cx + 1, std::min<LONG>(rc.bottom, top + fh)}, color | 0xFF000000);
}

}  // namespace DuiLib
