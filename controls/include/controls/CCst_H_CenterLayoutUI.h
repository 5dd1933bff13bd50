// CCst_H_CenterLayoutUI: holds one skin child in the middle of flexible
// fillers: left filler | centre column | right filler, the centre column
// being top filler / child / bottom filler. "childwidth" sizes the column and
// "childheight" the child; a second skin child is refused.
#pragma once

#include "controls/CCst_VerticalLayoutUI.h"

class CCst_H_CenterLayoutUI : public DuiLib::CHorizontalLayoutUI {
 public:
  CCst_H_CenterLayoutUI();
  ~CCst_H_CenterLayoutUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool Add(DuiLib::CControlUI* pControl) override;

  DuiLib::CControlUI* Child() const { return m_pChild; }
  CCst_VerticalLayoutUI* CentreColumn() const { return m_pCentre; }

 private:
  void SetAdjColor(LPCTSTR colour);

  DuiLib::CVerticalLayoutUI* m_pLeft;
  CCst_VerticalLayoutUI* m_pCentre;
  DuiLib::CVerticalLayoutUI* m_pRight;
  DuiLib::CVerticalLayoutUI* m_pTop;
  DuiLib::CVerticalLayoutUI* m_pBottom;
  DuiLib::CControlUI* m_pChild = nullptr;
  int m_nMaxChildren = 1;
  int m_nChildren = 0;
  bool m_bColourGiven = false;
};
