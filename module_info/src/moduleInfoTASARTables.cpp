// moduleInfoTASAR: reading the edited profile's table into the list,
// importing a table file into it, exporting it to a table file, and the
// export of a range of tables driven by timer 11104.
#include <cwchar>

#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"
#include "module_info/TaSarTableFile.h"
#include "module_info/moduleInfoTASAR.h"
#include "module_info/sar/SarTextTools.h"
#include "orvessa/DuiFrameWnd.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"
#include "win32/systime.h"

namespace {

constexpr const wchar_t* kImportTip = L"Example: 23.5 = 23.5 * 8/8 = 23.5dBm";

// Gives null both for a missing control and for one that does not answer to the list's interface
// name, so callers test the result before using it.
QV_EditList_EX* ListOf(DuiLib::CControlUI* c) {
  return c ? static_cast<QV_EditList_EX*>(c->GetInterface(L"QV_EditList_EX")) : nullptr;
}

// A file value in eighths shown in dB.
CStringW ImportedValue(const CStringA& field) {
  if (field == "NA") return L"NA";
  int v = 0;
  TaSarTableFile::ReadAntennaValue(field, v);
  CStringW text;
  // One step of the file value is 0.125: 188 gives 188 * 0.125 = "23.5". The text keeps one
  // decimal, so 185, which is 23.125, reads "23.1".
  text.Format(L"%.1f", static_cast<double>(static_cast<float>(v * 0.125)));
  return text;
}

// The leading decimal integer of a trimmed text, 0 without digits.
int LeadingDecimal(const CStringW& text) {
  // Parsing stops at the first character that is no digit, so "12.7" gives 12. The clamp to a
  // million either way keeps the cast to int in range and still fails the range checks in
  // ExportList.
  const long v = std::wcstol(text.GetString(), nullptr, 10);
  return v > 1000000 ? 1000000 : v < -1000000 ? -1000000 : static_cast<int>(v);
}

}  // namespace

// Starts a read in two steps: the profile command is pushed now, while AT+GTTASCFG? waits in
// m_PendingReadItems for a later push. A profile outside 0 to kTables - 1 sends neither command
// and ends as a failed read. The control values are queried on both paths, after the lock is
// released.
void moduleInfoTASAR::ReadTableFromModule(int profile) {
  bool started = false;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_strCfgReply.Empty();
    if (profile >= 0 && profile < kTables) {
      m_PendingReadItems.clear();
      ++m_nReadSerial;
      CAtRequestItem profileItem;
      profileItem.m_nPageId = kPageId;
      profileItem.m_nCmdIndex = 9;
      profileItem.m_strCommand.Format(L"%s=%d,%d", L"AT+GTTASPROFILE", profile, 6);
      profileItem.m_strText2 = "OK";
      // The serial ties both commands to this read. CheckWaits raises m_nReadSerial when it gives
      // a read up, so a late reply then carries an old number.
      profileItem.m_nTrailingValue = m_nReadSerial;
      // Copied from the profile item so that it keeps the same page, expected "OK" and read
      // serial; the index and the command text are what differ.
      CAtRequestItem readItem = profileItem;
      readItem.m_nCmdIndex = 8;
      readItem.m_strCommand = L"AT+GTTASCFG?";
      m_PendingReadItems.push_back(readItem);
      ComThread_Process::GetInstance()->MainAtQueue().Push(profileItem, 0);
      StartWaitLocked(kWaitRead);
      started = true;
    }
  }
  // Handled outside the locked block because ReadFinishedOnUi can end a range export, and
  // EndMultiExport takes m_slotLock itself.
  if (!started) {
    SarMessageBox(L"Please select pofile index.");
    EnableControl(L"1_11_read_ta_sar_button", true);
    ReadFinishedOnUi(false);
  }
  QueryControlValues();
}

// Passes the result on through Step; ReadTableFromModule and CheckWaits call ReadFinishedOnUi
// directly instead.
void moduleInfoTASAR::OnReadFinished(bool ok) {
  Step([this, ok] { ReadFinishedOnUi(ok); });
}

