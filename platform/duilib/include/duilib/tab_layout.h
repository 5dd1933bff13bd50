// CTabLayoutUI: shows one of its children at a time over its whole inset
// area; "selectedid" picks the first one shown.
#pragma once

#include "duilib/container.h"

namespace DuiLib {

class CTabLayoutUI : public CContainerUI {
 public:
  CTabLayoutUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const;
  // Shows the child at iIndex and raises "tabselect" (wParam new index,
  // lParam old index) when it changed.
  virtual bool SelectItem(int iIndex, bool bTriggerEvent = true);
  virtual bool SelectItem(CControlUI* pControl, bool bTriggerEvent = true);

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  int m_iCurSel;
};

}  // namespace DuiLib
