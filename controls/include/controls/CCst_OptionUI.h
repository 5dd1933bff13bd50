// CCst_OptionUI: the kit's option with the workbench's size estimate.
#pragma once

#include "controls/AutoWidthEstimate.h"

class CCst_OptionUI : public AutoWidthEstimate<DuiLib::COptionUI> {
 public:
  ~CCst_OptionUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
};
