// The body SAR page's actions (UI thread): state queries and settings, the
// table read, row and table writes, table files and exports.
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "com/com.h"
#include "controls/CCst_ComboUI.h"
#include "controls/ExtSarFirmware.h"
#include "controls/QV_EditList.h"
#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/WideToAnsiString.h"
#include "module_info/bodysar/ReadRowConversion.h"
#include "module_info/bodysar/ReadTableLine.h"
#include "module_info/bodysar/WriteTableFile.h"
#include "module_info/moduleInfoBodySAR.h"
#include "module_info/sar/SarTableExcel.h"
#include "module_info/sar/SarTableXml.h"
#include "orvessa/DuiFrameWnd.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"

using namespace DuiLib;

namespace {

bool Ext() { return g_bExtSarFirmware.load() != 0; }

// The number of a "Table n" text.
CStringW TableNumberText(CStringW text) {
  // Dropping the spaces as well leaves the bare number for a command or file name: "Table 3"
  // becomes "3". An empty text stays empty.
  text.Replace(L"Table", L"");
  text.Remove(L' ');
  return text;
}

}  // namespace

// --- States and settings -------------------------------------------------------

void moduleInfoBodySAR::QueryDefaultTable() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The defaults are asked for once; when they are already held nothing is sent. The lock is
    // released before the batch is pushed.
    if (!m_defaultValues.empty()) return;
  }
  std::list<CAtRequestItem> batch{Item(-1, L"AT+BODYSARPROFILE=0,7"), Item(20, L"AT+BODYSARCFG=?")};
  PushBatch(batch, 0);
}

void moduleInfoBodySAR::QueryAllStates() {
  // Each slot is emptied under the slot lock and its control cleared after
  // it, so that no page lock is taken inside the slot lock.
  struct Cleared {
    PageSlotUpdater updater;
    void* context;
    PageDataSlot value;
  };
  std::vector<Cleared> cleared;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    for (PageDataSlot& slot : m_slots) {
      PageDataSlot empty = slot;
      // The copy has no updater while it is reset, so the reset cannot reach the control under the
      // slot lock. The updater is put back before the copy replaces the slot.
      empty.m_pUpdater = nullptr;
      empty.Reset();
      empty.m_pUpdater = slot.m_pUpdater;
      slot = empty;
      if (slot.m_pUpdater && slot.m_pContext) cleared.push_back({slot.m_pUpdater, slot.m_pContext, slot});
    }
  }
  for (Cleared& c : cleared) {
    // Fire runs on the copies taken above, after the slot lock is released, with the pending kind
    // set to the slot's own kind.
    c.value.m_nPending = c.value.m_nKind;
    c.value.Fire();
  }
  EnableControls(false);
  std::list<CAtRequestItem> batch{Item(1, L"AT+BODYSAREN?"),     Item(4, L"AT+BODYSARMODE?"),
                                  Item(5, L"AT+BODYSARPROFILE?"), Item(7, L"AT+BODYSARTRIGIDX?"),
                                  Item(2, L"AT+BODYSARON?"),      Item(8, L"AT+BODYSARVER?")};
  PushBatch(batch, 0);
}

bool moduleInfoBodySAR::SetEnable() {
  // The choice is read first because ClearCombo below empties the combo.
  const CStringW text = ComboText(L"1_5_bodysar_enable_combo");
  CAtRequestItem tasar = Item(-1, L"AT+GTTASEN=0");
  // AT+GTTASEN=0 goes ahead of the enable command whichever state is chosen, and its item carries
  // page 111 instead of this page's id.
  tasar.m_nPageId = 111;
  const wchar_t* command = text == L"Disable" ? L"AT+BODYSAREN=0" : text == L"Enable" ? L"AT+BODYSAREN=1" : L"";
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The wanted state is noted before the batch is pushed, so a quick reply cannot meet the value
    // of an earlier set. -1 stands for no known choice.
    m_enablePending = text == L"Disable" ? 0 : text == L"Enable" ? 1 : -1;
  }
  ClearCombo(L"1_5_bodysar_enable_combo");
  // The set is followed by its own query, so the state shown afterwards comes from the module and
  // not from the click.
  std::list<CAtRequestItem> batch{tasar, Item(-1, command), Item(1, L"AT+BODYSAREN?")};
  PushBatch(batch, 1);
  return true;
}

