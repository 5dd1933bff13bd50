// The thermal monitor page: its controls and slots, the polls and their
// timers, the rates, the throttling switch and the recording rows.
#include "module_info/moduleInfoThermal2.h"

#include <iomanip>

#include "app/AppLog.h"
#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "controls/CCst_ComboUI.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/CErrorLogFile.h"
#include "win32/setupapi.h"
#include "win32/systime.h"

using DuiLib::CControlUI;

namespace {

constexpr int kPageId = 113;
constexpr UINT kPollPeriod = 1000;
// Both periods are in milliseconds: polls and rates run each second, a record row is written each
// five.
constexpr UINT kRecordPeriod = 5000;

// How long a round may wait at most: every command of it may take the
// engine's reply time-out, plus the one being sent.
ULONGLONG RoundBound(int commands) {
  // For two commands this is three reply time-outs plus 1000 ms.
  return static_cast<ULONGLONG>(commands + 1) * ComThread_Process::kReplyTimeout + 1000;
}

// The columns must match what WriteRecordRow writes: the time, two bands, then one value per
// sensor.
std::string RecordHeader() {
  std::string header = "Time,Connect Band,Connect Band";
  for (int i = 1; i <= moduleInfoThermal2::kSensors; ++i) header += ",Sensor" + std::to_string(i);
  return header + "\n";
}

}  // namespace

// Slot callback for the sensor labels. An empty list blanks them, a list shorter than the number
// of sensors is ignored as a whole, and texts beyond that number are not used. Labels missing from
// the skin are skipped.
void UpdateSensorLabels(void* labels, const void* texts) {
  if (!labels || !texts) return;
  const auto& list = *static_cast<const CStringArray*>(texts);
  auto& controls = static_cast<ThermalSensorLabels*>(labels)->labels;
  if (!list.IsEmpty() && list.GetSize() < moduleInfoThermal2::kSensors) return;
  for (int i = 0; i < moduleInfoThermal2::kSensors; ++i)
    if (controls[i]) controls[i]->SetText(list.IsEmpty() ? L"" : list[i].GetString());
}

// Takes the first present device whose instance id contains the pattern and which has a friendly
// name. Without one, name stays "***", the mark RefreshRates tests for. Digits found after " #"
// are appended to number, which is not cleared here.
void FindAdapterFriendlyName(const CStringW& pattern, CStringW& name, CStringW& number) {
  name = L"***";
  HDEVINFO set = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA info{};
  // SetupAPI requires the structure size to be set before the first enumeration call.
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    wchar_t id[261] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &info, id, 260, nullptr)) break;
    if (CStringW(id).Find(pattern.GetString()) < 0) continue;
    // 520 characters: the friendly name buffer is sized in characters here.
    wchar_t friendly[520] = {};
    // The size passed is in bytes and leaves out the last character: 1038 of 1040, so the zeroed
    // buffer stays terminated. A device without a friendly name is passed over and the search goes
    // on.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<PBYTE>(friendly),
                                           sizeof friendly - sizeof(wchar_t), nullptr))
      continue;
    CStringW text(friendly);
    if (text.IsEmpty()) continue;
    // "Modem #2" has p = 5 and a digit at 7, so the name becomes "Modem" and "2" goes to number. A
    // bare "Modem #" loses its tail too, while "Modem #x" is kept whole. Requiring p > 0 avoids
    // cutting a name down to nothing.
    const int p = text.Find(L" #");
    if (p > 0) {
      if (p + 2 < text.GetLength()) {
        const wchar_t first = text[p + 2];
        if (first >= L'0' && first <= L'9') {
          int end = p + 2;
          while (end < text.GetLength() && text[end] >= L'0' && text[end] <= L'9') ++end;
          number += text.Mid(p + 2, end - (p + 2));
          text = text.Left(p);
        }
      } else {
        text = text.Left(p);
      }
    }
    name = text;
    break;
  }
  // The loop is left only by break or at its end, so the device list is released on each path
  // after it was opened.
  SetupDiDestroyDeviceInfoList(set);
}

CStringW RateText(double r) {
  if (r < 0) return L"NULL";
  const double k = r / 1024, m = k / 1024;
  CStringW text;
  if (m > 1.0)
    text.Format(L"%.1f MB/s", m);
  else
    text.Format(L"%.1f KB/s", k);
  return text;
}

moduleInfoThermal2* moduleInfoThermal2::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoThermal2* const instance = new moduleInfoThermal2();
  return instance;
}

