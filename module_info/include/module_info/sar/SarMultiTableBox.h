// SarMultiTableBox: a SAR page's choice of the tables a table write goes to:
// 31 table check boxes (0; 1 to 10 FCC, 11 to 20 CE, 21 to 30 ISED), the
// mode boxes 1 to 10 that tick tables i, i + 10 and i + 20 together, a group
// box per regulation, and the container that shows them. Each page binds it
// to the controls named with its own prefix. The list of chosen tables is
// filled by a table write and consumed front first; the page guards it.
#pragma once

#include <list>
#include <vector>

#include "mfc/cstring.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
class COptionUI;
struct TNotifyUI;
}  // namespace DuiLib

class SarMultiTableBox {
 public:
  static constexpr int kTables = 31;
  static constexpr int kModes = 10;

  // Finds "<prefix>_SeleteMulTable", "<prefix>_MulTable_Box", the three group
  // boxes, the table boxes (cleared) and the mode boxes that exist.
  void Bind(DuiLib::CPaintManagerUI* pm, const CStringW& prefix);
  // A mode box or a group box sets its tables to its own state; any other
  // sender changes nothing. UI thread.
  void OnSelectChanged(const DuiLib::TNotifyUI& msg);

  // Whether table box i exists and is ticked. UI thread.
  bool IsTicked(int table) const;
  void SetTicked(int table, bool ticked);

  DuiLib::CControlUI* Container() const { return m_pContainer; }
  DuiLib::CControlUI* ShowButton() const { return m_pShowButton; }

  std::list<int> chosen;  // the tables a write still goes to, ascending

 private:
  void SetRange(int first, int last, bool ticked);

  CStringW m_prefix;
  std::vector<DuiLib::COptionUI*> m_tables;  // by table number; null where missing
  std::vector<DuiLib::COptionUI*> m_modes;   // the mode boxes that exist
  DuiLib::CControlUI* m_pContainer = nullptr;
  DuiLib::CControlUI* m_pShowButton = nullptr;
  DuiLib::CControlUI* m_pGroups[3] = {nullptr, nullptr, nullptr};
};
