// QV_List: a titled vertical list of read-only bars exchanged as QV_ListRow
// records. Mode 2 hides the first column and lets the value field take the
// mouse (so its text can be selected and copied).
#pragma once

#include <vector>

#include "controls/CCst_LabelUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/QV_Bar.h"
#include "controls/QV_ListRow.h"

class QV_List : public CCst_VerticalLayoutUI {
 public:
  QV_List();
  ~QV_List() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // The bar at index, created (with those before it) when missing and
  // restyled for the current mode; null for a negative index.
  QV_Bar* GetBar(int index);
  void SetRows(const std::vector<QV_ListRow>& rows);
  void GetRows(std::vector<QV_ListRow>& rows) const;

  bool ForwardEvent(void* param);

  int m_nMode = 1;

 private:
  CCst_VerticalLayoutUI* m_pInner;
  CCst_LabelUI* m_pTitle;
  std::vector<QV_Bar*> m_bars;
};
