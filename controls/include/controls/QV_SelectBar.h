// QV_SelectBar: a titled row of two-state items in two groups (given on and
// given off) and a "U/S" button that switches every shown item on or off at
// once. Filled from and read back into a QV_SelectBarData.
#pragma once

#include <vector>

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_LabelUI.h"
#include "controls/CCst_Option_BKUI.h"
#include "controls/QV_SelectPanelData.h"
#include "mfc/cstring_array.h"

class QV_SelectBar : public CCst_HorizontalLayoutUI {
 public:
  static constexpr const wchar_t* kToggleName = L"Select_Or_Unselect";
  // Items per group: indexes 0 to 200.
  static constexpr unsigned kMaxItems = 201;

  QV_SelectBar();
  ~QV_SelectBar() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The item at index of group 1 or 2, created (with those before it) when
  // missing, and hidden; null for another group or an index above 200.
  CCst_Option_BKUI* GetItem(int group, unsigned index);
  // Shows one item per text, on for group 1 and off for group 2, and hides
  // the group's other items. Texts beyond the 201st are not shown.
  void SetGroup(int group, const CStringArray& texts);
  void SetTitle(const CStringW& title);
  // Appends the title and the texts of the shown items, by state.
  void GetData(QV_SelectBarData& out) const;
  // Appends the texts of the shown items that are on.
  void GetSelectedItems(CStringArray& out) const;

  bool ForwardEvent(void* param);

  CCst_Option_BKUI* GetToggle() const { return m_pToggle; }
  CCst_LabelUI* GetTitle() const { return m_pTitle; }
  CCst_HorizontalLayoutUI* GetGroupBox(int group) const { return group == 1 ? m_pGroupBox1 : m_pGroupBox2; }

 private:
  std::vector<CCst_Option_BKUI*>* Group(int group);
  const std::vector<CCst_Option_BKUI*>* Group(int group) const;

  CCst_HorizontalLayoutUI* m_pFrame;
  CCst_HorizontalLayoutUI* m_pTitleCell;
  CCst_HorizontalLayoutUI* m_pItemsCell;
  CCst_HorizontalLayoutUI* m_pToggleCell;
  CCst_HorizontalLayoutUI* m_pGroupBox1;
  CCst_HorizontalLayoutUI* m_pGroupBox2;
  CCst_LabelUI* m_pTitle;
  CCst_Option_BKUI* m_pToggle;
  std::vector<CCst_Option_BKUI*> m_group1;
  std::vector<CCst_Option_BKUI*> m_group2;
};
