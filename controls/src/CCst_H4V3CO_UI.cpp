/*
 * A grid that seats its children one per cell, in the order they are added. The constructor makes
 * the body, rows and cells, so children can be seated before DoInit hangs the grid into the
 * control. "H_V_num" shows or hides whole rows and columns, and "Seat_n" moves a child to another
 * cell; hidden cells keep their children.
 */
#include "controls/CCst_H4V3CO_UI.h"

#include <cwchar>

#include "duilib/paint_manager.h"

using namespace DuiLib;

namespace {

// "a<sep>b": two decimal numbers with one separator character between them.
bool ParsePair(LPCTSTR value, long& first, long& second) {
  wchar_t* end = nullptr;
  first = std::wcstol(value, &end, 10);
  // "2,3" gives 2 and 3, and any single character may separate them. A missing number makes it
  // fail, though first may already have been written.
  if (end == value || !*end) return false;
  const wchar_t* rest = end + 1;
  second = std::wcstol(rest, &end, 10);
  return end != rest;
}

}  // namespace

CCst_H4V3CO_UI::CCst_H4V3CO_UI() : m_pBody(new CCst_VerticalLayoutUI) {
  for (int r = 0; r < kRows; ++r) {
    m_pRows[r] = new CCst_HorizontalLayoutUI;
    for (int c = 0; c < kColumns; ++c) m_pCells[r][c] = new CCst_VerticalLayoutUI;
  }
}

CCst_H4V3CO_UI::~CCst_H4V3CO_UI() {
  // Before the grid is attached its body, rows and cells (with the children
  // seated in them) are still its own.
  if (m_bAttached) return;
  for (int r = 0; r < kRows; ++r) {
    for (auto* cell : m_pCells[r]) delete cell;
    delete m_pRows[r];
  }
  delete m_pBody;
}

LPCTSTR CCst_H4V3CO_UI::GetClass() const { return L"CCst_H4V3CO_UI"; }

LPVOID CCst_H4V3CO_UI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, L"Cst_H4V3CO") == 0) return static_cast<CCst_H4V3CO_UI*>(this);
  return CCst_HorizontalLayoutUI::GetInterface(pstrName);
}

CCst_VerticalLayoutUI* CCst_H4V3CO_UI::GetSeat(int index) const {
  if (index < 0 || index >= kSeats) return nullptr;
  // Seats run along a row before going down, so seat kColumns is the first cell of the second row.
  return m_pCells[index / kColumns][index % kColumns];
}

CCst_VerticalLayoutUI* CCst_H4V3CO_UI::GetCell(int col, int row) const {
  if (col < 0 || col >= kColumns || row < 0 || row >= kRows) return nullptr;
  return m_pCells[row][col];
}

bool CCst_H4V3CO_UI::AddToSeat(CControlUI* control) {
  if (!control) return false;
  // Once the seats are used up, further children go straight into this container beside the body.
  if (m_nNextSeat >= kSeats) return CContainerUI::Add(control);
  // Until DoInit the cells do not belong to the window's control tree, so the child is registered
  // with the paint manager here rather than left to the cell.
  if (m_pManager) m_pManager->InitControls(control, this);
  if (!IsVisible()) control->SetInternVisible(false);
  // m_nNextSeat counts the children added and not the cells in use: a cell emptied by MoveSeat is
  // not filled again by a later Add.
  return GetSeat(m_nNextSeat++)->Add(control);
}

bool CCst_H4V3CO_UI::Add(CControlUI* pControl) { return AddToSeat(pControl); }

bool CCst_H4V3CO_UI::MoveSeat(LPCTSTR name, LPCTSTR value) {
  const wchar_t* underscore = std::wcschr(name, L'_');
  // Seats are numbered from 1 in the name, while columns and rows in the value count from 0:
  // "Seat_1" with "2,1" moves the first cell's child to the third column of the second row. A name
  // without a number gives 0 and is refused.
  const long seat = underscore ? std::wcstol(underscore + 1, nullptr, 10) : 0;
  long col = 0, row = 0;
  if (seat < 1 || seat > kSeats || !ParsePair(value, col, row)) return false;
  CCst_VerticalLayoutUI* from = GetSeat(static_cast<int>(seat) - 1);
  CCst_VerticalLayoutUI* to = GetCell(static_cast<int>(col), static_cast<int>(row));
  if (!to || from->GetCount() == 0) return false;
  CControlUI* child = from->GetItemAt(0);
  // Remove would delete the child while auto-destroy is on. It is switched back on at once, as the
  // cell owns whatever it holds later.
  from->SetAutoDestroy(false);
  from->Remove(child);
  from->SetAutoDestroy(true);
  to->Add(child);
  return true;
}

void CCst_H4V3CO_UI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (CompareNoCase(pstrName, L"H_V_num") == 0) {
    long cols = -1, rows = -1;
    // Columns come first, then rows. Each is checked by itself, so one out of range leaves its old
    // setting while the other still applies.
    if (ParsePair(pstrValue, cols, rows)) {
      if (rows >= 0 && rows <= kRows) {
        for (int r = 0; r < kRows; ++r) m_pRows[r]->SetVisible(r < rows);
        m_nRows = static_cast<int>(rows);
      }
      if (cols >= 0 && cols <= kColumns) {
        for (int r = 0; r < kRows; ++r)
          for (int c = 0; c < kColumns; ++c) m_pCells[r][c]->SetVisible(c < cols);
        m_nColumns = static_cast<int>(cols);
      }
    }
  } else if (CompareNoCase(CDuiString(pstrName).Left(5), L"Seat_") == 0) {
    if (MoveSeat(pstrName, pstrValue)) return;
  }
  CCst_HorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CCst_H4V3CO_UI::DoInit() {
  if (!m_bAttached) {
    m_bAttached = true;
    // The base class's Add is needed: this class's own would seat the body in one of its own
    // cells. From here on the container owns the grid, and the flag keeps a second DoInit from
    // adding it again.
    CContainerUI::Add(m_pBody);
    for (int r = 0; r < kRows; ++r) {
      m_pBody->Add(m_pRows[r]);
      for (auto* cell : m_pCells[r]) m_pRows[r]->Add(cell);
    }
  }
  SetAttribute(L"bkcolor", L"#FF000000");
  m_pBody->SetAttribute(L"bkcolor", L"#FF222222");
  m_pBody->SetAttribute(L"inset", L"10,10,10,10");
  m_pBody->SetChildPadding(15);
  for (auto* row : m_pRows) row->SetChildPadding(15);
  for (auto& row : m_pCells)
    for (auto* cell : row) cell->SetAttribute(L"bkcolor", L"#FF444444");
}

// Events that reach the grid end here: no base handling runs and nothing is passed on to the
// parent.
void CCst_H4V3CO_UI::DoEvent(TEventUI&) {}
