/*
 * Keeps a page's table options in step with the mode and group options that tick several tables at
 * once, and reports which tables are ticked. Bind looks the controls up by name prefix and has to
 * come first; OnSelectChanged then spreads a change, and SelectedTables reads the state from the
 * options themselves.
 */
#include "module_info/bodysar/SarMultiTableBox.h"

#include "duilib/UIlib.h"

using namespace DuiLib;

namespace {

COptionUI* FindOption(CPaintManagerUI* pm, const CStringW& name) {
  CControlUI* c = pm->FindControl(name.GetString());
  return c ? static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

// Passing false keeps DuiLib from raising a select event, so spreading a change does not lead back
// into OnSelectChanged.
void SelectQuietly(COptionUI* option, bool selected) {
  if (option && option->IsSelected() != selected) option->Selected(selected, false);
}

}  // namespace

void SarMultiTableBox::Bind(CPaintManagerUI* pm, const CStringW& prefix) {
  m_prefix = prefix;
  m_box = pm->FindControl((prefix + L"_MulTable_Box").GetString());
  const wchar_t* groups[3] = {L"_FCC_Tables", L"_CE_Tables", L"_ISED_Tables"};
  for (int g = 0; g < 3; ++g) m_groups[g] = FindOption(pm, prefix + groups[g]);
  m_tables.clear();
  for (int n = 0; n <= 30; ++n) {
    CStringW name;
    name.Format(L"%s_Table_%d", prefix.GetString(), n);
    COptionUI* option = FindOption(pm, name);
    SelectQuietly(option, false);
    // Missing options are stored as null so that the position in the vector stays equal to the
    // table number.
    m_tables.push_back(option);
  }
  m_modes.clear();
  for (int n = 1; n <= 10; ++n) {
    CStringW name;
    name.Format(L"%s_Mode_%d", prefix.GetString(), n);
    if (COptionUI* option = FindOption(pm, name)) m_modes.emplace_back(n, option);
  }
}

void SarMultiTableBox::OnSelectChanged(TNotifyUI& msg) {
  if (!msg.pSender) return;
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface(DUI_CTR_OPTION));
  if (!option) return;
  const bool selected = option->IsSelected();
  for (const auto& [n, mode] : m_modes) {
    if (mode != option) continue;
    // Mode 3 switches tables 3, 13 and 23, one in each group of ten.
    for (int t : {n, n + 10, n + 20}) SelectQuietly(Table(t), selected);
    return;
  }
  for (int g = 0; g < 3; ++g) {
    if (!m_groups[g] || m_groups[g] != option) continue;
    // Group 1 covers tables 11 to 20; table 0 belongs to no group.
    for (int t = g * 10 + 1; t <= g * 10 + 10; ++t) SelectQuietly(Table(t), selected);
    return;
  }
}

void SarMultiTableBox::Toggle() {
  if (m_box) m_box->SetAttribute(L"visible", m_shown ? L"false" : L"true");
  m_shown = !m_shown;
}

std::list<int> SarMultiTableBox::SelectedTables() const {
  std::list<int> chosen;
  for (int n = 0; n < static_cast<int>(m_tables.size()); ++n)
    if (m_tables[n] && m_tables[n]->IsSelected()) chosen.push_back(n);
  return chosen;
}