moduleInfoThermal2::moduleInfoThermal2() : CSlotPage<11>(kPageId, L"ModuleInfo_Thermal_2") {
  m_downCounter.SetCounterIndex(264);
  m_upCounter.SetCounterIndex(506);
  BindSlots();
}

// Takes the page lock, so it must not be called with it held. The controls are captured as
// pointers, which is why Init calls this again after its lookups; the sensor labels are bound by
// address.
void moduleInfoThermal2::BindSlots() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  const struct {
    int slot;
    const wchar_t* label;
  } labels[] = {{kPower1Slot, L"1_13_Current_Power1_LB"},    {kPower2Slot, L"1_13_Current_Power2_LB"},
                {kBand1Slot, L"1_13_Current_BandName1_LB"},  {kRat1Slot, L"1_13_Current_RAT1_LB"},
                {kBand2Slot, L"1_13_Current_BandName2_LB"},  {kRat2Slot, L"1_13_Current_RAT2_LB"}};
  for (const auto& l : labels) m_slots[l.slot].Bind(&PageSlotSetText, FindControl(l.label), PageDataSlot::kText);
  // Slot 3 drives no control; the CA and MIMO label is written by RefreshRates.
  m_slots[3].Bind(nullptr, nullptr, PageDataSlot::kText);
  m_slots[kSensorSlot].Bind(&UpdateSensorLabels, &m_sensorLabels, PageDataSlot::kTextList);
  m_slots[6].Bind(nullptr, nullptr, PageDataSlot::kText);
  m_slots[kThrottlingSlot].Bind(&moduleInfoThermal2::UpdateThrottlingCombo, m_pThrottlingCombo, PageDataSlot::kNumberB);
  m_slots[kMessageSlot].Bind(&moduleInfoThermal2::ShowMessages, this, PageDataSlot::kTextList);
}

void moduleInfoThermal2::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  CControlUI* combo = FindControl(L"1_13_Thermal_throttling_combo");
  m_pThrottlingCombo = combo && combo->GetInterface(L"CCst_ComboUI") ? combo : nullptr;
  for (int i = 0; i < kSensors; ++i) {
    CStringW name;
    // The skin numbers its labels from 1, the array from 0.
    name.Format(L"1_13_Temperature_S_%d_LB", i + 1);
    m_sensorLabels.labels[i] = FindControl(name.GetString());
  }
  BindSlots();
}

// ---- slots and hand-over (page lock held where the result pump writes) ----

void moduleInfoThermal2::StoreText(int slot, const CStringW& text) { m_slots[slot].SetValue(&text, true); }

// Adds to the boxes still waiting instead of replacing them. The list is read and stored back in
// two steps, so the caller must hold the page lock.
void moduleInfoThermal2::PostMessageText(const CStringW& text) {
  CStringArray messages = m_slots[kMessageSlot].m_arrTexts;
  messages.Add(text);
  m_slots[kMessageSlot].SetValue(&messages, true);
}

void moduleInfoThermal2::ShowMessages(void*, const void* texts) {
  if (!texts) return;
  for (const CStringW& text : *static_cast<const CStringArray*>(texts)) AfxMessageBox(text.GetString(), MB_OK);
}

// -1 leaves the combo without text or selection; 0 or 1 selects that item.
void moduleInfoThermal2::UpdateThrottlingCombo(void* combo, const void* index) {
  if (!combo || !index) return;
  auto* c = static_cast<CCst_ComboUI*>(static_cast<CControlUI*>(combo)->GetInterface(L"CCst_ComboUI"));
  if (!c) return;
  const int i = *static_cast<const int*>(index);
  // Clearing first means that an index other than 0 or 1 leaves nothing selected.
  c->SelectItemQuiet(-1);
  if (i == 0 || i == 1) c->SelectItemQuiet(i);
  else c->SetText(L"");
  c->NeedUpdate();
}

std::unique_ptr<moduleInfoThermal2::Payload> moduleInfoThermal2::TakePayload() {
  auto payload = std::make_unique<Payload>();
  // Copying the slots and emptying the message list happen under one lock, so a message posted
  // meanwhile cannot be lost between the two.
  std::lock_guard<std::mutex> guard(m_slotLock);
  CopySlotsAndClearPending(m_slots, *payload);
  m_slots[kMessageSlot].m_arrTexts.RemoveAll();  // each box is shown once
  return payload;
}

void moduleInfoThermal2::SendSlotPayload() { SendPageShow(TakePayload(), true); }

// ---- requests and timers (UI thread) ----

