/*
 * Adds a draggable thumb to the progress bar and turns pointer positions into values. GetThumbRect
 * maps the value to a rectangle and ValueFromPoint maps a point back, and the two must agree on
 * thumb size, DPI scaling and direction. DoEvent holds the captured bit from press to release,
 * updates the value as the pointer moves, and sends the value-changed notification on release or
 * on a wheel step. The thumb is painted after the base class has drawn the bar.
 */
#include "duilib/slider.h"

#include <algorithm>
#include <cwchar>

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "button_state.h"
#include "mouse_pass_on.h"
#include "state_image.h"
#include "window_bridge.h"

namespace DuiLib {

CSliderUI::CSliderUI()
    : m_szThumb{10, 10},
      m_uButtonState(0),
      m_nStep(1),
      m_bImmMode(false),
      m_bSendMove(false),
      m_dwThumbColor(0xFF00A2E8) {
  m_uTextStyle = DT_SINGLELINE | DT_CENTER;
}

CControlUI* CSliderUI::CreateControl() { return new CSliderUI(); }
LPCTSTR CSliderUI::GetClass() const { return L"SliderUI"; }
// A disabled slider does not ask for cursor events, so the UIEVENT_SETCURSOR case in DoEvent
// serves the enabled one.
UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }

LPVOID CSliderUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_SLIDER) == 0) return static_cast<CSliderUI*>(this);
  return CProgressUI::GetInterface(pstrName);
}

void CSliderUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Clearing the bits also abandons a drag, so the release that follows sends no notification.
  if (!IsEnabled()) m_uButtonState = 0;
}

int CSliderUI::GetChangeStep() const { return m_nStep; }
// Taken as given: a step of 0 makes the wheel do nothing, and a negative one reverses it.
void CSliderUI::SetChangeStep(int step) { m_nStep = step; }
// Kept unscaled; the DPI scale is applied to a copy at each use, so a change of scale needs no new
// call here.
void CSliderUI::SetThumbSize(SIZE szXY) { m_szThumb = szXY; }
bool CSliderUI::IsImmMode() const { return m_bImmMode; }
void CSliderUI::SetImmMode(bool b) { m_bImmMode = b; }
bool CSliderUI::IsSendMove() const { return m_bSendMove; }
void CSliderUI::SetCanSendMove(bool b) { m_bSendMove = b; }
LPCTSTR CSliderUI::GetThumbImage() const { return m_sThumbImage; }
void CSliderUI::SetThumbImage(LPCTSTR s) {
  m_sThumbImage = s;
  Invalidate();
}
LPCTSTR CSliderUI::GetThumbHotImage() const { return m_sThumbHotImage; }
void CSliderUI::SetThumbHotImage(LPCTSTR s) {
  m_sThumbHotImage = s;
  Invalidate();
}
LPCTSTR CSliderUI::GetThumbPushedImage() const { return m_sThumbPushedImage; }
void CSliderUI::SetThumbPushedImage(LPCTSTR s) {
  m_sThumbPushedImage = s;
  Invalidate();
}
LPCTSTR CSliderUI::GetThumbDisabledImage() const { return m_sThumbDisabledImage; }
void CSliderUI::SetThumbDisabledImage(LPCTSTR s) {
  m_sThumbDisabledImage = s;
  Invalidate();
}

// The thumb's near edge moves over the item length less the thumb, so the thumb stays inside at
// both ends. In an item from 0 to 110 with a thumb of 10 and values 0 to 100, value 50 gives left
// = 100 * 50 / 100 = 50.
RECT CSliderUI::GetThumbRect() const {
  // At least 1, because equal limits would otherwise divide by zero.
  int range = std::max(1, m_nMax - m_nMin);
  int value = std::clamp(m_nValue, m_nMin, m_nMax) - m_nMin;
  SIZE t = m_szThumb;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&t);
  if (m_bHorizontal) {
    int left = m_rcItem.left + (m_rcItem.right - m_rcItem.left - t.cx) * value / range;
    int top = (m_rcItem.bottom + m_rcItem.top - t.cy) / 2;
    return RECT{left, top, left + t.cx, top + t.cy};
  }
  // Vertical sliders grow upwards: the minimum sits at the bottom, so the travel is subtracted.
  int top = m_rcItem.bottom - t.cy - (m_rcItem.bottom - m_rcItem.top - t.cy) * value / range;
  int left = (m_rcItem.right + m_rcItem.left - t.cx) / 2;
  return RECT{left, top, left + t.cx, top + t.cy};
}

// Treats the point as the centre of the thumb. For the item from 0 to 110 with a thumb of 10, x =
// 55 gives (55 - 5) * 100 / 100 = 50, whose thumb spans 50 to 60.
int CSliderUI::ValueFromPoint(POINT pt) const {
  SIZE t = m_szThumb;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&t);
  const RECT& r = m_rcItem;
  // 64 bits, since the difference of two int limits, and its product with a pixel distance, can
  // exceed an int.
  long long span = static_cast<long long>(m_nMax) - m_nMin;
  if (m_bHorizontal) {
    // The outer half thumb at either end maps to the exact limit, so both limits can be reached
    // and points outside the item stay in range.
    if (pt.x >= r.right - t.cx / 2) return m_nMax;
    if (pt.x <= r.left + t.cx / 2) return m_nMin;
    int track = r.right - r.left - t.cx;
    if (track <= 0) return m_nMin;
    return static_cast<int>(m_nMin + span * (pt.x - r.left - t.cx / 2) / track);
  }
  // The limits swap against the horizontal case because y grows downwards while the value grows
  // upwards.
  if (pt.y >= r.bottom - t.cy / 2) return m_nMin;
  if (pt.y <= r.top + t.cy / 2) return m_nMax;
  int track = r.bottom - r.top - t.cy;
  if (track <= 0) return m_nMin;
  return static_cast<int>(m_nMin + span * (r.bottom - t.cy / 2 - pt.y) / track);
}

