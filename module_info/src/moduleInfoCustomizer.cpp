// The function customizer page: its controls and slots, the switches, the
// RAT combos, the set operations and their bound, and the two queries.
#include "module_info/moduleInfoCustomizer.h"

#include "app/AppLog.h"
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "app/CreateMultiLevelDirectory.h"
#include "app/ProgramFolder.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_SelectPanel.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/CustomizerTables.h"
#include "win32/shell_execute.h"
#include "win32/systime.h"

using DuiLib::CControlUI;

namespace {

constexpr int kPageId = 112;
// The set buttons come back at the latest this long after the batch's
// replies were all due.
constexpr ULONGLONG kSetBoundMargin = 5000;

constexpr const wchar_t* kHpueBands[5] = {L"B41", L"N41", L"N77", L"N78", L"N79"};
constexpr const wchar_t* kHpueItems[5] = {L"SBP_HPUE", L"SBP_MODEM_DISABLE_HPUE_FOR_N41",
                                          L"SBP_MODEM_DISABLE_HPUE_FOR_N77", L"SBP_MODEM_DISABLE_HPUE_FOR_N78",
                                          L"SBP_MODEM_DISABLE_HPUE_FOR_N79"};

constexpr const wchar_t* kFactoryBands =
    L"AT+GTACT=20,6,3,1,2,4,5,8,101,102,103,104,105,107,108,112,113,114,117,118,119,120,125,126,128,129,130,132,134,"
    L"138,139,140,141,142,143,146,148,166,171,501,502,503,505,507,508,5020,5025,5028,5030,5038,5040,5041,5048,5066,"
    L"5071,5077,5078,5079";

CStringW HpueQuery(int i) { return CStringW(L"AT+ESBP=7,\"") + kHpueItems[i] + L"\""; }

// HPUE on: the LTE item is 1, the NR items (which disable it) 0.
CStringW HpueSet(int i, bool on) {
  const bool value = i == 0 ? on : !on;
  return CStringW(L"AT+ESBP=5,\"") + kHpueItems[i] + (value ? L"\",1" : L"\",0");
}

int HpueIndex(const CStringW& band) {
  for (int i = 0; i < 5; ++i)
    if (band == kHpueBands[i]) return i;
  return -1;
}

void Append(std::list<CAtRequestItem>& batch, int index, const CStringW& command) {
  AppendAtRequestTagged(batch, kPageId, index, command, CStringA());
}

void AppendQueries(std::list<CAtRequestItem>& batch) {
  for (int i = 0; i < 5; ++i) Append(batch, 21 + i, HpueQuery(i));
}

CCst_ComboUI* AsCombo(CControlUI* c) {
  return c ? static_cast<CCst_ComboUI*>(c->GetInterface(L"CCst_ComboUI")) : nullptr;
}

}  // namespace

moduleInfoCustomizer* moduleInfoCustomizer::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoCustomizer* const instance = new moduleInfoCustomizer();
  return instance;
}

moduleInfoCustomizer::moduleInfoCustomizer() : CSlotPage<36>(kPageId, L"ModuleInfo_Customizer") { BindSlots(); }

CControlUI* moduleInfoCustomizer::Combo(const wchar_t* name) const {
  CControlUI* c = FindControl(name);
  return AsCombo(c) ? c : nullptr;
}

CStringW moduleInfoCustomizer::TextOf(const wchar_t* name) const {
  CControlUI* c = FindControl(name);
  return c ? CStringW(c->GetText().GetData()) : CStringW();
}