void moduleInfoThermal2::PushBatch(std::initializer_list<std::pair<int, const wchar_t*>> requests) {
  // The batch is built completely and queued with one call. The first member of each pair is the
  // index that tags the request.
  std::list<CAtRequestItem> batch;
  for (const auto& r : requests) AppendAtRequestTagged(batch, kPageId, r.first, r.second, CStringA());
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 1);
}

void moduleInfoThermal2::SetTimer(UINT id, UINT elapse) {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  // Timers belong to the page's container, so without a skin or container this does nothing.
  if (pm && Container()) pm->SetTimer(Container(), id, elapse);
}

void moduleInfoThermal2::KillTimer(UINT id) {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  if (pm && Container()) pm->KillTimer(Container(), id);
}

// Gate for the timed polls: true means skip this round. Otherwise it marks the round as waiting
// and sets its deadline, so the caller has to push the requests. Test and mark share one lock. The
// deadline lets polling resume when a reply never clears pending.
bool moduleInfoThermal2::RoundWaiting(int& pending, ULONGLONG& deadline, int commands, const char* what) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  const ULONGLONG now = GetTickCount64();
  if (pending > 0 && now < deadline) {
    CAppLog::GetInstance()->WriteA(
        2, (std::string("moduleInfoThermal2 -- ") + what + " skipped: the previous request still waits").c_str());
    return true;
  }
  pending = 1;
  deadline = now + RoundBound(commands);
  return false;
}

void moduleInfoThermal2::QuerySensors() {
  {
    // The lock is limited to this block so that it is released before the request is queued.
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_slots[kSensorSlot].Reset();  // the 23 labels go blank until the reply
  }
  PushBatch({{5, L"at+gtsenrdtemp=0"}});
}

void moduleInfoThermal2::QueryCaInfo() {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_slots[3].Reset();
  }
  PushBatch({{3, L"at+gtcainfo?"}});
}

void moduleInfoThermal2::QueryPowerAndCells() {
  // Stopping the timer and starting it again at the end makes the next poll wait a full period
  // after this one. It is restarted even when the round is skipped, otherwise polling would end
  // there.
  KillTimer(kPowerTimer);
  if (!RoundWaiting(m_nPowerPending, m_ullPowerDeadline, 2, "power and cell poll")) {
    {
      std::lock_guard<std::mutex> guard(m_slotLock);
      m_slots[6].Reset();
    }
    PushBatch({{6, L"at+ethermal?"}, {8, L"at+gtccinfo?"}});
  }
  SetTimer(kPowerTimer, kPollPeriod);
}

// Sends only for the exact texts ON and OFF; a combo blanked by a refresh sends nothing.
void moduleInfoThermal2::SetThermalThrottling() {
  const CStringW text = m_pThrottlingCombo ? CStringW(m_pThrottlingCombo->GetText().GetData()) : CStringW();
  if (text == L"ON")
    PushBatch({{10, L"AT+GTTHERMAL=1"}});
  else if (text == L"OFF")
    PushBatch({{10, L"AT+GTTHERMAL=0"}});
}

void moduleInfoThermal2::RefreshRates() {
  // The device search runs only while the name is empty. Its result is kept, including "***", so
  // the list of devices is not walked on each tick.
  if (m_strAdapterName.IsEmpty()) FindAdapterFriendlyName(kAdapterPattern, m_strAdapterName, m_strAdapterNumber);
  if (m_strAdapterName == L"***") {
    m_strUploadRate = L"No Device";
    m_strDownloadRate = L"No Device";
  } else {
    CStringW instance;
    m_strUploadRate = RateText(m_upCounter.GetCounterDelta(m_strAdapterName, instance));
    m_strDownloadRate = RateText(m_downCounter.GetCounterDelta(m_strAdapterName, instance));
  }
  if (CControlUI* c = FindControl(L"1_13_Upload_Rate_LB")) c->SetText(m_strUploadRate.GetString());
  if (CControlUI* c = FindControl(L"1_13_Download_Rate_LB")) c->SetText(m_strDownloadRate.GetString());
  if (CControlUI* c = FindControl(L"1_13_CA_MIMO_LB")) c->SetText(CaMimoText().GetString());
}

void moduleInfoThermal2::WriteRecordRow() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  WriteRecordRow(now);
}

void moduleInfoThermal2::WriteRecordRow(const SYSTEMTIME& time) {
  std::array<float, kSensors> values;
  CStringW bands[2];
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    values = m_fSensorValues;
    bands[0] = m_strBandNames[0];
    bands[1] = m_strBandNames[1];
  }
  CErrorLogFile& file = ThermalRecordFile;
  file.WriteA(CErrorLogFile::FormatTimestamp(0, time));
  for (const CStringW& band : bands) {
    file.WriteA(",");
    file.WriteW(band);
  }
  for (float v : values) {
    file.WriteA(",");
    // The number format comes from the flags Refresh sets when it opens the file: 21.5 is written
    // as 21.50.
    file.Stream() << v;
  }
  file.WriteA("\n");
  file.Flush();
}