bool moduleInfoBodySAR::SetSarOn() {
  const CStringW text = ComboText(L"1_5_bodysar_on_combo");
  const wchar_t* command = text == L"ON" ? L"AT+BODYSARON=1" : text == L"OFF" ? L"AT+BODYSARON=0" : L"";
  ClearCombo(L"1_5_bodysar_on_combo");
  std::list<CAtRequestItem> batch{Item(-1, command), Item(2, L"AT+BODYSARON?")};
  PushBatch(batch, 1);
  return true;
}

bool moduleInfoBodySAR::SetActivateOn() { return SetActivate(1); }

bool moduleInfoBodySAR::SetActivateOff() { return SetActivate(0); }

bool moduleInfoBodySAR::SetActivate(int on) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Unlike SetSarOn, the state comes from the caller and not from the combo, and it is recorded
    // before the query that follows the set can be answered.
    m_onPending = on;
  }
  ClearCombo(L"1_5_bodysar_on_combo");
  std::list<CAtRequestItem> batch{Item(-1, on ? L"AT+BODYSARON=1" : L"AT+BODYSARON=0"), Item(2, L"AT+BODYSARON?")};
  PushBatch(batch, 1);
  return true;
}

bool moduleInfoBodySAR::SetMode() {
  const CStringW text = ComboText(L"1_5_bodysar_mode_combo");
  const wchar_t* command = L"";
  int value = -1;
  // These four controls are switched off for HW control and on for SW control. HW-SW control
  // leaves them as they are.
  const wchar_t* const switched[] = {L"1_5_activate_table_combo", L"1_5_activate_table_refresh",
                                     L"1_5_bodysar_on_combo", L"1_5_refresh_bodysar_on"};
  if (text == L"HW control") {
    command = L"AT+BODYSARMODE=0";
    value = 0;
    for (const wchar_t* name : switched) SetEnabledOf(name, false);
  } else if (text == L"SW control") {
    command = L"AT+BODYSARMODE=1";
    value = 1;
    for (const wchar_t* name : switched) SetEnabledOf(name, true);
  } else if (text == L"HW-SW control") {
    command = L"AT+BODYSARMODE=2";
    value = 2;
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_modePending = value;
  }
  ClearCombo(L"1_5_bodysar_mode_combo");
  std::list<CAtRequestItem> batch{Item(-1, command), Item(4, L"AT+BODYSARMODE?")};
  PushBatch(batch, 1);
  return true;
}

bool moduleInfoBodySAR::SetTriggerIndex() {
  // The command is built before the combo is cleared: "Table 3" gives AT+BODYSARTRIGIDX=3.
  const CStringW command = L"AT+BODYSARTRIGIDX=" + TableNumberText(ComboText(L"1_5_activate_table_combo"));
  ClearCombo(L"1_5_activate_table_combo");
  std::list<CAtRequestItem> batch{Item(-1, command.GetString()), Item(7, L"AT+BODYSARTRIGIDX?")};
  PushBatch(batch, 1);
  return true;
}

bool moduleInfoBodySAR::SetProfile() {
  // The combo's position is used as the table number, not its text. With nothing selected the
  // method returns before it sends or clears anything.
  const int index = ComboIndex(L"1_5_modify_table_combo");
  if (index < 0) return false;
  CStringW command;
  command.Format(L"AT+BODYSARPROFILE=%d", index);
  ClearCombo(L"1_5_modify_table_combo");
  std::list<CAtRequestItem> batch{Item(-1, command.GetString()), Item(5, L"AT+BODYSARPROFILE?")};
  PushBatch(batch, 1);
  return true;
}

