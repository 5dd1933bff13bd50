// moduleInfoTASAR: the page object, its controls and slots, its notifications
// and the set operations of the feature's state.
#include "module_info/moduleInfoTASAR.h"

#include <cwchar>

#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "app/CreateMultiLevelDirectory.h"
#include "app/ProgramFolder.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"
#include "module_info/TaSarTableFile.h"
#include "module_info/sar/SarTextTools.h"
#include "win32/host.h"
#include "win32/shell_execute.h"
#include "win32/systime.h"
#include "win32/window.h"

using DuiLib::CControlUI;

// Each flag marks a click whose outcome still has to be reported. OnClick sets it before the
// command is queued, and the reply handlers clear it through exchange when they show the message.
// A reply to a plain refresh finds the flag clear and shows nothing.
std::atomic<bool> g_bTasEnableSetPending{false};
std::atomic<bool> g_bTasModeSetPending{false};
std::atomic<bool> g_bTasOnActivatePending{false};
std::atomic<bool> g_bTasOffActivatePending{false};

namespace {

constexpr const char* kTag = "OK";

CCst_ComboUI* Combo(CControlUI* c) {
  return c ? static_cast<CCst_ComboUI*>(c->GetInterface(L"CCst_ComboUI")) : nullptr;
}

void Add(std::list<CAtRequestItem>& batch, int index, const CStringW& command, int pageId = moduleInfoTASAR::kPageId) {
  // An empty line gets no answer and would hold the queue for a whole
  // reply time-out: it is never queued.
  if (command.IsEmpty()) return;
  AppendAtRequestTagged(batch, pageId, index, command, kTag);
}

// The set operations pass front = true so that their set command and the query that reads the
// result back stay together in one batch. An empty batch does not touch the queue.
void PushBatch(std::list<CAtRequestItem>& batch, bool front) {
  if (!batch.empty()) ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, front ? 1 : 0);
}

void PushBack(int index, const CStringW& command) {
  if (!command.IsEmpty()) PushAtRequestTagged(moduleInfoTASAR::kPageId, index, command, kTag, 0);
}

// The firmware gate: ISED and enable state 2 from firmware 29.19.07 on.
bool AtLeast291907(const moduleInfoTASAR::FirmwareVersion& v) {
  // Compares major, then minor, then patch, and a higher part decides without looking at the lower
  // ones: 29.20.1 and 30.0.0 pass, 29.19.7 passes on the patch, 29.19.6 does not.
  if (v.nMajor != 29) return v.nMajor > 29;
  if (v.nMinor != 19) return v.nMinor > 19;
  return v.nPatch >= 7;
}

// The folder under the program folder, made when missing; the program folder
// itself when it cannot be made (after the message).
CStringW ExportFolder(const std::string& programFolder, const char* name, const wchar_t* failure) {
  // The trailing separator stays in the returned path, so a file name can be appended directly.
  const std::string folder = programFolder + name + "\\";
  // Kept with one separator form throughout, as the edit shows it.
  auto shown = [](const std::string& path) {
    return CStringW(win32::host::ShownPath(CTextTools::GetInstance()->AnsiToWide(path.c_str()).str()));
  };
  if (CreateMultiLevelDirectory(folder.c_str()) == 1) return shown(folder);
  SarMessageBox(failure);
  return shown(programFolder);
}

const wchar_t* const kTableCombos[] = {L"1_11_activate_table_clear_table_combo", L"1_11_activate_table_combo",
                                       L"1_11_modify_table_combo", L"1_11_export_mutiple_start_CB",
                                       L"1_11_export_mutiple_end_CB"};

}  // namespace

moduleInfoTASAR* moduleInfoTASAR::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoTASAR* const instance = new moduleInfoTASAR();
  return instance;
}

// Binding here, before there is a skin, already gives the slots their value kinds. Init binds
// again once the controls can be found.
moduleInfoTASAR::moduleInfoTASAR() : CSlotPage<30>(kPageId, L"ModuleInfo_TA_SAR") {
  BindSlots();
  for (PageDataSlot& s : m_slots) s.Reset();
}

