// CCst_LabelUI: the kit's label with the workbench's size estimate (with
// "autocalcwidth" as wide as its text; without a height as high as its row).
#pragma once

#include "controls/AutoWidthEstimate.h"

class CCst_LabelUI : public AutoWidthEstimate<DuiLib::CLabelUI> {
 public:
  ~CCst_LabelUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
};
