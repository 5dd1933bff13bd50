/*
 * Draws a bar that covers the part of a label's rectangle matching a value between a minimum and a
 * maximum. Markup attributes arrive as strings and mostly go through the setters, which store the
 * state that painting reads. Painting works out the filled rectangle afresh from that state, so no
 * geometry is cached. The range should be in place before the value, because the value is clamped
 * when it is stored.
 */
#include "duilib/progress.h"

#include <algorithm>
#include <cwchar>

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"

namespace DuiLib {

CProgressUI::CProgressUI()
    : m_bHorizontal(true),
      m_bStretchForeImage(true),
      m_bShowText(false),
      m_nMax(100),
      m_nMin(0),
      m_nValue(0),
      m_dwForeColor(0) {
  m_uTextStyle = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
}

CControlUI* CProgressUI::CreateControl() { return new CProgressUI(); }
LPCTSTR CProgressUI::GetClass() const { return L"ProgressUI"; }

LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_PROGRESS) == 0) return static_cast<CProgressUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

bool CProgressUI::IsHorizontal() const { return m_bHorizontal; }
void CProgressUI::SetHorizontal(bool b) {
  if (m_bHorizontal == b) return;
  m_bHorizontal = b;
  Invalidate();
}
bool CProgressUI::IsStretchForeImage() const { return m_bStretchForeImage; }
void CProgressUI::SetStretchForeImage(bool b) {
  m_bStretchForeImage = b;
  Invalidate();
}
int CProgressUI::GetMinValue() const { return m_nMin; }
void CProgressUI::SetMinValue(int nMin) {
  m_nMin = nMin;
  Invalidate();
}
int CProgressUI::GetMaxValue() const { return m_nMax; }
void CProgressUI::SetMaxValue(int nMax) {
  m_nMax = nMax;
  Invalidate();
}
int CProgressUI::GetValue() const { return m_nValue; }
void CProgressUI::SetValue(int nValue) {
  // Skipped unless the maximum is above the minimum, since std::clamp is undefined for reversed
  // bounds. With the default 0 to 100, 150 is stored as 100, and raising the maximum later does
  // not bring 150 back.
  if (m_nMax > m_nMin) nValue = std::clamp(nValue, m_nMin, m_nMax);
  if (m_nValue == nValue) return;
  m_nValue = nValue;
  Invalidate();
  UpdateText();
}
bool CProgressUI::IsShowText() const { return m_bShowText; }
void CProgressUI::SetShowText(bool b) {
  m_bShowText = b;
  UpdateText();
}
void CProgressUI::UpdateText() {
  if (!m_bShowText) return;
  CDuiString s;
  s.Format(L"%d", m_nValue);
  SetText(s);
}
DWORD CProgressUI::GetForeColor() const { return m_dwForeColor; }
void CProgressUI::SetForeColor(DWORD c) {
  m_dwForeColor = c;
  Invalidate();
}

void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  auto num = [&] { return static_cast<int>(std::wcstol(pstrValue, nullptr, 10)); };
  if (is(L"hor"))
    SetHorizontal(ParseBool(pstrValue));
  else if (is(L"min"))
    SetMinValue(num());
  else if (is(L"max"))
    SetMaxValue(num());
  else if (is(L"value"))
    SetValue(num());
  else if (is(L"isstretchfore"))
    SetStretchForeImage(ParseBool(pstrValue));
  else if (is(L"showtext"))
    SetShowText(ParseBool(pstrValue));
  else if (is(L"forecolor"))
    SetForeColor(ParseColor(pstrValue));
  else if (is(L"foreimage")) {
    m_sProgressForeImage = pstrValue;
    Invalidate();
  } else
    CLabelUI::SetAttribute(pstrName, pstrValue);
}

void CProgressUI::PaintStatusImage(HDC hDC) {
  int range = m_nMax - m_nMin;
  if (range <= 0) return;
  // Clamped again because moving the minimum or maximum leaves the stored value as it was.
  int value = std::clamp(m_nValue, m_nMin, m_nMax) - m_nMin;
  // Horizontal bars grow from the left, vertical ones from the bottom. The product is taken in 64
  // bits before dividing: 200 pixels at 25 of 100 give 50.
  RECT rc = m_rcItem;
  if (m_bHorizontal)
    rc.right = rc.left + static_cast<LONG>(static_cast<long long>(rc.right - rc.left) * value / range);
  else
    rc.top = rc.bottom - static_cast<LONG>(static_cast<long long>(rc.bottom - rc.top) * value / range);
  if (rect_ops::IsEmpty(rc)) return;
  RECT paint;
  if (!rect_ops::Intersect(&paint, rc, m_rcPaint)) return;
  // A colour of zero means that no colour is filled in under the image.
  if (m_dwForeColor) CRenderEngine::DrawColor(hDC, paint, m_dwForeColor);
  if (!m_sProgressForeImage.IsEmpty()) {
    if (m_bStretchForeImage) {
      CRenderEngine::DrawImageString(hDC, m_pManager, rc, paint, m_sProgressForeImage);
    } else {
      // The image keeps its place; only the filled part of it shows.
      CRenderClip clip;
      // The clip lasts until the object leaves this block, when its destructor restores the device
      // context.
      CRenderClip::GenerateClip(hDC, paint, clip);
      CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, paint, m_sProgressForeImage);
    }
  }
}

}  // namespace DuiLib
