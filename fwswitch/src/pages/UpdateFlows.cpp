// The page's update flows: one flash, N flashes, the whole package list and
// the switch of the carrier mode with its package; the cancel; the progress
// timers that follow each flash; the version query after a flash.
#include <thread>

#include "app/AppLog.h"
#include "controls/QV_Collocation_List.h"
#include "duilib/UIlib.h"
#include "fwswitch/CFwSwitchMain.h"
#include "fwswitch/FlashPaths.h"
#include "win32/handles.h"
#include "win32/sync.h"

using DuiLib::CControlUI;

namespace {

// Runs flashes without blocking the UI: a step starts one flash through m_service, then a page
// timer polls it and ends the series, repeats the flash or moves to the next package. m_series,
// m_cursor, m_strFlashCust and m_bSawBelow100 carry the state from tick to tick, and
// g_nSucceedCount counts the flashes that reached 100. A started flash needs its timer, because
// the ticks release the buttons and tabs again.
void Log(int level, const CStringW& text) { CAppLog::GetInstance()->WriteW(level, text.GetString()); }

CStringW Text(CControlUI* c) { return c ? CStringW(c->GetText().GetData()) : CStringW(); }

bool IsSelected(CControlUI* c) {
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
  return option && option->IsSelected();
}

}  // namespace

// --- Helpers ------------------------------------------------------------------

CStringW CFwSwitchMain::CurrentCarrierId() const {
  const int mode = m_nCurrentMode.load();
  // Mode -1 never reaches CarrierMode; it gets the fixed id that CancelUpdate also logs.
  if (mode == -1) return L"65535";
  return CarrierMode(mode).carrierId;
}

void CFwSwitchMain::CheckedImages(CStringArray& fw, CStringArray& cust) const {
  if (CControlUI* c = FindControl(L"3_1_Choice_List"))
    if (auto* list = static_cast<QV_Collocation_List*>(c->GetInterface(L"QV_Collocation_List")))
      list->GetChecked(fw, cust);
}

// An empty name matches every package, and the loop does not stop at a match, so the last match
// gives the folder. If packages 1 and 3 both hold the wanted pair, the folder of package 3 is
// returned; without a match it is the chosen package folder.
CStringW CFwSwitchMain::FolderOfImages(const CStringW& fw, const CStringW& cust) const {
  CStringW folder = m_strPackageFolder;
  for (const CarrierPackage& p : m_packages)
    if ((fw.IsEmpty() || p.fwImage == fw) && (cust.IsEmpty() || p.custPack == cust)) folder = p.folder;
  return folder;
}

// The buttons are already disabled when the service refuses, so on false the caller must enable
// them again. The series state changes only after a successful start, and clearing m_bSawBelow100
// keeps a 100 left by the previous flash from counting for this one.
bool CFwSwitchMain::StartFlash(Series series, int times, const FwSwitchRequest& request, CStringW& error) {
  EnableUpdateButtons(false);
  if (!m_service.StartFwSwitch(times, request, error)) return false;
  m_series = series;
  m_bSawBelow100 = false;
  m_strFlashCust = request.custFile;
  if (!m_bTabsLocked) LockTabs(true);
  return true;
}

void CFwSwitchMain::FinishSeries(bool unlock, bool openButton) {
  m_series = Series::kNone;
  EnableUpdateButtons(true);
  // Only the whole-list flow passes openButton as true, as it is the one that disables this button
  // at its start.
  if (openButton) EnableControl(m_pOpenFileButton, true);
  if (unlock && m_bTabsLocked) LockTabs(false);
}

// --- Update -------------------------------------------------------------------

