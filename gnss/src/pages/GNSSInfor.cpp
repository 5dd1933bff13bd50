/*
 * Shows live GNSS data and controls the receiver's power, its satellite systems, NMEA recording
 * and the TTFF test. BindControls ties data slots to updater functions that write to the controls
 * on the UI thread. Replies to AT commands go through OnATResponse into m_slots, guarded by
 * m_slotLock, and PostPageShow sends a copy of them. Decoded NMEA data takes a separate path:
 * UpdateNmeaInfo fills m_live, passes the text to the recorder and sends the slots with
 * SendLivePayload. NmeaStopped uses that same path to blank the display when the port is lost.
 */
#include "gnss/GNSSInfor.h"

#include <cstdio>
#include <cwchar>
#include <memory>

#include "app/AppMessages.h"
#include "app/ComThread_Process.h"
#include "app/PortDiscovery.h"
#include "app/ProgramFolder.h"
#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_List.h"
#include "controls/QV_Signal_Intensity_Bar.h"
#include "duilib/UIlib.h"
#include "gnss/GnssRequests.h"
#include "gnss/SatelliteSystemName.h"
#include "win32/host.h"
#include "win32/message_box.h"
#include "win32/shell_execute.h"
#include "win32/window.h"
#include "win32/systime.h"

namespace {

constexpr const wchar_t* kPowerOption = L"2_3_Gnss_Power_OPT";
constexpr const wchar_t* kPowerContainer = L"2_3_Cotainer2_CN";
constexpr const wchar_t* kSystemsCombo = L"2_2_Gnss_Satellite_System_CB";
constexpr const wchar_t* kDetails = L"2_2_Detail_Information_FBLS";
constexpr const wchar_t* kView = L"2_2_Satellite_View_LS";
constexpr const wchar_t* kSignal = L"2_2_Satellite_Signal_SIB";
constexpr const wchar_t* kNmeaText = L"2_2_NMEA_Data_RED";
constexpr const wchar_t* kRecordButton = L"2_2_Start_Record_GGA_BT";
constexpr const wchar_t* kRecordingLabel = L"2_2_Recording_GGA_LB";
constexpr const wchar_t* kRecordPath = L"2_2_Generate_File_RED";
// The order matters: BuildDetailItems emits its nine items in this sequence, and the rows are
// placed by position.
constexpr const wchar_t* kDetailLabels[9] = {L"Longitude", L"Latitude",   L"Altitude", L"PDOP",    L"HDOP",
                                             L"VDOP",      L"Speed(m/s)", L"UTC Time", L"UTC Date"};
// Text longer than the limit loses its oldest kNmeaTextDrop characters before new text is added,
// so 51300 characters shrink to 30820. Dropping a large block means the trimming is not repeated
// for each new chunk.
constexpr int kNmeaTextLimit = 51200;
constexpr int kNmeaTextDrop = 20480;
// A knot is 1852 metres per hour, about 0.514 m/s, so a speed of 10 knots is shown as 5.14.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

bool IsClick(const DuiLib::TNotifyUI& msg, const wchar_t* name) {
  return msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == name;
}

// The cast is not checked, so kind has to be the interface name that belongs to T. A null control
// gives null.
template <class T>
T* As(DuiLib::CControlUI* c, const wchar_t* kind) {
  return c ? static_cast<T*>(c->GetInterface(kind)) : nullptr;
}

std::vector<std::wstring> SplitItem(const CStringW& item) {
  CStringArray parts;
  CTextTools::GetInstance()->SplitTrimmed(CTextTools::GetInstance()->WideToAnsi(item), ',', parts);
  std::vector<std::wstring> out;
  for (INT_PTR i = 0; i < parts.GetSize(); ++i) out.push_back(parts[i].str());
  return out;
}

// Updaters, on the UI thread.
void UpdateGnssPowerState(void* context, const void* value) {
  auto* power = static_cast<GnssPowerContext*>(context);
  const std::wstring text = static_cast<const CStringW*>(value)->str();
  // Power counts as on when the number is 1 and the text holds nothing but blanks and ones. "1" is
  // on, while "11", "1,0" and empty text are off.
  const bool on = std::wcstol(text.c_str(), nullptr, 10) == 1 && text.find_first_not_of(L" \t1") == std::wstring::npos;
  if (auto* option = As<DuiLib::COptionUI>(power->option, DUI_CTR_OPTION)) option->Selected(on, false);
  // The controls inside the container can be used only while the receiver reports that it is on.
  if (power->container) power->container->SetEnabled(on);
}

void UpdateSystemsCombo(void* control, const void* value) {
  auto* combo = static_cast<CCst_ComboUI*>(control);
  const int wanted = *static_cast<const int*>(value);
  for (int i = 0; i < combo->GetCount(); ++i) {
    DuiLib::CControlUI* item = combo->GetItemAt(i);
    // The wanted number is matched against the item's user data, not its position: 5 selects the
    // item whose user data is 5, wherever it stands. Without a match the selection stays as it
    // was.
    if (item && std::wcstol(item->GetUserData().GetData(), nullptr, 10) == wanted && wanted >= 0) {
      combo->SelectItemQuiet(i);
      return;
    }
  }
}

void AppendNmeaText(void* control, const void* value) {
  auto* edit = static_cast<DuiLib::CRichEditUI*>(control);
  std::wstring text = edit->GetText().str();
  if (static_cast<int>(text.size()) > kNmeaTextLimit) text.erase(0, kNmeaTextDrop);
  text += static_cast<const CStringW*>(value)->str();
  edit->SetText(text.c_str());
  // Setting the text replaces the whole content, so the view is moved back to the end to keep the
  // newest sentences in sight.
  const SIZE range = edit->GetScrollRange();
  edit->SetScrollPos(range, false);
}

void UpdateDetailRows(void* control, const void* value) {
  const auto& items = *static_cast<const CStringArray*>(value);
  // The table is replaced as a whole from nine items; a shorter list leaves the present rows
  // untouched.
  if (items.GetSize() <= 8) return;
  std::vector<QV_ListRow> rows;
  for (INT_PTR i = 0; i < 9; ++i) {
    const std::vector<std::wstring> parts = SplitItem(items[i]);
    if (parts.size() >= 3) rows.push_back({parts[0].c_str(), parts[1].c_str(), parts[2].c_str()});
  }
  static_cast<QV_List*>(control)->SetRows(rows);
}

void UpdateSatelliteViewRows(void* control, const void* value) {
  auto* list = static_cast<DuiLib::CListUI*>(control);
  // Emptied before the items are read, so an empty list clears the view. NmeaStopped relies on
  // this.
  list->RemoveAll();
  const auto& items = *static_cast<const CStringArray*>(value);
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    const std::vector<std::wstring> parts = SplitItem(items[i]);
    if (parts.size() < 4) continue;
    auto* row = new DuiLib::CListTextElementUI;
    // The row joins the list before its texts are set, because a DuiLib text element takes its
    // column count from the list that owns it. The list owns the row from here on.
    list->Add(row);
    for (int c = 0; c < 4; ++c) row->SetText(c, parts[static_cast<std::size_t>(c)].c_str());
  }
}

