// CCst_VPopUI: one tab label of a pop card. A raised (expanded) tab is
// taller and lighter; a disabled-looking one darker. The filler above the
// label takes the rest of the height, so a raised tab grows upward.
#pragma once

#include "controls/CCst_LabelUI.h"
#include "controls/CCst_VerticalLayoutUI.h"

class CCst_VPopUI : public CCst_VerticalLayoutUI {
 public:
  explicit CCst_VPopUI(int fullHeight = 40);
  ~CCst_VPopUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  void SetExpanded(int expanded);
  void SetEnabledLook(int enabled);
  bool IsExpanded() const { return m_bExpanded != 0; }
  CCst_LabelUI* Label() const { return m_pLabel; }

 private:
  void ApplyLabelStyle();

  int m_nFullHeight;
  int m_bExpanded = 0;
  DuiLib::CDuiString m_sNormalColour{L"#FF2a2a2a"};
  DuiLib::CVerticalLayoutUI* m_pFiller;
  CCst_LabelUI* m_pLabel;
  bool m_bAttached = false;
};