// Joins the end of a read with an export that may be waiting for it. In m_nExportAfterRead, 1
// means the read is running and the user has not answered yet, 2 and 3 that it succeeded or failed
// before the answer, 4 that the user agreed while it was still running, and 0 that no export
// waits.
void moduleInfoTASAR::ReadFinishedOnUi(bool ok) {
  if (m_nExportAfterRead == 1) {
    m_nExportAfterRead = ok ? 2 : 3;  // the question is still open
  } else if (m_nExportAfterRead == 4) {
    m_nExportAfterRead = 0;
    if (ok)
      ExportList(true);
    else
      SarMessageBox(L"Export Failed!");
  }
  // State 3 is a range export waiting for this read. A failed read stops the whole range, whereas
  // a table that fails in ExportTable is noted and the range goes on.
  if (!ok && m_nMultiExportState.load() == 3) {
    CStringW text;
    text.Format(L"Reading Table %d failed: the export stopped.", m_nMultiExportTable);
    EndMultiExport(text);
  }
}

// Returns an empty string when the dialog is cancelled or fails, which ImportTableFromFile takes
// as nothing to do.
CStringW moduleInfoTASAR::SelectTableFile() {
  wchar_t file[260] = L"";
  const CStringW folder = TextOf(L"1_11_export_path_edit");
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = L"XML Files(*XML)\0*.XML\0All Files(*.*)\0*.*\0\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  // Counted in characters, not bytes: 260 here, with room for the closing null.
  ofn.nMaxFile = sizeof file / sizeof file[0];
  // The structure keeps the bare pointer, so folder has to live until GetOpenFileNameW returns.
  ofn.lpstrInitialDir = folder.GetString();
  // The program's current folder stays where it is.
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  return GetOpenFileNameW(&ofn) ? CStringW(file) : CStringW();
}

void moduleInfoTASAR::ImportTableFromFile() {
  const CStringW path = SelectTableFile();
  if (!path.IsEmpty()) ImportRows(path);
}

// Replaces the rows shown in the list with those of the file and sends nothing to the module. The
// list is touched after the whole file was read, so a file that fails leaves the shown rows as
// they were.
bool moduleInfoTASAR::ImportRows(const CStringW& path) {
  std::vector<SarTableRow> rows;
  if (!TaSarTableFile::ReadRows(CTextTools::GetInstance()->WideToAnsi(path), rows)) {
    SarMessageBox(L"The input xml file is illegality!", L"Query", MB_ICONEXCLAMATION);
    return false;
  }
  using R = QV_EditListExRow;
  using F = SarTableRow;
  CTextTools* tools = CTextTools::GetInstance();
  std::vector<QV_EditListExRow> listRows;
  for (const SarTableRow& t : rows) {
    QV_EditListExRow r;
    // The file holds one ENDC row with two bands, while the list shows it as two lines, ENDC-LTE
    // and ENDC-NR. RowCommand later strips that prefix again.
    const bool endc = CStringA(t.At(F::kRat).c_str()) == "ENDC";
    r.texts[R::kRat1] = endc ? CStringW(L"ENDC-LTE") : tools->AnsiToWide(CStringA(t.At(F::kRat).c_str()));
    r.texts[R::kBand1] = tools->AnsiToWide(CStringA(t.At(F::kBand1Name).c_str()));
    // The two middle cells are swapped: cell 1 shows antenna 2 and cell 2 shows antenna 1.
    // RowCommand undoes the same swap, so a change to one needs the other changed too.
    const int order[4] = {0, 2, 1, 3};  // list cells by antenna
    for (int i = 0; i < 4; ++i) {
      r.texts[R::kV0_1 + i] = ImportedValue(CStringA(t.At(F::kBand1Ant0 + order[i]).c_str()));
      r.texts[R::kV0_1 + i + R::kLineTipOffset] = kImportTip;
    }
    if (endc) {
      r.texts[R::kRat2] = L"ENDC-NR";
      r.texts[R::kBand2] = tools->AnsiToWide(CStringA(t.At(F::kBand2Name).c_str()));
      for (int i = 0; i < 4; ++i) {
        r.texts[R::kV0_2 + i] = ImportedValue(CStringA(t.At(F::kBand2Ant0 + order[i]).c_str()));
        r.texts[R::kV0_2 + i + R::kLineTipOffset] = kImportTip;
      }
    }
    listRows.push_back(r);
  }
  if (QV_EditList_EX* list = ListOf(Control(L"1_11_ta_sar_EditList_read"))) {
    std::vector<QV_EditListExRow> none;
    list->SetRows(none);
    list->SetRows(listRows);
  }
  return true;
}

