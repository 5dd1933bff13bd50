// The thermal settings page: its controls and slots, the queries and the set
// operations with their checks, and the clicks and combo selections.
#include "module_info/moduleInfoThermal.h"

#include <cwctype>
#include <memory>

#include "app/AppLog.h"
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "app/CreateMultiLevelDirectory.h"
#include "app/ProgramFolder.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "win32/shell_execute.h"

using DuiLib::CControlUI;

namespace {

constexpr int kPageId = 107;

void SetEditText(CControlUI* edit, const CStringW& text) {
  if (edit) edit->SetText(text.GetString());
}

}  // namespace

// Slot callback for a list of edits, also called directly by the queries. An empty list blanks the
// whole group. A list whose length differs from the number of edits changes nothing, so a zone of
// sixteen edits given fifteen texts keeps what it shows.
void FillEditGroup(void* group, const void* texts) {
  if (!group || !texts) return;
  const auto& edits = static_cast<ThermalEditGroup*>(group)->edits;
  const auto& list = *static_cast<const CStringArray*>(texts);
  if (list.IsEmpty()) {
    for (CControlUI* e : edits) SetEditText(e, CStringW());
    return;
  }
  if (list.GetSize() != static_cast<INT_PTR>(edits.size())) return;
  for (std::size_t i = 0; i < edits.size(); ++i) SetEditText(edits[i], list[static_cast<INT_PTR>(i)]);
}

// Parses a decimal number after trimming and writes value only on success, so callers can rely on
// their initial 0 after a failure. A leading sign is accepted only with signedValue: "-12" then
// gives -12, while without it both "-12" and "+12" are refused.
bool ReadWholeNumber(const CStringW& text, bool signedValue, long long& value) {
  CStringW t = text;
  t.Trim();
  const std::wstring& s = t.str();
  std::size_t i = 0;
  bool negative = false;
  if (signedValue && !s.empty() && (s[0] == L'+' || s[0] == L'-')) {
    negative = s[0] == L'-';
    i = 1;
  }
  // A lone sign or blank text has no digits left and fails here. The limit of ten digits keeps v
  // at 9999999999 or below, so the loop cannot overflow; leading zeros count towards the ten.
  if (i >= s.size() || s.size() - i > 10) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    v = v * 10 + (s[i] - L'0');
  }
  if (negative) v = -v;
  // Ten digits can still exceed 32 bits: "2147483648" is refused and "-2147483648" is accepted.
  // Callers that do not allow a sign share the same upper bound.
  if (v < -2147483648LL || v > 2147483647LL) return false;
  value = v;
  return true;
}

moduleInfoThermal* moduleInfoThermal::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoThermal* const instance = new moduleInfoThermal();
  return instance;
}

// Slots are bound here before any skin is attached, and again at the end of Init once the controls
// have been looked up.
moduleInfoThermal::moduleInfoThermal() : CSlotPage<21>(kPageId, L"ModuleInfo_Thermal") { BindSlots(); }

// The threshold edits lie in one flat array, sixteen per zone, so zone n is complete only when n *
// 16 edits were found. With 40 edits, zones 1 and 2 pass and zone 3, which needs 48, does not. The
// range test also guards the zone numbers used as indexes.
bool moduleInfoThermal::ZoneHasEdits(int zone) const {
  return zone >= 1 && zone <= kZones && m_Threshold_Zone_ED_ARR.size() >= static_cast<std::size_t>(zone * kZoneEdits);
}

// Ties each slot to a callback, its target and the kind of value it carries. Takes the page lock
// itself, so it must not be called with that lock held. The edit groups are bound by address and
// may be refilled later, but the combos and the interval edit are bound as pointers and need a new
// call when they change.
void moduleInfoThermal::BindSlots() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_slots[0].Bind(&UpdateComboSelection, m_pSystemEnable, PageDataSlot::kNumberA);
  m_slots[1].Bind(&UpdateComboSelection, m_pTriggerEnable, PageDataSlot::kNumberA);
  m_slots[2].Bind(&PageSlotSetText, m_pCheckInterval, PageDataSlot::kText);
  m_slots[3].Bind(&FillEditGroup, &m_strategyGroup, PageDataSlot::kTextList);
  m_slots[4].Bind(&FillEditGroup, &m_shutdownGroup, PageDataSlot::kTextList);
  // Zones 1 to 5 take slots 5 to 9, which is why the sensor group follows at slot 10.
  for (int z = 1; z <= kZones; ++z) {
    // A zone without all of its sixteen edits is shown nowhere.
    if (ZoneHasEdits(z))
      m_slots[4 + z].Bind(&FillEditGroup, &m_zoneGroups[z - 1], PageDataSlot::kTextList);
    else
      m_slots[4 + z].Bind(nullptr, nullptr, PageDataSlot::kTextList);
  }
  m_slots[10].Bind(&FillEditGroup, &m_sensorGroup, PageDataSlot::kTextList);
  m_slots[kMessageSlot].Bind(&moduleInfoThermal::ShowMessages, this, PageDataSlot::kTextList);
}

