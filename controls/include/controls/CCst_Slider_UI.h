// CCst_Slider_UI: the kit's slider that reports to its module: its value
// while the thumb is dragged and again when the button is released. The
// wheel goes to the module; the slider never steps on it.
#pragma once

#include "duilib/UIlib.h"

class CCst_ValAdjModual_UI;

class CCst_Slider_UI : public DuiLib::CSliderUI {
 public:
  ~CCst_Slider_UI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;

 private:
  // The module above, found once and kept.
  DuiLib::CControlUI* Module();

  DuiLib::CControlUI* m_pModule = nullptr;
};