// With ask set, the user confirms first and is told the result; the range export passes false.
// True does not always mean a written file: when the read is still running, the export is left for
// ReadFinishedOnUi to carry out.
bool moduleInfoTASAR::ExportTable(bool ask) {
  if (g_bModemConnected.load() == 0) {
    SarMessageBox(L"The COM is disconnect, please check.");
    if (m_nExportAfterRead != 0) m_nExportAfterRead = 0;
    return false;
  }
  if (ask &&
      SarMessageBox(L"If the parameters of Band on the interface are modified, you need to click Set or Set All Into "
                    L"Module button to take effect. Do you want to continue exporting?",
                    L"Orvessa", MB_YESNO) != IDYES) {
    m_nExportAfterRead = 0;
    return false;
  }
  // The export button's export takes the rows of the read it started.
  if (m_nExportAfterRead == 1) {
    m_nExportAfterRead = 4;
    return true;
  }
  // The read failed while the question was open, so the list does not hold the rows that were
  // asked for.
  if (m_nExportAfterRead == 3) {
    m_nExportAfterRead = 0;
    SarMessageBox(L"Export Failed!");
    return false;
  }
  m_nExportAfterRead = 0;
  return ExportList(ask);
}

// Checks the list and the four control values before writing the file, and returns false at the
// first problem. The messages for bad input appear whatever ask says; ask governs the result
// message at the end.
bool moduleInfoTASAR::ExportList(bool ask) {
  const bool ised = TextOf(L"1_11_ta_sar_enable_combo") == L"ISED";
  CStringW table = TextOf(L"1_11_modify_table_combo");
  // "Table 3" becomes "3", giving a name such as TA_SAR_File_Table_3.xml in the export folder of
  // the chosen regulation.
  table.Replace(L"Table", L"");
  table.Remove(L' ');
  CStringW fileName;
  fileName.Format(L"%s\\%s_Table_%s.xml", (ised ? m_strIsedExportFolder : m_strExportFolder).GetString(),
                  ised ? L"TA_SAR_ISED_File" : L"TA_SAR_File", table.GetString());

  std::vector<QV_EditListExRow> listRows;
  if (QV_EditList_EX* list = ListOf(Control(L"1_11_ta_sar_EditList_read"))) list->GetRows(listRows);
  std::vector<SarTableRow> rows;
  if (!BuildTableRows(listRows, rows)) return false;

  const wchar_t* const kEdits[4] = {L"1_11_control_off_offset_ED", L"1_11_control_on_offset_ED",
                                    L"1_11_control_check_period_ED", L"1_11_control_roll_period_ED"};
  // Keeps the order of kEdits: indexes 0 to 3 are off, on, check and roll, both for the checks
  // below and for Write.
  std::vector<CStringW> texts;
  for (const wchar_t* edit : kEdits) {
    CStringW text = TextOf(edit);
    if (text.IsEmpty()) {
      SarMessageBox(L"Please enter all parameters!");
      return false;
    }
    text.Trim();
    texts.push_back(text);
  }
  const int off = LeadingDecimal(texts[0]), on = LeadingDecimal(texts[1]);
  const int check = LeadingDecimal(texts[2]), roll = LeadingDecimal(texts[3]);
  // The first failing entry is the one reported, so ranges come before the rules between values.
  // The rules narrow the ranges further: a roll_period of 65533 passes its range but is no
  // multiple of 10, which leaves 65530 as the highest accepted value.
  const struct {
    bool failed;
    const wchar_t* message;
  } checks[] = {
      {off < 0 || off > 368, L"off_offset value should be in 0-368!"},
      {on < 0 || on > 368, L"on_offset value should be in 0-368!"},
      {check < 20 || check > 1000, L"check_period value should be in 20-1000!"},
      {roll < 20 || roll > 65533, L"roll_period value should be in 20-65533!"},
      {on <= off, L"on_offset must be greater than off_offset!"},
      {check % 10 != 0, L"check_period must be a multiple of 10!"},
      {roll % 10 != 0, L"roll_period must be a multiple of 10!"},
      {roll <= check, L"roll_period must be greater than check_period!"},
  };
  for (const auto& c : checks)
    if (c.failed) {
      SarMessageBox(c.message);
      return false;
    }
  CStringW firmware;
  if (DuiLib::CPaintManagerUI* pm = PaintManager())
    if (DuiLib::CControlUI* fw = pm->FindControl(L"4_1_FW_RHED")) firmware = fw->GetText().GetData();
  g_strTaSarFwComment = "FW: " + CTextTools::GetInstance()->WideToAnsi(firmware);
  const bool written = TaSarTableFile::Write(CTextTools::GetInstance()->WideToAnsi(fileName), rows, texts);
  if (ask) SarMessageBox(written ? L"Export Succeed!" : L"Export Failed!");
  return written;
}

