// UIControlEx: a plain control that paints a bitmap it owns as its
// background, or the kit's background image when it has none.
#pragma once

#include "duilib/UIlib.h"

class UIControlEx : public DuiLib::CControlUI {
 public:
  ~UIControlEx() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void PaintBkImage(HDC hDC) override;

  // Takes the bitmap (the control deletes it) and the part of it to draw.
  void SetBitmap(HBITMAP bitmap, const RECT& source);

 private:
  HBITMAP m_hBitmap = nullptr;
  RECT m_rcSource{0, 0, 0, 0};
};
