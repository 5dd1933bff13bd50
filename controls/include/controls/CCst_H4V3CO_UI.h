// CCst_H4V3CO_UI: a grid of 3 rows of 4 cells. Skin children take the seats
// row by row; "H_V_num" (columns, rows) shows only part of the grid and a
// "Seat_<k>" attribute (column, row) moves the child of seat k to another
// cell. The grid takes every event without acting on it.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_VerticalLayoutUI.h"

class CCst_H4V3CO_UI : public CCst_HorizontalLayoutUI {
 public:
  static constexpr int kColumns = 4;
  static constexpr int kRows = 3;
  static constexpr int kSeats = kColumns * kRows;

  CCst_H4V3CO_UI();
  ~CCst_H4V3CO_UI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool Add(DuiLib::CControlUI* pControl) override;

  bool AddToSeat(DuiLib::CControlUI* control);
  // The cell of seat 0 to 11, or of column 0 to 3 and row 0 to 2; null
  // outside.
  CCst_VerticalLayoutUI* GetSeat(int index) const;
  CCst_VerticalLayoutUI* GetCell(int col, int row) const;
  CCst_HorizontalLayoutUI* GetRow(int row) const { return row >= 0 && row < kRows ? m_pRows[row] : nullptr; }

 private:
  bool MoveSeat(LPCTSTR name, LPCTSTR value);

  CCst_VerticalLayoutUI* m_pBody;
  CCst_HorizontalLayoutUI* m_pRows[kRows];
  CCst_VerticalLayoutUI* m_pCells[kRows][kColumns];
  int m_nColumns = 0;
  int m_nRows = 0;
  int m_nNextSeat = 0;
  bool m_bAttached = false;
};
