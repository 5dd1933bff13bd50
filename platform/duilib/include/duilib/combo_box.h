// CComboBoxUI: a combo with an arrow image drawn at its right end.
#pragma once

#include "duilib/combo.h"

namespace DuiLib {

class CComboBoxUI : public CComboUI {
 public:
  CComboBoxUI();
  static CControlUI* CreateControl();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  CDuiString m_sArrowImage;
  int m_nArrowWidth;
};

}  // namespace DuiLib