bool moduleInfoBodySAR::ClearTable() {
  const CStringW text = ComboText(L"1_5_activate_table_clear_table_combo");
  if (text.IsEmpty()) {
    AfxMessageBox(L"Please select the table to clear.");
    return false;
  }
  // MB_DEFBUTTON2 makes Cancel the default, so pressing Enter by habit does not clear the table.
  if (MessageBoxW(nullptr, L"To clear all body SAR value?", L"Warning!",
                  MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDOK)
    return false;
  const CStringW command = L"AT+BODYSARCLEAR=" + TableNumberText(text);
  std::list<CAtRequestItem> batch{Item(9, command.GetString())};
  PushBatch(batch, 0);
  return true;
}

void moduleInfoBodySAR::ClearAllTables() {
  if (MessageBoxW(nullptr, L"To clear all body SAR table's value?", L"Warning!",
                  MB_OKCANCEL | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_SYSTEMMODAL) != IDOK)
    return;
  // The button stays off while the clear runs, so a second one cannot be started. CheckBounds
  // switches it on again if the deadline passes.
  SetEnabledOf(L"1_5_clear_all_table_button", false);
  {
    // The running flag and the deadline are set before the command is pushed, so they are in place
    // when its reply comes.
    std::lock_guard<std::mutex> guard(m_lock);
    m_clearAllRunning = true;
    m_clearDeadline = BoundFromNow();
  }
  std::list<CAtRequestItem> batch{Item(21, L"AT+BODYSARCLEAR")};
  PushBatch(batch, 0);
  if (PaintManager() && Container()) PaintManager()->SetTimer(Container(), kBoundTimer, 500);
}

bool moduleInfoBodySAR::SetVersion() {
  CStringW text = ComboText(L"1_5_BodySar_Version_edit");
  text.Trim();
  // The trimmed text goes between quotes, so an entry of " A1 " is sent as AT+BODYSARVER="A1".
  const CStringW command = L"AT+BODYSARVER=\"" + text + L"\"";
  if (CControlUI* edit = Control(L"1_5_BodySar_Version_edit")) edit->SetText(L"");
  std::list<CAtRequestItem> batch{Item(-1, command.GetString()), Item(8, L"AT+BODYSARVER?")};
  PushBatch(batch, 0);
  return true;
}

// --- The read ------------------------------------------------------------------

void moduleInfoBodySAR::StartRead(AfterRead after) {
  SetEnabledOf(L"1_5_read_bodysar_button", false);
  // The defaults are asked for ahead of the read because both exports that may follow it stop when
  // the default values are empty.
  QueryDefaultTable();
  if (auto* list = static_cast<QV_EditList_EX*>(Control(L"1_5_BodySar_EditList_read"))) {
    std::vector<QV_EditListExRow> none;
    list->SetTableType(4);
    list->SetRows(none);
  }
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // This must be set before the read starts: ReadTableFromModule resets it if it refuses the
    // read, and OnReadShown uses it up when the rows are on screen.
    m_afterRead = after;
  }
  ReadTableFromModule();
}

void moduleInfoBodySAR::ReadTableFromModule() {
  const int table = ComboIndex(L"1_5_modify_table_combo");
  std::unique_lock<std::mutex> guard(m_lock);
  m_strReadText.Empty();
  // A read starts only with a table selected and no other read under way; -1 is the step of an
  // idle page. A refusal also drops the follow-up action, so a later read does not trigger it.
  if (table < 0 || m_nReadStep != -1 || !m_pendingReads.empty()) {
    m_afterRead = AfterRead::kNothing;
    // The message box runs its own message loop, in which a timer could call code that takes
    // m_lock on this same thread. The lock is not recursive, so it has to be released first.
    guard.unlock();
    MessageBoxW(nullptr, L"Please select pofile index.", L"Query", MB_OK | MB_ICONEXCLAMATION);
    SetEnabledOf(L"1_5_read_bodysar_button", true);
    return;
  }
  // One read at a time: its items carry its number, so the replies of a
  // read given up change nothing.
  ++m_readNumber;
  m_nReadStep = 0;
  CStringA tag;
  tag.Format("read:%u", m_readNumber);
  m_pendingReads.clear();
  // Each part is selected and then queried, and the order matters because AT+BODYSARCFG? does not
  // name a table or part. Table 2 gives AT+BODYSARPROFILE=2,0, AT+BODYSARCFG?,
  // AT+BODYSARPROFILE=2,1 and so on up to 2,5: twelve items.
  for (int part = 0; part < 6; ++part) {
    CStringW select;
    select.Format(L"AT+BODYSARPROFILE=%d,%d", table, part);
    m_pendingReads.push_back(Item(11, select.GetString(), tag.GetString()));
    m_pendingReads.push_back(Item(10, L"AT+BODYSARCFG?", tag.GetString()));
  }
  SendNextPendingReadLocked();
  guard.unlock();
  // The timer is set after the lock is released. CheckBounds stops it once no read, write or clear
  // is running.
  if (PaintManager() && Container()) PaintManager()->SetTimer(Container(), kBoundTimer, 500);
}

