/*
 * Runs the body SAR page: Notify turns clicks, selections and timers into AT requests or local
 * actions, and values come back to the controls through numbered data slots. Init binds the slots
 * and records the UI thread, so it has to run first. SendSlotPayload packs a copy of the slots
 * with the steps queued by Later, and ShowPayload applies both. The queued steps and the read
 * state are shared between threads under m_lock, while Init binds the slots under m_slotLock.
 */
#include "module_info/moduleInfoBodySAR.h"

#include "app/ComThread_Process.h"
#include "app/CreateMultiLevelDirectory.h"
#include "app/ProgramFolder.h"
#include "controls/CCst_ComboUI.h"
#include "controls/ExtSarFirmware.h"
#include "controls/QV_EditList.h"
#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"
#include "module_info/bodysar/ReadTableLine.h"
#include "orvessa/ListItems.h"
#include "win32/message_box.h"
#include "win32/shell_dialogs.h"
#include "win32/shell_execute.h"
#include "win32/window.h"
#include "win32/threads.h"

using namespace DuiLib;

namespace {

// The controls EnableControls leaves alone: the enable controls, the
// refresh button, the result label, the path edits, the auto offset, the
// cover and the table selection box.
const wchar_t* const kSwitchedControls[] = {
    L"1_5_bodysar_on_combo",
    L"1_5_refresh_bodysar_on",
    L"1_5_ON_activate_table_button",
    L"1_5_OFF_activate_table_button",
    L"1_5_bodysar_mode_combo",
    L"1_5_bodysar_mode_refresh",
    L"1_5_set_bodysar_mode_button",
    L"1_5_activate_table_combo",
    L"1_5_activate_table_refresh",
    L"1_5_set_activate_table_button",
    L"1_5_modify_table_combo",
    L"1_5_modify_table_refresh",
    L"1_5_activate_table_clear_table_combo",
    L"1_5_clear_table_button",
    L"1_5_clear_all_table_button",
    L"1_5_BodySar_Version_edit",
    L"1_5_refresh_bodysar_version",
    L"1_5_set_bodysar_version",
    L"1_5_BodySar_EditList_read",
    L"1_5_read_bodysar_button",
    L"1_5_set_sar_table_to_module_button",
    L"1_5_BodySar_EditList_write",
    L"1_5_import_from_file_button",
    L"1_5_import_from_read_table_button",
    L"1_5_select_file_button",
    L"1_5_set_by_file_button",
    L"1_5_open_folder_button",
    L"1_5_export_from_read_table",
    L"1_5_exportexcel_from_read_table",
    L"1_5_export_from_write_table",
    L"1_5_export_mutiple_BT",
    L"1_5_export_mutiple_start_CB",
    L"1_5_export_mutiple_end_CB",
};

// Init adds Table 0 to Table 143 to each of these in order, so the number in the text follows the
// order of adding.
const wchar_t* const kTableCombos[] = {L"1_5_activate_table_clear_table_combo", L"1_5_activate_table_combo",
                                       L"1_5_modify_table_combo", L"1_5_export_mutiple_start_CB",
                                       L"1_5_export_mutiple_end_CB"};

// Zero until Init runs; until then OnUiThread is false and Later queues its steps.
DWORD g_uiThread = 0;

bool OnUiThread() { return g_uiThread != 0 && GetCurrentThreadId() == g_uiThread; }

}  // namespace

moduleInfoBodySAR* moduleInfoBodySAR::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoBodySAR* const instance = new moduleInfoBodySAR();
  return instance;
}

CControlUI* moduleInfoBodySAR::Control(const wchar_t* name) const { return FindControl(name); }

void moduleInfoBodySAR::SetEnabledOf(const wchar_t* name, bool enabled) {
  if (CControlUI* c = Control(name)) c->SetEnabled(enabled);
}

// Selecting -1 empties the choice, so an old value is not on show while a query is under way.
// Names that are missing or belong to another kind of control are ignored.
void moduleInfoBodySAR::ClearCombo(const wchar_t* name) {
  CControlUI* c = Control(name);
  if (auto* combo = c ? static_cast<CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr) {
    SelectComboItemQuiet(combo, -1);
    combo->Invalidate();
  }
}

// Works for edits as well as combos, since it reads the plain control text; a missing control
// gives an empty text.
CStringW moduleInfoBodySAR::ComboText(const wchar_t* name) const {
  CControlUI* c = Control(name);
  return c ? CStringW(c->GetText().GetData()) : CStringW();
}