void CFwSwitchMain::UpdateRepeat() {
  const int n = fwswitch::LeadingNumber(Text(m_pUpdateCountEdit));
  // SingleTick compares the successes with this number: with 3, the first and second success start
  // another flash and the third ends the series.
  m_nTargetCount = n;
  if (IsSelected(m_pUpdateAllOption)) {
    if (m_packages.empty()) {
      ShowBox(L"Please Select Update file floder first!");
      return;
    }
    // m_cursor points into m_packages, and opening another folder parses into that same list, so
    // opening is barred until the series ends.
    EnableControl(m_pOpenFileButton, false);
    m_cursor = m_packages.begin();
    ShowLine(1, L"Update All List.");
    g_nSucceedCount.store(0);
    UpdateAllListStep();
    return;
  }
  if (n == 1) {
    ShowLine(1, L"Update One Time.");
    UpdateOneTime();
    return;
  }
  if (n < 1) return;
  CStringArray fw, cust;
  CheckedImages(fw, cust);
  if (fw.GetSize() == 0) {
    ShowBox(L"Please select one mode file");
    return;
  }
  // A name is taken only when exactly one image of its kind is checked. Otherwise it stays empty,
  // and FolderOfImages matches on the other name alone.
  const CStringW fwName = fw.GetSize() == 1 ? fw.GetAt(0) : CStringW();
  const CStringW custName = cust.GetSize() == 1 ? cust.GetAt(0) : CStringW();
  const CStringW folder = FolderOfImages(fwName, custName);
  if (fw.GetSize() == 1) {
    m_strModeFilePath = fwswitch::ImagePath(folder, fwName);
    Log(3, L"[CFwSwitchMain::UpdateRepeat] modeFileName path is " + m_strModeFilePath);
  }
  if (cust.GetSize() == 1) {
    m_strCustFilePath = fwswitch::ImagePath(folder, custName);
    Log(3, L"[CFwSwitchMain::UpdateRepeat] custFileName path is " + m_strCustFilePath);
  }
  CStringW line;
  line.Format(L"Update %d Time.", n);
  ShowLine(1, line);
  g_nSucceedCount.store(0);
  UpdateRepeatStep();
}

void CFwSwitchMain::UpdateOneTime() {
  CStringArray fw, cust;
  CheckedImages(fw, cust);
  if (fw.GetSize() == 0) {
    ShowBox(L"Please select one mode file");
    return;
  }
  const CStringW fwName = fw.GetSize() == 1 ? fw.GetAt(0) : CStringW();
  const CStringW custName = cust.GetSize() == 1 ? cust.GetAt(0) : CStringW();
  const CStringW folder = FolderOfImages(fwName, custName);
  FwSwitchRequest request;
  request.Status = 1;
  request.modeIndex = m_nCurrentMode.load();
  request.carrierID = CurrentCarrierId();
  if (fw.GetSize() == 1) {
    request.modeFile = fwswitch::ImagePath(folder, fwName);
    Log(3, L"[CFwSwitchMain::UpdateOneTime] modeFileName path is " + request.modeFile);
  }
  if (cust.GetSize() == 1) {
    request.custFile = fwswitch::ImagePath(folder, custName);
    Log(3, L"[CFwSwitchMain::UpdateOneTime] custFileName path is " + request.custFile);
  }
  g_nSucceedCount.store(0);
  CStringW error;
  if (StartFlash(Series::kOneTime, fwswitch::LeadingNumber(Text(m_pUpdateCountEdit)), request, error)) {
    StartPageTimer(kTimerOneTime, 1000);
    return;
  }
  // No timer runs after a refused start, so nothing else would enable the buttons. The tabs need
  // no unlocking, because StartFlash locks them only on success.
  EnableUpdateButtons(true);
  CStringW line;
  line.Format(L"UpdateOneTime, Update[%s] failed! -- [%s]", request.custFile.GetString(), error.GetString());
  ShowLine(1, line);
  ShowBox(error);
}