// Walks the control tree depth first and appends each edit it meets. The order of the edits in the
// skin therefore decides which zone, which threshold and which bound an edit stands for; moving
// one in the skin shifts the meaning of those after it.
void moduleInfoThermal::CollectEditControls(CControlUI* control) {
  if (!control) return;
  if (control->GetInterface(DUI_CTR_EDIT)) {
    m_Threshold_Zone_ED_ARR.push_back(control);
    if (!control->GetText().IsEmpty()) AfxMessageBox(control->GetText().GetData(), MB_OK);
    return;
  }
  // A control that is neither an edit nor a container ends the recursion here.
  auto* container = static_cast<DuiLib::CContainerUI*>(control->GetInterface(DUI_CTR_CONTAINER));
  if (!container) return;
  for (int i = 0; i < container->GetCount(); ++i) CollectEditControls(container->GetItemAt(i));
}

// Looks up the controls, then fills the groups, then binds the slots; the binding has to come last
// because it captures the pointers found before it. The arrays are cleared before they are filled,
// so a second call does not double their entries.
void moduleInfoThermal::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  m_pExportPath = FindControl(L"1_7_Export_Path_ED");
  // No separator is put between the two parts, so the program folder has to end with one. If the
  // folder cannot be created the user is told, but the path is still shown.
  const std::string folder = GetProgramFolderA() + "Thermal\\";
  if (!CreateMultiLevelDirectory(folder.c_str())) AfxMessageBox(L"Create Thermal directory failed!", MB_OK);
  SetEditText(m_pExportPath, CTextTools::GetInstance()->AnsiToWide(CStringA(folder.c_str())));

  // The switches are the workbench's combos, which select without notifying.
  auto combo = [this](const wchar_t* name) -> CControlUI* {
    CControlUI* c = FindControl(name);
    // A control of another class under this name counts as missing, which keeps the combo
    // callbacks from being bound to it.
    return c && c->GetInterface(L"CCst_ComboUI") ? c : nullptr;
  };
  m_pSystemEnable = combo(L"1_7_System_Enable_CB");
  m_pTriggerEnable = combo(L"1_7_Trigger_Enable_CB");
  m_pCheckInterval = FindControl(L"1_7_Check_Interval_ED");

  // One flat array, row after row: act a of strategy s sits at (s - 1) * kActs + a - 1, the index
  // SetStrategy uses. A missing row still adds kActs null entries.
  m_Strategy_ED_ARR.clear();
  for (int s = 1; s <= kStrategies; ++s) {
    CStringW name;
    name.Format(L"1_7_Strategy_%d_ED_CO", s);
    auto* row = FindControl(name.GetString());
    auto* container = row ? static_cast<DuiLib::CContainerUI*>(row->GetInterface(DUI_CTR_CONTAINER)) : nullptr;
    // A missing act edit keeps its place, so every act stays at its index.
    for (int a = 0; a < kActs; ++a) m_Strategy_ED_ARR.push_back(container ? container->GetItemAt(a) : nullptr);
  }
  m_Shutdown_TEMP_ED_ARR.clear();
  m_Sensor_Zoning_ED_ARR.clear();
  for (int z = 1; z <= kZones; ++z) {
    CStringW name;
    name.Format(L"1_7_Zone_%d_Shutdown_TEMP_Val_ED", z);
    m_Shutdown_TEMP_ED_ARR.push_back(FindControl(name.GetString()));
    name.Format(L"1_7_Sensor_Zoning_Zone_%d_ED", z);
    m_Sensor_Zoning_ED_ARR.push_back(FindControl(name.GetString()));
  }
  m_Threshold_Zone_ED_ARR.clear();
  CollectEditControls(FindControl(L"1_7_Zone_Threshold_CO"));
  const int found = static_cast<int>(m_Threshold_Zone_ED_ARR.size());
  // A wrong count is reported but does not stop the page: zones that have all their edits keep
  // working. The box appears on each call of Init, the log line once per instance. With 40 edits
  // the line names zones 40 / 16 + 1 = 3 to 5.
  if (found != kThresholdEdits) {
    CStringW message;
    message.Format(L"ERROR: m_Threshold_Zone_ED_ARR Numer is %d", found);
    AfxMessageBox(message.GetString(), MB_OK);
    if (!m_bMissingZoneLogged) {
      m_bMissingZoneLogged = true;
      CStringA line;
      line.Format("moduleInfoThermal -- %d threshold edits of 80: zones %d to 5 have none and stay inert", found,
                  found / kZoneEdits + 1);
      CAppLog::GetInstance()->WriteA(1, line.GetString());
    }
  }

  m_strategyGroup.edits = m_Strategy_ED_ARR;
  m_shutdownGroup.edits = m_Shutdown_TEMP_ED_ARR;
  m_sensorGroup.edits = m_Sensor_Zoning_ED_ARR;
  // Zone z receives the half-open range from (z - 1) * 16 to z * 16, for example edits 32 to 47
  // for zone 3. An incomplete zone keeps an empty group, and the check also keeps the iterators
  // inside the array.
  for (int z = 1; z <= kZones; ++z) {
    m_zoneGroups[z - 1].edits.clear();
    if (ZoneHasEdits(z))
      m_zoneGroups[z - 1].edits.assign(m_Threshold_Zone_ED_ARR.begin() + (z - 1) * kZoneEdits,
                                       m_Threshold_Zone_ED_ARR.begin() + z * kZoneEdits);
  }
  BindSlots();
}