void UpdateSatelliteSignalRows(void* control, const void* value) {
  const auto& items = *static_cast<const CStringArray*>(value);
  std::vector<QV_SignalRow> rows;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    const std::vector<std::wstring> parts = SplitItem(items[i]);
    // Items arrive as system, number, strength, and the row takes them in reverse: "X,12,38"
    // becomes an empty first field, then 38, 12 and X.
    if (parts.size() >= 3) rows.push_back({L"", parts[2].c_str(), parts[1].c_str(), parts[0].c_str()});
  }
  static_cast<QV_Signal_Intensity_Bar*>(control)->SetRows(rows);
}

// The result has to fit 127 characters and the terminator, which suits the short commands and row
// items built here.
CStringW Format(const wchar_t* format, auto... args) {
  wchar_t text[128];
  std::swprintf(text, 128, format, args...);
  return text;
}

}  // namespace

GNSSInfor* GNSSInfor::GetInstance() {
  // Lives until the process ends: the result pumps and the NMEA worker may
  // still reach it.
  static GNSSInfor* const instance = new GNSSInfor();
  return instance;
}

void GNSSInfor::Init(DuiLib::CPaintManagerUI* pm) {
  std::string folder = GetProgramFolderA();
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // Kept without trailing backslashes; the recorder and its folder lookup both start from this
  // value.
  m_programFolder = folder;
  GNSSBasic::Init(pm);
  // Registered after the folder is stored and the base Init has run, because from here on the
  // engine can call UpdateNmeaInfo on this object.
  ComThread_Process::GetInstance()->SetNmeaFixReceiver(this);
}