void CFwSwitchMain::UpdateRepeatStep() {
  FwSwitchRequest request;
  request.Status = 1;
  request.modeIndex = m_nCurrentMode.load();
  request.carrierID = CurrentCarrierId();
  request.modeFile = m_strModeFilePath;
  request.custFile = m_strCustFilePath;
  CStringW error;
  if (StartFlash(Series::kRepeat, fwswitch::LeadingNumber(Text(m_pUpdateCountEdit)), request, error)) {
    StartPageTimer(kTimerRepeat, 1000);
    return;
  }
  CStringW line;
  line.Format(L"UpdateOneTime, Update[%s] failed! -- [%s]", request.custFile.GetString(), error.GetString());
  ShowLine(1, line);
  // The refused start may be a later step of the series, with the tabs still locked since the
  // first, so the whole series is closed here.
  FinishSeries(true, false);
  ShowBox(error);
}

void CFwSwitchMain::UpdateAllListStep() {
  while (m_cursor != m_packages.end()) {
    FwSwitchRequest request;
    request.Status = 1;
    request.modeIndex = m_nCurrentMode.load();
    request.carrierID = CurrentCarrierId();
    request.modeFile = fwswitch::ImagePath(m_cursor->folder, m_cursor->fwImage);
    request.custFile = fwswitch::ImagePath(m_cursor->folder, m_cursor->custPack);
    CStringW error;
    // After a successful start the cursor stays on this package until OnTimerAllList sees its
    // flash end. A refused package is reported and passed over within this loop.
    if (StartFlash(Series::kAllList, 1, request, error)) {
      StartPageTimer(kTimerAllList, 2000);
      return;
    }
    ++m_cursor;
    CStringW line;
    line.Format(L"UpdateAllList, Update[%s] failed! -- [%s]", request.custFile.GetString(), error.GetString());
    ShowLine(1, line);
    ShowBox(error);
  }
  AllListFinished();
}

void CFwSwitchMain::AllListFinished() {
  CStringW line;
  // The total counts the loaded packages, refused ones included: three packages with one refused
  // and two flashed log 3 and 2.
  line.Format(L"[CFwSwitchMain::OnTimerAllList] Update All List finished!.total num:%d, succeed num:%d",
              m_nPackageCount, g_nSucceedCount.load());
  ShowLine(3, line);
  FinishSeries(true, true);
}

// --- Switch -------------------------------------------------------------------

void CFwSwitchMain::SwitchMode() {
  if (m_packages.empty()) {
    ShowBox(L"Please select Firmware floder first!");
    return;
  }
  const CStringW text = ComboText();
  // A text that matches none of the three names keeps 101 and sends no cancel. "Factory default"
  // sends the command for index 1, 2 and 3, in that order, before the pause.
  int target = 101;
  int cancels = 0;
  if (text == L"Manual") {
    target = 102;
    cancels = 1;
  } else if (text == L"Auto") {
    target = 103;
    cancels = 2;
  } else if (text == L"Factory default") {
    target = 104;
    cancels = 3;
  }
  for (int index = 1; index <= cancels; ++index) CFwSwitchServiceFunction::SendCarrierModeCommand(index, 0, 0);
  m_nSwitchTarget = target;
  // The module takes the cancels in the pause; the page stays responsive.
  EnableUpdateButtons(false);
  StartPageTimer(kTimerSwitchPause, 1000);
}

void CFwSwitchMain::SwitchAfterPause() {
  FwSwitchRequest request;
  request.Status = 1;
  request.modeIndex = m_nSwitchTarget;
  request.carrierID = CarrierMode(m_nSwitchTarget).carrierId;
  // The last package whose pack holds the carrier id supplies both files. Without a match both
  // paths stay empty and StartFlash decides on the request.
  for (const CarrierPackage& p : m_packages)
    if (fwswitch::CustPackHoldsCarrierId(p.custPack, request.carrierID)) {
      request.modeFile = fwswitch::ImagePath(p.folder, p.fwImage);
      request.custFile = fwswitch::ImagePath(p.folder, p.custPack);
    }
  CStringW error;
  if (StartFlash(Series::kSwitch, 1, request, error)) {
    // The switch shares the one-time timer; SingleTick tells the two apart by m_series when it
    // words a failure.
    StartPageTimer(kTimerOneTime, 1000);
    return;
  }
  EnableUpdateButtons(true);
  ShowLine(1, L"Update failed! -- [" + error + L"]");
  ShowBox(error);
}