void moduleInfoBodySAR::OnReadShown() {
  AfterRead after;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The action is taken and reset in one step under the lock, so it runs once for each read. The
    // exports below lock m_lock themselves and must be called after it is released.
    after = m_afterRead;
    m_afterRead = AfterRead::kNothing;
  }
  if (after == AfterRead::kExportXml) ExportReadTableXml(true);
  if (after == AfterRead::kExportExcel) ExportReadTableExcel();
  if (after == AfterRead::kMultipleExport) {
    int expected = 3;
    // The state moves from 3 to 4 only if the export is still waiting for this read. After
    // StopMultipleExport has set it to 0, a late read changes nothing.
    m_exportState.compare_exchange_strong(expected, 4);
  }
}

void moduleInfoBodySAR::CheckBounds() {
  const Clock::time_point now = Clock::now();
  bool anyRunning = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // A default time_point means that no deadline is set, so it must be ruled out before the
    // comparison; otherwise an idle page would look overdue.
    if (m_readDeadline != Clock::time_point{} && now > m_readDeadline) EndReadLocked(true);
    if (m_writeDeadline != Clock::time_point{} && now > m_writeDeadline && !m_writeCommands.empty()) {
      QV_EditListExRow row;
      row.Clear();
      // The last command sent is parsed back into a row so that the failure text can name its
      // bands. The second band is added only when the row has one.
      ParseSarCfgCommand(m_strLastCommand, row);
      m_strFailText = L"Command Fail:Band = (" + row.texts[QV_EditListExRow::kBand1] + L")";
      if (!row.texts[QV_EditListExRow::kBand2].IsEmpty())
        m_strFailText += L"  +  (" + row.texts[QV_EditListExRow::kBand2] + L")";
      EndWriteLocked();
    }
    if (m_clearAllRunning && now > m_clearDeadline) {
      m_clearAllRunning = false;
      // The message box is queued as a UI step instead of being shown here, because m_lock is
      // still held and the box would block with it.
      m_uiSteps.push_back([this] {
        AfxMessageBox(L"Clear table Fail.");
        SetEnabledOf(L"1_5_clear_all_table_button", true);
      });
    }
    // This is worked out after the checks above, so a clear that has just been ended no longer
    // keeps the timer alive.
    anyRunning = m_readDeadline != Clock::time_point{} || !m_writeCommands.empty() || m_clearAllRunning;
  }
  // What the bound ended goes to the screen with the page's next payload;
  // no reply may come, so it is sent now.
  SendSlotPayload();
  if (!anyRunning && PaintManager() && Container()) PaintManager()->KillTimer(Container(), kBoundTimer);
}

// --- Files and the read table ---------------------------------------------------

void moduleInfoBodySAR::ImportTableFromFile() {
  OPENFILENAMEW ofn{};
  // The dialog takes the buffer's first content as the proposed file name, so it must start empty.
  // nMaxFile below is its length in characters and has to change with it.
  wchar_t path[260] = {};
  const CStringW folder = ComboText(L"1_5_export_path_edit");
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFilter = L"XML Files(*XML)\0*.XML\0All Files(*.*)\0*.*\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = 260;
  // The structure keeps only the pointer, so folder has to live until the dialog returns.
  ofn.lpstrInitialDir = folder.GetString();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileNameW(&ofn) || path[0] == 0) return;
  std::vector<SarTableRow> rows;
  if (!LoadSarTableRows(path, rows)) {
    MessageBoxW(nullptr, L"The input xml file is illegality!", L"Query", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The file's rows go to the list on screen and no further; the module gets them when a row or
  // the table is written.
  std::vector<QV_EditListExRow> shown = FileRowsToReadRows(rows, Ext());
  if (auto* list = static_cast<QV_EditList_EX*>(Control(L"1_5_BodySar_EditList_read"))) {
    list->SetTableType(4);
    list->SetRows(shown);
  }
}

void moduleInfoBodySAR::AutoOffset() {
  // The rows are taken from the list, changed and put back, so edits not yet written are included.
  // Nothing is sent to the module.
  std::vector<QV_EditListExRow> rows = ReadTableRowsShown();
  CStringW offset = ComboText(L"1_5_BodySar_Table_Offset_edit");
  AutoOffsetRows(rows, offset);
  if (auto* list = static_cast<QV_EditList_EX*>(Control(L"1_5_BodySar_EditList_read"))) {
    list->SetTableType(4);
    list->SetRows(rows);
  }
}

bool moduleInfoBodySAR::SetRow(QV_EditListExRow* row) {
  // The method owns the row from here on, so it is deleted on each way out, the failed check
  // included. The caller must not use it afterwards.
  std::unique_ptr<QV_EditListExRow> owned(row);
  if (!row) return false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strFailText.Empty();
  }
  CStringW message;
  // The values are checked before the command is built, so a row that fails is reported and
  // nothing is queued.
  if (!CheckReadRowValues(*row, message)) {
    AfxMessageBox(message.GetString());
    return false;
  }
  const CStringW command = BuildRowSetCommand(*row, Ext());
  std::list<CAtRequestItem> batch{Item(12, command.GetString())};
  PushBatch(batch, 0);
  return true;
}