// ---- page events (UI thread) ----

void moduleInfoThermal2::Refresh() {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    for (PageDataSlot& s : m_slots) s.Reset();
    // Rounds left waiting from before are forgotten, so the first timer ticks are not skipped
    // because of them.
    m_nSensorPending = m_nCaPending = m_nPowerPending = 0;
  }
  PushBatch({{3, L"at+gtcainfo?"}, {5, L"at+gtsenrdtemp=0"}, {9, L"at+gtthermal?"}});
  CErrorLogFile& file = ThermalRecordFile;
  // A file still open is left as it is, with its stream flags. They are set once after opening:
  // fixed notation with two decimals.
  if (!file.IsOpen()) {
    file.SetFileName(L"log.csv");
    file.SetHeader(RecordHeader());
    file.Open(L"Thermal");
    file.Stream() << std::fixed << std::setprecision(2) << std::showpoint;
    file.RefillBudget();
  }
  // A day's file gets its header once, when it is new.
  if (file.IsOpen() && file.IsNew()) {
    file.WriteA(RecordHeader());
    file.Flush();
  }
  // The timers start after the file has been set up, so the first record row finds it ready.
  SetTimer(kSensorTimer, kPollPeriod);
  SetTimer(kRateTimer, kPollPeriod);
  SetTimer(kCaTimer, kPollPeriod);
  SetTimer(kPowerTimer, kPollPeriod);
  SetTimer(kRecordTimer, kRecordPeriod);
}

void moduleInfoThermal2::Clear() {
  // The timers stop before the file is closed, so no further tick tries to record into it. Refresh
  // starts both again.
  for (UINT id : {kSensorTimer, kRateTimer, kCaTimer, kPowerTimer, kRecordTimer}) KillTimer(id);
  ThermalRecordFile.Close();
}

void moduleInfoThermal2::Notify(DuiLib::TNotifyUI& msg) {
  // Timer messages are handled before the sender is tested, as they do not need one.
  if (msg.sType == DUI_MSGTYPE_TIMER) {
    switch (static_cast<UINT>(msg.wParam)) {
      case kSensorTimer:
        // The gate is applied here and not in QuerySensors, so the refresh button asks at once
        // even while a round is waiting. The carrier poll works the same way, whereas
        // QueryPowerAndCells holds its own gate because it also restarts its timer.
        if (!RoundWaiting(m_nSensorPending, m_ullSensorDeadline, 1, "sensor poll")) QuerySensors();
        break;
      case kRateTimer:
        RefreshRates();
        break;
      case kCaTimer:
        if (!RoundWaiting(m_nCaPending, m_ullCaDeadline, 1, "carrier aggregation poll")) QueryCaInfo();
        break;
      case kRecordTimer:
        WriteRecordRow();
        break;
      case kPowerTimer:
        QueryPowerAndCells();
        break;
      default:
        break;
    }
    return;
  }
  if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
  const DuiLib::CDuiString& name = msg.pSender->GetName();
  if (name == L"1_13_MIMO_Refresh_BT") {
    QueryCaInfo();
  } else if (name == L"1_13_Thermal_throttling_refresh") {
    const int none = -1;
    // Blanks the combo directly so that the old state is not shown while the reply is awaited.
    UpdateThrottlingCombo(m_pThrottlingCombo, &none);
    PushBatch({{9, L"at+gtthermal?"}});
  } else if (name == L"1_13_set_Thermal_throttling_button") {
    SetThermalThrottling();
  } else if (name == L"1_13_Temperature_Refresh_BT") {
    QuerySensors();
  }
}

// ---- views ----

PageDataSlot moduleInfoThermal2::SlotCopy(int index) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return index >= 0 && index < kSlotCount ? m_slots[index] : PageDataSlot();
}

// An index out of range reads as 0.0, which the caller cannot tell from a stored zero.
float moduleInfoThermal2::SensorValue(int i) {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return i >= 0 && i < kSensors ? m_fSensorValues[static_cast<std::size_t>(i)] : 0.0f;
}

CStringW moduleInfoThermal2::CaMimoText() {
  // The text is copied while the lock is held, so the caller's copy is unaffected by later
  // updates.
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_strCaMimo;
}
