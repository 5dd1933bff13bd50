// QV_EditList: a titled vertical list of edit bars exchanged as QV_ListRow
// records. In mode 2 every bar shows an editable edit and a "Set" button; a
// press on it sends "QV_EditList_BT1_CLICK" with a heap QV_ListRow of that
// bar's texts in wParam, which the receiver deletes.
#pragma once

#include <vector>

#include "controls/CCst_LabelUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/QV_EditBar.h"
#include "controls/QV_ListRow.h"

class QV_EditList : public CCst_VerticalLayoutUI {
 public:
  static constexpr const wchar_t* kSetNotification = L"QV_EditList_BT1_CLICK";

  QV_EditList();
  ~QV_EditList() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The bar at index, created (with those before it) when missing and
  // restyled for the current mode; null for a negative index.
  QV_EditBar* GetBar(int index);
  void SetRows(const std::vector<QV_ListRow>& rows);
  // Appends the texts of the shown bars, in order.
  void GetRows(std::vector<QV_ListRow>& rows) const;
  // True without bars or when the first is hidden.
  bool IsEmpty() const;

  bool ForwardEvent(void* param);

  int m_nMode = 1;

 private:
  CCst_VerticalLayoutUI* m_pInner;
  CCst_LabelUI* m_pTitle;
  std::vector<QV_EditBar*> m_bars;
};