// --- Cancel -------------------------------------------------------------------

void CFwSwitchMain::CancelUpdate() {
  CStringW line;
  line.Format(L"[CFwSwitchServiceFunction::StartFwSwitch] Status(0:cancel update, 1:update):0, Times:0, "
              L"modeIndex:%d, carrierID:65535, modeFile:, custFile:",
              m_nCurrentMode.load());
  Log(3, line);
  auto done = [this] {
    ShowLine(1, L"Cancel Remaining Update succeed!");
    ShowBox(L"Cancel!");
  };
  HANDLE worker = nullptr;
  // On false there is no worker to wait for and the result is shown at once. On true the handle
  // belongs to this method, and the waiting thread closes it.
  if (!m_service.BeginCancel(worker)) {
    done();
    return;
  }
  // The worker ends with its tool; the wait for it holds no thread of the UI.
  std::thread([this, worker, done] {
    WaitForSingleObject(worker, INFINITE);
    CloseHandle(worker);
    RunOnUi(done);
  }).detach();
}

// --- Progress -----------------------------------------------------------------

bool CFwSwitchMain::ReadProgress(DWORD& value) {
  if (!CFwSwitchServiceFunction::GetRegisterValue(L"Flash_Progress", value)) return false;
  // False means either a failed read or a value above 100, so callers may use the value only on
  // true; 0 and 100 both pass.
  if (value > 100) {
    CStringW line;
    line.Format(L"[NotifyMessage::GetRegisterValue] ProNum[%d] is not between 0 and 100", static_cast<int>(value));
    Log(1, line);
    return false;
  }
  return true;
}

void CFwSwitchMain::ShowProgress(DWORD value) {
  if (auto* bar = m_pProgress ? static_cast<DuiLib::CProgressUI*>(m_pProgress->GetInterface(DUI_CTR_PROGRESS))
                              : nullptr) {
    bar->SetValue(static_cast<int>(value));
    CStringW text;
    text.Format(L"%d%%", static_cast<int>(value));
    bar->SetText(text.GetString());
  }
  CStringW line;
  line.Format(L"当前升级进度：[%ld]", static_cast<long>(value));
  ShowLine(3, line);
  ScrollStateLogToEnd();
  if (value < 100) m_bSawBelow100 = true;
}

// The register can still hold the 100 of the flash before. A 100 counts once this flash was seen
// lower, or once the worker ended with result 0, which covers a flash too quick for any tick to
// see below 100. For readings 100, 40, 100 with the worker still running, only the last one
// counts.
bool CFwSwitchMain::HundredCounts() const {
  return m_bSawBelow100 || (m_service.WorkerEnded() && m_service.LastResult() == 0);
}

CStringW CFwSwitchMain::WorkerResultText() const {
  int run = 0;
  CStringW result;
  m_service.GetUpdateState(run, result);
  return result;
}

void CFwSwitchMain::SucceededFlash() {
  CStringW line;
  line.Format(L"[NotifyMessage::GetRegisterValue] ProNum[%d] update succeed!", 100);
  Log(3, line);
  // Set before the query goes out, because the reply handler clears it; set afterwards, it could
  // overwrite the clearing of a quick reply.
  m_bVersionPending.store(true);
  CFwSwitchServiceFunction::QueryFirmwareVersion();
  g_nSucceedCount.fetch_add(1);
  ShowSucceedCount();
}

