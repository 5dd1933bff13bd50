// CCst_TxVAM_UI: a value module under a title label, 60 pixels high.
#pragma once

#include "controls/CCst_LabelUI.h"
#include "controls/CCst_ValAdjModual_UI.h"

// Groups a caption and a slider-with-edit module into one skin control; it forwards no caption or
// range calls, so callers reach the parts through its accessors.
class CCst_TxVAM_UI : public CCst_HorizontalLayoutUI {
 public:
  CCst_TxVAM_UI();
  ~CCst_TxVAM_UI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;

  CCst_LabelUI* Title() const { return m_pTitle; }
  // The range is set here with SetMinValue and SetMaxValue, the number through ValueEdit().
  CCst_ValAdjModual_UI* Module() const { return m_pModule; }

 private:
  CCst_VerticalLayoutUI* m_pColumn;
  CCst_LabelUI* m_pTitle;
  CCst_ValAdjModual_UI* m_pModule;
  bool m_bAttached = false;
};
