// The size estimate that the workbench's buttons, labels and options share:
// with "autocalcwidth" the fixed width follows the text (measured in the
// control's font and style, plus its text padding); without a fixed height
// the control answers its width and a height of 0, so that a layout
// stretches it to the height it has.
#pragma once

#include "duilib/UIlib.h"

template <class LabelBase>
class AutoWidthEstimate : public LabelBase {
 public:
  SIZE EstimateSize(SIZE szAvailable) override {
    if (this->GetAutoCalcWidth() && this->m_pManager)
      this->m_cxyFixed.cx = this->m_pManager->GetDPIObj()->ScaleBack(this->MeasureTextWidth(szAvailable));
    if (this->m_cxyFixed.cy == 0) return SIZE{this->GetFixedWidth(), 0};
    return DuiLib::CControlUI::EstimateSize(szAvailable);
  }
};
