/*
 * A push button built on the label: it turns mouse and keyboard events into a click notification
 * and paints its text, background and images by state. DoEvent keeps the hot, pushed and captured
 * bits in m_uButtonState and the paint methods read them, while the focused and disabled bits are
 * brought up to date in PaintStatusImage. A press sets the captured bit, moves then switch the
 * pushed bit, and a release inside the button calls Activate, which sends the click. A state
 * colour of 0 counts as not set and lets the next choice apply.
 */
#include "duilib/button.h"

#include "button_state.h"
#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "font_height.h"
#include "mouse_pass_on.h"
#include "state_image.h"
#include "text_colors.h"
#include "window_bridge.h"

namespace DuiLib {

CButtonUI::CButtonUI()
    : m_uButtonState(0),
      m_dwHotBkColor(0),
      m_dwPushedBkColor(0),
      m_dwHotTextColor(0),
      m_dwPushedTextColor(0),
      m_dwFocusedTextColor(0) {
  // In GDI, DT_VCENTER takes effect only together with DT_SINGLELINE, so a style without the
  // latter also loses the vertical centring.
  m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}

CControlUI* CButtonUI::CreateControl() { return new CButtonUI(); }
LPCTSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

// The result is an untyped pointer, so the caller must cast it back to exactly CButtonUI*.
LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_BUTTON) == 0) return static_cast<CButtonUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

UINT CButtonUI::GetControlFlags() const { return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0); }

// Both the mouse and the keyboard path end here. When the base class refuses, no click is sent;
// without a manager the call still returns true.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}

void CButtonUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Zeroing the whole word also drops a press in progress: with the captured bit gone, the later
  // release no longer reaches Activate.
  if (!IsEnabled()) m_uButtonState = 0;
}

void CButtonUI::DoEvent(TEventUI& event) {
  // When the helper returns true the event is finished and none of the cases below run.
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CLabelUI::DoEvent(event); })) return;
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CLabelUI::DoEvent(event);
      // Focus affects both the text colour and the status image, so gaining and losing it each
      // need a repaint.
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      // The key clicks on its way down, without passing through the pushed state. Other keys, or
      // any key on a disabled button, go to the label's handler.
      if (IsKeyboardEnabled() && IsEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
        Activate();
        return;
      }
      break;
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (rect_ops::Contains(m_rcItem, event.ptMouse) && IsEnabled()) {
        // The two bits part ways during a drag: captured lasts until the release, pushed tells
        // whether the pointer is inside. The second press of a double click arrives as DBLCLICK
        // and counts as a press here, so its release clicks as well.
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // Moves matter only after a press that began in this button; dragging in with the mouse
      // button already held does not push it.
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (rect_ops::Contains(m_rcItem, event.ptMouse))
          m_uButtonState |= UISTATE_PUSHED;
        else
          m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Cleared before Activate, so that code handling the click finds the button released. A
        // release outside ends the press without a click.
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (rect_ops::Contains(m_rcItem, event.ptMouse)) Activate();
      }
      return;
    case UIEVENT_CONTEXTMENU:
      if (IsContextMenuUsed() && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MENU, event.wParam, event.lParam);
      return;
    case UIEVENT_MOUSEENTER:
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) button_state::SetHot(*this, m_uButtonState, event.Type == UIEVENT_MOUSEENTER);
      return;
    case UIEVENT_SETCURSOR:
      bridge::ShowCursor(IDC_HAND);
      return;
    default:
      break;
  }
  CLabelUI::DoEvent(event);
}

LPCTSTR CButtonUI::GetNormalImage() { return m_sNormalImage; }
void CButtonUI::SetNormalImage(LPCTSTR s) {
  m_sNormalImage = s;
  Invalidate();
}
LPCTSTR CButtonUI::GetHotImage() { return m_sHotImage; }
void CButtonUI::SetHotImage(LPCTSTR s) {
  m_sHotImage = s;
  Invalidate();
}
LPCTSTR CButtonUI::GetPushedImage() { return m_sPushedImage; }
void CButtonUI::SetPushedImage(LPCTSTR s) {
  m_sPushedImage = s;
  Invalidate();
}
LPCTSTR CButtonUI::GetFocusedImage() { return m_sFocusedImage; }
void CButtonUI::SetFocusedImage(LPCTSTR s) {
  m_sFocusedImage = s;
  Invalidate();
}
LPCTSTR CButtonUI::GetDisabledImage() { return m_sDisabledImage; }
void CButtonUI::SetDisabledImage(LPCTSTR s) {
  m_sDisabledImage = s;
  Invalidate();
}
LPCTSTR CButtonUI::GetHotForeImage() { return m_sHotForeImage; }
void CButtonUI::SetHotForeImage(LPCTSTR s) {
  m_sHotForeImage = s;
  Invalidate();
}
// The state colours are only stored and show with the next repaint, whereas the image setters
// above ask for one.
void CButtonUI::SetHotBkColor(DWORD c) { m_dwHotBkColor = c; }
DWORD CButtonUI::GetHotBkColor() const { return m_dwHotBkColor; }
void CButtonUI::SetPushedBkColor(DWORD c) { m_dwPushedBkColor = c; }
DWORD CButtonUI::GetPushedBkColor() const { return m_dwPushedBkColor; }
void CButtonUI::SetHotTextColor(DWORD c) { m_dwHotTextColor = c; }
DWORD CButtonUI::GetHotTextColor() const { return m_dwHotTextColor; }
void CButtonUI::SetPushedTextColor(DWORD c) { m_dwPushedTextColor = c; }
DWORD CButtonUI::GetPushedTextColor() const { return m_dwPushedTextColor; }
void CButtonUI::SetFocusedTextColor(DWORD c) { m_dwFocusedTextColor = c; }
DWORD CButtonUI::GetFocusedTextColor() const { return m_dwFocusedTextColor; }

