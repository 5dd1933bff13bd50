#include "orvessa/ControlStandIns.h"

#include <cwctype>
#include <string_view>

namespace {

bool SameTag(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

}  // namespace

void CStandInComboUI::SelectItemQuiet(int index) {
  // The combo raises "itemselect" through its manager: without one for the
  // moment of the selection, nothing is raised.
  DuiLib::CPaintManagerUI* const manager = m_pManager;
  m_pManager = nullptr;
  // No entry selected shows no text, also when the entries were removed
  // before (the combo keeps the text of its last selection otherwise).
  if (!SelectItem(index) || index < 0) {
    if (GetCurSel() < 0) m_sText.Empty();
  }
  m_pManager = manager;
  Invalidate();
}

DuiLib::CControlUI* CreateStandInControl(LPCTSTR tag) {
  if (!tag) return nullptr;
  if (SameTag(tag, L"Cst_Drawer") || SameTag(tag, L"QV_AT_Sender")) return new DuiLib::CVerticalLayoutUI;
  if (SameTag(tag, L"CCst_ComboUI")) return new CStandInComboUI;
  return nullptr;
}

void SelectComboItemQuiet(DuiLib::CComboUI* combo, int index) {
  if (!combo) return;
  if (auto* quiet = dynamic_cast<CStandInComboUI*>(combo))
    quiet->SelectItemQuiet(index);
  else
    combo->SelectItem(index);
}
