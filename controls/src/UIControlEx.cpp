/*
 * Paints a bitmap in place of the control's background image, and falls back to CControlUI while
 * none is set.
 */
#include "controls/UIControlEx.h"

#include "win32/gdi.h"

using namespace DuiLib;

UIControlEx::~UIControlEx() {
  if (m_hBitmap) ::DeleteObject(m_hBitmap);
}

LPCTSTR UIControlEx::GetClass() const { return L"UIControlEx"; }

LPVOID UIControlEx::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"ControlEx") == 0) return static_cast<UIControlEx*>(this);
  return CControlUI::GetInterface(pstrName);
}

// Takes over the bitmap, which this control deletes when it is replaced or on destruction. Setting
// the same handle again must not delete it, since it stays in use.
void UIControlEx::SetBitmap(HBITMAP bitmap, const RECT& source) {
  if (m_hBitmap && m_hBitmap != bitmap) ::DeleteObject(m_hBitmap);
  m_hBitmap = bitmap;
  m_rcSource = source;
  Invalidate();
}

void UIControlEx::PaintBkImage(HDC hDC) {
  if (!m_hBitmap) {
    CControlUI::PaintBkImage(hDC);
    return;
  }
  const bool alpha = m_pManager && m_pManager->IsLayered();
  CRenderEngine::DrawImage(hDC, m_hBitmap, m_rcItem, m_rcPaint, m_rcSource, RECT{0, 0, 0, 0}, alpha, 255, false,
                           false, false);
}
