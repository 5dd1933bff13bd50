// The over-the-air RF page object: its slots and controls, the dispatch of
// notifications and replies, the page refresh, the control groups, the
// request chains with their generations and watchdog, and the TX power list
// updater.
#include "module_info/ota/moduleInfoOTA.h"

#include <memory>

#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "win32/message_box.h"

using DuiLib::CControlUI;

namespace {

// Atomic because SetChainBoundMs stores it without the slot lock, while ArmChain and the timeout
// callback read it.
std::atomic<int> g_chainBoundMs{moduleInfoOTA::kDefaultChainBoundMs};

// Ties one slot index to the control it feeds and to the updater that writes the slot's value into
// that control.
struct SlotBinding {
  int slot;
  const wchar_t* control;
  PageSlotUpdater updater;
};

// BindSlots uses the slot number as a direct index into m_slots, so each must stay below the 38
// slots of the page. Slot 13 carries the whole TX power list as one text, which is why it has its
// own updater.
const SlotBinding kBindings[] = {
    {0, L"1_10_PCC_SCC_Read_LB", &PageSlotSetText},     {1, L"1_10_RX_0_Read_LB", &PageSlotSetText},
    {2, L"1_10_RX_1_Read_LB", &PageSlotSetText},        {3, L"1_10_RX_2_Read_LB", &PageSlotSetText},
    {4, L"1_10_RX_3_Read_LB", &PageSlotSetText},        {5, L"1_10_RAT_Read_LB", &PageSlotSetText},
    {6, L"1_10_ANT_Mode_Read_LB", &PageSlotSetText},    {13, L"1_10_TxPower_EditList_read", &PageSlotSetTxPowerRows},
};

// Indexed by the Chain value in OnChainTimeout, so the order must follow the read, write and
// switch values of that enum, with one name for each chain below kChainCount.
const char* const kChainNames[] = {"default power read", "TX power write batch", "forced TX switch"};

}  // namespace

// Zero and negative bounds restore the default, so a chain cannot be armed with a bound that has
// already run out.
void moduleInfoOTA::SetChainBoundMs(int ms) { g_chainBoundMs.store(ms > 0 ? ms : kDefaultChainBoundMs); }
int moduleInfoOTA::ChainBoundMs() { return g_chainBoundMs.load(); }

moduleInfoOTA* moduleInfoOTA::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoOTA* const instance = new moduleInfoOTA();
  return instance;
}

// The watchdog callback hands back the generation a chain was armed with, so OnChainTimeout can
// tell an old run from the current one. The slots are bound here and again in Init, once the skin
// is known.
moduleInfoOTA::moduleInfoOTA()
    : CSlotPage<38>(kPageId, L"Common_Info_Co"),
      m_watchdog(kChainCount, [this](int chain, int generation) { OnChainTimeout(chain, generation); }) {
  m_rfTest.Reset();
  BindSlots();
}

// Resets all slots before binding, so values still waiting in them are dropped. The UI work slot
// is bound to the page itself instead of a control, which lets DoUiWork run through the same
// delivery as the text slots.
void moduleInfoOTA::BindSlots() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  for (PageDataSlot& s : m_slots) s.Reset();
  for (const SlotBinding& b : kBindings) m_slots[b.slot].Bind(b.updater, FindControl(b.control), PageDataSlot::kText);
  m_slots[kUiWorkSlot].Bind(&moduleInfoOTA::DoUiWork, this, PageDataSlot::kNumberA);
}

// BindToSkin has to come first, because BindSlots and the list lookup below find their controls by
// name in that skin.
void moduleInfoOTA::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  BindSlots();
  if (auto* list = dynamic_cast<QV_EditList_EX*>(FindControl(L"1_10_TxPower_EditList_read"))) {
    list->SetHeaderTexts({L"NO.", L"RAT", L"Band", L"Default-TxPower", L"TxPower", L"", L"", L"", L"Set", L"ReSet"});
    list->SetTableType(3);
  }
  // Starting state: forced TX can be set but not switched off, and the power read button stays
  // disabled until the page enables it, for example through the kEnableReadButton work.
  EnableControl(L"1_10_ForceTxPower_Set_BT", true);
  EnableControl(L"1_10_ForceTxPower_OFF_BT", false);
  EnableControl(L"1_10_read_tx_power_button", false);
}

// ---- dispatch ----