bool moduleInfoBodySAR::WriteTablesToModule() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_strFailText.Empty();
    m_tableBox.chosen.clear();
  }
  // A table must be selected in the combo even when others are ticked, and this is tested before
  // any question is asked.
  const int edited = ComboIndex(L"1_5_modify_table_combo");
  if (edited < 0) {
    MessageBoxW(nullptr, L"Please select pofile index.", L"Query", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::list<int> chosen;
  for (int t = 0; t < SarMultiTableBox::kTables; ++t)
    if (m_tableBox.IsTicked(t)) chosen.push_back(t);
  CStringW targets;
  for (int t : chosen) targets.AppendFormat(L"Table%d  ", t);
  // With no box ticked the question names the table in the combo. Ticks on 1 and 3 are listed as
  // "Table1  Table3".
  if (chosen.empty()) targets.Format(L"  Table%d", edited);
  if (MessageBoxW(nullptr, (L"The current parameter will be written to the following table:\r\n" + targets).GetString(),
                  L"Confirm", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
    return false;
  std::vector<QV_EditListExRow> rows = ReadTableRowsShown();
  CStringW message;
  // One bad row stops the whole write, with its message shown, before anything is queued.
  for (const QV_EditListExRow& row : rows)
    if (!CheckReadRowValues(row, message)) {
      AfxMessageBox(message.GetString());
      return false;
    }
  std::vector<SarTableRow> converted;
  if (!ReadRowsToSarTableRows(rows, converted, Ext(), &message) || converted.empty()) {
    if (!message.IsEmpty()) AfxMessageBox(message.GetString());
    return false;
  }
  // Every row is converted before anything goes out: a row that cannot be
  // turned into a command stops the write here.
  std::vector<std::string> commands;
  for (std::size_t i = 0; i < converted.size(); ++i) {
    std::string command = BuildSarCfgCommand(converted[i]);
    // rfind with position 0 tests the start of the text. A result without the command prefix is
    // taken as an error text and shown with the row's number counted from 1, so index 0 is NO.1.
    if (command.rfind("AT+BODYSARCFG=", 0) != 0) {
      CStringW text;
      text.Format(L"NO.%d: %s", static_cast<int>(i) + 1, CStringW(command.c_str()).GetString());
      AfxMessageBox(text.GetString());
      return false;
    }
    commands.push_back(std::move(command));
  }
  std::lock_guard<std::mutex> guard(m_lock);
  // A list that is not empty means that a write is still running, and a second one is refused. The
  // message boxes come before this lock, so none of them is open while it is held.
  if (!m_writeCommands.empty()) return false;
  m_writeCommands = std::move(commands);
  m_tableBox.chosen = chosen;
  m_nNextCommand = 0;
  ++m_writeNumber;
  // The first ticked table is selected ahead of its first row and taken off the list, which then
  // holds the tables still to come. Ticks on 1 and 3 send AT+BODYSARPROFILE=1 and leave 3. With
  // none ticked, no selection is sent here.
  if (!m_tableBox.chosen.empty()) {
    CStringW profile;
    profile.Format(L"AT+BODYSARPROFILE=%d", m_tableBox.chosen.front());
    m_tableBox.chosen.pop_front();
    CAtRequestItem select = Item(-1, profile.GetString());
    ComThread_Process::GetInstance()->MainAtQueue().Push(select, 0);
  }
  if (Container() && Container()->IsEnabled()) Container()->SetEnabled(false);
  m_strFailText.Empty();
  // Only the first row goes out here; the others wait in m_writeCommands. The command is also kept
  // because CheckBounds reads the bands from it if the reply stays away.
  m_strLastCommand = CStringW(m_writeCommands[0].c_str());
  CStringA tag;
  tag.Format("write:%u", m_writeNumber);
  CAtRequestItem first = Item(14, m_strLastCommand.GetString(), tag.GetString());
  // The deadline is set before the push and under the lock, so the write is fully set up when its
  // first reply is handled.
  m_writeDeadline = BoundFromNow();
  ComThread_Process::GetInstance()->MainAtQueue().Push(first, 0);
  if (PaintManager() && Container()) PaintManager()->SetTimer(Container(), kBoundTimer, 500);
  return true;
}

bool moduleInfoBodySAR::SetTablesByFile(const CStringW& path) {
  std::vector<std::string> commands;
  CStringW error;
  if (!LoadSarTableCommands(path, commands, error)) {
    AfxMessageBox(error.GetString());
    return false;
  }
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i].rfind("AT+BODYSARCFG=", 0) != 0) {
      CStringW text;
      text.Format(L"NO.%d: %s", static_cast<int>(i) + 1, CStringW(commands[i].c_str()).GetString());
      AfxMessageBox(text.GetString());
      return false;
    }
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_writeCommands.empty()) return false;
  m_strFailText.Empty();
  // The commands come from the file, so tables chosen for an earlier write must not be carried
  // into this one.
  m_tableBox.chosen.clear();
  m_writeCommands = std::move(commands);
  m_nNextCommand = 0;
  // A file without commands counts as done: nothing is sent, no timer is set and the page stays
  // enabled. The return also protects the access to the first command below.
  if (m_writeCommands.empty()) return true;
  ++m_writeNumber;
  if (Container()) Container()->SetEnabled(false);
  m_strLastCommand = CStringW(m_writeCommands[0].c_str());
  CStringA tag;
  tag.Format("write:%u", m_writeNumber);
  CAtRequestItem first = Item(14, m_strLastCommand.GetString(), tag.GetString());
  m_writeDeadline = BoundFromNow();
  ComThread_Process::GetInstance()->MainAtQueue().Push(first, 0);
  if (PaintManager() && Container()) PaintManager()->SetTimer(Container(), kBoundTimer, 500);
  return true;
}