// A result of -1 can mean a missing control as well as no selection.
int moduleInfoBodySAR::ComboIndex(const wchar_t* name) const {
  CControlUI* c = Control(name);
  auto* combo = c ? static_cast<CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
  return combo ? combo->GetCurSel() : -1;
}

void moduleInfoBodySAR::Init(CPaintManagerUI* pm) {
  // Init has to run on the UI thread, because the thread recorded here is the one on which Later
  // runs steps directly.
  g_uiThread = GetCurrentThreadId();
  BindToSkin(pm);
  // The slots keep their kinds without a skin too (their controls are then
  // null and never written).
  auto bind = [this](int slot, PageSlotUpdater updater, const wchar_t* name, int kind) {
    m_slots[slot].Bind(updater, Control(name), kind);
  };
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    bind(1, UpdateComboSelection, L"1_5_bodysar_enable_combo", PageDataSlot::kNumberB);
    bind(2, UpdateOnCombo, L"1_5_bodysar_on_combo", PageDataSlot::kNumberB);
    bind(4, UpdateComboSelection, L"1_5_bodysar_mode_combo", PageDataSlot::kNumberB);
    bind(5, UpdateEditedTable, L"1_5_modify_table_combo", PageDataSlot::kNumberB);
    bind(7, UpdateComboSelection, L"1_5_activate_table_combo", PageDataSlot::kNumberB);
    bind(15, UpdateResultLabel, L"1_5_set_result_label", PageDataSlot::kText);
    bind(16, PageSlotSetText, L"1_5_BodySar_Version_edit", PageDataSlot::kText);
    bind(18, UpdateReadTable, L"1_5_BodySar_EditList_read", PageDataSlot::kText);
    // This slot gets the page itself in place of a control, which UpdatePageEnabled casts back.
    m_slots[19].Bind(UpdatePageEnabled, this, PageDataSlot::kNumberA);
  }
  if (!pm) return;
  m_tableBox.Bind(pm, L"1_5");

  std::string folder = GetProgramFolderA() + "Bodysar\\";
  // If the folder cannot be made, the program folder takes its place, so m_sarFolder is set either
  // way.
  if (!CreateMultiLevelDirectory(folder.c_str())) {
    MessageBoxW(nullptr, L"Create bodysar directory failed!", L"", MB_OK);
    folder = GetProgramFolderA();
  }
  m_sarFolder = CStringW(folder.c_str());
  if (CControlUI* edit = Control(L"1_5_export_path_edit")) edit->SetText(m_sarFolder.GetString());

  for (const wchar_t* name : kTableCombos) {
    CControlUI* combo = Control(name);
    for (int n = 0; n < 144; ++n) {
      CStringW text;
      text.Format(L"Table %d", n);
      AddListItem(combo, text);
    }
  }
  if (auto* list = static_cast<QV_EditList_EX*>(Control(L"1_5_BodySar_EditList_read"))) {
    list->SetTableType(4);
    std::array<CStringW, QV_EditList_EX::kHeaderTexts> tips{};
    // The antenna header cells, in the list's header order ANT_0 .. ANT_3.
    tips[6] = L"M(5 Main)";
    tips[7] = L"M1(7 MIMO1)";
    tips[8] = L"M2(8 MIMO2)";
    tips[9] = L"RD(6 DIV)";
    list->SetHeaderToolTips(tips);
    std::vector<QV_EditListExRow> none;
    list->SetRows(none);
    // The list starts disabled; EnableControls(true) switches it on with the other names in
    // kSwitchedControls.
    list->SetEnabled(false);
  }
}

void moduleInfoBodySAR::EnableControls(bool enabled) {
  for (const wchar_t* name : kSwitchedControls) SetEnabledOf(name, enabled);
  // A read still waiting for the module is given up: its replies, should
  // they come, are no longer this read's.
  std::lock_guard<std::mutex> guard(m_lock);
  // Runs for true as well as false, so enabling the page also ends a read in progress. Clearing
  // m_afterRead keeps an export planned for that read from being carried over to another one.
  if (m_nReadStep != -1 || !m_pendingReads.empty()) {
    ++m_readNumber;
    m_pendingReads.clear();
    m_strReadText.Empty();
    m_afterRead = AfterRead::kNothing;
  }
  m_nReadStep = -1;
}