void moduleInfoOTA::Notify(DuiLib::TNotifyUI& msg) {
  const CStringW type = msg.sType.GetData();
  // A message without a sender gets an empty name, which matches no control below.
  const CStringW name = msg.pSender ? CStringW(msg.pSender->GetName().GetData()) : CStringW();
  if (type == DUI_MSGTYPE_CLICK) {
    if (name == L"1_10_RX_Set_BT") OnRxPathSet();
    else if (name == L"1_10_RX_Refresh_BT") Refresh();
    else if (name == L"1_10_ANT_Read_BT") OnAntPathRead();
    else if (name == L"1_10_ANT_Set_BT") OnAntPathSet();
    else if (name == L"1_10_read_tx_power_button") OnTxPowerRead();
    else if (name == L"1_10_set_all_tx_power_to_module_button") SetAllTxPower();
    else if (name == L"1_10_Reset_all_tx_power_to_module_button") ResetAllTxPower();
    else if (name == L"1_10_ForceTxPower_Refresh_BT") QueueOtaRequest(kCmdForceTxQuery, L"AT+GTTXRTPO?");
    else if (name == L"1_10_ForceTxPower_Set_BT") OnForceTxSet();
    else if (name == L"1_10_ForceTxPower_Switch_BT") SwitchForcedTx();
    else if (name == L"1_10_ForceTxPower_OFF_BT") OnForceTxOff();
    // Clicks end here even when no name matched, so they never reach the list notifications at the
    // end.
    return;
  }
  if (type == DUI_MSGTYPE_ITEMSELECT) {
    if (name == L"1_10_ForceTxPower_RAT_CB") OnForceTxRatSelected();
    else if (name == L"1_10_ForceTxPower_Band_CB") OnForceTxBandSelected();
    else if (name == L"1_10_RB_BW_CB" || name == L"1_10_MCS_RAT_CB") {
      // Both resource block lists depend on the RAT as well as on the box just changed, so the
      // current RAT text is read again and both lists are rebuilt.
      const CStringW rat = ControlText(L"1_10_ForceTxPower_RAT_CB");
      UpdateFirstRbCombo(rat);
      UpdateRbCombo(rat);
    } else if (name == L"1_10_SCS_ANT_CB") OnScsSelected();
    else if (name == L"1_10_ForceTxPower_ANT_CB") OnForceTxAntSelected();
    return;
  }
  // The buttons inside the list rows arrive as the list's own notification types, not as clicks,
  // so they are told apart by type and not by control name.
  if (type == QV_EditList_EX::kSetNotification) OnTxPowerRowSet(msg);
  else if (type == QV_EditList_EX::kResetNotification) OnTxPowerRowReset(msg);
}

// Routes by command index alone. Whether a reply still belongs to the running chain is not checked
// here; IsCurrent answers that from the trailing value.
void moduleInfoOTA::OnATResponse(CAtRequestItem item) {
  switch (item.m_nCmdIndex) {
    case kCmdRowSet: OnRowSetReply(item); break;
    case kCmdRxPathReply: OnRxPathReply(item); break;
    case kCmdAntPathRead: OnAntPathReply(item); break;
    case kCmdAntPathSet: OnAntPathSetReply(item); break;
    case kCmdMaxPower: OnMaxPowerTableReply(item); break;
    case kCmdSetAll: OnSetAllReply(item); break;
    case kCmdResetAll: OnResetAllReply(item); break;
    case kCmdSetResult: OnSetResultReply(item); break;
    case kCmdForceTxSwitch: OnForceTxSwitchReply(item); break;
    case kCmdForceTxOff: OnForceTxOffReply(item); break;
    case kCmdNrAntState: OnNrAntStateReply(item); break;
    case kCmdAntPortNv: OnAntPortNvReply(item); break;
    case kCmdReboot: OnRebootReply(item); break;
    case kCmdRowReset: OnRowResetReply(item); break;
    case kCmdDefaultPower: OnDefaultPowerReply(item); break;
    default: break;  // 8, 31, -1 and every other index: not looked at
  }
}

// ---- payloads ----

void moduleInfoOTA::Show_On_UI(void* payload) { FireAndFree(static_cast<PageDataSlots38*>(payload)); }

void moduleInfoOTA::PostPageShow() { SendSlotPayload(); }

// The caller keeps ownership of the payload: it is filled in place and not freed, unlike the one
// given to Show_On_UI.
void moduleInfoOTA::GetATResponseStruct(void* payload) {
  if (payload) CopySlots(*static_cast<PageDataSlots38*>(payload));
}

