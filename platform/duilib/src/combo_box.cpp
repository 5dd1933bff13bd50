/*
 * Adds an arrow image at the right edge to what a combo already paints. The image and its width
 * arrive as attributes and are used when the status image is painted; attribute names not handled
 * here go on to CComboUI.
 */
#include "duilib/combo_box.h"

#include <cwchar>

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"

namespace DuiLib {

CComboBoxUI::CComboBoxUI() : m_nArrowWidth(0) {}
CControlUI* CComboBoxUI::CreateControl() { return new CComboBoxUI(); }
LPCTSTR CComboBoxUI::GetClass() const { return L"ComboBoxUI"; }

LPVOID CComboBoxUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_COMBOBOX) == 0) return static_cast<CComboBoxUI*>(this);
  return CComboUI::GetInterface(pstrName);
}

void CComboBoxUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"arrowimage") == 0) {
    m_sArrowImage = pstrValue;
    Invalidate();
  } else if (CompareNoCase(pstrName, L"arrowwidth") == 0) {
    m_nArrowWidth = static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
  } else {
    CComboUI::SetAttribute(pstrName, pstrValue);
  }
}

void CComboBoxUI::PaintStatusImage(HDC hDC) {
  CComboUI::PaintStatusImage(hDC);
  if (m_sArrowImage.IsEmpty()) return;
  // Without a positive width the arrow box is as wide as the combo is high: a combo 30 pixels high
  // gets a 30 by 30 box.
  int w = m_nArrowWidth > 0 ? m_nArrowWidth : (m_rcItem.bottom - m_rcItem.top);
  RECT rc{m_rcItem.right - w, m_rcItem.top, m_rcItem.right, m_rcItem.bottom};
  CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, m_sArrowImage);
}

void CComboBoxUI::PaintText(HDC hDC) { CComboUI::PaintText(hDC); }

}  // namespace DuiLib