// A missing control reads as empty text, which the set operations treat like an unknown choice.
CStringW moduleInfoTASAR::TextOf(const wchar_t* name) const {
  CControlUI* c = Control(name);
  return c ? CStringW(c->GetText().GetData()) : CStringW();
}

void moduleInfoTASAR::SetTextOf(const wchar_t* name, const CStringW& text) {
  if (CControlUI* c = Control(name)) c->SetText(text.GetString());
}

void moduleInfoTASAR::EnableControl(const wchar_t* name, bool enable) {
  if (CControlUI* c = Control(name)) c->SetEnabled(enable);
}

// Clears the shown selection until the queried state comes back. It goes through SelectItemQuiet
// because Notify answers an item selection in two of these combos with a set command to the
// module.
void moduleInfoTASAR::ClearComboQuietly(const wchar_t* name) {
  if (CCst_ComboUI* combo = Combo(Control(name))) {
    combo->SelectItemQuiet(-1);
    combo->Invalidate();
  }
}

// Gives -1 both for a missing combo and for no selection. SetProfile returns early on a negative
// index, so neither case reaches the module.
int moduleInfoTASAR::ComboSelection(const wchar_t* name) const {
  CControlUI* c = Control(name);
  auto* combo = c ? static_cast<DuiLib::CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
  return combo ? combo->GetCurSel() : -1;
}

void moduleInfoTASAR::SetTimer(UINT id, UINT elapse) {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  if (pm && Container()) pm->SetTimer(Container(), id, elapse);
}

void moduleInfoTASAR::KillTimer(UINT id) {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  if (pm && Container()) pm->KillTimer(Container(), id);
}

// Ties slot numbers to controls. The reply handlers address the same numbers, for example slot 2
// for the on state and slot 16 for the table list, so a change here must be matched there. The
// lock is taken inside, so a caller must not hold m_slotLock.
void moduleInfoTASAR::BindSlots() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  const struct {
    int slot;
    const wchar_t* control;
    PageSlotUpdater updater;
    int kind;
  } bindings[] = {
      {2, L"1_11_ta_sar_on_combo", &UpdateComboSelection, PageDataSlot::kNumberB},
      {3, L"1_11_ta_sar_mode_combo", &UpdateComboSelection, PageDataSlot::kNumberB},
      {4, L"1_11_modify_table_combo", &UpdateComboSelection, PageDataSlot::kNumberB},
      {5, L"1_11_activate_table_combo", &UpdateComboSelection, PageDataSlot::kNumberB},
      {7, L"1_11_activate_table_clear_table_combo", &UpdateComboSelection, PageDataSlot::kNumberB},
      {13, L"1_11_set_result_label", &SetResultLabelText, PageDataSlot::kText},
      {14, L"1_11_ta_sar_Version_edit", &PageSlotSetText, PageDataSlot::kText},
      {16, L"1_11_ta_sar_EditList_read", &TaSarTableFile::ShowListText, PageDataSlot::kText},
      {19, L"1_11_control_off_offset_ED", &PageSlotSetText, PageDataSlot::kText},
      {20, L"1_11_control_on_offset_ED", &PageSlotSetText, PageDataSlot::kText},
      {21, L"1_11_control_check_period_ED", &PageSlotSetText, PageDataSlot::kText},
      {22, L"1_11_control_roll_period_ED", &PageSlotSetText, PageDataSlot::kText},
  };
  // A slot takes its kind's values also while its control is missing (the
  // updaters ignore a missing control).
  for (const auto& b : bindings) {
    CControlUI* c = Control(b.control);
    void* context = c;
    // The context travels as a void pointer, so it has to be exactly the type the updater casts
    // back to: the combo interface for UpdateComboSelection, the list interface for slot 16, and
    // the plain control otherwise.
    if (c && b.updater == &UpdateComboSelection) context = Combo(c);
    if (c && b.slot == 16) context = c->GetInterface(L"QV_EditList_EX");
    m_slots[b.slot].Bind(b.updater, context, b.kind);
  }
  // Slot 23 drives the page instead of one control: 0 disables the controls listed in
  // SetControlsEnabled and any other number enables them. The enable state can therefore be passed
  // as it is, 1 or 2.
  m_slots[23].Bind(
      [](void* page, const void* value) {
        static_cast<moduleInfoTASAR*>(page)->SetControlsEnabled(*static_cast<const int*>(value) != 0);
      },
      this, PageDataSlot::kNumberA);
}

