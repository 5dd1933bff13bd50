// QV_SelectPanel: up to ten select bars stacked vertically, filled from and
// read back into a QV_SelectPanelData.
#pragma once

#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/QV_SelectBar.h"
#include "controls/QV_SelectPanelData.h"

class QV_SelectPanel : public CCst_VerticalLayoutUI {
 public:
  static constexpr int kBars = QV_SelectPanelData::kBars;

  QV_SelectPanel();
  ~QV_SelectPanel() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Shows bars 0 to count - 1 with the entries; a count outside 1 to 10
  // shows none.
  void SetData(const QV_SelectPanelData& data);
  // Reads the shown bars from the first up to the first hidden one.
  void GetData(QV_SelectPanelData& data) const;

  QV_SelectBar* GetBar(int index) const { return index >= 0 && index < kBars ? m_pBars[index] : nullptr; }

 private:
  QV_SelectBar* m_pBars[kBars] = {};
};
