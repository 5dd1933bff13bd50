// CVerticalLayoutUI: children stacked top to bottom. Children without a
// fixed height share the height left by the others; a separator band
// ("sepheight", at the bottom when positive, at the top when negative) lets
// the user drag the layout's height, immediately ("sepimm") or on release.
#pragma once

#include "duilib/container.h"

namespace DuiLib {

class CVerticalLayoutUI : public CContainerUI {
 public:
  CVerticalLayoutUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  void SetSepHeight(int iHeight);
  int GetSepHeight() const;
  void SetSepImmMode(bool bImmediately);
  bool IsSepImmMode() const;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoEvent(TEventUI& event) override;

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPostPaint(HDC hDC, const RECT& rcPaint) override;

  // The separator band of the current rectangle, or of the pending one
  // while a drag that is not immediate runs.
  RECT GetThumbRect(bool bUseNew = false) const;

 protected:
  int m_iSepHeight;
  UINT m_uButtonState;
  POINT ptLastMouse;
  RECT m_rcNewPos;
  bool m_bImmMode;
};

}  // namespace DuiLib