void moduleInfoTASAR::FillTableCombos() {
  for (const wchar_t* name : kTableCombos) {
    CControlUI* c = Control(name);
    auto* combo = c ? static_cast<DuiLib::CComboUI*>(c->GetInterface(DUI_CTR_COMBO)) : nullptr;
    if (!combo) continue;
    // Emptied first, so that a second Init does not list the tables twice.
    combo->RemoveAll();
    for (int i = 0; i < kTables; ++i) {
      CStringW text;
      text.Format(L"Table %d", i);
      auto* item = new DuiLib::CListLabelElementUI();
      item->SetText(text.GetString());
      item->SetToolTip(text.GetString());
      item->SetFixedHeight(30);
      // Items are added in table order, so the combo index equals the table number. SetProfile
      // relies on this when it sends the selected index to the module.
      combo->Add(item);
    }
  }
}

// BindToSkin has to come before the slot binding, which looks the controls up. With a null manager
// the slots are still bound, so they go on taking values, and the folder and control setup is
// skipped.
void moduleInfoTASAR::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  m_MultiTableBox.Bind(pm, L"1_11");
  BindSlots();
  if (!pm) return;

  const std::string folder = GetProgramFolderA();
  // The path edit starts with this folder. SetEnable and the follow-up reply switch the edit to
  // the ISED folder when that regulation is chosen or reported.
  m_strExportFolder = ExportFolder(folder, "TA_sar", L"Create ta_sar directory failed!");
  SetTextOf(L"1_11_export_path_edit", m_strExportFolder);
  m_strIsedExportFolder = ExportFolder(folder, "ISED_TA_sar", L"Create ISED_ta_sar directory failed!");

  FillTableCombos();
  if (CControlUI* c = Control(L"1_11_ta_sar_EditList_read"))
    if (auto* list = static_cast<QV_EditList_EX*>(c->GetInterface(L"QV_EditList_EX"))) {
      list->SetTableType(2);
      list->SetHeaderToolTips({L"", L"", L"", L"", L"M(5 Main)", L"M2(8 MIMO2)", L"M1(7 MIMO1)", L"RD(6 DIV)", L"", L""});
      std::vector<QV_EditListExRow> none;
      list->SetRows(none);
      list->SetEnabled(false);
    }
  const struct {
    const wchar_t* edit;
    const wchar_t* tip;
  } tips[] = {
      {L"1_11_control_off_offset_ED", L"Value:0-184. Example: 184 = 184/8 = 23dB. Value recommend 16"},
      {L"1_11_control_on_offset_ED", L"Value:0-184. Example: 184 = 184/8 = 23dB. Value recommend 48"},
      {L"1_11_control_check_period_ED",
       L"Value:20-1000. Unit: millisecond. TAS check period (recommend 20). Check_period is always less than "
       L"roll_period times 1000, check_period(ms) < roll_period*1000."},
      {L"1_11_control_roll_period_ED",
       L"Value:0-65533. Unit: second. TAS roll period (recommend 100). Check_period(ms) is always less than "
       L"roll_period\u00d71000(ms), check_period(ms) < roll_period\u00d71000(ms)"},
  };
  for (const auto& t : tips)
    if (CControlUI* c = Control(t.edit)) c->SetToolTip(t.tip);
}

// Called when the page is shown again or first. The export range is preset to tables 0 to 8, and
// the timer that drives OnTimer is started.
void moduleInfoTASAR::Enter() {
  if (CCst_ComboUI* start = Combo(Control(L"1_11_export_mutiple_start_CB"))) start->SelectItemQuiet(0);
  if (CCst_ComboUI* end = Combo(Control(L"1_11_export_mutiple_end_CB"))) end->SelectItemQuiet(8);
  SetTimer(kWaitTimer, kWaitPeriod);
  // QueryAllStates resets the slots and disables the controls, so it is left out while table
  // commands are still waiting to be written.
  if (!IsTableWriteRunning()) QueryAllStates();
}

