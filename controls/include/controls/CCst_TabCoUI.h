// CCst_TabCoUI: a pop card above a content pane that shows the page of the
// raised tab. The skin children are the pages ("P_1" .. "P_80"); which tabs
// can be raised follows from the container's own skin name.
#pragma once

#include "controls/CCst_HPopCardUI.h"
#include "controls/CCst_VerticalLayoutUI.h"

class CCst_TabCoUI : public CCst_VerticalLayoutUI {
 public:
  static constexpr int kMaxPages = 80;

  CCst_TabCoUI();
  ~CCst_TabCoUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool Add(DuiLib::CControlUI* pControl) override;

  CCst_HPopCardUI* PopCard() const { return m_pCard; }
  DuiLib::CVerticalLayoutUI* Content() const { return m_pContent; }

 private:
  void PresetTabs(LPCTSTR name);
  void CollectPages();
  void ApplyFrameStyle();
  void HideAllPages();
  void ShowPage(const DuiLib::CDuiString& name);

  CCst_HPopCardUI* m_pCard;
  DuiLib::CVerticalLayoutUI* m_pContent;
  DuiLib::CDuiString m_sPageNames[CCst_HPopCardUI::kTabs];
  DuiLib::CDuiString m_sCaptions[CCst_HPopCardUI::kTabs];
  int m_bFullHeight = 0;
  int m_nMaxHeight = 720;
  int m_bAdjustable = 0;
  DuiLib::CControlUI* m_pRecorded[kMaxPages] = {};
  int m_nPages[kMaxPages] = {};
};