// ---- slots (page lock held) ----

void moduleInfoThermal::StoreNumber(int slot, int value) { m_slots[slot].SetValue(&value, true); }
void moduleInfoThermal::StoreText(int slot, const CStringW& text) { m_slots[slot].SetValue(&text, true); }
void moduleInfoThermal::StoreList(int slot, const CStringArray& list) { m_slots[slot].SetValue(&list, true); }

// Appends to the messages still waiting, so several posted before the next hand-over are all
// shown. The caller must hold the page lock, as the list is read and stored back in two steps.
void moduleInfoThermal::PostMessageText(const CStringW& text) {
  CStringArray messages = m_slots[kMessageSlot].m_arrTexts;
  messages.Add(text);
  StoreList(kMessageSlot, messages);
}

// Each text gets its own modal box, in the order posted. The first argument is the bound page and
// is not needed.
void moduleInfoThermal::ShowMessages(void*, const void* texts) {
  if (!texts) return;
  for (const CStringW& text : *static_cast<const CStringArray*>(texts)) AfxMessageBox(text.GetString(), MB_OK);
}

std::unique_ptr<moduleInfoThermal::Payload> moduleInfoThermal::TakePayload() {
  auto payload = std::make_unique<Payload>();
  // The copy and the emptying of the message list share one lock. If it were released in between,
  // a message posted at that moment would be erased without having been copied.
  std::lock_guard<std::mutex> guard(m_slotLock);
  CopySlotsAndClearPending(m_slots, *payload);
  m_slots[kMessageSlot].m_arrTexts.RemoveAll();  // each message is shown once
  return payload;
}

void moduleInfoThermal::SendSlotPayload() { SendPageShow(TakePayload(), true); }

// Hands out a copy made under the lock, so the caller can read it without locking. An index out of
// range yields a default slot.
PageDataSlot moduleInfoThermal::SlotCopy(int index) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return index >= 0 && index < kSlotCount ? m_slots[index] : PageDataSlot();
}

// ---- requests (UI thread) ----

void moduleInfoThermal::PushRequest(int index, const CStringW& command) {
  // A query passes the number of the slot it fills as index, 0 to 10; the set commands use 11 to
  // 20.
  PushAtRequestTagged(kPageId, index, command, CStringA(), 0);
}

// Takes the page lock, so callers must not hold it. The slot number is not checked here;
// QueryZoneThresholds tests its zone first.
void moduleInfoThermal::ResetSlot(int slot) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_slots[slot].Reset();
}

// Clears the choice quietly: an ordinary selection would reach Notify, where ON or OFF sends a set
// command. A null control or one of another class is ignored.
void moduleInfoThermal::Deselect(CControlUI* combo) {
  if (auto* c = combo ? static_cast<CCst_ComboUI*>(combo->GetInterface(L"CCst_ComboUI")) : nullptr) c->SelectItemQuiet(-1);
}