// Queues the tables from first to last, both included, and lets the timer work through them. An
// index of -1 means no selection, and equal indexes are refused, so a range has at least two
// tables.
void moduleInfoTASAR::StartMultiExport(int first, int last) {
  if (first == -1 || last == -1) {
    SarMessageBox(L"Please select table in commbobox.");
    return;
  }
  if (first >= last) {
    SarMessageBox(L"The second table must be greater than the first.");
    return;
  }
  if (DuiLib::CControlUI* cover = Control(L"1_11_tasar_cover")) cover->SetVisible(true);
  m_MultiExportQueue.Clear();
  for (int i = first; i <= last; ++i) {
    CAtRequestItem item;
    // This queue is a work list, not commands for the module: MultiExportTick reads the number
    // back out of the text.
    item.m_strCommand.Format(L"Table %d", i);
    m_MultiExportQueue.Push(item, 0);
  }
  m_strFailedExports.Empty();
  m_nMultiExportState.store(0);
  SetTimer(kMultiExportTimer, kMultiExportPeriod);
}

void moduleInfoTASAR::OnTimer(UINT id) {
  if (id == kMultiExportTimer) MultiExportTick();
  if (id == kWaitTimer) CheckWaits(GetTickCount64());
}

// Takes one table through the states per round: 0 takes the next table and selects its profile, 1
// waits for that, 2 starts the read, 3 waits for it, 4 writes the file and returns to 0. The
// waiting states do nothing here; if no answer comes, the kWaitExport bound ends the export in
// CheckWaits.
void moduleInfoTASAR::MultiExportTick() {
  switch (m_nMultiExportState.load()) {
    case 0: {
      CAtRequestItem item;
      // An empty queue is the normal end. With no failed tables the message is empty and
      // EndMultiExport shows no box.
      if (!m_MultiExportQueue.PopFront(item)) {
        EndMultiExport(m_strFailedExports.IsEmpty() ? CStringW()
                                                    : L"These tables could not be exported:" + m_strFailedExports);
        return;
      }
      // Stored before SetProfile runs, so that a step forward made in response to it is not
      // overwritten with 1.
      m_nMultiExportState.store(1);
      CStringW text = item.m_strCommand;
      text.Replace(L"\r\n", L"");
      text.Replace(L"Table ", L"");
      text.Trim();
      m_nMultiExportTable = LeadingDecimal(text);
      if (DuiLib::CControlUI* c = Control(L"1_11_modify_table_combo"))
        if (auto* combo = static_cast<CCst_ComboUI*>(c->GetInterface(L"CCst_ComboUI"))) {
          // ExportList takes the table number in the file name from this combo, so it has to show
          // the table being exported.
          combo->SelectItemQuiet(m_nMultiExportTable);
          combo->Invalidate();
        }
      {
        std::lock_guard<std::mutex> guard(m_slotLock);
        StartWaitLocked(kWaitExport);
      }
      SetProfile(m_nMultiExportTable);
      break;
    }
    case 2:
      // Set before the click because a read can fail at once, and ReadFinishedOnUi stops the
      // export for a failed read only in state 3.
      m_nMultiExportState.store(3);
      {
        std::lock_guard<std::mutex> guard(m_slotLock);
        StartWaitLocked(kWaitExport);
      }
      OnClick(L"1_11_read_ta_sar_button");
      break;
    case 4:
      if (!ExportTable(false)) m_strFailedExports.AppendFormat(L" Table %d", m_nMultiExportTable);
      m_nMultiExportState.store(0);
      break;
    default:
      break;  // 1 and 3: waiting for the module
  }
}

// Puts timer, cover, queue, state and deadline back before showing the message, so no tick goes on
// with the export while the box is open. The lock is released by then as well.
void moduleInfoTASAR::EndMultiExport(const CStringW& message) {
  KillTimer(kMultiExportTimer);
  if (DuiLib::CControlUI* cover = Control(L"1_11_tasar_cover")) cover->SetVisible(false);
  m_MultiExportQueue.Clear();
  m_nMultiExportState.store(0);
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_waitDeadline[kWaitExport] = 0;
  }
  if (!message.IsEmpty()) SarMessageBox(message);
}