// Blanks the page without wiping the live slots: these keep their values and lose only the pending
// mark, while blank copies travel to the controls.
void moduleInfoOTA::ResetAllSlotsToPayload() {
  auto payload = std::make_unique<PageDataSlots38>();
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    for (int i = 0; i < kSlotCount; ++i) {
      payload->slots[i] = m_slots[i];
      // UI work a reply asked for still goes with the next payload.
      if (i != kUiWorkSlot) m_slots[i].m_nPending = 0;
    }
  }
  // The copies belong to this call alone, so they are reset after the lock is released. A slot of
  // kind 0 has nothing to deliver; the others are marked pending so that their blank value is
  // written.
  for (PageDataSlot& s : payload->slots) {
    s.Reset();
    s.m_nPending = s.m_nKind == 0 ? 0 : 1;
  }
  // Ownership passes on here, since Show_On_UI ends in FireAndFree.
  Show_On_UI(payload.release());
}

// The blank payload is sent before the read starts, so it cannot wipe values that the new replies
// bring.
void moduleInfoOTA::Refresh() {
  ResetAllSlotsToPayload();
  StartTxPowerDefaultsRead();
}

// Returns a snapshot taken under the lock; an index outside the slots gives a default slot.
PageDataSlot moduleInfoOTA::SlotCopy(int index) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return index >= 0 && index < kSlotCount ? m_slots[index] : PageDataSlot();
}

// Takes no lock and does not check the index, so the caller must pass a valid slot and hold
// m_slotLock.
void moduleInfoOTA::SetText(int slot, const CStringW& text) { m_slots[slot].SetValue(&text, true); }

// Work still waiting is merged, not replaced: if the read button is to be enabled and the forced
// TX inputs are then asked for, one delivery carries both bits. After delivery the value starts
// afresh, so old work is not repeated. The caller holds m_slotLock, as OnChainTimeout does.
void moduleInfoOTA::AskUiWork(int work) {
  PageDataSlot& s = m_slots[kUiWorkSlot];
  const int value = s.IsPending() ? (s.m_nNumberA | work) : work;
  s.SetValue(&value, true);
}

// Updater of the UI work slot: page is the object registered in BindSlots and work points to the
// int of combined bits. Controls are touched here and not in the reply or timeout code, which only
// asks.
void moduleInfoOTA::DoUiWork(void* page, const void* work) {
  if (!page || !work) return;
  auto* self = static_cast<moduleInfoOTA*>(page);
  const int bits = *static_cast<const int*>(work);
  if (bits & kEnableReadButton) self->EnableControl(L"1_10_read_tx_power_button", true);
  if (bits & kEnableTxPowerControls) self->EnableTxPowerControls(true);
  if (bits & kEnableForceTxInputs) self->EnableForceTxInputs(true);
}

// ---- requests and messages ----

void moduleInfoOTA::QueueOtaRequest(int cmdIndex, const CStringW& command) {
  // The trailing value is left at its default, so a request queued here carries no chain
  // generation for IsCurrent to match.
  CAtRequestItem item;
  item.m_nPageId = kPageId;
  item.m_nCmdIndex = cmdIndex;
  item.m_strCommand = command;
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}

// Logs before looking for the window, so the text is kept even when there is no skin to show it
// on.
void moduleInfoOTA::RaiseBox(const CStringW& text) {
  CAppLog::GetInstance()->WriteW(3, (CStringW(L"moduleInfoOTA: ") + text).GetString());
  DuiLib::CPaintManagerUI* pm = PaintManager();
  CControlUI* container = Container();
  if (!pm || !container) return;
  // The receiver of the notification takes over the heap copy of the text; nothing here deletes
  // it.
  pm->SendNotify(container, L"Modal_Mes_Box_T", reinterpret_cast<WPARAM>(new CStringW(text)), 0, false);
}

int moduleInfoOTA::AskUser(const CStringW& text, unsigned type) { return AfxMessageBox(text.GetString(), type); }

// ---- chains ----

int moduleInfoOTA::StartChain(Chain chain) {
  // The new generation makes replies and timeouts of earlier runs stale. If run 4 is restarted as
  // run 5, a late reply carrying 4 is dropped. The caller puts the returned number into its
  // requests and arms the watchdog separately.
  ChainState& c = m_chains[chain];
  ++c.generation;
  c.active = true;
  c.outstanding.Empty();
  return c.generation;
}

// Call after StartChain, because the watchdog remembers the generation that is current at this
// moment.
void moduleInfoOTA::ArmChain(Chain chain) {
  m_watchdog.Arm(chain, m_chains[chain].generation, std::chrono::milliseconds(ChainBoundMs()));
}