// Sets the starting values of the controls, binds the slots and then opens the GNSS port. If the
// port is not found a message appears, and the page stays bound and usable for AT commands.
void GNSSInfor::BindControls() {
  if (DuiLib::CControlUI* c = FindControl(L"2_2_Loop_Times_ED")) c->SetText(L"10");
  if (DuiLib::CControlUI* c = FindControl(L"2_2_Time_Out_ED")) c->SetText(L"60");
  if (auto* hot = As<DuiLib::COptionUI>(FindControl(L"2_2_Hot_RD"), DUI_CTR_OPTION)) hot->Selected(true, false);
  // A slot hands its updater a single context pointer, so the two controls that follow the power
  // state are kept together in m_power.
  m_power.option = FindControl(kPowerOption);
  m_power.container = FindControl(kPowerContainer);
  if (auto* option = As<DuiLib::COptionUI>(m_power.option, DUI_CTR_OPTION)) option->Selected(false, false);

  // The slot's kind must agree with the cast in its updater: kText is read as CStringW, kNumberA
  // as int and kTextList as CStringArray.
  m_slots[kCmdPowerQuery].Bind(&UpdateGnssPowerState, &m_power, PageDataSlot::kText);
  if (auto* combo = As<CCst_ComboUI>(FindControl(kSystemsCombo), DUI_CTR_COMBO))
    m_slots[kCmdSystems].Bind(&UpdateSystemsCombo, combo, PageDataSlot::kNumberA);
  // The m_live positions are fixed: 0 signal bars, 1 detail rows, 2 satellite list, 3 NMEA text.
  // UpdateNmeaInfo and NmeaStopped write by the same numbers, so a change here must be made there
  // too.
  if (DuiLib::CControlUI* c = FindControl(kSignal)) m_live[0].Bind(&UpdateSatelliteSignalRows, c, PageDataSlot::kTextList);
  auto* details = As<QV_List>(FindControl(kDetails), L"QV_List");
  if (details) m_live[1].Bind(&UpdateDetailRows, details, PageDataSlot::kTextList);
  if (auto* list = As<DuiLib::CListUI>(FindControl(kView), DUI_CTR_LIST))
    m_live[2].Bind(&UpdateSatelliteViewRows, list, PageDataSlot::kTextList);
  if (DuiLib::CControlUI* c = FindControl(kNmeaText)) m_live[3].Bind(&AppendNmeaText, c, PageDataSlot::kText);

  // Fills in the nine labels with empty values, so the table already has its full shape before the
  // first fix arrives.
  if (details) {
    details->m_nMode = 2;
    std::vector<QV_ListRow> rows;
    for (const wchar_t* label : kDetailLabels) rows.push_back({L"1", label, L""});
    details->SetRows(rows);
  }

  int port = 0;
  ComThread_Process* engine = ComThread_Process::GetInstance();
  if (SearchCommPort(L"GNSS", &port) == 1) {
    engine->OpenPort(port, engine->WorkerThreadId(ComThread_Process::kGnssPortWorker), engine->GnssPort());
  } else {
    MessageBoxW(nullptr, L"Get GNSS port failed!", L"Orvessa", MB_OK);
  }
}

void GNSSInfor::Refresh() {
  // Locked until the power query is answered; UpdateGnssPowerState enables the container again if
  // the receiver is on.
  if (m_power.container) m_power.container->SetEnabled(false);
  QueueGnssRequest(m_nPageId, kCmdPowerQuery, L"AT+GTGPSPOWER?", true);
}

void GNSSInfor::QueueSatelliteSystem() {
  auto* combo = As<CCst_ComboUI>(FindControl(kSystemsCombo), DUI_CTR_COMBO);
  if (!combo) return;
  DuiLib::CControlUI* item = combo->GetItemAt(combo->GetCurSel());
  // With nothing selected there is no item, and no command is sent.
  if (!item) return;
  // The number sent is the item's user data, so an item with user data 5 sends AT+GTGPSCFG=2,5.
  const long n = std::wcstol(item->GetUserData().GetData(), nullptr, 10);
  QueueGnssRequest(m_nPageId, kCmdSystems, Format(L"AT+GTGPSCFG=2,%ld", n), true);
}

void GNSSInfor::ToggleRecording() {
  DuiLib::CControlUI* button = FindControl(kRecordButton);
  if (!button) return;
  // The button's caption is the record of whether a recording is running. A changed or translated
  // caption has to be matched here and in the two SetText calls below.
  if (button->GetText() == L"Start") {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::string path = m_recorder.Start(m_programFolder, now);
    CTextTools* tools = CTextTools::GetInstance();
    if (DuiLib::CControlUI* c = FindControl(kRecordingLabel)) c->SetText(L"Recording...");
    if (DuiLib::CControlUI* c = FindControl(kRecordPath)) {
      // The folder is kept as user data, apart from the file path on display, for the open-folder
      // button. It survives a stop, so the folder can still be opened afterwards.
      c->SetUserData(tools->AnsiToWide(CStringA(NmeaRecorder::RecordFolder(m_programFolder))).GetString());
      // One line in one separator form; where it does not fit, the middle of
      // the path gives way and the tooltip holds the whole of it.
      const std::wstring shown = win32::host::ShownPath(tools->AnsiToWide(CStringA(path)).GetString());
      c->SetText(shown.c_str());
      c->SetToolTip(shown.c_str());
    }
    button->SetText(L"Stop");
  } else {
    if (DuiLib::CControlUI* c = FindControl(kRecordingLabel)) c->SetText(L"");
    button->SetText(L"Start");
    m_recorder.Stop();
  }
}

