// CCst_V_CenterLayoutUI: holds one skin child in the middle of flexible
// fillers: top filler / middle band / bottom filler, the middle band being
// left filler | child | right filler. "childheight" sizes the band and
// "childwidth" the child; a second skin child is refused.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VerticalLayoutUI.h"

class CCst_V_CenterLayoutUI : public CCst_VerticalLayoutUI {
 public:
  CCst_V_CenterLayoutUI();
  ~CCst_V_CenterLayoutUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool Add(DuiLib::CControlUI* pControl) override;

  // Puts the top filler, the middle band and the bottom filler into the
  // layout and the left filler at the front of the band.
  virtual void AttachFillers();
  // One background colour for the layout and its five parts.
  virtual void SetAdjColor(LPCTSTR colour);

  DuiLib::CControlUI* Child() const { return m_pChild; }
  CCst_HorizontalLayoutUI* MiddleBand() const { return m_pMiddle; }

 private:
  DuiLib::CHorizontalLayoutUI* m_pTop;
  CCst_HorizontalLayoutUI* m_pMiddle;
  DuiLib::CHorizontalLayoutUI* m_pBottom;
  DuiLib::CHorizontalLayoutUI* m_pLeft;
  DuiLib::CHorizontalLayoutUI* m_pRight;
  DuiLib::CControlUI* m_pChild = nullptr;
  int m_nMaxChildren = 1;
  int m_nChildren = 0;
  bool m_bColourGiven = false;
  bool m_bAttached = false;
};