void moduleInfoCustomizer::BindSlots() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  const struct {
    int slot;
    const wchar_t* combo;
  } combos[] = {{1, L"1_12_BodySAR_Switch_CB"},
                {3, L"1_12_BodySAR_Mode_CB"},
                {5, L"1_12_TAS_Switch_CB"},
                {7, L"1_12_TAS_Mode_CB"},
                {9, L"1_12_Thermal_Switch_CB"}};
  for (const auto& c : combos) m_slots[c.slot].Bind(&UpdateComboSelection, Combo(c.combo), PageDataSlot::kNumberA);
  m_slots[10].Bind(&UpdateListItems, FindControl(L"1_12_RATs_Select_CB"), PageDataSlot::kTextList);
  m_slots[11].Bind(&UpdateListItems, FindControl(L"1_12_RAT_Prefer_1_CB"), PageDataSlot::kTextList);
  m_slots[12].Bind(&UpdateListItems, FindControl(L"1_12_RAT_Prefer_2_CB"), PageDataSlot::kTextList);
  m_slots[32].Bind(&PageSlotSetText, FindControl(L"1_12_RAT_et"), PageDataSlot::kText);
  m_slots[33].Bind(&PageSlotSetText, FindControl(L"1_12_ACT1_et"), PageDataSlot::kText);
  m_slots[34].Bind(&PageSlotSetText, FindControl(L"1_12_ACT2_et"), PageDataSlot::kText);
  // The panel's slot is bound by Refresh; until then it only holds entries.
  if (!m_slots[kPanelSlot].m_pUpdater) m_slots[kPanelSlot].Bind(nullptr, nullptr, PageDataSlot::kTextList);
  m_slots[kButtonsSlot].Bind(&moduleInfoCustomizer::UpdateButtons, this, PageDataSlot::kNumberA);
  m_slots[kMessageSlot].Bind(&moduleInfoCustomizer::ShowMessages, this, PageDataSlot::kTextList);
  m_slots[k3dbLabelSlot].Bind(&PageSlotSetText, FindControl(L"1_12_TASAR_3DB_OFFSET_STATUS_ShOW_LB"),
                              PageDataSlot::kText);
  m_slots[kUrlLabelSlot].Bind(&PageSlotSetText, FindControl(L"1_12_Current_Access_URL_ShOW_LB"), PageDataSlot::kText);
}

void moduleInfoCustomizer::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_slots[kPanelSlot].Bind(nullptr, nullptr, PageDataSlot::kTextList);
  }
  BindSlots();
}

// ---- slots and hand-over ----

void moduleInfoCustomizer::StoreText(int slot, const CStringW& text) { m_slots[slot].SetValue(&text, true); }

void moduleInfoCustomizer::PostMessageText(const CStringW& text) {
  CStringArray messages = m_slots[kMessageSlot].m_arrTexts;
  messages.Add(text);
  m_slots[kMessageSlot].SetValue(&messages, true);
}

void moduleInfoCustomizer::ShowMessages(void*, const void* texts) {
  if (!texts) return;
  for (const CStringW& text : *static_cast<const CStringArray*>(texts)) AfxMessageBox(text.GetString(), MB_OK);
}

void moduleInfoCustomizer::UpdateButtons(void* page, const void* value) {
  if (page && value && *static_cast<const int*>(value) == 1) static_cast<moduleInfoCustomizer*>(page)->EnableSetButtons(true);
}

std::unique_ptr<moduleInfoCustomizer::Payload> moduleInfoCustomizer::TakePayload() {
  auto payload = std::make_unique<Payload>();
  std::lock_guard<std::mutex> guard(m_slotLock);
  CopySlotsAndClearPending(m_slots, *payload);
  m_slots[kMessageSlot].m_arrTexts.RemoveAll();  // each box is shown once
  m_slots[kButtonsSlot].m_nNumberA = 0;
  return payload;
}

void moduleInfoCustomizer::SendSlotPayload() { SendPageShow(TakePayload(), true); }

void moduleInfoCustomizer::ResetSlots(std::initializer_list<int> slots) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  for (int s : slots) m_slots[s].Reset();
}

// ---- requests (UI thread) ----

void moduleInfoCustomizer::SendCommand(int index, const CStringW& command) {
  PushAtRequestTagged(kPageId, index, command, CStringA(), 0);
}

void moduleInfoCustomizer::EnableSetButtons(bool enable) {
  for (const wchar_t* name : {L"1_12_Set_RAT_button", L"1_12_Set_band_button", L"1_12_Restore_button"})
    if (CControlUI* c = FindControl(name)) c->SetEnabled(enable);
  if (enable) {
    {
      std::lock_guard<std::mutex> guard(m_slotLock);
      m_ullSetDeadline = 0;
    }
    if (PaintManager() && Container()) PaintManager()->KillTimer(Container(), kSetBoundTimer);
  }
}

// The batch goes to the back; the buttons stay disabled until its last reply
// or, should it never come, until the batch's bound.
void moduleInfoCustomizer::QueueSetBatch(std::list<CAtRequestItem>& batch) {
  EnableSetButtons(false);
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_ullSetDeadline =
        GetTickCount64() + static_cast<ULONGLONG>(batch.size()) * ComThread_Process::kReplyTimeout + kSetBoundMargin;
  }
  if (PaintManager() && Container()) PaintManager()->SetTimer(Container(), kSetBoundTimer, 1000);
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 0);
}