// Both tests are needed: EndChain leaves the generation unchanged, so a late reply of an ended run
// still has the matching number and is stopped only by the active flag.
bool moduleInfoOTA::IsCurrent(Chain chain, const CAtRequestItem& item, const char* what) {
  const ChainState& c = m_chains[chain];
  if (c.active && item.m_nTrailingValue == c.generation) return true;
  CStringA line;
  line.Format("moduleInfoOTA: %s reply of run %d dropped (current run %d%s)", what, item.m_nTrailingValue,
              c.generation, c.active ? "" : ", ended");
  CAppLog::GetInstance()->WriteA(3, line.GetString());
  return false;
}

void moduleInfoOTA::EndChain(Chain chain) {
  m_chains[chain].active = false;
  m_chains[chain].outstanding.Empty();
  m_watchdog.Disarm(chain);
}

// Ends a silent chain and gives the user back the controls it had blocked. The state changes
// happen under the slot lock, and the payload is sent after that lock is released.
void moduleInfoOTA::OnChainTimeout(int chain, int generation) {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    if (chain < 0 || chain >= kChainCount) return;
    ChainState& c = m_chains[chain];
    // The chain may have ended or been restarted while this timeout was on its way; then it must
    // not touch the newer run.
    if (!c.active || c.generation != generation) return;
    CStringA line;
    line.Format("moduleInfoOTA: %s got no reply within %d ms; ended", kChainNames[chain], ChainBoundMs());
    CAppLog::GetInstance()->WriteA(3, line.GetString());
    switch (chain) {
      case kChainRead:
        m_defaultsBatch.clear();
        AskUiWork(kEnableReadButton);
        break;
      case kChainWrite: {
        // The rest of the batch is dropped, so no further row is sent after the failure has been
        // reported.
        m_txPowerBatchQueue.Clear();
        CStringW text;
        // Set and reset batches share the write chain, so the flag picks the wording. The text is
        // built before outstanding is emptied below, as it names the command that got no answer.
        text.Format(c.resetBatch ? L"Reset failed ! CMD: %ls" : L"Set failed ! CMD: %ls", c.outstanding.GetString());
        RaiseBox(text);
        AskUiWork(kEnableTxPowerControls);
        break;
      }
      case kChainSwitch:
        RaiseBox(L"Switch ANT and Set power failed!");
        AskUiWork(kEnableForceTxInputs);
        break;
    }
    // Ended by hand instead of through EndChain: the watchdog entry has already fired, so there is
    // nothing left to disarm.
    c.active = false;
    c.outstanding.Empty();
  }
  // No reply comes to flush the page: send its payload now.
  SendSlotPayload();
}

// ---- controls (UI thread) ----

void moduleInfoOTA::EnableControl(const wchar_t* name, bool enable) {
  // A control absent from the skin is skipped silently, so the callers need no checks of their
  // own.
  if (CControlUI* c = Control(name)) c->SetEnabled(enable);
}

void moduleInfoOTA::ShowControl(const wchar_t* name, bool show) {
  if (CControlUI* c = Control(name)) c->SetVisible(show);
}

CStringW moduleInfoOTA::ControlText(const wchar_t* name) const {
  CControlUI* c = Control(name);
  return c ? CStringW(c->GetText().GetData()) : CStringW();
}

// Gives -1 both when nothing is selected and when the name is missing or is not a combo.
int moduleInfoOTA::ComboSelection(const wchar_t* name) const {
  auto* combo = dynamic_cast<DuiLib::CComboUI*>(Control(name));
  return combo ? combo->GetCurSel() : -1;
}

void moduleInfoOTA::FillCombo(const wchar_t* name, const CStringArray& items) {
  if (CControlUI* c = Control(name)) UpdateListItems(c, &items);
}

void moduleInfoOTA::SelectFirst(const wchar_t* name) {
  if (auto* combo = dynamic_cast<DuiLib::CComboUI*>(Control(name))) combo->SelectItem(0, false);
}

void moduleInfoOTA::EmptyCombo(const wchar_t* name) {
  if (auto* combo = dynamic_cast<CCst_ComboUI*>(Control(name))) {
    // The focus moves to the parent before the items go, so the combo is not emptied while it
    // holds the focus.
    if (combo->IsFocused() && combo->GetParent()) combo->GetParent()->SetFocus();
    combo->RemoveAll();
    combo->SelectItemQuiet(-1);
  }
}

