// CCst_ValAdjModual_UI: a slider and a value edit kept in step. The value
// edit follows the slider when its button is released; the slider follows
// every value set in the value edit.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_Slider_UI.h"
#include "controls/CCst_ValueEdit_UI.h"
#include "controls/CCst_VerticalLayoutUI.h"

class CCst_ValAdjModual_UI : public CCst_HorizontalLayoutUI {
 public:
  CCst_ValAdjModual_UI();
  ~CCst_ValAdjModual_UI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  void SetMaxValue(int max);
  void SetMinValue(int min);
  CCst_Slider_UI* Slider() const { return m_pSlider; }
  CCst_ValueEdit_UI* ValueEdit() const { return m_pValueEdit; }
  int GetReleasedValue() const { return m_nReleased; }

 private:
  CCst_HorizontalLayoutUI* m_pInner;
  CCst_VerticalLayoutUI* m_pColumn;
  CCst_VerticalLayoutUI* m_pTopSpacer;
  CCst_Slider_UI* m_pSlider;
  CCst_VerticalLayoutUI* m_pBottomSpacer;
  CCst_ValueEdit_UI* m_pValueEdit;
  int m_nReleased = 0;
  bool m_bAttached = false;
};