// A write counts as running as long as commands remain in m_PendingCfgCommands. The mutex is not
// recursive, so this must not be called with m_slotLock held.
bool moduleInfoTASAR::IsTableWriteRunning() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return !m_PendingCfgCommands.empty();
}

// The enable combo with its set and refresh buttons is not in this list, so the feature can still
// be switched on while the rest of the page is disabled.
void moduleInfoTASAR::SetControlsEnabled(bool enable) {
  static const wchar_t* const kControls[] = {
      L"1_11_ta_sar_mode_combo", L"1_11_modify_table_combo", L"1_11_activate_table_combo",
      L"1_11_export_from_read_table", L"1_11_read_ta_sar_button", L"1_11_ta_sar_EditList_read",
      L"1_11_ta_sar_mode_refresh", L"1_11_activate_table_refresh", L"1_11_modify_table_refresh",
      L"1_11_select_file_button", L"1_11_open_folder_button", L"1_11_set_by_file_button",
      L"1_11_set_sar_table_to_module_button", L"1_11_import_from_file_button", L"1_11_ta_sar_Version_edit",
      L"1_11_set_ta_sar_version", L"1_11_refresh_ta_sar_version", L"1_11_activate_table_clear_table_combo",
      L"1_11_clear_table_button", L"1_11_ON_activate_table_button", L"1_11_OFF_activate_table_button",
      L"1_11_set_tasar_mode_button", L"1_11_read_control_val_BT", L"1_11_query_control_val_BT",
      L"1_11_control_off_offset_ED", L"1_11_control_on_offset_ED", L"1_11_control_check_period_ED",
      L"1_11_control_roll_period_ED", L"1_11_export_mutiple_BT", L"1_11_export_mutiple_start_CB",
      L"1_11_export_mutiple_end_CB", L"1_11_clear_all_table_button"};
  for (const wchar_t* name : kControls) EnableControl(name, enable);
}

void moduleInfoTASAR::Notify(DuiLib::TNotifyUI& msg) {
  // A notification without a sender gets an empty name, which matches no branch below.
  const CStringW name = msg.pSender ? CStringW(msg.pSender->GetName().GetData()) : CStringW();
  if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    m_MultiTableBox.OnSelectChanged(msg);
  } else if (msg.sType == L"QV_EditList_BT1_CLICK_EX") {
    // The list passes the address of the clicked row in wParam.
    SetRowToModule(reinterpret_cast<QV_EditListExRow*>(msg.wParam));
  } else if (msg.sType == DUI_MSGTYPE_TIMER) {
    OnTimer(static_cast<UINT>(msg.wParam));
  } else if (msg.sType == DUI_MSGTYPE_ITEMSELECT) {
    // These two combos act as soon as an item is picked. The mode and enable combos wait for their
    // set buttons.
    if (name == L"1_11_activate_table_combo") SetTriggerTable(TextOf(L"1_11_activate_table_combo"));
    if (name == L"1_11_modify_table_combo") SetProfile(ComboSelection(L"1_11_modify_table_combo"));
  } else if (msg.sType == DUI_MSGTYPE_CLICK) {
    OnClick(name);
  }
}