void moduleInfoCustomizer::OnBoundTick() {
  bool passed;
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    passed = m_ullSetDeadline != 0 && GetTickCount64() >= m_ullSetDeadline;
  }
  if (!passed) return;
  CAppLog::GetInstance()->WriteA(1, "moduleInfoCustomizer -- no at+gtact? reply within the set batch's bound: "
                                    "the set buttons come back");
  EnableSetButtons(true);
}

void moduleInfoCustomizer::Refresh() {
  const struct {
    const wchar_t* combo;
    int item;
  } presets[] = {{L"1_12_BodySAR_Switch_CB", 1}, {L"1_12_BodySAR_Mode_CB", 1}, {L"1_12_TAS_Switch_CB", 0},
                 {L"1_12_TAS_Mode_CB", 1},       {L"1_12_Thermal_Switch_CB", 1}};
  for (const auto& p : presets)
    if (CCst_ComboUI* c = AsCombo(FindControl(p.combo))) c->SelectItemQuiet(p.item);
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    CControlUI* panel = FindControl(L"1_12_BAND_QV_SelectPanel");
    if (panel && panel->GetInterface(L"QV_SelectPanel"))
      m_slots[kPanelSlot].Bind(&UpdateBandPanel, panel->GetInterface(L"QV_SelectPanel"), PageDataSlot::kTextList);
  }
  const std::string program = GetProgramFolderA();
  std::string folder = program + "Customizer\\";
  if (!CreateMultiLevelDirectory(folder.c_str())) {
    AfxMessageBox(L"Create Customizer directory failed!", MB_OK);
    folder = program;
  }
  m_strExportFolder = CTextTools::GetInstance()->AnsiToWide(CStringA(folder.c_str()));
  if (CControlUI* edit = FindControl(L"1_12_Export_Path_ET")) edit->SetText(m_strExportFolder.GetString());

  std::list<CAtRequestItem> batch;
  AppendQueries(batch);
  Append(batch, 18, L"at+gtact=?");
  Append(batch, 31, L"at+gtact?");
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
}

void moduleInfoCustomizer::SetTasMode() {
  CCst_ComboUI* combo = AsCombo(FindControl(L"1_12_TAS_Mode_CB"));
  if (!combo) return;
  std::list<CAtRequestItem> batch;
  CStringW command;
  command.Format(L"AT+GTTASMODE=%d", combo->GetCurSel());
  Append(batch, -1, command);
  Append(batch, 7, L"AT+GTTASMODE?");
  combo->SelectItemQuiet(-1);
  combo->NeedUpdate();
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
}

void moduleInfoCustomizer::QueryAccessUrl() {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  CControlUI* fw = pm ? pm->FindControl(L"4_1_FW_RHED") : nullptr;
  const CStringW version = fw ? CStringW(fw->GetText().GetData()) : CStringW();
  if (!FirmwareAtLeast(version, kAccessUrlFirmware)) {
    AfxMessageBox(L"Query are not supported in the current FW version.", MB_OK);
    return;
  }
  PushAtRequestTagged(kPageId, 20, L"AT+gtbootstrapconfig?", CStringA(), 1);
}

void moduleInfoCustomizer::SetRat() {
  const CStringW t = TextOf(L"1_12_RATs_Select_CB"), p1 = TextOf(L"1_12_RAT_Prefer_1_CB"),
                 p2 = TextOf(L"1_12_RAT_Prefer_2_CB");
  if (t.IsEmpty()) {
    AfxMessageBox(L"Please select RAT!", MB_OK);
    return;
  }
  CStringW command;
  const wchar_t* tag;
  if (p1.IsEmpty()) {
    command = BuildRatCommandWith1Param(t);
    tag = L"RAT_With_1_Param";
  } else if (p2.IsEmpty()) {
    command = BuildRatCommandWith2Params(t, p1);
    tag = L"RAT_With_2_Param";
  } else {
    command = BuildRatCommandWith3Params(t, p1, p2);
    tag = L"RAT_With_3_Param";
  }
  if (command.IsEmpty()) {
    AfxMessageBox((CStringW(tag) + L" ERROR!").GetString(), MB_OK);
    return;
  }
  ResetSlots({10, 11, 12, 32, 33, 34, kPanelSlot});
  std::list<CAtRequestItem> batch;
  Append(batch, 35, command);
  Append(batch, 18, L"at+gtact=?");
  Append(batch, 31, L"at+gtact?");
  QueueSetBatch(batch);
}

