// QV_Collocation_List: up to 100 rows of three cells, filled from a
// QV_CollocationTable. A press on a row's first cell picks the whole row, a
// press on its second cell picks that cell only; at most one row is picked
// at a time, and GetChecked reports the picked second and third cells.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/Option_Item_3.h"
#include "controls/QV_CollocationTable.h"
#include "mfc/cstring_array.h"

class QV_Collocation_List : public CCst_VerticalLayoutUI {
 public:
  static constexpr int kRows = QV_CollocationTable::kRows;

  QV_Collocation_List();
  ~QV_Collocation_List() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Shows the first `count` rows and hides the others; with clear 1 every
  // row's texts are emptied.
  void ShowRows(int count, int clear);
  // Shows the table's leading used entries.
  void SetRows(const QV_CollocationTable& table);
  // Appends the texts of the picked second and third cells of the shown
  // rows.
  void GetChecked(CStringArray& seconds, CStringArray& thirds) const;

  bool ForwardEvent(void* param);

  Option_Item_3* GetItem(int row) const { return row >= 0 && row < kRows ? m_pItems[row] : nullptr; }
  CCst_HorizontalLayoutUI* GetHolder(int row) const { return row >= 0 && row < kRows ? m_pHolders[row] : nullptr; }
  CCst_VerticalLayoutUI* GetInner() const { return m_pInner; }

 private:
  CCst_VerticalLayoutUI* m_pInner;
  CCst_HorizontalLayoutUI* m_pHolders[kRows];
  Option_Item_3* m_pItems[kRows];
};