// --- Exports ---------------------------------------------------------------------

void moduleInfoBodySAR::ExportReadTableXml(bool ask) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_defaultValues.empty()) {
      AfxMessageBox(L"Default value is empty. Export Failed!");
      return;
    }
  }
  if (g_bModemConnected.load() == 0) {
    AfxMessageBox(L"The COM is disconnect, please check.");
    return;
  }
  CStringW path;
  path.Format(L"%s\\%s_Table_%s.xml", m_sarFolder.GetString(), L"BodysarFile",
              TableNumberText(ComboText(L"1_5_modify_table_combo")).GetString());
  // Only an export started by the user asks. The multiple export passes false, since a question
  // for each table would hold up the run.
  if (ask &&
      MessageBoxW(nullptr,
                  L"If the parameters of Band on the interface are modified, you need to click Set or Set All Into "
                  L"Module button to take effect. Do you want to continue exporting?",
                  L"", MB_YESNO) != IDYES)
    return;
  std::vector<SarTableRow> rows;
  CStringW message;
  if (!ReadRowsToSarTableRows(ReadTableRowsShown(), rows, Ext(), &message)) {
    if (ask) AfxMessageBox(message.IsEmpty() ? L"Export Failed!" : message.GetString());
    // In a multiple export a failed table is noted here, and StopMultipleExport shows the
    // collected list at the end.
    if (!ask) m_exportFailures += TableNumberText(ComboText(L"1_5_modify_table_combo")) + L"\r\n";
    return;
  }
  // The firmware line is a global that has to be set before the file is saved. Without the label
  // control it is just "FW: ".
  g_strSarExportFwLine = "FW: " + WideToAnsiString(CStringW(
                                      FindControl(L"4_1_FW_RHED") ? FindControl(L"4_1_FW_RHED")->GetText().GetData()
                                                                  : L""));
  if (SaveSarTableXml(path, rows, &message)) {
    if (ask) {
      AfxMessageBox(L"Export Succeed!");
      g_nSarExportRowNo = 0;
    }
    return;
  }
  if (ask) {
    AfxMessageBox(message.IsEmpty() ? L"Export Failed!" : message.GetString());
  } else {
    CStringW failed;
    failed.Format(L"Table %d\r\n", m_exportTable);
    m_exportFailures += failed;
  }
}

