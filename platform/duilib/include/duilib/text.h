// CTextUI: a label whose text wraps over several lines by default and whose
// estimated height follows the wrapped text.
#pragma once

#include "duilib/label.h"

namespace DuiLib {

class CTextUI : public CLabelUI {
 public:
  CTextUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  SIZE EstimateSize(SIZE szAvailable) override;
  void PaintText(HDC hDC) override;
};

}  // namespace DuiLib
