/*
 * A text control whose look is held in DT_ flags, two colours, a font index and a padding.
 * SetAttribute turns markup attributes into these, EstimateSize derives a size from text and font,
 * and PaintText draws through CRenderEngine, either as plain text or as HTML. MeasureTextWidth is
 * the shared basis for automatic width and for telling whether the text is cut off. Padding and
 * fixed width are kept unscaled and converted for the DPI at use.
 */
#include "duilib/label.h"

#include <cwchar>
#include <string>

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "font_height.h"
#include "text_colors.h"

namespace DuiLib {

CLabelUI::CLabelUI()
    : m_dwTextColor(0),
      m_dwDisabledTextColor(0),
      m_iFont(-1),
      m_uTextStyle(DT_VCENTER | DT_SINGLELINE),
      m_rcTextPadding{0, 0, 0, 0},
      m_bShowHtml(false),
      m_bAutoCalcWidth(false) {}

CControlUI* CLabelUI::CreateControl() { return new CLabelUI(); }
LPCTSTR CLabelUI::GetClass() const { return L"LabelUI"; }

LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_LABEL) == 0) return static_cast<CLabelUI*>(this);
  return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetText(LPCTSTR pstrText) {
  CControlUI::SetText(pstrText);
  // With automatic width, new text means a new size, so the parent has to lay out again and a
  // repaint is not enough.
  if (m_bAutoCalcWidth) NeedParentUpdate();
}

void CLabelUI::SetTextStyle(UINT uStyle) {
  m_uTextStyle = uStyle;
  Invalidate();
}
UINT CLabelUI::GetTextStyle() const { return m_uTextStyle; }
void CLabelUI::SetTextColor(DWORD dwTextColor) {
  m_dwTextColor = dwTextColor;
  Invalidate();
}
DWORD CLabelUI::GetTextColor() const { return m_dwTextColor; }
void CLabelUI::SetDisabledTextColor(DWORD dwTextColor) {
  m_dwDisabledTextColor = dwTextColor;
  Invalidate();
}
DWORD CLabelUI::GetDisabledTextColor() const { return m_dwDisabledTextColor; }
void CLabelUI::SetFont(int index) {
  m_iFont = index;
  Invalidate();
}
int CLabelUI::GetFont() const { return m_iFont; }
// Returns a scaled copy; without a manager the stored value comes back as it is.
RECT CLabelUI::GetTextPadding() const {
  RECT rc = m_rcTextPadding;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&rc);
  return rc;
}
void CLabelUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Invalidate();
}
bool CLabelUI::IsShowHtml() const { return m_bShowHtml; }
void CLabelUI::SetShowHtml(bool bShowHtml) {
  if (m_bShowHtml == bShowHtml) return;
  m_bShowHtml = bShowHtml;
  Invalidate();
}
bool CLabelUI::GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
void CLabelUI::SetAutoCalcWidth(bool bAutoCalcWidth) { m_bAutoCalcWidth = bAutoCalcWidth; }

int CLabelUI::MeasureTextWidth(SIZE szAvailable) {
  if (!m_pManager) return 0;
  RECT pad = GetTextPadding();
  // A width of zero or less means unlimited, for which 9999 stands in.
  RECT rc{0, 0, szAvailable.cx > 0 ? szAvailable.cx : 9999, 9999};
  if (m_sText.IsEmpty()) return pad.left + pad.right;
  // Ellipsis flags are removed so that the full text is measured and not its shortened form.
  // DT_CALCRECT makes the draw call only adjust rc: text 80 wide with 5 of padding on each side
  // gives 90.
  UINT style = (m_uTextStyle & ~(DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) | DT_CALCRECT;
  if (m_bShowHtml) {
    int links = 0;
    CRenderEngine::DrawHtmlText(m_pManager->GetPaintDC(), m_pManager, rc, m_sText, m_dwTextColor, nullptr, nullptr,
                                links, style);
  } else {
    CRenderEngine::DrawText(m_pManager->GetPaintDC(), m_pManager, rc, m_sText, m_dwTextColor, m_iFont, style);
  }
  return rc.right - rc.left + pad.left + pad.right;
}

bool CLabelUI::IsTextCut() {
  // Text counts as cut only where an ellipsis would replace some of it, that is in a single line
  // with an end or path ellipsis.
  if (!(m_uTextStyle & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) || !(m_uTextStyle & DT_SINGLELINE)) return false;
  if (m_sText.IsEmpty() || !m_pManager) return false;
  // Measured without a width limit: text needing 120 pixels in an item 100 wide is cut.
  return MeasureTextWidth(SIZE{0, 0}) > m_rcItem.right - m_rcItem.left;
}

SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
  // The measured width is in device pixels but m_cxyFixed is unscaled, so it is converted back
  // before it is stored.
  if (m_bAutoCalcWidth && m_pManager)
    m_cxyFixed.cx = m_pManager->GetDPIObj()->ScaleBack(MeasureTextWidth(szAvailable));
  // Without a fixed height the label takes one text line plus 4 pixels; if FontHeight falls back
  // to 16, that is 20.
  if (m_cxyFixed.cy == 0) {
    int h = FontHeight(m_pManager, GetFont());
    return SIZE{GetFixedWidth(), h + 4};
  }
  return CControlUI::EstimateSize(szAvailable);
}