// Maps a button to its action. The refresh branches clear the shown value and queue a query whose
// index tells OnATResponse which handler gets the answer, for example 3 for the mode.
void moduleInfoTASAR::OnClick(const CStringW& name) {
  if (name == L"1_11_refresh_button") {
    QueryAllStates();
  } else if (name == L"1_11_refresh_ta_sar_enable") {
    PushBack(1, L"AT+GTTASEN?");
    ClearComboQuietly(L"1_11_ta_sar_enable_combo");
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_strRegulation = TextOf(L"1_11_ta_sar_enable_combo");
  } else if (name == L"1_11_ta_sar_mode_refresh") {
    SetTextOf(L"1_11_ta_sar_mode_combo", L"");
    ClearComboQuietly(L"1_11_ta_sar_mode_combo");
    PushBack(3, L"AT+GTTASMODE?");
  } else if (name == L"1_11_activate_table_refresh") {
    ClearComboQuietly(L"1_11_activate_table_combo");
    PushBack(5, L"AT+GTTASTRIGIDX?");
  } else if (name == L"1_11_modify_table_refresh") {
    ClearComboQuietly(L"1_11_modify_table_combo");
    // Brings the module's rule in line with the shown regulation, since table values are rendered
    // differently for ISED.
    AlignRuleWithLabel();
    PushBack(4, L"AT+GTTASPROFILE?");
  } else if (name == L"1_11_refresh_ta_sar_on") {
    PushBack(2, L"AT+GTTASON?");
    ClearComboQuietly(L"1_11_ta_sar_on_combo");
  } else if (name == L"1_11_refresh_ta_sar_version") {
    SetTextOf(L"1_11_ta_sar_Version_edit", L"");
    PushBack(6, L"AT+GTTASVER?");
  } else if (name == L"1_11_set_tasar_enable_button") {
    // Set before the command is queued. If it came after, a fast reply could find the flag still
    // clear and the result would go unreported.
    g_bTasEnableSetPending.store(true);
    SetEnable(TextOf(L"1_11_ta_sar_enable_combo"));
  } else if (name == L"1_11_set_tasar_mode_button") {
    g_bTasModeSetPending.store(true);
    SetMode(TextOf(L"1_11_ta_sar_mode_combo"));
  } else if (name == L"1_11_set_table_on_button") {
    SetOn(TextOf(L"1_11_ta_sar_on_combo"));
  } else if (name == L"1_11_ON_activate_table_button") {
    g_bTasOnActivatePending.store(true);
    ActivateTable(TextOf(L"1_11_ta_sar_enable_combo"));
  } else if (name == L"1_11_OFF_activate_table_button") {
    g_bTasOffActivatePending.store(true);
    DeactivateTable();
  } else if (name == L"1_11_set_ta_sar_version") {
    SetVersion(TextOf(L"1_11_ta_sar_Version_edit"));
  } else if (name == L"1_11_read_control_val_BT" || name == L"1_11_query_control_val_BT") {
    QueryControlValues();
  } else if (name == L"1_11_Auto_offset") {
    CControlUI* c = Control(L"1_11_ta_sar_EditList_read");
    auto* list = c ? static_cast<QV_EditList_EX*>(c->GetInterface(L"QV_EditList_EX")) : nullptr;
    if (list) {
      std::vector<QV_EditListExRow> rows;
      list->GetRows(rows);
      // The rows are taken out of the list, completed from the offset text and put back as a
      // whole.
      DeriveEndcRows(rows, TextOf(L"1_11_TASar_Table_Offset_edit"));
      list->SetRows(rows);
    }
  } else if (name == L"1_11_SeleteMulTable") {
    if (CControlUI* box = m_MultiTableBox.Container()) box->SetVisible(!m_bMultiTableShown);
    m_bMultiTableShown = !m_bMultiTableShown;
  } else if (name == L"1_11_open_folder_button") {
    ShellExecuteW(nullptr, L"open", TextOf(L"1_11_export_path_edit").GetString(), nullptr, nullptr, SW_SHOWNORMAL);
  } else if (name == L"1_11_select_file_button") {
    SetTextOf(L"1_11_import_path_edit", SelectTableFile());
  } else if (name == L"1_11_set_by_file_button") {
    const CStringW path = TextOf(L"1_11_import_path_edit");
    if (path.IsEmpty())
      SarMessageBox(L"Please select file!");
    else
      SetTablesByFile(path);
  } else if (name == L"1_11_import_from_file_button") {
    ImportTableFromFile();
  } else if (name == L"1_11_read_ta_sar_button") {
    AlignRuleWithLabel();
    // Stays disabled until the reply side has the last part of the table or the read fails. Both
    // paths queue a step that enables the button again.
    EnableControl(L"1_11_read_ta_sar_button", false);
    {
      // The slots are the result pump's too.
      std::lock_guard<std::mutex> guard(m_slotLock);
      SetSlotText(16, L"");  // the list empties with the next payload
    }
    ReadTableFromModule(ComboSelection(L"1_11_modify_table_combo"));
  } else if (name == L"1_11_export_from_read_table") {
    std::vector<QV_EditListExRow> rows;
    CControlUI* c = Control(L"1_11_ta_sar_EditList_read");
    if (auto* list = c ? static_cast<QV_EditList_EX*>(c->GetInterface(L"QV_EditList_EX")) : nullptr)
      list->GetRows(rows);
    // An empty list stops the export before the button is disabled, so nothing has to be undone on
    // this return.
    if (rows.empty()) {
      SarMessageBox(L"Table is Empty! Export Failed!");
      return;
    }
    EnableControl(L"1_11_read_ta_sar_button", false);
    m_nExportAfterRead = 1;
    ReadTableFromModule(ComboSelection(L"1_11_modify_table_combo"));
    ExportTable(true);
  } else if (name == L"1_11_export_mutiple_BT") {
    StartMultiExport(ComboSelection(L"1_11_export_mutiple_start_CB"), ComboSelection(L"1_11_export_mutiple_end_CB"));
  } else if (name == L"1_11_set_sar_table_to_module_button") {
    SetTableToModule();
  } else if (name == L"1_11_clear_table_button") {
    ClearTable(TextOf(L"1_11_activate_table_clear_table_combo"));
  } else if (name == L"1_11_clear_all_table_button") {
    ClearAllTables();
  }
}