// A missing control reads as empty text, so the set operations treat it like an edit left blank.
CStringW moduleInfoThermal::TextOf(CControlUI* control) const {
  return control ? CStringW(control->GetText().GetData()) : CStringW();
}

// The queries clear the shown value before asking, so an old value cannot be mistaken for the
// reply.
void moduleInfoThermal::QuerySystemEnable() {
  Deselect(m_pSystemEnable);
  PushRequest(0, L"AT+GTTHERMAL?");
}

void moduleInfoThermal::QueryTriggerEnable() {
  Deselect(m_pTriggerEnable);
  PushRequest(1, L"AT+GTTHMLEN?");
}

void moduleInfoThermal::QueryCheckInterval() {
  ResetSlot(2);
  PushRequest(2, L"AT+GTTHMLTIMER?");
}

// Blanks the edits at once by passing an empty list to the slot callback, without touching the
// slot itself.
void moduleInfoThermal::QueryStrategies() {
  const CStringArray none;
  FillEditGroup(&m_strategyGroup, &none);
  PushRequest(3, L"AT+GTTHMLSTRATEGY?");
}

void moduleInfoThermal::QueryShutdownTemps() {
  const CStringArray none;
  FillEditGroup(&m_shutdownGroup, &none);
  PushRequest(4, L"AT+GTSHUTDOWNTEMP?");
}

void moduleInfoThermal::QueryZoneThresholds(int zone) {
  // The zone becomes part of a slot index, so it is checked before ResetSlot. Zone 3 resets slot 7
  // and sends AT+GTZONERDTHD=3.
  if (zone < 1 || zone > kZones) return;
  ResetSlot(4 + zone);
  CStringW command;
  command.Format(L"%s=%d", L"AT+GTZONERDTHD", zone);
  PushRequest(4 + zone, command);
}

void moduleInfoThermal::QuerySensorZones() {
  ResetSlot(10);
  PushRequest(10, L"AT+GTSENSORZONE?");
}

void moduleInfoThermal::Refresh() {
  QuerySystemEnable();
  QueryTriggerEnable();
  QueryCheckInterval();
  QueryStrategies();
  QueryShutdownTemps();
  QuerySensorZones();
  for (int z = 1; z <= kZones; ++z) QueryZoneThresholds(z);
}

// ---- sets (UI thread) ----

void moduleInfoThermal::SetCheckInterval() {
  CStringW text = TextOf(m_pCheckInterval);
  text.Trim();
  long long value = 0;
  if (text.IsEmpty()) {
    AfxMessageBox(L"Value is empty!", MB_OK);
    return;
  }
  // Signs are refused here, zero is accepted.
  if (!ReadWholeNumber(text, false, value)) {
    AfxMessageBox(L"Error Value!", MB_OK);
    return;
  }
  CStringW command;
  command.Format(L"AT+GTTHMLTIMER=%lld", value);
  PushRequest(13, command);
  // The value is queried again after the set, so the edit ends up showing what the module reports,
  // not what was typed. The other set operations below follow the same pattern.
  QueryCheckInterval();
}

void moduleInfoThermal::SetShutdownTemp(int zone) {
  if (zone < 1 || zone > kZones) return;
  // Too short an array and a null entry both lead to the empty-value message.
  CStringW text = TextOf(m_Shutdown_TEMP_ED_ARR.size() >= static_cast<std::size_t>(zone) ? m_Shutdown_TEMP_ED_ARR[zone - 1]
                                                                                         : nullptr);
  text.Trim();
  long long value = 0;
  if (text.IsEmpty()) {
    AfxMessageBox(L"Value is empty!", MB_OK);
    return;
  }
  // Parsing with a sign and then refusing negatives lets "+85" through as 85 while "-1" fails. For
  // zone 2 the command becomes AT+GTSHUTDOWNTEMP=2,85.
  if (!ReadWholeNumber(text, true, value) || value < 0) {
    AfxMessageBox(L"Error Value!", MB_OK);
    return;
  }
  CStringW command;
  command.Format(L"%s%d,%lld", L"AT+GTSHUTDOWNTEMP=", zone, value);
  PushRequest(20, command);
  QueryShutdownTemps();
}