void GNSSInfor::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_TIMER) {
    // Timer messages on this page belong to the TTFF test and go no further than this.
    m_ttff.OnTimer(static_cast<UINT>(msg.wParam));
    return;
  }
  if (IsClick(msg, kPowerOption)) {
    // The click arrives before the box toggles: its state now is the old one.
    auto* option = As<DuiLib::COptionUI>(msg.pSender, DUI_CTR_OPTION);
    // If the box is still selected at this moment, the receiver was on and the click asks for off,
    // so the batch starts with AT+GTGPSPOWER=0.
    const bool on = option && option->IsSelected();
    // The query after the set brings back the real state, so a refused command puts the box and
    // the container right again.
    QueueGnssBatch(m_nPageId,
                   {{kCmdPowerSet, on ? L"AT+GTGPSPOWER=0" : L"AT+GTGPSPOWER=1"}, {kCmdPowerQuery, L"AT+GTGPSPOWER?"}},
                   true);
  } else if (IsClick(msg, L"2_2_Satellite_System_Refresh_BT")) {
    QueueGnssRequest(m_nPageId, kCmdSystems, L"AT+GTGPSCFG?", true);
  } else if (IsClick(msg, L"2_2_Start_TTFF_Test_BT")) {
    m_ttff.OnStartStop();
  } else if (IsClick(msg, kRecordButton)) {
    ToggleRecording();
  } else if (IsClick(msg, L"2_2_Open_Folder_BT")) {
    // The user data is filled when a recording starts; before that the button does nothing.
    if (DuiLib::CControlUI* c = FindControl(kRecordPath))
      if (!c->GetUserData().IsEmpty()) ShellExecuteW(nullptr, L"open", c->GetUserData().GetData(), nullptr, nullptr, SW_SHOWNORMAL);
  } else if (msg.sType == DUI_MSGTYPE_ITEMSELECT && msg.pSender && msg.pSender->GetName() == kSystemsCombo) {
    QueueSatelliteSystem();
  }
}

// The reply is parsed without the lock, and m_slotLock is held just while a slot is written.
// Replies under other command indexes, such as the power set, change nothing here.
void GNSSInfor::OnATResponse(CAtRequestItem item) {
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray codes, lines, fields, quoted;
  tools->ParseAtReply(tools->WideToAnsi(item.m_strResponse), codes, lines, fields, quoted);
  if (item.m_nCmdIndex == kCmdPowerQuery) {
    // The power state is expected on the second line of the reply.
    CStringW text = tools->GetItemOrNull(lines, 1);
    text.Trim();
    std::lock_guard<std::mutex> hold(m_slotLock);
    m_slots[kCmdPowerQuery].SetValue(&text, true);
  } else if (item.m_nCmdIndex == kCmdSystems) {
    // The satellite-system line of the configuration reply ("2,<n>") selects
    // the combo item whose user data is n.
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
      CStringArray parts;
      tools->SplitTrimmed(tools->WideToAnsi(lines[i]), ',', parts);
      // From the lines "0,1", "2,5" and "3,0" the second one is taken and n becomes 5.
      // QueueSatelliteSystem uses the same command index for its set command; a reply without such
      // a line leaves the slot as it was.
      if (parts.GetSize() >= 2 && parts[0] == L"2") {
        const int n = static_cast<int>(std::wcstol(parts[1].GetString(), nullptr, 10));
        std::lock_guard<std::mutex> hold(m_slotLock);
        m_slots[kCmdSystems].SetValue(&n, true);
        break;
      }
    }
  }
}

void GNSSInfor::PostPageShow() { SendSlotsCopy(m_slotLock, m_slots, true); }

// The payload must point to a GNSSInforPayload; null is ignored.
void GNSSInfor::GetATResponseStruct(void* payload) {
  if (payload) CopySlotsAndClearPending(m_slotLock, m_slots, *static_cast<GNSSInforPayload*>(payload));
}