// Builds one batch of set commands followed by a query, puts it at the front and then queues the
// full state query behind it. Commands with index -1 have no handler in OnATResponse; the outcome
// is read from the answer to the query, index 1 or 25.
void moduleInfoTASAR::SetEnable(const CStringW& choice) {
  std::list<CAtRequestItem> batch;
  // Sent under another page's id, so its answer is not tied to this page.
  Add(batch, -1, L"AT+BODYSAREN=0", kBodySarPageId);
  FirmwareVersion fw;
  {
    // The version is copied and the lock released at once, because the branches below take the
    // same non-recursive lock again.
    std::lock_guard<std::mutex> guard(m_slotLock);
    fw = m_FwVersion;
  }
  // The value for FCC depends on the firmware: 29.19.7 gets AT+GTTASEN=2 and 29.19.6 gets
  // AT+GTTASEN=1. The digit 1 also serves below as the sign that ISED is not available.
  const wchar_t digit = AtLeast291907(fw) ? L'2' : L'1';
  if (choice == L"Disable") {
    Add(batch, -1, L"AT+GTTASEN=0");
    ClearComboQuietly(L"1_11_ta_sar_enable_combo");
    Add(batch, 1, L"AT+GTTASEN?");
  } else if (choice == L"FCC") {
    SetTextOf(L"1_11_export_path_edit", m_strExportFolder);
    {
      std::lock_guard<std::mutex> guard(m_slotLock);
      m_strRegulation = L"FCC";
    }
    Add(batch, -1, CStringW(L"AT+GTTASEN=") + digit);
    ClearComboQuietly(L"1_11_ta_sar_enable_combo");
    Add(batch, -1, L"AT+GTTASRULE=0");
    Add(batch, -1, L"AT+GTTASPLMNEN=0");
    // The rule's answer goes to OnRuleReply, which reports the result of the click if the enable
    // reply has not done so already.
    Add(batch, 25, L"AT+GTTASRULE?");
  } else if (choice == L"ISED") {
    SetTextOf(L"1_11_export_path_edit", m_strIsedExportFolder);
    {
      std::lock_guard<std::mutex> guard(m_slotLock);
      m_strRegulation = L"ISED";
    }
    if (digit == L'1') {
      SarMessageBox(L"ISED is not supported before FW 29.19.07!");
    } else {
      Add(batch, -1, L"AT+GTTASEN=3");
      ClearComboQuietly(L"1_11_ta_sar_enable_combo");
      Add(batch, -1, L"AT+GTTASRULE=1");
      Add(batch, -1, L"AT+GTTASPLMNEN=0");
    }
    Add(batch, 25, L"AT+GTTASRULE?");
  }
  PushBatch(batch, true);
  // Takes m_slotLock itself, so it has to stay outside the locked blocks above.
  QueryAllStates();
}