// On the UI thread the step runs at once; elsewhere it waits for the next SendSlotPayload. Callers
// must not hold m_lock, since it is a plain mutex and queueing locks it again.
void moduleInfoBodySAR::Later(std::function<void()> step) {
  if (OnUiThread()) {
    step();
    return;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  m_uiSteps.push_back(std::move(step));
}

void moduleInfoBodySAR::Box(const CStringW& text) {
  // The text is captured by value because the box may open after the caller has returned.
  Later([text] { MessageBoxW(nullptr, text.GetString(), L"", MB_OK); });
}

void moduleInfoBodySAR::SendSlotPayload() {
  // Leaving before the swap keeps the queued steps for a later call when there is no window to
  // show them.
  if (!PaintManager() || !Container()) return;
  auto payload = std::make_unique<BodySarPayload>();
  {
    std::lock_guard<std::mutex> state(m_lock);
    // The swap empties the queue under the lock, so a step travels in one payload only and is not
    // run a second time.
    payload->uiSteps.swap(m_uiSteps);
  }
  CopySlots(payload->slots);
  SendPageShow(std::move(payload), true);
}

void moduleInfoBodySAR::ShowPayload(void* payload) {
  // Takes ownership of the payload, which is freed on return, so the caller must not use the
  // pointer again.
  std::unique_ptr<BodySarPayload> p(static_cast<BodySarPayload*>(payload));
  if (!p) return;
  for (PageDataSlot& slot : p->slots.slots) slot.Fire();
  // Steps come after the slots so that a blocking message box opens when the slot values have
  // already been applied.
  for (auto& step : p->uiSteps) step();
}

void moduleInfoBodySAR::UpdateReadTable(void* list, const void* text) {
  auto* l = static_cast<QV_EditList_EX*>(list);
  if (!l || !text) return;
  // The flag must match the one the text was built with, since extended mode drops rows with fewer
  // than sixteen cells.
  std::vector<QV_EditListExRow> rows = ReadTableRows(*static_cast<const CStringW*>(text), g_bExtSarFirmware.load() != 0);
  l->SetTableType(4);
  l->SetRows(rows);
  // An empty text only clears the list and does not count as a finished read, so OnReadShown is
  // not called.
  if (static_cast<const CStringW*>(text)->IsEmpty()) return;
  GetInstance()->OnReadShown();
}

void moduleInfoBodySAR::UpdateResultLabel(void* label, const void* text) {
  auto* l = static_cast<CControlUI*>(label);
  if (!l || !text) return;
  const CStringW& t = *static_cast<const CStringW*>(text);
  CStringW lower = t;
  lower.MakeLower();
  // Failure is tested first, so a text with both words is shown in red. The search uses a
  // lower-case copy, while the label gets the text as it came.
  if (lower.Find(L"fail") >= 0)
    l->SetAttribute(L"textcolor", L"#FFFF2222");
  else if (lower.Find(L"succeed") >= 0)
    l->SetAttribute(L"textcolor", L"#FF22FF22");
  else
    l->SetAttribute(L"textcolor", L"#FFFFFFFF");
  l->SetText(t.GetString());
}

void moduleInfoBodySAR::UpdatePageEnabled(void* page, const void* value) {
  if (!page || !value) return;
  static_cast<moduleInfoBodySAR*>(page)->EnableControls(*static_cast<const int*>(value) != 0);
}

void moduleInfoBodySAR::UpdateOnCombo(void* combo, const void* state) {
  if (!state) return;
  // The combo lists "ON" before "OFF": on (1) is item 0, off (0) item 1.
  const int s = *static_cast<const int*>(state);
  // States other than 0 and 1 give -1, which is no valid item index.
  const int item = s == 1 ? 0 : s == 0 ? 1 : -1;
  UpdateComboSelection(combo, &item);
}

void moduleInfoBodySAR::UpdateEditedTable(void* combo, const void* index) {
  UpdateComboSelection(combo, index);
  // The multiple export goes on once the combo shows the table it chose.
  moduleInfoBodySAR* page = GetInstance();
  if (page->m_exportState.load() == 1 && *static_cast<const int*>(index) == page->m_exportTable) {
    int expected = 1;
    // Moves the state from 1 to 2 only if it is still 1, so a change made meanwhile on another
    // thread is not overwritten.
    page->m_exportState.compare_exchange_strong(expected, 2);
  }
}

std::vector<QV_EditListExRow> moduleInfoBodySAR::ReadTableRowsShown() const {
  std::vector<QV_EditListExRow> rows;
  if (auto* list = static_cast<QV_EditList_EX*>(Control(L"1_5_BodySar_EditList_read"))) list->GetRows(rows);
  return rows;
}

// Returns a copy, so the caller can go through the list after the lock is released.
std::list<int> moduleInfoBodySAR::ChosenTables() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_tableBox.chosen;
}