// Success is tested before the worker's end: a tool that finished well may have ended before its
// 100 was read, and the other order would report that flash as failed.
void CFwSwitchMain::SingleTick(UINT timer) {
  DWORD value = 0;
  const bool readable = ReadProgress(value);
  if (readable) {
    ShowProgress(value);
    if (value == 100 && HundredCounts()) {
      SucceededFlash();
      // This must come before UpdateRepeatStep, which starts the same timer for the next flash.
      StopPageTimer(timer);
      int run = 0;
      CStringW result;
      m_service.GetUpdateState(run, result);
      // A cancelled series starts no further flash.
      if (timer == kTimerRepeat && run == 1 && g_nSucceedCount.load() < m_nTargetCount) {
        UpdateRepeatStep();
        return;
      }
      FinishSeries(true, false);
      return;
    }
  }
  if (m_service.WorkerEnded()) {
    // The tool has ended without a 100 of this flash: the step failed.
    StopPageTimer(timer);
    const CStringW error = WorkerResultText();
    CStringW line;
    if (m_series == Series::kSwitch)
      line = L"Update failed! -- [" + error + L"]";
    else
      line.Format(L"UpdateOneTime, Update[%s] failed! -- [%s]", m_strFlashCust.GetString(), error.GetString());
    ShowLine(1, line);
    ShowSucceedCount();
    FinishSeries(true, false);
    ShowBox(error);
    return;
  }
  // While the worker runs, an unreadable progress decides nothing and the next tick tries again.
  if (!readable) return;
  int run = 0;
  CStringW result;
  m_service.GetUpdateState(run, result);
  // Both conditions are needed: a run of 0 with the progress still at 40 keeps ticking until the
  // value reads 0 or the worker ends.
  if (run == 0 && value == 0) {
    ShowSucceedCount();
    StopPageTimer(timer);
    ShowLine(3, L"Update Once finish. 升级失败 或 被手动停止");
    FinishSeries(true, false);
  }
}

void CFwSwitchMain::OnTimerOneTime() { SingleTick(kTimerOneTime); }

void CFwSwitchMain::OnTimerRepeat() { SingleTick(kTimerRepeat); }

void CFwSwitchMain::OnTimerAllList() {
  int run = 0;
  CStringW result;
  m_service.GetUpdateState(run, result);
  // Asked before the progress, unlike in SingleTick, so a run of 0 ends the whole list even if
  // this tick would have read 100.
  if (run == 0) {
    ShowSucceedCount();
    StopPageTimer(kTimerAllList);
    ShowLine(3, L"Update All List finish. 升级失败 或 被手动停止，已终止列表中的后续所有烧录行为");
    FinishSeries(true, true);
    return;
  }
  DWORD value = 0;
  const bool readable = ReadProgress(value);
  if (readable) {
    ShowProgress(value);
    if (value == 100 && HundredCounts()) {
      SucceededFlash();
      EnableUpdateButtons(true);
      StopPageTimer(kTimerAllList);
      if (m_cursor != m_packages.end()) ++m_cursor;
      if (m_cursor == m_packages.end()) AllListFinished();
      else UpdateAllListStep();
      return;
    }
  }
  if (m_service.WorkerEnded()) {
    // This package's flash ended without its 100: the list goes on.
    StopPageTimer(kTimerAllList);
    CStringW line;
    line.Format(L"UpdateAllList, Update[%s] failed! -- [%s]", m_strFlashCust.GetString(), result.GetString());
    ShowLine(1, line);
    if (m_cursor != m_packages.end()) ++m_cursor;
    // With the cursor at the end, this starts nothing and closes the list through AllListFinished.
    UpdateAllListStep();
  }
}

// --- Version ------------------------------------------------------------------

void CFwSwitchMain::GetFirmwareVersion_Response(const CStringW& reply) {
  m_bVersionPending.store(false);
  // Line breaks go first, then every "OK", then all up to the first colon: "VER: A1\r\nOK\r\n"
  // becomes "VER: A1OK", "VER: A1" and finally "A1". A reply without a colon keeps its whole text.
  CStringW text = reply;
  text.Replace(L"\r\n", L"");
  text.Replace(L"OK", L"");
  if (const int colon = text.Find(L':'); colon >= 0) text = text.Mid(colon + 1);
  text.Trim();
  Log(3, L"[GetFirmwareVersion_Response] Leave. - [" + text + L"]");
  // The label is set on the UI thread, and the text is captured by value so that it outlives this
  // call.
  RunOnUi([this, text] {
    if (m_pFirmwareLabel) m_pFirmwareLabel->SetText(text.GetString());
  });
}