// The combo is cleared and then shows what the module reports, not what was asked for. Any choice
// other than ON or OFF sends just the query.
void moduleInfoTASAR::SetOn(const CStringW& choice) {
  std::list<CAtRequestItem> batch;
  if (choice == L"ON") Add(batch, -1, L"AT+GTTASON=1");
  if (choice == L"OFF") Add(batch, -1, L"AT+GTTASON=0");
  ClearComboQuietly(L"1_11_ta_sar_on_combo");
  Add(batch, 2, L"AT+GTTASON?");
  PushBatch(batch, true);
}

void moduleInfoTASAR::SetMode(const CStringW& choice) {
  std::list<CAtRequestItem> batch;
  if (choice == L"HW control") {
    Add(batch, -1, L"AT+GTTASMODE=0");
    // In hardware mode the trigger table is not offered for selection. A reply of mode 0 disables
    // the same two controls in OnModeReply.
    EnableControl(L"1_11_activate_table_combo", false);
    EnableControl(L"1_11_activate_table_refresh", false);
  } else if (choice == L"SW control") {
    Add(batch, -1, L"AT+GTTASMODE=1");
    EnableControl(L"1_11_activate_table_combo", true);
    EnableControl(L"1_11_activate_table_refresh", true);
  } else if (choice == L"HW-SW control") {
    // The trigger controls keep their present state in this mode.
    Add(batch, -1, L"AT+GTTASMODE=2");
  }
  ClearComboQuietly(L"1_11_ta_sar_mode_combo");
  Add(batch, 3, L"AT+GTTASMODE?");
  PushBatch(batch, true);
}

void moduleInfoTASAR::SetTriggerTable(const CStringW& comboText) {
  CStringW table = comboText;
  // The item text carries the table number: "Table 3" becomes "3" and the command
  // AT+GTTASTRIGIDX=3. Without a selection nothing is set and the query restores the shown value.
  table.Replace(L"Table ", L"");
  std::list<CAtRequestItem> batch;
  if (!table.IsEmpty()) Add(batch, -1, L"AT+GTTASTRIGIDX=" + table);
  ClearComboQuietly(L"1_11_activate_table_combo");
  Add(batch, 5, L"AT+GTTASTRIGIDX?");
  PushBatch(batch, true);
}

void moduleInfoTASAR::SetProfile(int selectedIndex) {
  // Without a selection nothing is queued and the combo is left alone. Otherwise index 3 gives
  // AT+GTTASPROFILE=3.
  if (selectedIndex < 0) return;
  AlignRuleWithLabel();
  CStringW command;
  command.Format(L"%s=%d", L"AT+GTTASPROFILE", selectedIndex);
  std::list<CAtRequestItem> batch;
  Add(batch, -1, command);
  ClearComboQuietly(L"1_11_modify_table_combo");
  Add(batch, 4, L"AT+GTTASPROFILE?");
  PushBatch(batch, true);
}

// Called from OnATResponse with m_slotLock held, which guards m_FwVersion. SetEnable later uses
// the numbers to choose between enable values.
void moduleInfoTASAR::ParseFirmwareVersion(const CStringArray& lines) {
  // The version is the reply's first line, without blanks and quotes.
  CStringW text = lines.GetSize() > 0 ? lines[0] : CStringW(CTextTools::kNullItem);
  text.Trim();
  text.Remove(L'"');
  text.Trim();
  // Blanks inside the quotes are gone after the second trim, so a quoted blank string also ends up
  // as the null item.
  if (text.IsEmpty()) text = CTextTools::kNullItem;
  m_FwVersion.text = text;
  // Filled from the right, as the last part of the text is the patch number.
  int* const parts[3] = {&m_FwVersion.nPatch, &m_FwVersion.nMinor, &m_FwVersion.nMajor};
  CStringW rest = text;
  for (int* part : parts) {
    const int dot = rest.ReverseFind(L'.');
    // A part needs a dot with text before it, the major number included: "X.29.19.07" gives patch
    // 7, minor 19 and major 29. Where there is no such dot, the number keeps its earlier value.
    if (dot < 1) continue;
    // A part too long to be a version number leaves its number as it was.
    const long v = std::wcstol(rest.Mid(dot + 1).GetString(), nullptr, 10);
    if (v >= 0 && v <= 99999) *part = static_cast<int>(v);
    rest = rest.Left(dot);
  }
}
