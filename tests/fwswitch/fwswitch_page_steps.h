// Steps the firmware switch's workbench tests share: a click on a cell of one
// of the page's lists, the state of a control, and what the message boxes
// have shown so far.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "../app/workbench_harness.h"
#include "controls/QV_Collocation_List.h"
#include "win32/message_box.h"

namespace fwswitch_test {

// Clicks cell `cell` of row `row` of the list `list`; false when that row is
// not shown or the cell has no area yet.
inline bool ClickCell(workbench_test::Workbench& wb, const wchar_t* list, int row, int cell) {
  wb.pm().UpdateLayout();
  auto* l = static_cast<QV_Collocation_List*>(wb.Find(list)->GetInterface(L"QV_Collocation_List"));
  if (!l->GetHolder(row)->IsVisible()) return false;
  const RECT r = l->GetItem(row)->GetCell(cell)->GetPos();
  if (r.right <= r.left || r.bottom <= r.top) return false;
  return win32::display::InjectMouse(wb.dialog().m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                     win32::display::MouseAction::LeftClick);
}

inline bool Enabled(workbench_test::Workbench& wb, const wchar_t* name) { return wb.Find(name)->IsEnabled(); }

inline bool Has(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// Every message box shown so far, as the box journal holds them.
inline std::string Journal() {
  std::ifstream in(win32::msgbox::JournalPath());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace fwswitch_test
