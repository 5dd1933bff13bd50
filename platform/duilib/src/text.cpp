/*
 * Provides a label that wraps its text and computes its height from the width available.
 */
#include "duilib/text.h"

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"

namespace DuiLib {

CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK | DT_EDITCONTROL; }
CControlUI* CTextUI::CreateControl() { return new CTextUI(); }
LPCTSTR CTextUI::GetClass() const { return L"TextUI"; }

LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_TEXT) == 0) return static_cast<CTextUI*>(this);
  return CLabelUI::GetInterface(pstrName);
}

// Returns no flags, whatever the label class would report.
UINT CTextUI::GetControlFlags() const { return 0; }

// A fixed height, or no manager to lend a paint DC, leaves the estimate to the label.
SIZE CTextUI::EstimateSize(SIZE szAvailable) {
  if (m_cxyFixed.cy != 0 || !m_pManager) return CLabelUI::EstimateSize(szAvailable);
  RECT pad = GetTextPadding();
  int width = GetFixedWidth() > 0 ? GetFixedWidth() : szAvailable.cx;
  // DT_CALCRECT measures without painting and replaces the tall bottom with the real one. A width
  // of 200 with padding of 5 on each side wraps at 190.
  RECT rc{0, 0, width - pad.left - pad.right, 9999};
  if (m_bShowHtml) {
    int links = 0;
    CRenderEngine::DrawHtmlText(m_pManager->GetPaintDC(), m_pManager, rc, m_sText, m_dwTextColor, nullptr, nullptr,
                                links, m_uTextStyle | DT_CALCRECT);
  } else {
    CRenderEngine::DrawText(m_pManager->GetPaintDC(), m_pManager, rc, m_sText, m_dwTextColor, m_iFont,
                            m_uTextStyle | DT_CALCRECT);
  }
  return SIZE{GetFixedWidth(), rc.bottom - rc.top + pad.top + pad.bottom};
}

void CTextUI::PaintText(HDC hDC) { CLabelUI::PaintText(hDC); }

}  // namespace DuiLib
