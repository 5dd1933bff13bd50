// The network page object: its controls and slots, the query batches, the
// timers, and the clicks and combo selections of the page.
#include "module_info/moduleInfoRAT.h"

#include <climits>

#include "app/AppLog.h"
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "duilib/UIlib.h"
#include "module_info/NetworkCodeTables.h"
#include "orvessa/ListItems.h"
#include "mfc/cwinapp.h"
#include "win32/message_box.h"
#include "win32/systime.h"
#include "win32/threads.h"

using DuiLib::CControlUI;

namespace {

constexpr int kPageId = 102;

// Slots bound to controls: slot, control, kind, updater.
struct SlotBinding {
  int slot;
  const wchar_t* control;
  int kind;
  PageSlotUpdater updater;
};

// BindSlots uses the slot number as an index without a check, so it must stay below the page's 38
// slots. Slot 9 has neither control nor updater: it is bound as text but shown nowhere from here.
const SlotBinding kBindings[] = {
    {0, L"1_2_Signal_StrengthShow_Lable", PageDataSlot::kText, &PageSlotSetText},
    {1, L"1_2_Register_network_information_edit", PageDataSlot::kText, &PageSlotSetText},
    {3, L"1_2_Register_StatusShow_Lable", PageDataSlot::kText, &PageSlotSetText},
    {4, L"1_2_Register_StatusShow_Lable_2", PageDataSlot::kText, &PageSlotSetText},
    {5, L"1_2_RRC_StatusShow_Lable", PageDataSlot::kText, &PageSlotSetText},
    {9, nullptr, PageDataSlot::kText, nullptr},
    {13, L"1_2_Cell_information_edit", PageDataSlot::kText, &PageSlotSetText},
    {14, L"1_2_CA_information_edit", PageDataSlot::kTextList, &UpdateCaInformationEdit},
    {15, L"1_2_Standard_Locked_Band_edit", PageDataSlot::kText, &PageSlotSetText},
    {17, L"1_2_RAT_cmbo", PageDataSlot::kTextList, &UpdateListItems},
    {18, L"1_2_ACT1_cmbo", PageDataSlot::kTextList, &UpdateListItems},
    {19, L"1_2_ACT2_cmbo", PageDataSlot::kTextList, &UpdateListItems},
    {24, L"1_2_Signal_Bar", PageDataSlot::kNumberA, &PageSlotSetBarValue},
    {25, L"1_2_Signal_Bar_5G", PageDataSlot::kNumberA, &PageSlotSetBarValue},
    {26, L"1_2_SignalValue", PageDataSlot::kText, &PageSlotSetText},
    {27, L"1_2_SignalValue_5G", PageDataSlot::kText, &PageSlotSetText},
    {29, L"1_2_Signal_RSSI_Val_LB", PageDataSlot::kText, &PageSlotSetText},
    {30, L"1_2_Signal_RSCP_Val_LB", PageDataSlot::kText, &PageSlotSetText},
    {31, L"1_2_Signal_RSRQ_Val_LB", PageDataSlot::kText, &PageSlotSetText},
    {32, L"1_2_Signal_RSRP_Val_LB", PageDataSlot::kText, &PageSlotSetText},
    {33, L"1_2_Signal_SS_RSRQ_Val_LB", PageDataSlot::kText, &PageSlotSetText},
    {34, L"1_2_Signal_SS_RSRP_Val_LB", PageDataSlot::kText, &PageSlotSetText},
    {35, L"1_2_Signal_SS_SINR_Val_LB", PageDataSlot::kText, &PageSlotSetText},
};

struct Query {
  int index;
  const wchar_t* command;
};

// at+cops? goes out three times, twice under index 28 and once under index 1, so a reply must be
// told apart by its index and not by its command text.
const Query kFullQuery[] = {{28, L"at+cops?"},       {0, L"at+cesq"},         {2, L"at+cgdcont?"},
                            {9, L"AT+CIREG?"},       {8, L"at+cgcontrdp=0"},  {1, L"at+cops?"},
                            {36, L"AT+EDMFAPP=6,4"}, {13, L"at+gtccinfo?"},   {28, L"at+cops?"},
                            {23, L"AT+CGMR?"},       {14, L"at+gtcainfo?"},   {16, L"at+gtact=?"},
                            {15, L"at+gtact?"},      {3, L"at+creg?"},        {4, L"at+cgreg?"},
                            {5, L"at+cscon?"}};

// Keep at+gtcainfo? last. QueryAutoRefresh counts its reply as the end of the round, so a query
// placed after it would still be open when the next round may start.
const Query kAutoRefreshQuery[] = {{28, L"at+cops?"},      {0, L"at+cesq"},         {2, L"at+cgdcont?"},
                                   {9, L"AT+CIREG?"},      {8, L"at+cgcontrdp=0"},  {1, L"at+cops?"},
                                   {36, L"AT+EDMFAPP=6,4"}, {13, L"at+gtccinfo?"},  {28, L"at+cops?"},
                                   {14, L"at+gtcainfo?"}};

// How long a round may wait at most: every command of it may take the
// engine's reply time-out, plus the one already being sent.
ULONGLONG RoundBound(int commands) {
  // The cast comes first so that the product is formed in 64 bits. Three commands give four reply
  // time-outs plus 1000 ms.
  return static_cast<ULONGLONG>(commands + 1) * ComThread_Process::kReplyTimeout + 1000;
}

void PushBatch(const Query* queries, std::size_t count) {
  std::list<CAtRequestItem> batch;
  for (std::size_t i = 0; i < count; ++i)
    AppendAtRequestTagged(batch, kPageId, queries[i].index, queries[i].command, CStringA());
  // The whole round is built first and handed over in a single call, in table order.
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
}

// The default ping hosts: public hosts that answer ICMP echo.
constexpr const wchar_t* kDefaultPingPrimary = L"dns.google";
constexpr const wchar_t* kDefaultPingSecondary = L"one.one.one.one";

}  // namespace

