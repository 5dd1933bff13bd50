/*
 * Measures the time to first fix over a number of loops, driven by timers. OnStartStop begins a
 * cycle, which queues the receiver restart; the old-fix timer then waits until the displayed
 * position disappears, and the new-fix timer waits until one returns or the timeout passes.
 * FinishCycle adds the result row and starts the next cycle or stops. The phases share m_running,
 * the start ticks and m_results, which gathers start time, end time, duration and position in that
 * order.
 */
#include "gnss/TtffTest.h"

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "app/TextTools.h"
#include "controls/QV_List.h"
#include "duilib/UIlib.h"
#include "gnss/GnssRequests.h"
#include "orvessa/PageObject.h"
#include "win32/message_box.h"
#include "win32/systime.h"

namespace {

constexpr const wchar_t* kButton = L"2_2_Start_TTFF_Test_BT";
constexpr const wchar_t* kLoops = L"2_2_Loop_Times_ED";
constexpr const wchar_t* kTimeout = L"2_2_Time_Out_ED";
constexpr const wchar_t* kModes[] = {L"2_2_Cold_RD", L"2_2_Warm_RD", L"2_2_Hot_RD"};
constexpr const wchar_t* kResults = L"2_2_TTFF_BeginEndTime_LS";
constexpr const wchar_t* kDetails = L"2_2_Detail_Information_FBLS";
constexpr const wchar_t* kTimerOwner = L"2_3_Cotainer2_CN";

std::wstring Trimmed(const std::wstring& text) {
  const std::size_t a = text.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return std::wstring();
  return text.substr(a, text.find_last_not_of(L" \t") - a + 1);
}

// Parsing stops at the first character that is not part of a number: "12 s" gives 12, and text
// without a leading number gives 0.
int LeadingInt(const std::wstring& text) { return static_cast<int>(std::wcstol(Trimmed(text).c_str(), nullptr, 10)); }

std::wstring LocalStamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t text[32];
  std::swprintf(text, 32, L"%02d-%02d %02d:%02d:%02d", t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return text;
}

// Two decimals: 1234 ms becomes "1.23".
std::wstring Seconds(DWORD ms) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%.2f", static_cast<double>(static_cast<float>(ms) / 1000.0f));
  return text;
}

}  // namespace

// Both texts need a digit from 1 to 9, so empty text and "0.000000" count as no position while
// "0.5" passes.
bool TtffTest::IsPosition(const std::wstring& longitude, const std::wstring& latitude) {
  auto hasDigit = [](const std::wstring& s) { return s.find_first_of(L"123456789") != std::wstring::npos; };
  return hasDigit(longitude) && hasDigit(latitude);
}

// With limit 5000 and start 10000, tick 15000 is still within the limit and 15001 is past it. When
// the tick count has wrapped below start, the caller's start is moved to now and the wait begins
// afresh, which also shortens a duration later computed from it.
bool TtffTest::TickLimitPassed(DWORD limitMs, DWORD& start) {
  const DWORD now = GetTickCount();
  if (now < start) {
    start = now;
    return false;
  }
  return now - start > limitMs;
}

// Timers are registered per control and id, so KillTimer must look up the same owner control.
// Without that control no timer is set.
void TtffTest::SetTimer(UINT id, UINT ms) {
  DuiLib::CPaintManagerUI* pm = m_page.PaintManager();
  if (DuiLib::CControlUI* owner = m_page.FindControl(kTimerOwner)) pm->SetTimer(owner, id, ms);
}

void TtffTest::KillTimer(UINT id) {
  DuiLib::CPaintManagerUI* pm = m_page.PaintManager();
  if (DuiLib::CControlUI* owner = m_page.FindControl(kTimerOwner)) pm->KillTimer(owner, id);
}

