// moduleInfoTASAR: writing the list to the module, one row or the whole
// table, into the edited profile or the chosen tables, one command per
// reply; clearing tables; and the bounds of the waits that hold a control.
#include <memory>

#include "app/AppLog.h"
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"
#include "module_info/TaSarTableFile.h"
#include "module_info/moduleInfoTASAR.h"
#include "module_info/sar/SarTextTools.h"
#include "win32/message_box.h"
#include "win32/systime.h"

namespace {

// Pushes a table write's command at the back, marked with the write it
// belongs to.
void PushWriteCommand(const CStringA& command, int serial) {
  CAtRequestItem item;
  item.m_nPageId = moduleInfoTASAR::kPageId;
  item.m_nCmdIndex = 12;
  item.m_strCommand = CTextTools::GetInstance()->AnsiToWide(command);
  item.m_strText2 = "OK";
  // ContinueTableWrite compares this with m_nWriteSerial and drops replies that belong to an
  // earlier write.
  item.m_nTrailingValue = serial;
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}

// Has to be queued before the row commands meant for that table, since those carry no table number
// themselves.
void PushProfile(int table) {
  CStringW command;
  command.Format(L"%s=%d", L"AT+GTTASPROFILE", table);
  PushAtRequestTagged(moduleInfoTASAR::kPageId, -1, command, "OK", 0);
}

// "ENDC-NR" becomes "NR"; a name without the prefix passes unchanged. The parameter is a copy, so
// the cell keeps its text.
CStringW WithoutEndcPrefix(CStringW rat) {
  rat.Replace(L"ENDC-", L"");
  return rat;
}

bool Present(const CStringW& cell) { return !cell.IsEmpty() && cell != L"NA"; }

}  // namespace

// Builds the AT+GTTASCFG command for one list row: the RAT code, then for each band the quoted
// band mask, the antenna mask and the values of the antennas present. It does not check the row;
// SetRowToModule does that first.
CStringW moduleInfoTASAR::RowCommand(const QV_EditListExRow& row) {
  bool ised = false;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    ised = m_strRegulation == L"ISED";
  }
  auto band = [&](int rat, int name, int first, CStringW& out) {
    const CStringW mask = TaSarBandNameToMask(row.texts[name], WithoutEndcPrefix(row.texts[rat]));
    // Cells in list order: antennas 0, 2, 1, 3.
    const int cells[4] = {first, first + 2, first + 1, first + 3};  // antennas 0, 1, 2, 3
    // Bit a stands for antenna a, and the values follow in antenna order. With antennas 0 and 2
    // filled, the mask is 1 + 4 = 5 and two values follow it; an empty or "NA" cell adds neither a
    // bit nor a value.
    unsigned antennaMask = 0;
    CStringW values;
    for (int a = 0; a < 4; ++a) {
      if (!Present(row.texts[cells[a]])) continue;
      antennaMask |= 1u << a;
      // Under ISED the number sent is 12 lower: a scaled value of 188 goes out as 176.
      values.AppendFormat(L",%d", TaSarScaledValue(row.texts[cells[a]]) - (ised ? 12 : 0));
    }
    out.AppendFormat(L"\"%s\",%u", mask.GetString(), antennaMask);
    out += values;
  };
  CStringW command;
  command.Format(L"%s=%s,", L"AT+GTTASCFG", SarRatNameToCode(row.texts[QV_EditListExRow::kRat1]).GetString());
  band(QV_EditListExRow::kRat1, QV_EditListExRow::kBand1, QV_EditListExRow::kV0_1, command);
  // The second band is added when both its RAT and its band are filled in; otherwise the command
  // ends after the first.
  if (!row.texts[QV_EditListExRow::kRat2].IsEmpty() && !row.texts[QV_EditListExRow::kBand2].IsEmpty()) {
    command += L",";
    band(QV_EditListExRow::kRat2, QV_EditListExRow::kBand2, QV_EditListExRow::kV0_2, command);
  }
  return command;
}

// Takes over the row and deletes it on return, so the caller passes one made with new and must not
// use it afterwards. A null row gives false. True means that the command was queued, not that the
// module accepted it.
bool moduleInfoTASAR::SetRowToModule(QV_EditListExRow* clicked) {
  const std::unique_ptr<QV_EditListExRow> row(clicked);  // ours on every path
  PushRuleCommand();
  if (!row || !CheckTaSarListRow(*row)) return false;
  PushAtRequestTagged(kPageId, 10, RowCommand(*row), "OK", 0);
  return true;
}