SIZE CButtonUI::EstimateSize(SIZE szAvailable) {
  // The measured width replaces whatever fixed width was set and is taken anew on each call, so a
  // changed text or font counts at the next estimate.
  if (m_bAutoCalcWidth && m_pManager)
    m_cxyFixed.cx = m_pManager->GetDPIObj()->ScaleBack(MeasureTextWidth(szAvailable));
  // A fixed height of 0 means none was set. The height then follows the font: a font height of 16
  // gives 24.
  if (m_cxyFixed.cy == 0) {
    int h = FontHeight(m_pManager, GetFont());
    return SIZE{GetFixedWidth(), h + 8};
  }
  return CControlUI::EstimateSize(szAvailable);
}

void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"normalimage"))
    SetNormalImage(pstrValue);
  else if (is(L"hotimage"))
    SetHotImage(pstrValue);
  else if (is(L"pushedimage"))
    SetPushedImage(pstrValue);
  else if (is(L"focusedimage"))
    SetFocusedImage(pstrValue);
  else if (is(L"disabledimage"))
    SetDisabledImage(pstrValue);
  else if (is(L"hotforeimage"))
    SetHotForeImage(pstrValue);
  else if (is(L"pushedforeimage"))
    m_sPushedForeImage = pstrValue;
  else if (is(L"hotbkcolor"))
    SetHotBkColor(ParseColor(pstrValue));
  else if (is(L"pushedbkcolor"))
    SetPushedBkColor(ParseColor(pstrValue));
  else if (is(L"hottextcolor"))
    SetHotTextColor(ParseColor(pstrValue));
  else if (is(L"pushedtextcolor"))
    SetPushedTextColor(ParseColor(pstrValue));
  else if (is(L"focusedtextcolor"))
    SetFocusedTextColor(ParseColor(pstrValue));
  else
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CButtonUI::PaintText(HDC hDC) {
  if (!m_pManager) return;
  // Has to run before the colours are read below, as it is handed both members.
  TakeDefaultTextColors(*m_pManager, m_dwTextColor, m_dwDisabledTextColor);
  if (m_sText.IsEmpty()) return;
  // The first match wins. A button that is pushed and hot, with a pushed colour of 0 and a hot
  // colour set, is drawn in the hot colour.
  DWORD color = m_dwTextColor;
  if (!IsEnabled())
    color = m_dwDisabledTextColor;
  else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor)
    color = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor)
    color = m_dwHotTextColor;
  else if (IsFocused() && m_dwFocusedTextColor)
    color = m_dwFocusedTextColor;
  RECT rc = rect_ops::Inset(m_rcItem, GetTextPadding());
  if (m_bShowHtml) {
    int links = 0;
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText, color, nullptr, nullptr, links, m_uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, color, m_iFont, m_uTextStyle);
  }
}

void CButtonUI::PaintBkColor(HDC hDC) {
  // Tested before hot because a button held down under the pointer normally carries both bits.
  if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor) {
    CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwPushedBkColor);
    return;
  }
  if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor) {
    CRenderEngine::DrawColor(hDC, m_rcPaint, m_dwHotBkColor);
    return;
  }
  CLabelUI::PaintBkColor(hDC);
}

void CButtonUI::PaintStatusImage(HDC hDC) {
  // Events do not maintain the focused and disabled bits, so without this call the choice of image
  // below would rest on stale ones.
  button_state::FollowFocusAndEnabled(*this, m_uButtonState);

  const bool pushed = m_uButtonState & UISTATE_PUSHED, hot = m_uButtonState & UISTATE_HOT;
  state_image::Draw(*this, hDC,
                    {{(m_uButtonState & UISTATE_DISABLED) != 0, &m_sDisabledImage},
                     {pushed, &m_sPushedImage},
                     {hot, &m_sHotImage},
                     {(m_uButtonState & UISTATE_FOCUSED) != 0, &m_sFocusedImage}},
                    m_sNormalImage);

  // Drawn after the status image and therefore on top of it. Only pushed and hot have a foreground
  // of their own; m_sForeImage is the fallback.
  const CDuiString& fore = state_image::Pick({{pushed, &m_sPushedForeImage}, {hot, &m_sHotForeImage}}, m_sForeImage);
  if (!fore.IsEmpty()) DrawImage(hDC, fore);
}

}  // namespace DuiLib
