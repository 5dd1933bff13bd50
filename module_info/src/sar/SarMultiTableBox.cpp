/*
 * Drives a panel of table check boxes with shortcuts that tick several at once. Bind looks the
 * controls up by a common name prefix and must run before the other methods have anything to act
 * on. OnSelectChanged then copies the state of a mode or group box to its tables, and IsTicked
 * reads the result.
 */
#include "module_info/sar/SarMultiTableBox.h"

#include "duilib/UIlib.h"

namespace {

DuiLib::COptionUI* Option(DuiLib::CControlUI* c) {
  return c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
}

const wchar_t* const kGroups[3] = {L"_FCC_Tables", L"_CE_Tables", L"_ISED_Tables"};

}  // namespace

void SarMultiTableBox::Bind(DuiLib::CPaintManagerUI* pm, const CStringW& prefix) {
  m_prefix = prefix;
  // Missing tables stay null, so the position in m_tables is always the table number.
  m_tables.assign(kTables, nullptr);
  m_modes.clear();
  m_pContainer = m_pShowButton = nullptr;
  for (auto*& g : m_pGroups) g = nullptr;
  if (!pm) return;
  m_pShowButton = pm->FindControl((prefix + L"_SeleteMulTable").GetString());
  m_pContainer = pm->FindControl((prefix + L"_MulTable_Box").GetString());
  for (int g = 0; g < 3; ++g) m_pGroups[g] = pm->FindControl((prefix + kGroups[g]).GetString());
  for (int i = 0; i < kTables; ++i) {
    CStringW name;
    name.Format(L"%s_Table_%d", prefix.GetString(), i);
    m_tables[static_cast<std::size_t>(i)] = Option(pm->FindControl(name.GetString()));
    // Clears the tick without raising a selection event.
    if (m_tables[static_cast<std::size_t>(i)]) m_tables[static_cast<std::size_t>(i)]->Selected(false, false);
  }
  for (int i = 1; i <= kModes; ++i) {
    CStringW name;
    name.Format(L"%s_Mode_%d", prefix.GetString(), i);
    // Modes that are not found are left out, so a position in m_modes need not match the mode
    // number.
    if (DuiLib::COptionUI* mode = Option(pm->FindControl(name.GetString()))) m_modes.push_back(mode);
  }
}

void SarMultiTableBox::OnSelectChanged(const DuiLib::TNotifyUI& msg) {
  DuiLib::COptionUI* sender = Option(msg.pSender);
  if (!sender) return;
  const CStringW name(sender->GetName().GetData());
  const bool ticked = sender->IsSelected();
  for (int i = 1; i <= kModes; ++i) {
    CStringW modeName;
    modeName.Format(L"%s_Mode_%d", m_prefix.GetString(), i);
    if (name == modeName) {
      // A mode covers the same place in each group: mode 3 sets tables 3, 13 and 23.
      SetTicked(i, ticked);
      SetTicked(i + 10, ticked);
      SetTicked(i + 20, ticked);
      return;
    }
  }
  for (int g = 0; g < 3; ++g)
    if (name == m_prefix + kGroups[g]) {
      // Groups hold ten tables each: the second, g = 1, covers 11 to 20. Table 0 belongs to no
      // group.
      SetRange(1 + g * 10, 10 + g * 10, ticked);
      return;
    }
}

bool SarMultiTableBox::IsTicked(int table) const {
  if (table < 0 || table >= static_cast<int>(m_tables.size())) return false;
  const DuiLib::COptionUI* box = m_tables[static_cast<std::size_t>(table)];
  return box && box->IsSelected();
}

void SarMultiTableBox::SetTicked(int table, bool ticked) {
  // Numbers out of range and absent boxes are ignored, so the shortcuts also work on a smaller
  // skin.
  if (table < 0 || table >= static_cast<int>(m_tables.size())) return;
  if (DuiLib::COptionUI* box = m_tables[static_cast<std::size_t>(table)]) box->Selected(ticked, false);
}

void SarMultiTableBox::SetRange(int first, int last, bool ticked) {
  for (int i = first; i <= last; ++i) SetTicked(i, ticked);
}