void moduleInfoBodySAR::ExportReadTableExcel() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_defaultValues.empty()) {
      AfxMessageBox(L"Default value is empty. Export Failed!");
      return;
    }
  }
  if (g_bModemConnected.load() == 0) {
    AfxMessageBox(L"The COM is disconnect, please check.");
    return;
  }
  CStringW path;
  path.Format(L"%s%s_Table_%s.xlsx", m_sarFolder.GetString(), L"BodysarFile",
              TableNumberText(ComboText(L"1_5_modify_table_combo")).GetString());
  // This export has no silent form, because the multiple export writes XML files only, so the
  // question is put each time.
  if (MessageBoxW(nullptr,
                  L"If the parameters of Band on the interface are modified, you need to click Set or Set All Into "
                  L"Module button to take effect. Do you want to continue exporting?",
                  L"", MB_YESNO) != IDYES)
    return;
  std::vector<SarTableRow> rows;
  CStringW message;
  if (!ReadRowsToSarTableRows(ReadTableRowsShown(), rows, Ext(), &message)) {
    AfxMessageBox(message.IsEmpty() ? L"Export Failed!" : message.GetString());
    return;
  }
  g_strSarExportFwLine = "FW: " + WideToAnsiString(CStringW(
                                      FindControl(L"4_1_FW_RHED") ? FindControl(L"4_1_FW_RHED")->GetText().GetData()
                                                                  : L""));
  int failedRow = 0;
  if (ExportSarTableExcel(rows, path, &failedRow)) {
    AfxMessageBox(L"Export Succeed!");
    g_nSarExportRowNo = 0;
    return;
  }
  // A number above zero tells the user which row stopped the export.
  if (failedRow > 0) {
    CStringW text;
    text.Format(L"Export Failed!\r\n The NO. is %d.", failedRow);
    AfxMessageBox(text.GetString());
  }
}

void moduleInfoBodySAR::ExportWriteTable() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  CStringW path;
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become 2024 and 01. The time down to
  // the second keeps exports made at different seconds apart.
  path.Format(L"%s\\%s_%04d%02d%02d%02d%02d%02d.xml", m_sarFolder.GetString(), L"BodysarFile", local.tm_year + 1900,
              local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::vector<QV_ListRow> rows;
  // The rows come from the write list on screen, so no connected module is needed. A missing list
  // leaves rows empty and ends in the same message as an empty table.
  if (auto* list = static_cast<QV_EditList*>(Control(L"1_5_BodySar_EditList_write"))) list->GetRows(rows);
  if (rows.empty()) {
    AfxMessageBox(L"Table is Empty");
    return;
  }
  CStringW error;
  if (!WriteTableXmlFile(path, rows, error)) {
    MessageBoxW(nullptr, error.GetString(), L"", MB_OK);
    return;
  }
  // The message shows the part after the last backslash, which is the file name without its
  // folder.
  const int slash = path.ReverseFind(L'\\');
  CStringW shown;
  shown.Format(L"Export finish: %s", path.Mid(slash + 1).GetString());
  AfxMessageBox(shown.GetString());
}