// Sends all acts of one strategy in a single command. The first bad act shows its message and
// returns, so a partly valid row is never pushed.
void moduleInfoThermal::SetStrategy(int strategy) {
  if (strategy < 1 || strategy > kStrategies) return;
  CStringW command;
  command.Format(L"AT+GTTHMLSTRATEGY=%d", strategy);
  for (int act = 1; act <= kActs; ++act) {
    const std::size_t at = static_cast<std::size_t>((strategy - 1) * kActs + act - 1);
    CStringW text = TextOf(at < m_Strategy_ED_ARR.size() ? m_Strategy_ED_ARR[at] : nullptr);
    text.Trim();
    long long value = 0;
    CStringW message;
    // Blank and unreadable text share one message. The limit in the next branch is inclusive: a
    // value equal to the act's maximum is accepted.
    if (text.IsEmpty() || !ReadWholeNumber(text, false, value)) {
      message.Format(L"Act %d Data Error!", act);
    } else if (value > m_Act_Max_ARR[act - 1]) {
      message.Format(L"Act %d max value is %d!", act, m_Act_Max_ARR[act - 1]);
    }
    if (!message.IsEmpty()) {
      AfxMessageBox(message.GetString(), MB_OK);
      return;
    }
    CStringW part;
    part.Format(L",%lld", value);
    command += part;
  }
  PushRequest(19, command);
  QueryStrategies();
}

// Sends the filled thresholds of a zone as a bit mask, then all highs, then all lows. In zone 1,
// with threshold 1 at low 40, high 50 and threshold 3 at low 60, high 70, the mask is 1 + 4 = 5
// and the command AT+GTZONEWRTHD=1,5,50,70,40,60.
void moduleInfoThermal::SetZoneThresholds(int zone) {
  if (!ZoneHasEdits(zone)) return;
  int mask = 0;
  CStringW highs, lows;
  for (int t = 1; t <= 8; ++t) {
    // Each threshold owns two neighbouring edits, low before high: threshold 3 of zone 2 is at 16
    // + 4 = 20 and 21.
    const std::size_t low = static_cast<std::size_t>((zone - 1) * kZoneEdits + 2 * (t - 1));
    const CStringW lowText = TextOf(m_Threshold_Zone_ED_ARR[low]);
    const CStringW highText = TextOf(m_Threshold_Zone_ED_ARR[low + 1]);
    // A pair left wholly blank is skipped and its bit stays clear; half a pair is an error. The
    // texts are not trimmed, so an edit holding only spaces counts as filled and then fails to
    // parse.
    if (lowText.IsEmpty() && highText.IsEmpty()) continue;
    long long lowValue = 0, highValue = 0;
    if (lowText.IsEmpty() || highText.IsEmpty() || !ReadWholeNumber(lowText, true, lowValue) ||
        !ReadWholeNumber(highText, true, highValue)) {
      CStringW message;
      message.Format(L"Threshold %d data error!", t);
      AfxMessageBox(message.GetString(), MB_OK);
      return;
    }
    mask |= 1 << (t - 1);
    CStringW part;
    part.Format(L",%lld", highValue);
    highs += part;
    part.Format(L",%lld", lowValue);
    lows += part;
  }
  // With all eight pairs blank nothing is sent and no message appears.
  if (mask == 0) return;
  CStringW command;
  command.Format(L"%s=%d,%d", L"AT+GTZONEWRTHD", zone, mask);
  PushRequest(13 + zone, command + highs + lows);
  QueryZoneThresholds(zone);
}

// An empty edit sends a count of 0 for the zone. Otherwise the count goes before the numbers:
// "1,4,7" for zone 2 becomes AT+GTSENSORZONE=2,3,1,4,7.
void moduleInfoThermal::SetSensorZone(int zone) {
  if (zone < 1 || zone > kZones) return;
  const CStringW text =
      TextOf(m_Sensor_Zoning_ED_ARR.size() >= static_cast<std::size_t>(zone) ? m_Sensor_Zoning_ED_ARR[zone - 1] : nullptr);
  CStringW command;
  if (text.IsEmpty()) {
    command.Format(L"%s=%d,0", L"AT+GTSENSORZONE", zone);
  } else {
    // Only digits and commas pass, so even a space is refused, and the later conversion to narrow
    // text meets plain ASCII alone.
    for (wchar_t c : text.str())
      if (c != L',' && (c < L'0' || c > L'9')) {
        AfxMessageBox(L"Please enter the correct sensor number separated by commas.", MB_OK);
        return;
      }
    CTextTools* tools = CTextTools::GetInstance();
    CStringArray parts;
    tools->SplitTrimmed(tools->WideToAnsi(text), ',', parts);
    if (parts.IsEmpty()) {
      AfxMessageBox(L"Sensor is empty.", MB_OK);
      return;
    }
    // An empty part would still be counted and leave a gap in the command, so the whole input is
    // refused.
    for (const CStringW& p : parts)
      if (p.IsEmpty()) {
        AfxMessageBox(L"Sensor Error.", MB_OK);
        return;
      }
    command.Format(L"%s=%d,%d", L"AT+GTSENSORZONE", zone, static_cast<int>(parts.GetSize()));
    for (const CStringW& p : parts) command += L"," + p;
  }
  PushRequest(19, command);
  QuerySensorZones();
}

