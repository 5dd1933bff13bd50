// QV_Signal_Intensity_Bar: the signal-level strip: a row of QV_Signal_Bar
// columns, one per QV_SignalRow, whose heights follow the rows' values
// scaled between the smallest and the largest of the set.
#pragma once

#include <vector>

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/QV_Signal_Bar.h"
#include "controls/QV_SignalRow.h"

class QV_Signal_Intensity_Bar : public CCst_VerticalLayoutUI {
 public:
  QV_Signal_Intensity_Bar();
  ~QV_Signal_Intensity_Bar() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The bar at index, created (with those before it) when missing; null
  // for a negative index.
  QV_Signal_Bar* GetBar(int index);
  void SetRows(const std::vector<QV_SignalRow>& rows);

  bool ForwardEvent(void* param);

 private:
  CCst_HorizontalLayoutUI* m_pStrip;
  std::vector<QV_Signal_Bar*> m_bars;
};
