// CCst_ButtonUI: the kit's button with the workbench's size estimate and
// three operations that let a container press, release and light several
// buttons together (the drawer layout, the value edit's minus and plus).
#pragma once

#include "controls/AutoWidthEstimate.h"

class CCst_ButtonUI : public AutoWidthEstimate<DuiLib::CButtonUI> {
 public:
  ~CCst_ButtonUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  // Light or unlight the button as if the mouse were over it (enabled only).
  void SetHot();
  void ClearHot();
  // Shows the button pushed and captured as if pressed (enabled only).
  void PressTogether();
  // A captured button is released and clicked ("click"); otherwise nothing.
  void ReleaseAndActivate();
};
