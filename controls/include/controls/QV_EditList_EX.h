// QV_EditList_EX: the power-table list: a two-line header over one
// QV_EditBar_EX per QV_EditListExRow. The table type (2 four values and Set,
// 3 a default column, one value, Set and ReSet, 4 four values and Set plus
// the target-power columns on the extended firmware) applies to the header and to
// every bar. A press on Set or ReSet sends "QV_EditList_BT1_CLICK_EX" or
// "QV_EditList_BT2_CLICK_EX" with a heap QV_EditListExRow of the pressed
// row's values in wParam, which the receiver deletes.
#pragma once

#include <array>
#include <vector>

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_LabelUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/QV_EditBar_EX.h"
#include "controls/QV_EditListExRow.h"

class QV_EditList_EX : public CCst_VerticalLayoutUI {
 public:
  static constexpr const wchar_t* kSetNotification = L"QV_EditList_BT1_CLICK_EX";
  static constexpr const wchar_t* kResetNotification = L"QV_EditList_BT2_CLICK_EX";
  static constexpr int kHeaderTexts = 10;
  // Header line 2, in on-screen order.
  enum HeaderCell {
    kHNumber, kHRat, kHBand, kHS0, kHS1, kHS2, kHS3, kHDefault, kHV0, kHV1, kHV2, kHV3, kHSet, kHReset, kHCount
  };

  QV_EditList_EX();
  ~QV_EditList_EX() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Texts and tooltips of the header cells by header index: 0 number, 1 RAT,
  // 2 band, 3 default column, 4 V0, 5 V2, 6 V1, 7 V3, 8 Set, 9 ReSet.
  void SetHeaderTexts(const std::array<CStringW, kHeaderTexts>& texts);
  void SetHeaderToolTips(const std::array<CStringW, kHeaderTexts>& tips);
  void SetTableType(int type);
  int GetTableType() const { return m_nTableType; }
  // Shows the rows (writing each row's 1-based number into it).
  void SetRows(std::vector<QV_EditListExRow>& rows);
  void GetRows(std::vector<QV_EditListExRow>& rows) const;
  // The bar at index, created (with those before it) when missing, with the
  // table type applied; null for a negative index.
  QV_EditBar_EX* GetBar(int index);

  bool ForwardEvent(void* param);

  CCst_LabelUI* GetHeaderCell(HeaderCell cell) const { return m_pHeader2[cell]; }
  CCst_HorizontalLayoutUI* GetHeaderLine1() const { return m_pHeaderLine1; }
  CCst_VerticalLayoutUI* GetInner() const { return m_pInner; }

 private:
  CCst_LabelUI* HeaderByIndex(int index) const;

  int m_nTableType = 1;
  CCst_VerticalLayoutUI* m_pInner;
  CCst_HorizontalLayoutUI* m_pHeaderLine1;
  CCst_HorizontalLayoutUI* m_pHeaderLine2;
  CCst_LabelUI* m_pHeader1[4];
  CCst_LabelUI* m_pHeader2[kHCount];
  std::vector<QV_EditBar_EX*> m_bars;
};