void moduleInfoCustomizer::SetBands() {
  int mode = 0, a1 = 0, a2 = 0;
  if (!RatModeCodeTable::Code(TextOf(L"1_12_RAT_et"), mode)) {
    AfxMessageBox(L"RAT ERROR!", MB_OK);
    return;
  }
  if (!AccessTechCodeTable::Code(TextOf(L"1_12_ACT1_et"), a1)) {
    AfxMessageBox(L"ACT 1 ERROR!", MB_OK);
    return;
  }
  if (!AccessTechCodeTable::Code(TextOf(L"1_12_ACT2_et"), a2)) {
    AfxMessageBox(L"ACT 2 ERROR!", MB_OK);
    return;
  }
  CControlUI* control = FindControl(L"1_12_BAND_QV_SelectPanel");
  auto* panel = control ? static_cast<QV_SelectPanel*>(control->GetInterface(L"QV_SelectPanel")) : nullptr;
  CStringArray selected;
  for (int i = 0; panel && i < QV_SelectPanel::kBars; ++i) {
    QV_SelectBar* bar = panel->GetBar(i);
    if (!bar || !bar->IsVisible()) break;
    bar->GetSelectedItems(selected);
  }
  if (selected.IsEmpty()) {
    AfxMessageBox(L"Bands can not be empty!", MB_OK);
    return;
  }
  QV_SelectPanelData data;
  panel->GetData(data);
  CStringW bands;
  std::list<CAtRequestItem> batch;
  for (int b = 0; b < data.count; ++b) {
    const QV_SelectBarData& bar = data.entries[b];
    if (bar.onItems.IsEmpty()) continue;
    if (bar.title == L"UMTS" || bar.title == L"LTE" || bar.title == L"NR-RAN") {
      for (const CStringW& item : bar.onItems) {
        CStringW code;
        if (!BandNameToCode(item, code)) {
          CAppLog::GetInstance()->WriteW(1, (L"moduleInfoCustomizer -- no band code for \"" + item + L"\": left out")
                                                .GetString());
          continue;
        }
        if (!bands.IsEmpty()) bands += L",";
        bands += code;
      }
    } else if (bar.title == L"HPUE") {
      for (const CStringW& item : bar.onItems)
        if (int i = HpueIndex(item); i >= 0) Append(batch, 26 + i, HpueSet(i, true));
      for (const CStringW& item : bar.offItems)
        if (int i = HpueIndex(item); i >= 0) Append(batch, 26 + i, HpueSet(i, false));
    }
  }
  ResetSlots({kPanelSlot});
  AppendQueries(batch);
  // With only HPUE items chosen there is no band text, and no band command.
  if (!bands.IsEmpty()) {
    CStringW command;
    command.Format(L"at+gtact=%d,%d,%d,", mode, a1, a2);
    Append(batch, 35, command + bands);
  }
  Append(batch, 18, L"at+gtact=?");
  Append(batch, 31, L"at+gtact?");
  QueueSetBatch(batch);
}

void moduleInfoCustomizer::RestoreDefaults() {
  ResetSlots({kPanelSlot});
  std::list<CAtRequestItem> batch;
  for (int i = 0; i < 5; ++i) Append(batch, 26 + i, HpueSet(i, true));
  AppendQueries(batch);
  Append(batch, 35, kFactoryBands);
  Append(batch, 18, L"at+gtact=?");
  Append(batch, 31, L"at+gtact?");
  QueueSetBatch(batch);
}

// ---- notifications (UI thread) ----

void moduleInfoCustomizer::OnRatSelected() {
  CControlUI* act1 = FindControl(L"1_12_RAT_Prefer_1_CB");
  CControlUI* act2 = FindControl(L"1_12_RAT_Prefer_2_CB");
  const CStringArray none;
  for (CControlUI* act : {act1, act2}) {
    if (!act) continue;
    UpdateListItems(act, &none);
    act->SetEnabled(false);
  }
  CStringW text = TextOf(L"1_12_RATs_Select_CB");
  CStringArray items;
  if (text.Find(L"NR-RAN/LTE/WCDMA") == 0) {
    items.Add(L"NR-RAN");
    items.Add(L"WCDMA");
    items.Add(L"LTE");
  } else if (text.Find(L"Automatic") < 0) {
    if (text.Find(L"LTE/UMTS") == 0) text = L"LTE/WCDMA";
    const int slash = text.Find(L'/');
    if (slash >= 0) {
      items.Add(text.Left(slash));
      items.Add(text.Mid(slash + 1));
    }
  }
  if (!items.IsEmpty() && act1) {
    act1->SetEnabled(true);
    UpdateListItems(act1, &items);
  }
}