moduleInfoRAT* moduleInfoRAT::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoRAT* const instance = new moduleInfoRAT();
  return instance;
}

moduleInfoRAT::moduleInfoRAT()
    : CSlotPage<38>(kPageId, L"ModuleInfo_RAT"),
      m_strPingPrimary(kDefaultPingPrimary),
      m_strPingSecondary(kDefaultPingSecondary) {
  // Init binds again once a skin is attached. Here the ping and button slots already get their
  // updaters, which need no control.
  BindSlots();
}

void moduleInfoRAT::BindSlots() {
  // Held over the whole loop, so a thread that stores a value under this lock does not meet a
  // half-bound table.
  std::lock_guard<std::mutex> guard(m_slotLock);
  for (const SlotBinding& b : kBindings) {
    CControlUI* control = b.control ? FindControl(b.control) : nullptr;
    m_slots[b.slot].Bind(b.updater, control, b.kind);
  }
  m_slots[kPingResultSlot].Bind(&moduleInfoRAT::UpdatePingResult, this, PageDataSlot::kText);
  // The target is the page itself instead of a control; UpdateButtons casts it back.
  m_slots[kButtonsSlot].Bind(&moduleInfoRAT::UpdateButtons, this, PageDataSlot::kNumberA);
}

void moduleInfoRAT::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  // Has to follow BindToSkin, because the controls are looked up in the skin that was just
  // attached.
  BindSlots();
  SetChecked(L"1_2_Auto_Refresh_button", false);
  // Ten seconds, which ReadIntervalMs turns into 10000 ms.
  if (CControlUI* interval = FindControl(L"1_2_Refresh_Interval_ED")) interval->SetText(L"10");
}

// ---- slots (page lock held) ----

void moduleInfoRAT::SetText(int slot, const CStringW& text) { m_slots[slot].SetValue(&text, true); }
void moduleInfoRAT::SetNumber(int slot, int value) { m_slots[slot].SetValue(&value, true); }
void moduleInfoRAT::SetList(int slot, const CStringArray& list) { m_slots[slot].SetValue(&list, true); }
// Takes no lock, like the setters above. Callers such as QueryAll already hold m_slotLock, and a
// std::mutex must not be locked twice by one thread.
void moduleInfoRAT::ResetSlot(int slot) { m_slots[slot].Reset(); }

// ---- controls (UI thread) ----

void moduleInfoRAT::SetChecked(const wchar_t* name, bool checked) {
  CControlUI* c = FindControl(name);
  // GetInterface yields null for a control that is no option, so a control of the wrong type is
  // skipped just like a missing one.
  if (auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr)
    option->Selected(checked, false);
}

bool moduleInfoRAT::IsChecked(const wchar_t* name) {
  CControlUI* c = FindControl(name);
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
  // A missing control counts as unchecked, which makes OnAutoRefreshTick stop.
  return option && option->IsSelected();
}

void moduleInfoRAT::EnableControl(const wchar_t* name, bool enable) {
  if (CControlUI* c = FindControl(name)) c->SetEnabled(enable);
}