// Rejects empty fields but not other text; a value that is not a number passes here and is later
// read as 0.
bool TtffTest::CheckParameters() {
  DuiLib::CControlUI* loops = m_page.FindControl(kLoops);
  DuiLib::CControlUI* timeout = m_page.FindControl(kTimeout);
  if (!loops || loops->GetText().IsEmpty()) {
    MessageBoxW(nullptr, L"Error: Loop time is empty.", L"Orvessa", MB_OK);
    return false;
  }
  if (!timeout || timeout->GetText().IsEmpty()) {
    MessageBoxW(nullptr, L"Error: Time Out parameter is empty.", L"Orvessa", MB_OK);
    return false;
  }
  return true;
}

void TtffTest::SetControlsEnabled(bool enabled) {
  for (const wchar_t* name : {kLoops, kTimeout, kModes[0], kModes[1], kModes[2]})
    if (DuiLib::CControlUI* c = m_page.FindControl(name)) c->SetEnabled(enabled);
}

void TtffTest::OnStartStop() {
  DuiLib::CControlUI* button = m_page.FindControl(kButton);
  if (!button || !CheckParameters()) return;
  // The caption holds the start/stop state: it changes to "Stop" here and returns to "Start" in
  // Stop().
  if (button->GetText() == L"Start") {
    DuiLib::CControlUI* r = m_page.FindControl(kResults);
    // RemainingLoops counts the rows of this list, so a new run has to begin with it empty.
    if (auto* list = r ? static_cast<DuiLib::CListUI*>(r->GetInterface(DUI_CTR_LIST)) : nullptr) list->RemoveAll();
    StartCycle();
    SetControlsEnabled(false);
    button->SetText(L"Stop");
  } else {
    // The pending timer's next tick finds the flag down and writes "Start".
    SetControlsEnabled(true);
    m_running = false;
  }
}

void TtffTest::StartCycle() {
  m_cycleStart = GetTickCount();
  m_ttffStart = 0;
  m_running = true;
  m_results.clear();
  // Used when no mode is selected. The index goes straight into the command: the second option
  // gives "AT+GTGPSDELAID=1".
  int mode = 2;
  for (int i = 0; i < 3; ++i) {
    auto* option = static_cast<DuiLib::COptionUI*>(
        m_page.FindControl(kModes[i]) ? m_page.FindControl(kModes[i])->GetInterface(DUI_CTR_OPTION) : nullptr);
    if (option && option->IsSelected()) {
      mode = i;
      break;
    }
  }
  CStringW delete_aid;
  delete_aid.Format(L"AT+GTGPSDELAID=%d", mode);
  // The order matters: power off, delete the aiding data, power on again. The batch is queued with
  // front set.
  QueueGnssBatch(m_page.PageId(), {{-1, L"AT+GTGPSPOWER=0"}, {-1, delete_aid}, {-1, L"AT+GTGPSPOWER=1"}}, true);
  SetTimer(kTimerOldFix, 1);
}

void TtffTest::Stop() {
  m_running = false;
  SetControlsEnabled(true);
  if (DuiLib::CControlUI* button = m_page.FindControl(kButton)) button->SetText(L"Start");
}

// Reads the position from the details list on the page, third column of the first two rows, so the
// test sees a fix when the display does.
bool TtffTest::HasDisplayedFix(std::wstring& longitude, std::wstring& latitude) {
  DuiLib::CControlUI* c = m_page.FindControl(kDetails);
  auto* list = c ? static_cast<QV_List*>(c->GetInterface(L"QV_List")) : nullptr;
  if (!list) return false;
  std::vector<QV_ListRow> rows;
  list->GetRows(rows);
  if (rows.size() < 2) return false;
  longitude = rows[0].third.str();
  latitude = rows[1].third.str();
  return IsPosition(longitude, latitude);
}

DWORD TtffTest::TimeoutMs() {
  DuiLib::CControlUI* c = m_page.FindControl(kTimeout);
  const int seconds = c ? LeadingInt(c->GetText().str()) : 0;
  // Zero makes the first new-fix tick, about 300 ms in, end the cycle as a timeout.
  return seconds < 1 ? 0 : static_cast<DWORD>(seconds) * 1000;
}

