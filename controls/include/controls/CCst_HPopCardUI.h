// CCst_HPopCardUI: a row of four tab labels of which one is raised. Only
// enabled tabs can be raised; a click on a disabled one goes no further.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VPopUI.h"

class CCst_HPopCardUI : public CCst_HorizontalLayoutUI {
 public:
  static constexpr int kTabs = 4;

  CCst_HPopCardUI();
  ~CCst_HPopCardUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Index 1 to 4; other indexes change nothing. Returns the number of
  // enabled tabs.
  int SetTabEnabled(int index, int on);
  void SetPopName(int index, LPCTSTR name);
  void SetPopEnabledLook(int index, int on);
  void CollapseAll();

  int GetRaised() const { return m_nRaised; }
  bool IsTabEnabled(int index) const { return Valid(index) && m_bEnabled[index - 1] == 1; }
  CCst_VPopUI* Pop(int index) const { return Valid(index) ? m_pPops[index - 1] : nullptr; }

 private:
  static bool Valid(int index) { return index >= 1 && index <= kTabs; }

  CCst_VPopUI* m_pPops[kTabs];
  DuiLib::CDuiString m_sPopNames[kTabs];
  int m_bEnabled[kTabs] = {};
  int m_nEnabled = 0;
  int m_nHeight = 40;
  int m_nRaised = 1;
  bool m_bAttached = false;
};