void moduleInfoRAT::SetTimer(UINT id, UINT elapse) {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  // The timer belongs to the container, so KillTimer has to name the same control. Before the page
  // has a manager and a container, the call does nothing.
  if (pm && Container()) pm->SetTimer(Container(), id, elapse);
}

void moduleInfoRAT::KillTimer(UINT id) {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  if (pm && Container()) pm->KillTimer(Container(), id);
}

void moduleInfoRAT::EnableRefreshButtons(bool enable) {
  EnableControl(L"1_2_Refresh_button", enable);
  // A running ping test keeps its button until its box has been closed.
  if (!enable || !PingRunning()) EnableControl(L"1_2_Ping_button", enable);
}

// Runs as a slot updater, with value pointing to an int. Only 1 has an effect; no value disables
// the buttons here, as QueryAll does that itself.
void moduleInfoRAT::UpdateButtons(void* page, const void* value) {
  if (page && value && *static_cast<const int*>(value) == 1)
    static_cast<moduleInfoRAT*>(page)->EnableRefreshButtons(true);
}

// ---- queries (UI thread) ----

void moduleInfoRAT::QueryAll() {
  // Disabled before anything is queued, so that the update which enables the buttons again cannot
  // come first.
  EnableRefreshButtons(false);
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_strOperator.Empty();
    m_strIpType.Empty();
    m_strImsApn.Empty();
    for (int i = 0; i < kSlotCount; ++i) ResetSlot(i);
  }
  // Queued after the reset, since the reset would otherwise wipe a quick reply. The lock has been
  // released by now, so replies can be stored while the batch is pushed.
  PushBatch(kFullQuery, std::size(kFullQuery));
}

void moduleInfoRAT::QueryAutoRefresh() {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_strOperator.Empty();
    m_strIpType.Empty();
    // Slots 15 and 17 to 19, the locked band and the combo lists, keep their content: this shorter
    // round has no at+gtact query that could fill them again.
    for (int slot : {1, 13, 14, 0, 29, 30, 31, 32, 33, 34, 35}) ResetSlot(slot);
    m_nAutoRefreshPending = 1;  // the round ends with its at+gtcainfo? reply
    // The table has ten commands, so the round is given up after eleven reply time-outs plus one
    // second.
    m_ullAutoRefreshDeadline = GetTickCount64() + RoundBound(static_cast<int>(std::size(kAutoRefreshQuery)));
  }
  PushBatch(kAutoRefreshQuery, std::size(kAutoRefreshQuery));
}

void moduleInfoRAT::QueryRegistration() {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    ResetSlot(3);
    ResetSlot(4);
  }
  PushAtRequestTagged(kPageId, 3, L"at+creg?", "OK", 1);
  PushAtRequestTagged(kPageId, 4, L"at+cgreg?", "OK", 1);
}

void moduleInfoRAT::QueryConnectionState() {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    ResetSlot(5);
  }
  // The registration poll sends this after the two queries of QueryRegistration, as its reply ends
  // that round.
  PushAtRequestTagged(kPageId, 5, L"at+cscon?", "OK", 1);
}

bool moduleInfoRAT::RoundWaiting(int& pending, ULONGLONG& deadline) {
  // pending and deadline are references to members, so they are read only once the lock is held.
  std::lock_guard<std::mutex> guard(m_slotLock);
  // A pending round holds back the next one only until its deadline. If the closing reply gets
  // lost, the mark is cleared below and polling goes on.
  if (pending > 0 && GetTickCount64() < deadline) return true;
  pending = 0;
  return false;
}

// ---- page events (UI thread) ----

void moduleInfoRAT::Clear() {
  ResetTunerTable();
  KillTimer(kAutoRefreshTimer);
  KillTimer(kRegistrationTimer);
  KillTimer(kTunerViewTimer);
  // A refresh tick that is already on its way finds the box unchecked and returns without setting
  // the timer again.
  SetChecked(L"1_2_Auto_Refresh_button", false);
  EnableControl(L"1_2_Refresh_Interval_ED", true);
}

void moduleInfoRAT::ResetTunerTable() {
  // The lock guards the texts against TunerValue, which copies them under the same lock.
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_tuner.storedCount.store(0);
  m_tuner.pccBandCode.store(0);
  for (auto& profile : m_tuner.values)
    for (auto& row : profile)
      for (CStringW& value : row) value.Empty();
}

