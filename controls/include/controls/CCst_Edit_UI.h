// CCst_Edit_UI: a numeric edit kept within its bounds ("cst_num_min",
// "cst_num_max"): out-of-range input is replaced by the nearest bound when
// the edit loses the focus and on every step. It reports to its value edit.
#pragma once

#include "controls/VKD_CEditUI.h"

class CCst_Edit_UI : public DuiLib::VKD_CEditUI {
 public:
  static constexpr int kLimit = 999999;

  ~CCst_Edit_UI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  void ClampToRange();
  int GetValue() const;
  int GetMax() const { return m_nMax; }
  int GetMin() const { return m_nMin; }
  void SetMax(int max) { m_nMax = max; }
  void SetMin(int min) { m_nMin = min; }

 private:
  int m_nMax = kLimit;
  int m_nMin = -kLimit;
};