// Writes each row as "1,label,value", which UpdateDetailRows splits again at the commas. A value
// must therefore contain no comma, or just its first piece would be shown.
void GNSSInfor::BuildDetailItems(const NmeaFixRecord& fix, CStringArray& items) {
  items.Add(Format(L"1,Longitude,%.6f", fix.longitude));
  items.Add(Format(L"1,Latitude,%.6f", fix.latitude));
  items.Add(Format(L"1,Altitude,%.2f", static_cast<double>(fix.altitude)));
  items.Add(Format(L"1,PDOP,%.1f", static_cast<double>(fix.pdop)));
  items.Add(Format(L"1,HDOP,%.1f", static_cast<double>(fix.hdop)));
  items.Add(Format(L"1,VDOP,%.1f", static_cast<double>(fix.vdop)));
  // The RMC speed is in knots; the row names metres per second.
  items.Add(Format(L"1,Speed(m/s),%.2f", static_cast<double>(fix.speed) * kMetresPerSecondPerKnot));
  // Padded to fixed widths: hour 9, minute 5, second 7 and millisecond 30 read 09:05:07.030.
  items.Add(Format(L"1,UTC Time,%02d:%02d:%02d.%03d", fix.hour, fix.minute, fix.second, fix.millisecond));
  items.Add(Format(L"1,UTC Date,%d-%02d-%02d", fix.year, fix.month, fix.day));
}

void GNSSInfor::BuildSatelliteItems(const NmeaFixRecord& fix, CStringArray& view, CStringArray& signal) {
  for (const NmeaSatelliteEntry& e : fix.satellites) {
    // Satellites not in view are left out of both lists, so the table and the bars show the same
    // satellites in the same order.
    if (e.inView != 1) continue;
    view.Add(Format(L"%d,%d,%d,%d", e.prn, e.elevation, e.azimuth, e.snr));
    signal.Add(Format(L"%ls,%d,%d", SatelliteSystemName(e.system), e.prn, e.snr));
  }
}

// Fills all four live slots and then sends them together, so the text, details and satellites on
// screen come from the same chunk. m_live is used here without m_slotLock, so calls that write or
// send it must not overlap.
void GNSSInfor::UpdateNmeaInfo(const CStringA& text, const NmeaFixRecord& fix) {
  const CStringW wide = CTextTools::GetInstance()->AnsiToWide(text);
  m_live[3].SetValue(&wide, true);
  CStringArray details, view, signal;
  BuildDetailItems(fix, details);
  m_live[1].SetValue(&details, true);
  BuildSatelliteItems(fix, view, signal);
  m_live[2].SetValue(&view, true);
  m_live[0].SetValue(&signal, true);
  // Called for each chunk whether or not a recording is running, and independent of whether the
  // page can be shown.
  m_recorder.RecordChunk(text.str(), fix);
  SendLivePayload();
}

void GNSSInfor::NmeaStopped() {
  // Goes through the NMEA text slot, so the note is added below the sentences already shown and
  // does not replace them.
  const CStringW note = L"\r\n--- GNSS port lost: NMEA data stopped ---\r\n";
  m_live[3].SetValue(&note, true);
  CStringArray details, none;
  // Each row keeps its label; the value is emptied (a blank trims away).
  for (const wchar_t* label : kDetailLabels) details.Add(Format(L"1,%ls, ", label));
  m_live[1].SetValue(&details, true);
  // An empty list removes the satellite rows and bars, so old values do not pass for current ones.
  m_live[2].SetValue(&none, true);
  m_live[0].SetValue(&none, true);
  SendLivePayload();
}

// Asks for the power state again, so that the box and the container follow what the receiver
// reports after the port is back.
void GNSSInfor::GnssPortReturned() { QueueGnssRequest(m_nPageId, kCmdPowerQuery, L"AT+GTGPSPOWER?", true); }

void GNSSInfor::SendLivePayload() {
  DuiLib::CPaintManagerUI* pm = PaintManager();
  DuiLib::CControlUI* target = Container();
  // Without a window to notify, it leaves before the copy, so the values stay pending in m_live.
  if (!pm || !target) return;
  auto payload = std::make_unique<GNSSInforNmeaPayload>();
  CopySlotsAndClearPending(m_live, *payload);
  // The last argument makes the notification asynchronous, so the payload has to outlive this
  // call. Ownership is released into LPARAM, and whoever handles pageshow_nmea must free it.
  pm->SendNotify(target, L"pageshow_nmea", static_cast<WPARAM>(m_nPageId), reinterpret_cast<LPARAM>(payload.release()),
                 true);
}