int moduleInfoRAT::Notify(DuiLib::TNotifyUI& msg) {
  const CControlUI* sender = msg.pSender;
  if (msg.sType == DUI_MSGTYPE_TIMER) {
    switch (static_cast<UINT>(msg.wParam)) {
      case kAutoRefreshTimer:
        OnAutoRefreshTick();
        break;
      case kRegistrationTimer:
        OnRegistrationTick();
        break;
      case kClearCheckTimer:
        // Works as a one-shot: the timer would otherwise keep firing and uncheck the box again
        // each time.
        KillTimer(kClearCheckTimer);
        SetChecked(L"1_2_Auto_Refresh_button", false);
        break;
      default:
        break;
    }
    return 0;
  }
  // Tested only after the timer events, which are told apart by wParam and need no sender.
  if (!sender) return 0;
  const DuiLib::CDuiString& name = sender->GetName();
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    if (name == L"1_2_Refresh_button")
      QueryAll();
    else if (name == L"1_2_Auto_Refresh_button")
      OnAutoRefreshClick();
    else if (name == L"1_2_Ping_button")
      OnPingClick();
  } else if (msg.sType == DUI_MSGTYPE_ITEMSELECT) {
    if (name == L"1_2_RAT_cmbo")
      OnRatSelected();
    else if (name == L"1_2_ACT1_cmbo")
      OnAct1Selected();
  }
  return 0;
}

UINT moduleInfoRAT::ReadIntervalMs() {
  CControlUI* edit = FindControl(L"1_2_Refresh_Interval_ED");
  CStringW text = edit ? CStringW(edit->GetText().GetData()) : CStringW();
  text.Trim();
  const int seconds = TextToInt(text);
  // A timer takes at most 0x7FFFFFFF ms.
  if (seconds <= 0 || seconds > INT_MAX / 1000) return 0;
  return static_cast<UINT>(seconds) * 1000u;
}

void moduleInfoRAT::ShowIntervalError() {
  AfxMessageBox(L"Interval time error!", MB_OK);
  // The box toggles after the click handler, which would undo an uncheck made here. The 1 ms timer
  // unchecks it once the click has been dealt with.
  SetTimer(kClearCheckTimer, 1);
}

void moduleInfoRAT::OnAutoRefreshClick() {
  // The click arrives before the box toggles: the state is the one before.
  const UINT interval = ReadIntervalMs();
  // Checked before the toggle means that this click switches the refresh off. The interval is not
  // judged on this path, so a bad entry cannot keep the refresh running.
  if (IsChecked(L"1_2_Auto_Refresh_button")) {
    EnableControl(L"1_2_Refresh_Interval_ED", true);
    KillTimer(kAutoRefreshTimer);
    return;
  }
  if (interval == 0) {
    ShowIntervalError();
    return;
  }
  // Opened before the first round is queued, so that its replies do not come first.
  OpenRecordFile();
  EnableControl(L"1_2_Refresh_Interval_ED", false);
  KillTimer(kAutoRefreshTimer);
  QueryAutoRefresh();
  SetTimer(kAutoRefreshTimer, interval);
}

void moduleInfoRAT::OnAutoRefreshTick() {
  // Stopped here and set again only at the end, so each tick decides anew whether another one
  // follows.
  KillTimer(kAutoRefreshTimer);
  if (!IsChecked(L"1_2_Auto_Refresh_button")) return;
  if (RoundWaiting(m_nAutoRefreshPending, m_ullAutoRefreshDeadline))
    CAppLog::GetInstance()->WriteA(2, "moduleInfoRAT -- auto refresh skipped: the previous round still waits");
  else
    QueryAutoRefresh();
  // Read again on every tick. With 0 no new timer is set, so polling ends and ShowIntervalError
  // has the box unchecked.
  const UINT interval = ReadIntervalMs();
  if (interval > 0) {
    SetTimer(kAutoRefreshTimer, interval);
  } else {
    ShowIntervalError();
  }
}

void moduleInfoRAT::OnRegistrationTick() {
  KillTimer(kRegistrationTimer);
  if (RoundWaiting(m_nRegistrationPending, m_ullRegistrationDeadline)) {
    CAppLog::GetInstance()->WriteA(2, "moduleInfoRAT -- registration poll skipped: the previous round still waits");
  } else {
    {
      // The round is marked before its commands are queued. If the last reply could come before
      // the mark, the round would seem to wait until its deadline.
      std::lock_guard<std::mutex> guard(m_slotLock);
      m_nRegistrationPending = 1;  // the round ends with its at+cscon? reply
      // Three commands: two from QueryRegistration and one from QueryConnectionState.
      m_ullRegistrationDeadline = GetTickCount64() + RoundBound(3);
    }
    QueryRegistration();
    QueryConnectionState();
  }
  // Set again after a skipped poll too, so this polling runs on until Clear kills the timer.
  SetTimer(kRegistrationTimer, kRegistrationPeriod);
}