bool moduleInfoOTA::BandNumberOfCombo(CStringW& number) const {
  const CTextTools& tools = *CTextTools::GetInstance();
  CStringArray parts;
  // Expects exactly two parts split by a space: "Band 7" gives "7", while "Band7" is a single part
  // and fails. On failure number keeps its old value.
  tools.SplitTrimmed(tools.WideToAnsi(ControlText(L"1_10_ForceTxPower_Band_CB")), ' ', parts);
  if (parts.GetSize() != 2) return false;
  number = parts[1];
  number.Trim();
  return true;
}

void moduleInfoOTA::EnableTxPowerControls(bool enable) {
  for (const wchar_t* name : {L"1_10_read_tx_power_button", L"1_10_set_all_tx_power_to_module_button",
                              L"1_10_TxPower_EditList_read", L"1_10_Reset_all_tx_power_to_module_button"})
    EnableControl(name, enable);
}

void moduleInfoOTA::EnableForceTxInputs(bool enable) {
  for (const wchar_t* name : {L"1_10_ForceTxPower_RAT_CB", L"1_10_ForceTxPower_Band_CB", L"1_10_ForceTxPower_Channel_CB",
                              L"1_10_ForceTxPower_Power_ED", L"1_10_ForceTxPower_Channel_ED", L"1_10_ForceTxPower_ANT_CB"})
    EnableControl(name, enable);
}

// Covers the basic inputs too, so passing false blocks the whole forced TX form.
void moduleInfoOTA::EnableForceTxOptions(bool enable) {
  EnableForceTxInputs(enable);
  for (const wchar_t* name : {L"1_10_1stRB_RAT_CB", L"1_10_RB_RAT_CB", L"1_10_RB_BW_CB", L"1_10_MCS_RAT_CB",
                              L"1_10_SCS_ANT_CB"})
    EnableControl(name, enable);
}

void moduleInfoOTA::ShowForceTxDetailRows(bool show, bool showScs) {
  for (const wchar_t* name : {L"1_10_1stRB_RAT_LB", L"1_10_1stRB_RAT_CB", L"1_10_RB_RAT_LB", L"1_10_RB_RAT_CB",
                              L"1_10_MCS_RAT_LB", L"1_10_MCS_RAT_CB"})
    ShowControl(name, show);
  // The SCS pair follows its own flag, so it can stay hidden while the other detail rows are
  // shown.
  ShowControl(L"1_10_SCS_ANT_LB", showScs);
  ShowControl(L"1_10_SCS_ANT_CB", showScs);
}

// ---- the TX power list ----

void PageSlotSetTxPowerRows(void* list, const void* text) {
  // Updater of slot 13. The text holds rows split by ';' and cells split by ',', in the order RAT,
  // band, default power and TX power; each cell can fill two columns through SplitAtSignPair.
  auto* control = static_cast<QV_EditList_EX*>(list);
  if (!control || !text) return;
  const CTextTools& tools = *CTextTools::GetInstance();
  CStringArray rowTexts;
  tools.SplitTrimmed(tools.WideToAnsi(*static_cast<const CStringW*>(text)), ';', rowTexts);
  std::vector<QV_EditListExRow> rows;
  for (const CStringW& rowText : rowTexts) {
    CStringArray cells;
    tools.SplitTrimmed(tools.WideToAnsi(rowText), ',', cells);
    // "LTE,Band7" is dropped, while "LTE,Band7,24" makes a row. An empty text therefore leaves no
    // rows and clears the list.
    if (cells.GetSize() < 3) continue;
    QV_EditListExRow row;
    SplitAtSignPair(cells[0], row.texts[QV_EditListExRow::kRat1], row.texts[6]);
    SplitAtSignPair(cells[1], row.texts[QV_EditListExRow::kBand1], row.texts[7]);
    SplitAtSignPair(cells[2], row.texts[QV_EditListExRow::kS0], row.texts[25]);
    // A row of three cells shows an empty TxPower.
    if (cells.GetSize() >= 4) SplitAtSignPair(cells[3], row.texts[QV_EditListExRow::kV0_1], row.texts[8]);
    rows.push_back(row);
  }
  control->SetTableType(3);
  control->SetRows(rows);
  // The list is as high as its header and rows: the page's own scroll shows
  // every row.
  int height = control->GetInner()->GetFixedHeight();
  if (CControlUI* cell = control->GetHeaderCell(QV_EditList_EX::kHNumber))
    if (cell->GetParent()) height += cell->GetParent()->GetFixedHeight();
  if (control->GetHeaderLine1() && control->GetHeaderLine1()->IsVisible())
    height += control->GetHeaderLine1()->GetFixedHeight();
  // With 240 of rows, 30 of header and a visible first header line of 20, the list becomes 290
  // high.
  control->SetFixedHeight(height);
}
