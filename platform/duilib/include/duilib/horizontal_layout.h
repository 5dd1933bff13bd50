// CHorizontalLayoutUI: children side by side, left to right. Children
// without a fixed width share the width left by the others; a separator band
// ("sepwidth", at the right when positive, at the left when negative) lets
// the user drag the layout's width.
#pragma once

#include "duilib/container.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI {
 public:
  CHorizontalLayoutUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  void SetSepWidth(int iWidth);
  int GetSepWidth() const;
  void SetSepImmMode(bool bImmediately);
  bool IsSepImmMode() const;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoEvent(TEventUI& event) override;

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPostPaint(HDC hDC, const RECT& rcPaint) override;

  RECT GetThumbRect(bool bUseNew = false) const;

 protected:
  int m_iSepWidth;
  UINT m_uButtonState;
  POINT ptLastMouse;
  RECT m_rcNewPos;
  bool m_bImmMode;
};

}  // namespace DuiLib
