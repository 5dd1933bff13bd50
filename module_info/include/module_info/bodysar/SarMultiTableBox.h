// The table-selection box of a SAR page: 31 table options, mode options that
// choose tables n, n+10 and n+20, and three groups of ten tables. A write
// takes its chosen tables from it.
#pragma once

#include <list>
#include <vector>

#include "mfc/cstring.h"

namespace DuiLib {
class CPaintManagerUI;
class COptionUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

class SarMultiTableBox {
 public:
  // Finds the box's controls under the page prefix ("1_5").
  void Bind(DuiLib::CPaintManagerUI* pm, const CStringW& prefix);
  // Applies a mode or group option's state to its tables.
  void OnSelectChanged(DuiLib::TNotifyUI& msg);
  // Shows or hides the box.
  void Toggle();
  // The selected table options, ascending (UI thread).
  std::list<int> SelectedTables() const;
  DuiLib::COptionUI* Table(int n) const { return n >= 0 && n < static_cast<int>(m_tables.size()) ? m_tables[n] : nullptr; }

 private:
  CStringW m_prefix;
  DuiLib::CControlUI* m_box = nullptr;
  DuiLib::COptionUI* m_groups[3] = {};
  std::vector<DuiLib::COptionUI*> m_tables;
  std::vector<std::pair<int, DuiLib::COptionUI*>> m_modes;
  bool m_shown = false;
};