// A write counts as running for as long as commands are left in m_writeCommands.
bool moduleInfoBodySAR::IsWriteRunning() {
  std::lock_guard<std::mutex> guard(m_lock);
  return !m_writeCommands.empty();
}

// The index numbers the command, not the page slot: the version query is 8 although its slot is
// 16, while the mode query and its slot are both 4.
CAtRequestItem moduleInfoBodySAR::Item(int index, const wchar_t* command, const char* tag) {
  CAtRequestItem item;
  item.m_nPageId = kPageId;
  item.m_nCmdIndex = index;
  item.m_strCommand = command;
  item.m_strText2 = tag;
  return item;
}

void moduleInfoBodySAR::PushBatch(std::list<CAtRequestItem>& batch, int front) {
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, front);
}

// The bound grows with the queue: with 3 requests ahead it lies four times kPerItemBound plus
// kBoundMargin from now. It uses the count at the moment of the call, so later additions are not
// included.
moduleInfoBodySAR::Clock::time_point moduleInfoBodySAR::BoundFromNow() const {
  const int ahead = ComThread_Process::GetInstance()->MainAtQueue().GetCount();
  return Clock::now() + kPerItemBound * (ahead + 1) + kBoundMargin;
}

void moduleInfoBodySAR::OnTimer(unsigned id) {
  if (id == kExportTimer) {
    StepMultipleExport();
  } else if (id == kImportTimer) {
    if (PaintManager() && Container()) PaintManager()->KillTimer(Container(), kImportTimer);
  } else if (id == kBoundTimer) {
    CheckBounds();
  }
}