// Confirms the target tables with the user, checks the list, builds every command and then starts
// the write. Any failure before StartTableWrite returns false without a row command having been
// queued.
bool moduleInfoTASAR::SetTableToModule() {
  PushRuleCommand();
  const int profile = ComboSelection(L"1_11_modify_table_combo");
  if (profile < 0) {
    SarMessageBox(L"Please select pofile index.", L"Query", MB_ICONEXCLAMATION);
    return false;
  }
  std::list<int> chosen;
  for (int i = 0; i < SarMultiTableBox::kTables; ++i)
    if (m_MultiTableBox.IsTicked(i) && i != profile) chosen.push_back(i);
  CStringW text = L"The current parameter will be written to the following table:\r\n";
  if (chosen.empty()) {
    text.AppendFormat(L"  Table%d", profile);
  } else {
    for (int t : chosen) text.AppendFormat(L"Table%d  ", t);
  }
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_MultiTableBox.chosen = chosen;
  }
  if (SarMessageBox(text, L"Confirm", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_MultiTableBox.chosen.clear();
    return false;
  }
  std::vector<QV_EditListExRow> listRows;
  if (DuiLib::CControlUI* c = Control(L"1_11_ta_sar_EditList_read"))
    if (auto* list = static_cast<QV_EditList_EX*>(c->GetInterface(L"QV_EditList_EX"))) list->GetRows(listRows);
  for (const QV_EditListExRow& r : listRows)
    if (!CheckTaSarListRow(r)) {
      SarMessageBox(L"The parameters is empty. Please reenter.");
      return false;
    }
  std::vector<SarTableRow> rows;
  if (!listRows.empty() && !BuildTableRows(listRows, rows)) return false;
  // StartTableWrite reads the first command without a check, so an empty table must not get that
  // far.
  if (rows.empty()) return false;
  std::vector<CStringA> commands;
  for (const SarTableRow& r : rows) {
    const CStringA command = TaSarTableFile::RowToCommand(r);
    // A row that makes no command is shown, not sent to the module.
    if (command.Find("AT+GTTASCFG=") != 0) {
      SarMessageBox(CTextTools::GetInstance()->AnsiToWide(command));
      return false;
    }
    commands.push_back(command);
  }
  StartTableWrite(std::move(commands), true);
  return true;
}

// Starts a write by queuing its first command; ContinueTableWrite sends the others as replies come
// in. The commands must not be empty, and the caller must not hold m_slotLock, which is taken here
// and is not recursive.
void moduleInfoTASAR::StartTableWrite(std::vector<CStringA> commands, bool toChosenTables) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_PendingCfgCommands = std::move(commands);
  m_nWriteIndex = 0;
  ++m_nWriteSerial;
  // The table is removed from the list as its profile is queued, so chosen holds the tables still
  // to come. Without chosen tables no profile command is sent, and the rows go to the profile the
  // module is already on.
  if (toChosenTables && !m_MultiTableBox.chosen.empty()) {
    PushProfile(m_MultiTableBox.chosen.front());
    m_MultiTableBox.chosen.pop_front();
  } else if (!toChosenTables) {
    // A file write makes one pass; tables left in the list would make ContinueTableWrite repeat it
    // for them.
    m_MultiTableBox.chosen.clear();
  }
  if (DuiLib::CControlUI* container = Container())
    if (container->IsEnabled()) container->SetEnabled(false);
  m_strWriteCommand = CTextTools::GetInstance()->AnsiToWide(m_PendingCfgCommands[0]);
  PushWriteCommand(m_PendingCfgCommands[0], m_nWriteSerial);
  StartWaitLocked(kWaitWrite);
}

// Moves the write on by one reply, with m_slotLock already held by the caller. With three commands
// and tables 2 and 5 chosen, the replies take the index to 3, which equals the size; then profile
// 5 is queued and the index returns to 0. After three more replies no table is left and the write
// ends.
void moduleInfoTASAR::ContinueTableWrite(const CAtRequestItem& item, bool ok, bool error, bool finished) {
  // A reply of a write that has ended (given up after its bound) is not ours.
  if (item.m_nTrailingValue != m_nWriteSerial || m_PendingCfgCommands.empty()) return;
  // No final line: the engine gave the command up; it ends the write as an
  // error does, told as a write that got no answer.
  if ((error && !ok) || !finished) {
    EndTableWriteLocked(!finished, m_strWriteCommand);
    return;
  }
  ++m_nWriteIndex;
  if (m_nWriteIndex < static_cast<int>(m_PendingCfgCommands.size())) {
    m_strWriteCommand = CTextTools::GetInstance()->AnsiToWide(m_PendingCfgCommands[static_cast<std::size_t>(m_nWriteIndex)]);
    PushWriteCommand(m_PendingCfgCommands[static_cast<std::size_t>(m_nWriteIndex)], m_nWriteSerial);
    StartWaitLocked(kWaitWrite);
  } else if (!m_MultiTableBox.chosen.empty()) {
    PushProfile(m_MultiTableBox.chosen.front());
    m_MultiTableBox.chosen.pop_front();
    m_nWriteIndex = 0;
    m_strWriteCommand = CTextTools::GetInstance()->AnsiToWide(m_PendingCfgCommands[0]);
    PushWriteCommand(m_PendingCfgCommands[0], m_nWriteSerial);
    StartWaitLocked(kWaitWrite);
  } else {
    EndTableWriteLocked(false, m_strWriteCommand);
  }
}

