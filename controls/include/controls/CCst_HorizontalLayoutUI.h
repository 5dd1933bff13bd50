// CCst_HorizontalLayoutUI: the horizontal base layout of the workbench's
// composite controls, lists and bars; the vertical one with the axes
// exchanged. It keeps the kit's class and interface names.
#pragma once

#include "duilib/UIlib.h"

class CCst_HorizontalLayoutUI : public DuiLib::CHorizontalLayoutUI {
 public:
  ~CCst_HorizontalLayoutUI() override = default;

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(DuiLib::TEventUI& event) override;
};