void moduleInfoBodySAR::Notify(TNotifyUI& msg) {
  // Timer, selection and row notifications come before the sender check because this method does
  // not need the sender's name for them.
  if (msg.sType == DUI_MSGTYPE_TIMER) {
    OnTimer(static_cast<unsigned>(msg.wParam));
    return;
  }
  if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    m_tableBox.OnSelectChanged(msg);
    return;
  }
  if (msg.sType == QV_EditList_EX::kSetNotification) {
    // wParam carries a pointer to the row, so whoever raises this notification has to pass a
    // QV_EditListExRow.
    SetRow(reinterpret_cast<QV_EditListExRow*>(msg.wParam));
    return;
  }
  if (!msg.pSender) return;
  const CDuiString& name = msg.pSender->GetName();
  if (msg.sType == DUI_MSGTYPE_ITEMSELECT) {
    if (name == L"1_5_activate_table_combo")
      SetTriggerIndex();
    else if (name == L"1_5_modify_table_combo")
      SetProfile();
    else if (name == L"1_5_bodysar_on_combo")
      SetSarOn();
    return;
  }
  if (msg.sType != DUI_MSGTYPE_CLICK) return;
  auto query = [this](const wchar_t* combo, int index, const wchar_t* command) {
    if (combo) ClearCombo(combo);
    std::list<CAtRequestItem> batch{Item(index, command)};
    PushBatch(batch, 0);
  };
  if (name == L"1_5_refresh_button") {
    QueryAllStates();
  } else if (name == L"1_5_select_file_button") {
    // The dialog lives in ImportTableFromFile's helper; the chosen path
    // (empty when cancelled) goes into the path edit.
    OPENFILENAMEW ofn{};
    wchar_t path[260] = {};
    // ofn keeps only a pointer into this string, so it has to stay alive until the dialog closes.
    const CStringW folder = ComboText(L"1_5_export_path_edit");
    ofn.lStructSize = sizeof(ofn);
    ofn.lpstrFilter = L"XML Files(*XML)\0*.XML\0All Files(*.*)\0*.*\0\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = 260;
    ofn.lpstrInitialDir = folder.GetString();
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    // Cancelling empties the buffer, and the edit below is then cleared as well; its earlier path
    // is not kept.
    if (!GetOpenFileNameW(&ofn)) path[0] = 0;
    if (CControlUI* edit = Control(L"1_5_import_path_edit")) edit->SetText(path);
  } else if (name == L"1_5_set_by_file_button") {
    const CStringW path = ComboText(L"1_5_import_path_edit");
    if (path.IsEmpty())
      MessageBoxW(nullptr, L"Please select file!", L"", MB_OK);
    else
      SetTablesByFile(path);
  } else if (name == L"1_5_import_from_file_button" || name == L"1_5_import_from_read_table_button") {
    auto* write = static_cast<QV_EditList*>(Control(L"1_5_BodySar_EditList_write"));
    // The question appears only when the write table holds rows, and an answer other than OK
    // leaves them as they are.
    if (write && !write->IsEmpty() &&
        MessageBoxW(nullptr, L"Are you sure to overwrite the table ？", L"Query", MB_OKCANCEL | MB_ICONEXCLAMATION) !=
            IDOK)
      return;
    if (name == L"1_5_import_from_file_button") {
      ImportTableFromFile();
    } else {
      if (write) write->SetRows({});
      if (PaintManager() && Container()) PaintManager()->SetTimer(Container(), kImportTimer, 100);
    }
  } else if (name == L"1_5_read_bodysar_button") {
    StartRead(AfterRead::kNothing);
  } else if (name == L"1_5_set_sar_table_to_module_button") {
    WriteTablesToModule();
  } else if (name == L"1_5_export_from_read_table" || name == L"1_5_exportexcel_from_read_table") {
    // The shown rows only decide whether an export may start. StartRead is then called with the
    // AfterRead value that names the export to follow.
    if (ReadTableRowsShown().empty()) {
      MessageBoxW(nullptr, L"Table is Empty! Export Failed!", L"", MB_OK);
      return;
    }
    StartRead(name == L"1_5_export_from_read_table" ? AfterRead::kExportXml : AfterRead::kExportExcel);
  } else if (name == L"1_5_export_from_write_table") {
    ExportWriteTable();
  } else if (name == L"1_5_open_folder_button") {
    ShellExecuteW(nullptr, L"open", ComboText(L"1_5_export_path_edit").GetString(), nullptr, nullptr, SW_SHOWNORMAL);
  } else if (name == L"1_5_set_bodysar_enable_button") {
    SetEnable();
  } else if (name == L"1_5_refresh_bodysar_enable") {
    query(L"1_5_bodysar_enable_combo", 1, L"AT+BODYSAREN?");
  } else if (name == L"1_5_set_bodysar_mode_button") {
    SetMode();
  } else if (name == L"1_5_bodysar_mode_refresh") {
    if (CControlUI* c = Control(L"1_5_bodysar_mode_combo")) c->SetText(L"");
    query(L"1_5_bodysar_mode_combo", 4, L"AT+BODYSARMODE?");
  } else if (name == L"1_5_ON_activate_table_button") {
    SetActivateOn();
  } else if (name == L"1_5_OFF_activate_table_button") {
    SetActivateOff();
  } else if (name == L"1_5_set_bodysar_version") {
    SetVersion();
  } else if (name == L"1_5_clear_table_button") {
    ClearTable();
  } else if (name == L"1_5_clear_all_table_button") {
    ClearAllTables();
  } else if (name == L"1_5_Auto_offset") {
    AutoOffset();
  } else if (name == L"1_5_SeleteMulTable") {
    if (DuiLib::CControlUI* box = m_tableBox.Container()) box->SetVisible(!m_bMultiTableShown);
    m_bMultiTableShown = !m_bMultiTableShown;
  } else if (name == L"1_5_activate_table_refresh") {
    query(L"1_5_activate_table_combo", 7, L"AT+BODYSARTRIGIDX?");
  } else if (name == L"1_5_modify_table_refresh") {
    query(L"1_5_modify_table_combo", 5, L"AT+BODYSARPROFILE?");
  } else if (name == L"1_5_refresh_bodysar_version") {
    // The version sits in an edit, which ClearCombo would skip, so it is emptied here and the
    // request is pushed singly.
    if (CControlUI* c = Control(L"1_5_BodySar_Version_edit")) c->SetText(L"");
    CAtRequestItem item = Item(8, L"AT+BODYSARVER?");
    ComThread_Process::GetInstance()->MainAtQueue().Push(item, 1);
  } else if (name == L"1_5_refresh_bodysar_on") {
    query(L"1_5_bodysar_on_combo", 2, L"AT+BODYSARON?");
  } else if (name == L"1_5_export_mutiple_BT") {
    StartMultipleExport();
  }
}