void CLabelUI::DoEvent(TEventUI& event) {
  // Focus changes only set the flag and are not passed on to the base class.
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    return;
  }
  CControlUI::DoEvent(event);
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  auto val = [&](LPCTSTR v) { return CompareNoCase(pstrValue, v) == 0; };
  if (is(L"align")) {
    // Tokens: left, center, right (horizontal) and top, vcenter, bottom.
    std::wstring v(pstrValue);
    // Commas become spaces, so "right,vcenter" and "right vcenter" read alike. Doubled separators
    // give an empty token, which matches nothing.
    for (auto& c : v)
      if (c == L',') c = L' ';
    size_t pos = 0;
    while (pos < v.size()) {
      size_t end = v.find(L' ', pos);
      if (end == std::wstring::npos) end = v.size();
      std::wstring tok = v.substr(pos, end - pos);
      pos = end + 1;
      if (CompareNoCase(tok.c_str(), L"left") == 0) {
        // DT_LEFT is zero, as is DT_TOP, so clearing the rival flags is what has the effect here.
        m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
        m_uTextStyle |= DT_LEFT;
      } else if (CompareNoCase(tok.c_str(), L"center") == 0) {
        m_uTextStyle &= ~(DT_LEFT | DT_RIGHT);
        m_uTextStyle |= DT_CENTER;
      } else if (CompareNoCase(tok.c_str(), L"right") == 0) {
        m_uTextStyle &= ~(DT_LEFT | DT_CENTER);
        m_uTextStyle |= DT_RIGHT;
      } else if (CompareNoCase(tok.c_str(), L"top") == 0) {
        m_uTextStyle &= ~(DT_BOTTOM | DT_VCENTER);
        m_uTextStyle |= DT_TOP;
      } else if (CompareNoCase(tok.c_str(), L"vcenter") == 0) {
        m_uTextStyle &= ~(DT_TOP | DT_BOTTOM);
        m_uTextStyle |= DT_VCENTER;
      } else if (CompareNoCase(tok.c_str(), L"bottom") == 0) {
        m_uTextStyle &= ~(DT_TOP | DT_VCENTER);
        m_uTextStyle |= DT_BOTTOM;
      }
    }
    Invalidate();
  } else if (is(L"valign")) {
    // Exactly one vertical choice remains afterwards; any value other than top or bottom means
    // centred.
    m_uTextStyle &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
    if (val(L"top"))
      m_uTextStyle |= DT_TOP;
    else if (val(L"bottom"))
      m_uTextStyle |= DT_BOTTOM;
    else
      m_uTextStyle |= DT_VCENTER;
    Invalidate();
  } else if (is(L"endellipsis")) {
    if (ParseBool(pstrValue))
      m_uTextStyle |= DT_END_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_END_ELLIPSIS;
    Invalidate();
  } else if (is(L"pathellipsis")) {
    // A path that does not fit keeps its start and its file name: the
    // middle gives way to an ellipsis.
    if (ParseBool(pstrValue))
      m_uTextStyle |= DT_PATH_ELLIPSIS;
    else
      m_uTextStyle &= ~DT_PATH_ELLIPSIS;
    Invalidate();
  } else if (is(L"wordbreak")) {
    // DT_SINGLELINE and DT_WORDBREAK exclude each other, so they are switched together. A wrapping
    // label is also never reported as cut by IsTextCut.
    if (ParseBool(pstrValue)) {
      m_uTextStyle &= ~DT_SINGLELINE;
      m_uTextStyle |= DT_WORDBREAK | DT_EDITCONTROL;
    } else {
      m_uTextStyle &= ~(DT_WORDBREAK | DT_EDITCONTROL);
      m_uTextStyle |= DT_SINGLELINE;
    }
    Invalidate();
  } else if (is(L"font")) {
    SetFont(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (is(L"textcolor")) {
    SetTextColor(ParseColor(pstrValue));
  } else if (is(L"disabledtextcolor")) {
    SetDisabledTextColor(ParseColor(pstrValue));
  } else if (is(L"textpadding")) {
    SetTextPadding(ParseRect(pstrValue));
  } else if (is(L"showhtml")) {
    SetShowHtml(ParseBool(pstrValue));
  } else if (is(L"autocalcwidth")) {
    SetAutoCalcWidth(ParseBool(pstrValue));
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CLabelUI::PaintText(HDC hDC) {
  if (!m_pManager) return;
  // Has to come before the colour is chosen below, since that reads both members.
  TakeDefaultTextColors(*m_pManager, m_dwTextColor, m_dwDisabledTextColor);
  if (m_sText.IsEmpty()) return;
  RECT rc = rect_ops::Inset(m_rcItem, GetTextPadding());
  DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  if (m_bShowHtml) {
    // DrawHtmlText wants a link counter, but a label passes no link buffers and ignores the count.
    int links = 0;
    CRenderEngine::DrawHtmlText(hDC, m_pManager, rc, m_sText, color, nullptr, nullptr, links, m_uTextStyle);
  } else {
    CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, color, m_iFont, m_uTextStyle);
  }
}

}  // namespace DuiLib
