// QV_Bar: one row of the read-only list: two labels and a read-only value
// field.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/QV_ListRow.h"
#include "duilib/UIlib.h"

class QV_Bar : public CCst_HorizontalLayoutUI {
 public:
  QV_Bar();
  ~QV_Bar() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  void SetRow(const QV_ListRow& row);
  void GetRow(QV_ListRow& row) const;
  // Restyles the bar for the list's mode: 1 all three columns with a value
  // field that ignores the mouse, 2 without the first column and with a
  // value field that takes the mouse.
  void ApplyMode(int mode);

  CCst_HorizontalLayoutUI* FirstCell() const { return m_pCells[0]; }
  DuiLib::CRichEditUI* ValueField() const { return m_pValue; }

 private:
  CCst_HorizontalLayoutUI* m_pFrame;
  CCst_HorizontalLayoutUI* m_pCells[3];
  DuiLib::CLabelUI* m_pFirst;
  DuiLib::CLabelUI* m_pSecond;
  DuiLib::CRichEditUI* m_pValue;
};