// ---- notifications (UI thread) ----

namespace {

// The number at the end of a name between `prefix` and `suffix`, in [1, max];
// 0 when the name is not of that form.
int NumberIn(const std::wstring& name, const std::wstring& prefix, const std::wstring& suffix, int max) {
  // The length test comes first because it guarantees that exactly one character lies between the
  // two parts, which makes the index below valid. "1_7_Set_Strategy_2_BT" yields 2; a two-digit
  // number does not match, so max must stay at 9 or below.
  if (name.size() != prefix.size() + suffix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const wchar_t d = name[prefix.size()];
  return d >= L'1' && d <= L'0' + max ? d - L'0' : 0;
}

}  // namespace

int moduleInfoThermal::Notify(DuiLib::TNotifyUI& msg) {
  if (!msg.pSender) return 0;
  const std::wstring name = msg.pSender->GetName().str();
  if (msg.sType == DUI_MSGTYPE_ITEMSELECT) {
    const CStringW text(msg.pSender->GetText().GetData());
    // Other texts, such as that of an unrelated list, give -1 and are dropped before the name is
    // looked at.
    const int value = text == L"OFF" ? 0 : text == L"ON" ? 1 : -1;
    if (value < 0) return 0;
    if (name == L"1_7_System_Enable_CB")
      PushRequest(11, value ? L"AT+GTTHERMAL=1" : L"AT+GTTHERMAL=0");
    else if (name == L"1_7_Trigger_Enable_CB")
      PushRequest(12, value ? L"AT+GTTHMLEN=1" : L"AT+GTTHMLEN=0");
    return 0;
  }
  if (msg.sType != DUI_MSGTYPE_CLICK) return 0;
  // Fixed names are compared first. NumberIn returns 0 for a name of another form, which counts as
  // false and passes the click on to the next test; a match gives the zone or strategy number
  // directly.
  if (name == L"1_7_Set_Check_Interval_BT") SetCheckInterval();
  else if (name == L"1_7_Refresh_System_Enable_BT") QuerySystemEnable();
  else if (name == L"1_7_Refresh_Trigger_Enable_BT") QueryTriggerEnable();
  else if (name == L"1_7_Refresh_Check_Interval_BT") QueryCheckInterval();
  else if (name == L"1_7_Refresh_Strategy_Val_BT") QueryStrategies();
  else if (name == L"1_7_Refresh_Shutdown_TEMP_Val_BT") QueryShutdownTemps();
  else if (name == L"1_7_Refresh_Sensor_Zoning_BT") QuerySensorZones();
  else if (name == L"1_7_Export_XML_BT") ExportXml();
  else if (name == L"1_7_Open_Export_Path_BT")
    ShellExecuteW(nullptr, L"open", TextOf(m_pExportPath).GetString(), nullptr, nullptr, SW_SHOWNORMAL);
  else if (int z = NumberIn(name, L"1_7_Refresh_Threshold_Zone_", L"_BT", kZones)) QueryZoneThresholds(z);
  else if (int z2 = NumberIn(name, L"1_7_Set_Threshold_Zone_", L"_BT", kZones)) SetZoneThresholds(z2);
  else if (int z3 = NumberIn(name, L"1_7_Set_Sensor_Zoning_Zone_", L"_BT", kZones)) SetSensorZone(z3);
  else if (int s = NumberIn(name, L"1_7_Set_Strategy_", L"_BT", kStrategies)) SetStrategy(s);
  else if (int z4 = NumberIn(name, L"1_7_Set_Shutdown_TEMP_Val_Zone_", L"_BT", kZones)) SetShutdownTemp(z4);
  return 0;
}