int TtffTest::RemainingLoops() {
  DuiLib::CControlUI* c = m_page.FindControl(kLoops);
  int loops = c ? LeadingInt(c->GetText().str()) : 0;
  if (loops < 1) loops = 0;
  DuiLib::CControlUI* r = m_page.FindControl(kResults);
  auto* list = r ? static_cast<DuiLib::CListUI*>(r->GetInterface(DUI_CTR_LIST)) : nullptr;
  // With 3 loops and one finished row this gives 2. A loop count of 0 gives -1 after the first
  // row, so one cycle still runs.
  return loops - (list ? list->GetCount() : 0);
}

void TtffTest::AddResultRow() {
  DuiLib::CControlUI* r = m_page.FindControl(kResults);
  auto* list = r ? static_cast<DuiLib::CListUI*>(r->GetInterface(DUI_CTR_LIST)) : nullptr;
  if (!list) return;
  auto* row = new DuiLib::CListTextElementUI;
  list->Add(row);
  wchar_t number[16];
  std::swprintf(number, 16, L"%d", list->GetCount());
  // The row is added even when results are incomplete, because its presence counts the loop.
  if (m_results.size() >= 4) {
    row->SetText(0, number);
    for (int i = 0; i < 4; ++i) row->SetText(i + 1, m_results[static_cast<std::size_t>(i)].c_str());
  }
  list->NeedUpdate();
  SetTimer(kTimerScroll, 1);
}

void TtffTest::FinishCycle() {
  // The row must come first: RemainingLoops counts it, and StartCycle clears m_results.
  AddResultRow();
  if (RemainingLoops() > 0) {
    StartCycle();
  } else {
    Stop();
  }
}

bool TtffTest::OnTimer(UINT id) {
  switch (id) {
    case kTimerOldFix: {
      // Killed first and set again where waiting goes on; a repeating timer would otherwise keep
      // firing while the message box below pumps messages.
      KillTimer(kTimerOldFix);
      if (!m_running) {
        Stop();
        return true;
      }
      if (TickLimitPassed(kOldFixGuardMs, m_cycleStart)) {
        MessageBoxW(nullptr, L"TTFF ERROR!", L"Orvessa", MB_OK);
        Stop();
        return true;
      }
      std::wstring lon, lat;
      // A position still displayed belongs to the time before the restart, so measuring cannot
      // begin yet.
      if (HasDisplayedFix(lon, lat)) {
        SetTimer(kTimerOldFix, 100);
        return true;
      }
      m_results.push_back(LocalStamp());
      // Timing starts when the old position is seen gone, not when the power-on command is queued.
      m_ttffStart = GetTickCount();
      SetTimer(kTimerNewFix, 300);
      return true;
    }
    case kTimerNewFix: {
      KillTimer(kTimerNewFix);
      if (!m_running) {
        Stop();
        return true;
      }
      bool timedOut = false;
      // Checked before the fix, so a position first seen after the limit is still recorded as a
      // timeout. The three texts keep the row at four results.
      if (TickLimitPassed(TimeoutMs(), m_ttffStart)) {
        m_results.push_back(LocalStamp());
        m_results.push_back(L"Timeout-" + Seconds(GetTickCount() - m_ttffStart));
        m_results.push_back(L"NULL");
        timedOut = true;
      }
      std::wstring lon, lat;
      if (!timedOut && HasDisplayedFix(lon, lat)) {
        m_results.push_back(LocalStamp());
        m_results.push_back(Seconds(GetTickCount() - m_ttffStart));
        m_results.push_back(lon + L"  " + lat);
        FinishCycle();
      } else if (timedOut) {
        FinishCycle();
      } else {
        // Polling every 300 ms means a measured time can exceed the real one by about that much.
        SetTimer(kTimerNewFix, 300);
      }
      return true;
    }
    case kTimerScroll: {
      KillTimer(kTimerScroll);
      DuiLib::CControlUI* r = m_page.FindControl(kResults);
      if (auto* list = r ? static_cast<DuiLib::CListUI*>(r->GetInterface(DUI_CTR_LIST)) : nullptr)
        if (list->GetCount() > 0) list->EnsureVisible(list->GetCount() - 1);
      return true;
    }
    default:
      // Tells the caller that the timer id does not belong to this test.
      return false;
  }
}