// Ends a write while the caller holds m_slotLock. Raising the serial makes replies still on their
// way count as foreign, and a deadline of 0 means that no wait is running.
void moduleInfoTASAR::EndTableWriteLocked(bool timedOut, const CStringW& command) {
  m_PendingCfgCommands.clear();
  m_MultiTableBox.chosen.clear();
  m_waitDeadline[kWaitWrite] = 0;
  ++m_nWriteSerial;
  // The command is captured by value because the argument refers to m_strWriteCommand, which the
  // next write overwrites.
  Step([this, timedOut, command] {
    if (DuiLib::CControlUI* container = Container()) container->SetEnabled(true);
    SetControlsEnabled(true);
    if (timedOut) {
      CAppLog::GetInstance()->WriteW(1, (L"TA-SAR table write: no answer to " + command).GetString());
      SarMessageBox(L"Set Error!");
    }
  });
}

bool moduleInfoTASAR::ClearTable(const CStringW& comboText) {
  AlignRuleWithLabel();
  if (comboText.IsEmpty()) {
    SarMessageBox(L"Please select the table to clear.");
    return false;
  }
  if (MessageBoxW(nullptr, L"To clear all TA-SAR value?", L"Warning!",
                  MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDOK)
    return false;
  CStringW table = comboText;
  // "Table 3" becomes "3" and the command AT+GTTASCLEAR=3. The number matters: without an
  // argument, as in ClearAllTables, the command covers all tables.
  table.Replace(L"Table ", L"");
  PushAtRequestTagged(kPageId, 7, L"AT+GTTASCLEAR=" + table, "OK", 0);
  return true;
}

void moduleInfoTASAR::ClearAllTables() {
  if (MessageBoxW(nullptr, L"To clear all TA-SAR table value?", L"Warning!",
                  MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDOK)
    return;
  EnableControl(L"1_11_clear_all_table_button", false);
  AlignRuleWithLabel();
  std::list<CAtRequestItem> batch;
  AppendAtRequestTagged(batch, kPageId, 24, L"AT+GTTASCLEAR", "OK");
  // Held across the push and the setting of the deadline, so code that needs this lock to handle
  // the reply cannot run between the two.
  std::lock_guard<std::mutex> guard(m_slotLock);
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
  m_waitDeadline[kWaitClearAll] = GetTickCount64() + WaitBound(0);
}

// Works in two stages: under the lock it notes which waits ran out and resets their data, then,
// with the lock released, it updates controls and shows messages. The second stage must stay
// outside the lock, because EndMultiExport takes it again.
void moduleInfoTASAR::CheckWaits(ULONGLONG now) {
  bool expired[kWaitCount] = {false, false, false, false};
  CStringW command;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    for (int w = 0; w < kWaitCount; ++w)
      if (m_waitDeadline[w] != 0 && now >= m_waitDeadline[w]) {
        expired[w] = true;
        // Cleared at once so that the same expiry is not reported again on the next tick.
        m_waitDeadline[w] = 0;
      }
    if (expired[kWaitRead]) {
      m_PendingReadItems.clear();
      m_strCfgReply.Empty();
      ++m_nReadSerial;  // a late reply of this read changes nothing
    }
    if (expired[kWaitWrite] && !m_PendingCfgCommands.empty()) {
      command = m_strWriteCommand;
      m_PendingCfgCommands.clear();
      m_MultiTableBox.chosen.clear();
      ++m_nWriteSerial;
    } else {
      // The write ended in the meantime, so there is nothing to report.
      expired[kWaitWrite] = false;
    }
  }
  if (expired[kWaitRead]) {
    EnableControl(L"1_11_read_ta_sar_button", true);
    SarMessageBox(L"Read SAR value from module error.");
    // Comes before the export check below: if this read belonged to a range export, the export
    // ends here and its state becomes 0, so the user is not told a second time that it stopped.
    ReadFinishedOnUi(false);
  }
  if (expired[kWaitWrite]) {
    if (DuiLib::CControlUI* container = Container()) container->SetEnabled(true);
    SetControlsEnabled(true);
    CAppLog::GetInstance()->WriteW(1, (L"TA-SAR table write: no answer to " + command).GetString());
    SarMessageBox(L"Set Error!");
  }
  if (expired[kWaitClearAll]) EnableControl(L"1_11_clear_all_table_button", true);
  if (expired[kWaitExport] && m_nMultiExportState.load() != 0) {
    CStringW text;
    text.Format(L"Table %d did not answer in time: the export stopped.", m_nMultiExportTable);
    EndMultiExport(text);
  }
}
