// CCst_VerticalLayoutUI: the vertical base layout of the workbench's
// composite controls, lists and bars. Children without a height of their own
// share the free height, the leftover pixels going one each to the first of
// them; a scroll-wheel turn over it scrolls its parent, never the layout.
#pragma once

#include "duilib/UIlib.h"

class CCst_VerticalLayoutUI : public DuiLib::CVerticalLayoutUI {
 public:
  ~CCst_VerticalLayoutUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
};