void moduleInfoBodySAR::StartMultipleExport() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_defaultValues.empty()) {
      AfxMessageBox(L"Default value is empty. Export Failed!");
      return;
    }
  }
  const int s = ComboIndex(L"1_5_export_mutiple_start_CB");
  const int e = ComboIndex(L"1_5_export_mutiple_end_CB");
  if (s < 0 || e < 0) {
    AfxMessageBox(L"Please select table in commbobox.");
    return;
  }
  // Equal numbers are refused too, so a run covers at least two tables.
  if (e <= s) {
    AfxMessageBox(L"The second table must be greater than the first.");
    return;
  }
  if (CControlUI* cover = Control(L"1_5_bodysar_cover")) cover->SetVisible(true);
  m_exportJobs.Clear();
  // Both ends are included: 2 and 5 give four jobs, "Table 2" to "Table 5". The request item only
  // carries this text for StepMultipleExport to read back; it is not sent to the module.
  for (int t = s; t <= e; ++t) {
    CAtRequestItem job;
    job.m_strCommand.Format(L"Table %d", t);
    m_exportJobs.Push(job, 0);
  }
  m_exportFailures.Empty();
  m_exportRunning = true;
  m_exportState.store(0);
  if (PaintManager() && Container()) PaintManager()->SetTimer(Container(), kExportTimer, 600);
}

void moduleInfoBodySAR::StopMultipleExport(const CStringW& failures) {
  // The flag, the state, the timer and the cover are put back before the message box opens. The
  // box lets timers run, and a step taken meanwhile would otherwise go on with the run.
  m_exportRunning = false;
  m_exportState.store(0);
  if (PaintManager() && Container()) PaintManager()->KillTimer(Container(), kExportTimer);
  if (CControlUI* cover = Control(L"1_5_bodysar_cover")) cover->SetVisible(false);
  if (!failures.IsEmpty()) AfxMessageBox((L"These tables were not exported:\r\n" + failures).GetString());
}

void moduleInfoBodySAR::StepMultipleExport() {
  // Each call does at most one step. State 0 takes the next table and selects it, 1 waits for the
  // selection, 2 starts the read, 3 waits for the rows, and 4 writes the file and returns to 0.
  // OnReadShown makes the move from 3 to 4.
  if (!m_exportRunning) return;
  const int state = m_exportState.load();
  const Clock::time_point now = Clock::now();
  // Only the two waiting states can run out of time; the others do their work in the same call.
  if ((state == 1 || state == 3) && now > m_exportDeadline) {
    // The module stopped answering: this table and the rest are not exported.
    CStringW failures = m_exportFailures;
    failures.AppendFormat(L"Table %d\r\n", m_exportTable);
    CAtRequestItem job;
    while (m_exportJobs.PopFront(job)) failures += job.m_strCommand.Left(job.m_strCommand.GetLength()) + L"\r\n";
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // The follow-up is dropped so that a read which still finishes later does not act for a run
      // that has ended.
      m_afterRead = AfterRead::kNothing;
    }
    StopMultipleExport(failures);
    return;
  }
  if (state == 0) {
    CAtRequestItem job;
    if (!m_exportJobs.PopFront(job)) {
      StopMultipleExport(m_exportFailures);
      return;
    }
    CStringW text = job.m_strCommand;
    text.Replace(L"Table ", L"");
    text.Trim();
    m_exportTable = static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
    // The state and the deadline are set before SetProfile pushes its commands, so a quick reply
    // finds the run already waiting.
    m_exportState.store(1);
    m_exportDeadline = BoundFromNow() + kPerItemBound;
    CControlUI* combo = Control(L"1_5_modify_table_combo");
    if (auto* c = combo ? static_cast<CComboUI*>(combo->GetInterface(DUI_CTR_COMBO)) : nullptr) {
      // SetProfile takes the table from this combo's position, so the selection has to be made
      // first.
      SelectComboItemQuiet(c, m_exportTable);
      c->Invalidate();
    }
    SetProfile();
    return;
  }
  if (state == 2) {
    m_exportState.store(3);
    // A read is twelve items, six selections and six queries, so it gets twelve times the
    // allowance for one item; the selection above gets one.
    m_exportDeadline = BoundFromNow() + kPerItemBound * 12;
    StartRead(AfterRead::kMultipleExport);
    return;
  }
  if (state == 4) {
    // The state returns to 0 whether the file was written or not, so one failed table does not
    // stop the rest. Once the jobs run out, the next step ends the run.
    ExportReadTableXml(false);
    m_exportState.store(0);
  }
}