void CSliderUI::DoEvent(TEventUI& event) {
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CProgressUI::DoEvent(event); })) return;
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_CAPTURED | UISTATE_PUSHED;
        // A press on the thumb leaves the value alone, so grabbing it does not make it jump; a
        // press elsewhere moves it there at once. Neither notifies yet.
        if (!rect_ops::Contains(GetThumbRect(), event.ptMouse)) {
          int v = ValueFromPoint(event.ptMouse);
          if (v != m_nValue) {
            m_nValue = v;
            Invalidate();
          }
        }
      }
      return;
    case UIEVENT_BUTTONUP:
    case UIEVENT_RBUTTONUP:
      // Only a press that began on this slider counts. The value is read once more from the
      // release point, and the notification goes out even if it equals the one before the press.
      if (m_uButtonState & UISTATE_CAPTURED) {
        m_uButtonState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
        int v = ValueFromPoint(event.ptMouse);
        if (v >= m_nMin && v <= m_nMax) {
          m_nValue = v;
          if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
          Invalidate();
        }
        UpdateText();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) {
        int v = ValueFromPoint(event.ptMouse);
        if (v != m_nValue) {
          m_nValue = v;
          // The value and thumb follow the drag either way; without this option the text and
          // listeners wait for the release.
          if (m_bSendMove) {
            // The text is refreshed first so that a listener reads the one matching the new value.
            UpdateText();
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_MOVEVALUECHANGED);
          }
          Invalidate();
        }
      }
      {
        // Runs during a drag as well, after the value has changed, so hover is tested against the
        // thumb's new place.
        UINT old = m_uButtonState;
        if (IsEnabled() && rect_ops::Contains(GetThumbRect(), event.ptMouse))
          m_uButtonState |= UISTATE_HOT;
        else
          m_uButtonState &= ~UISTATE_HOT;
        if (old != m_uButtonState) Invalidate();
      }
      return;
    case UIEVENT_SCROLLWHEEL: {
      // A zero low word of wParam steps up, anything else down.
      int v = m_nValue + (LOWORD(event.wParam) == 0 ? m_nStep : -m_nStep);
      v = std::clamp(v, m_nMin, m_nMax);
      // At a limit the clamped value does not change, so further wheel steps send nothing.
      if (v != m_nValue) {
        m_nValue = v;
        UpdateText();
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
        Invalidate();
      }
      return;
    }
    case UIEVENT_SETCURSOR:
      bridge::ShowCursor(IDC_ARROW);
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) button_state::SetHot(*this, m_uButtonState, false);
      return;
    default:
      break;
  }
  CProgressUI::DoEvent(event);
}

void CSliderUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"thumbimage"))
    SetThumbImage(pstrValue);
  else if (is(L"thumbhotimage"))
    SetThumbHotImage(pstrValue);
  else if (is(L"thumbpushedimage"))
    SetThumbPushedImage(pstrValue);
  else if (is(L"thumbdisabledimage"))
    SetThumbDisabledImage(pstrValue);
  else if (is(L"thumbsize"))
    SetThumbSize(ParseSize(pstrValue));
  else if (is(L"thumbcolor"))
    m_dwThumbColor = ParseColor(pstrValue);
  else if (is(L"step"))
    SetChangeStep(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"imm"))
    SetImmMode(ParseBool(pstrValue));
  else if (is(L"sendmove"))
    SetCanSendMove(ParseBool(pstrValue));
  else
    CProgressUI::SetAttribute(pstrName, pstrValue);
}

void CSliderUI::PaintStatusImage(HDC hDC) {
  CProgressUI::PaintStatusImage(hDC);
  RECT thumb = GetThumbRect();
  // Order matters: disabled beats captured, which beats hot. A state without an image is passed
  // over, so a dragged thumb with no pushed image shows the hot one while the pointer is on it.
  const CDuiString& img = state_image::Pick({{!IsEnabled(), &m_sThumbDisabledImage},
                                             {(m_uButtonState & UISTATE_CAPTURED) != 0, &m_sThumbPushedImage},
                                             {(m_uButtonState & UISTATE_HOT) != 0, &m_sThumbHotImage}},
                                            m_sThumbImage);
  if (!img.IsEmpty()) {
    CRenderEngine::DrawImageString(hDC, m_pManager, thumb, m_rcPaint, img);
    return;
  }
  // Rounding by the shorter side gives a long thumb fully rounded ends.
  int d = std::min(thumb.right - thumb.left, thumb.bottom - thumb.top);
  CRenderEngine::FillRoundRect(hDC, thumb, d, d, IsEnabled() ? m_dwThumbColor : 0xFF797979);
}

}  // namespace DuiLib