void moduleInfoCustomizer::OnPrefer1Selected() {
  CControlUI* act2 = FindControl(L"1_12_RAT_Prefer_2_CB");
  if (!act2) return;
  const CStringArray none;
  UpdateListItems(act2, &none);
  act2->SetEnabled(false);
  if (TextOf(L"1_12_RATs_Select_CB").Find(L"NR-RAN/LTE/WCDMA") < 0) return;
  const CStringW chosen = TextOf(L"1_12_RAT_Prefer_1_CB");
  CStringArray items;
  for (const wchar_t* name : {L"NR-RAN", L"WCDMA", L"LTE"})
    if (chosen != name) items.Add(name);
  UpdateListItems(act2, &items);
  act2->SetEnabled(true);
}

void moduleInfoCustomizer::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_TIMER) {
    if (static_cast<UINT>(msg.wParam) == kSetBoundTimer) OnBoundTick();
    return;
  }
  if (!msg.pSender) return;
  const DuiLib::CDuiString& name = msg.pSender->GetName();
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    if (name == L"1_12_export_customizer_to_xml_BT") ExportToXml();
    else if (name == L"1_12_Open_Folder_BT")
      ShellExecuteW(nullptr, L"open", TextOf(L"1_12_Export_Path_ET").GetString(), nullptr, nullptr, SW_SHOWNORMAL);
    else if (name == L"1_12_Query_TASAR_3DB_OFFSET_STATUS_BT")
      PushAtRequestTagged(kPageId, 19, L"AT+GTSAR3DBFB?", CStringA(), 1);
    else if (name == L"1_12_Query_Current_Access_URL_BT") QueryAccessUrl();
    else if (name == L"1_12_Set_RAT_button") SetRat();
    else if (name == L"1_12_Set_band_button") SetBands();
    else if (name == L"1_12_Restore_button") RestoreDefaults();
    return;
  }
  if (msg.sType != DUI_MSGTYPE_ITEMSELECT) return;
  CCst_ComboUI* combo = AsCombo(msg.pSender);
  const int n = combo ? combo->GetCurSel() : 0;
  CStringW command;
  if (name == L"1_12_BodySAR_Switch_CB") {
    command.Format(L"AT+BODYSAREN=%d", n);
    SendCommand(0, command);
    if (TextOf(L"1_12_BodySAR_Switch_CB") == L"Enable")
      if (CCst_ComboUI* tas = AsCombo(FindControl(L"1_12_TAS_Switch_CB"))) tas->SelectItemQuiet(0);
  } else if (name == L"1_12_BodySAR_Mode_CB") {
    command.Format(L"AT+BODYSARMODE=%d", n);
    SendCommand(2, command);
  } else if (name == L"1_12_Thermal_Switch_CB") {
    command.Format(L"AT+GTTHERMAL=%d", n);
    SendCommand(8, command);
  } else if (name == L"1_12_TAS_Switch_CB") {
    if (TextOf(L"1_12_TAS_Switch_CB") == L"Enable")
      if (CCst_ComboUI* sar = AsCombo(FindControl(L"1_12_BodySAR_Switch_CB"))) sar->SelectItemQuiet(0);
  } else if (name == L"1_12_TAS_Mode_CB") {
    SetTasMode();
  } else if (name == L"1_12_RATs_Select_CB") {
    OnRatSelected();
  } else if (name == L"1_12_RAT_Prefer_1_CB") {
    OnPrefer1Selected();
  }
}

// ---- views ----

PageDataSlot moduleInfoCustomizer::SlotCopy(int index) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return index >= 0 && index < kSlotCount ? m_slots[index] : PageDataSlot();
}

namespace {
CStringW Joined(const CStringArray& items) {
  CStringW out;
  for (const CStringW& s : items) out += (out.IsEmpty() ? L"" : L",") + s;
  return out;
}
}  // namespace

CStringW moduleInfoCustomizer::HpueBandList() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return Joined(m_hpueBands);
}

CStringW moduleInfoCustomizer::HpueEnabledList() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return Joined(m_hpueEnabled);
}