void moduleInfoRAT::OnRatSelected() {
  CControlUI* rat = FindControl(L"1_2_RAT_cmbo");
  CControlUI* act1 = FindControl(L"1_2_ACT1_cmbo");
  CControlUI* act2 = FindControl(L"1_2_ACT2_cmbo");
  const CStringArray none;
  // Both lists are emptied and disabled first, so a mode that offers no choice, such as Automatic,
  // simply leaves them that way.
  for (CControlUI* act : {act1, act2}) {
    if (!act) continue;
    UpdateListItems(act, &none);
    act->SetEnabled(false);
  }
  CStringW text = rat ? CStringW(rat->GetText().GetData()) : CStringW();
  CStringArray items;
  // Needs its own case before the general split, which cuts at the first slash and would give
  // NR-RAN and LTE/WCDMA.
  if (text.Find(L"NR-RAN/LTE/WCDMA") == 0) {
    items.Add(L"NR-RAN");
    items.Add(L"WCDMA");
    items.Add(L"LTE");
  } else if (text.Find(L"Automatic") < 0) {
    // UMTS is offered under the name WCDMA, as in the three-way list. The whole text is replaced,
    // so anything after LTE/UMTS is dropped.
    if (text.Find(L"LTE/UMTS") == 0) text = L"LTE/WCDMA";
    const int slash = text.Find(L'/');
    // LTE/WCDMA has its slash at 3 and gives LTE and WCDMA. A text without a slash adds no items,
    // so the first list stays disabled.
    if (slash >= 0) {
      items.Add(text.Left(slash));
      items.Add(text.Mid(slash + 1));
    }
  }
  if (items.GetSize() > 0 && act1) {
    act1->SetEnabled(true);
    UpdateListItems(act1, &items);
  }
}

void moduleInfoRAT::OnAct1Selected() {
  CControlUI* rat = FindControl(L"1_2_RAT_cmbo");
  CControlUI* act1 = FindControl(L"1_2_ACT1_cmbo");
  CControlUI* act2 = FindControl(L"1_2_ACT2_cmbo");
  if (!act2) return;
  const CStringArray none;
  UpdateListItems(act2, &none);
  act2->SetEnabled(false);
  const CStringW ratText = rat ? CStringW(rat->GetText().GetData()) : CStringW();
  // Only the three-way mode has a second choice; in the others the list stays empty and disabled.
  if (ratText.Find(L"NR-RAN/LTE/WCDMA") < 0) return;
  const CStringW chosen = act1 ? CStringW(act1->GetText().GetData()) : CStringW();
  CStringArray items;
  // Offers what the first list did not take: choosing LTE leaves NR-RAN and WCDMA. The comparison
  // is exact, so with an empty choice all three names are offered.
  for (const wchar_t* name : {L"NR-RAN", L"WCDMA", L"LTE"})
    if (chosen != name) items.Add(name);
  UpdateListItems(act2, &items);
  act2->SetEnabled(true);
}

// ---- views ----

PageDataSlot moduleInfoRAT::SlotCopy(int index) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  // An index outside the table gives a default slot instead of reading past the array. The copy is
  // made under the lock.
  return index >= 0 && index < kSlotCount ? m_slots[index] : PageDataSlot();
}

CStringW moduleInfoRAT::RatMode() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_strRatMode;
}

CStringW moduleInfoRAT::PsAttached() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_strPsAttached;
}

CStringW moduleInfoRAT::RecordPath() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_strRecordPath;
}

CStringW moduleInfoRAT::Addresses() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_strAddresses;
}

CStringW moduleInfoRAT::RecordText(int which) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  switch (which) {
    case 0:
      return m_strRecordSignal;
    case 1:
      return m_strRecordRat;
    case 2:
      return m_strRecordCa;
    case 3:
      return m_strRecordRrc;
    // Numbers other than 0 to 3 give an empty text.
    default:
      return CStringW();
  }
}

int moduleInfoRAT::NrPccBandwidth() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_nNrPccBandwidth;
}

int moduleInfoRAT::RevisionMinor() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_nRevisionMinor;
}

CStringW moduleInfoRAT::TunerValue(int profile, int row, int slot) {
  // Only the three indexes are checked, not storedCount. A valid cell returns whatever it holds,
  // which is an empty text right after ResetTunerTable.
  if (profile < 0 || profile >= AntennaTunerTable::kProfiles || row < 0 || row >= AntennaTunerTable::kRows ||
      slot < 0 || slot >= AntennaTunerTable::kSlots)
    return CStringW();
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_tuner.values[profile][row][slot];
}
