// The eSIM page's notifications on the UI thread: its buttons, the support
// URL combo, its two timers, the save folder and the query report.
#include "app/AppLog.h"
#include "app/ProgramFolder.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/EsimAccessCode.h"
#include "module_info/EsimPageControls.h"
#include "module_info/EsimQueryReport.h"
#include "module_info/QueueEsimRequest.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"
#include "win32/files.h"
#include "win32/host.h"
#include "win32/shell_dialogs.h"
#include "win32/shell_execute.h"
#include "win32/systime.h"

namespace ctl = esim_controls;

namespace {

// A missing control reads as empty text, the same as a blank field.
CStringW TextOf(DuiLib::CControlUI* c) { return c ? CStringW(c->GetText().GetData()) : CStringW(); }

}  // namespace

// Sorts by message type first, then by the sender's name. Timer and combo messages return early,
// and what remains is handled only if it is a click.
void moduleInfoPCIOT_ESIM::Notify(DuiLib::TNotifyUI& msg) {
  const CStringW name = msg.pSender ? CStringW(msg.pSender->GetName().GetData()) : CStringW();
  const CStringW type = msg.sType.GetData();
  if (type == L"timer") {
    const unsigned id = static_cast<unsigned>(msg.wParam);
    if (id != kEntryTimer && id != kModelTimer) return;
    // Killing the timer at its first tick makes it one-shot; otherwise the query below would be
    // repeated at each tick.
    if (DuiLib::CPaintManagerUI* pm = PaintManager())
      if (DuiLib::CControlUI* host = Container()) pm->KillTimer(host, id);
    if (id == kEntryTimer && CardBusy()) {
      // The entry query waits until the chain that uses the card ends.
      std::lock_guard<std::mutex> lock(m_stateLock);
      // Leaves a note instead of sending, so that ate1 does not cut into the running chain.
      m_entryWaiting = true;
    } else if (id == kEntryTimer) {
      QueueEsimRequest(kCmdEcho, L"ate1");
    } else {
      QueryModuleModel();
    }
    return;
  }
  if (type == L"itemselect" && name == ctl::kSupportUrlCombo) {
    AppendLog(L"Click Support URL Combox");
    auto* combo = msg.pSender ? static_cast<DuiLib::CComboUI*>(msg.pSender->GetInterface(DUI_CTR_COMBO)) : nullptr;
    // The index is negative while nothing is selected. A choice is just copied to the edit; no
    // command goes out until the config button is clicked.
    if (combo && combo->GetCurSel() >= 0) {
      const CStringW url = TextOf(combo);
      AppendLog(L"Current Choose URL is: " + url);
      if (auto* edit = Control(ctl::kConfigUrlEdit)) edit->SetText(url.GetString());
    }
    return;
  }
  if (type != L"click") return;

  if (name == ctl::kConfigUrlButton) {
    AppendLog(L"Click Config URL Button");
    // The URL is merely checked for being present here; the command queued below carries the
    // access code, not the URL.
    if (TextOf(Control(ctl::kConfigUrlEdit)).IsEmpty()) {
      AfxMessageBox(L"Please Enter Effect URL!", MB_OK);
      return;
    }
    CStringW code;
    if (!ReadEsimAccessCode(code)) {
      CAppLog::GetInstance()->WriteW(1, L"eSIM page: the access code in esim_unlock.ini is missing or malformed");
      AfxMessageBox(L"The access code is not set: see esim_unlock.ini in the program folder.", MB_OK);
      return;
    }
    QueueEsimRequest(kCmdCodeVerify, L"at@sec:code_verify(3,{" + code + L"})");
  } else if (name == ctl::kReadback) {
    // Rows count from 1, while names within a row count from 0. The first four controls of each
    // row are blanked, so RowNames must give at least four names.
    for (int row = 1; row <= ctl::kProfileRows; ++row) {
      const std::vector<CStringW> names = ctl::RowNames(row);
      for (int i = 0; i < 4; ++i)
        if (auto* c = Control(names[static_cast<std::size_t>(i)].GetString())) c->SetText(L"");
    }
  } else if (name == ctl::kSwitchToEsim) {
    // Disabled before the request is queued, so a second click cannot queue another switch. No
    // branch of this handler enables it again.
    if (auto* c = Control(ctl::kSwitchToEsim)) c->SetEnabled(false);
    QueueEsimRequest(kCmdDualSimSwitch, L"AT+GTDUALSIM=?");
  } else if (name == ctl::kQueryUrlButton) {
    AppendLog(L"Click Query URL Button");
    QueueEsimRequest(kCmdQueryUrl, L"at@nvm:cal_ght_mqtt.config_data.host?");
  } else if (name == ctl::kAutoConfigButton) {
    AppendLog(L"Click Auto Config Button");
  } else if (name == ctl::kModuleInfoButton) {
    {
      // The inner block releases the lock before QueryModuleModel runs, with the flag already set.
      // The model timer starts the same query without touching the flag.
      std::lock_guard<std::mutex> lock(m_stateLock);
      m_bIsClick = 1;
    }
    QueryModuleModel();
  } else if (name == ctl::kSavePathButton) {
    BROWSEINFOW bi{};
    bi.lpszTitle = L"Please Browse Save Path";
    bi.ulFlags = 0x13;
    wchar_t path[255] = {};
    if (PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&bi)) {
      wchar_t full[MAX_PATH] = {};
      // Copying at most 254 characters into the zeroed array of 255 keeps it terminated.
      if (SHGetPathFromIDListW(list, full)) wcsncpy(path, full, 254);
      // The shell allocates the item list and leaves it to the caller to free.
      ILFree(list);
    }
    CStringW folder = path;
    // Reached when the dialog is cancelled or the choice has no file system path. The folder name
    // is appended without a separator, so the program folder must end in one. The result of
    // creating it is not checked, as an existing folder also makes the call fail.
    if (folder.IsEmpty()) {
      folder = CStringW(GetProgramFolderA().c_str()) + L"QueryInfo";
      CreateDirectoryW(folder.GetString(), nullptr);
    }
    SetQueryFolder(folder);
    // The edit gets a display form of the path; the folder used for saving is the one stored
    // above.
    if (auto* c = Control(ctl::kSavePathEdit)) c->SetText(win32::host::ShownPath(folder.GetString()).c_str());
  } else if (name == ctl::kInstallerButton) {
    LookUpInstallerVersion();
  } else if (name == ctl::kDriverButton) {
    StartDriverScan();
  } else if (name == ctl::kFirmwareButton) {
    QueryFirmwareVersion();
  } else if (name == ctl::kHardwareButton) {
    QueryHardwareVersion();
  } else if (name == ctl::kImeiButton) {
    QueryImei();
  } else if (name == ctl::kEidButton) {
    // Channels are closed before the EID query is started, so this order matters.
    CloseLogicalChannels();
    QueryEid();
  } else if (name == ctl::kIccidButton) {
    QueryIccid();
  } else if (name == ctl::kSaveButton) {
    SaveQueryInfo();
  } else if (name == ctl::kOneKeyButton) {
    // Old values are blanked first, so a report saved midway shows gaps instead of stale data. The
    // timer then starts with the model query in the timer branch above.
    for (const wchar_t* edit : {ctl::kModuleInfoEdit, ctl::kInstallerEdit, ctl::kDriverEdit, ctl::kFirmwareEdit,
                                ctl::kHardwareEdit, ctl::kImeiEdit, ctl::kEidEdit, ctl::kIccidEdit})
      if (auto* c = Control(edit)) c->SetText(L"");
    SetTimerOnUi(kModelTimer, 200);
  } else if (name == ctl::kProfileActivateButton || name == ctl::kOneKeyActivateButton) {
    StartActivation(1);
  } else if (name == ctl::kOneKeyDeactivateButton || name == ctl::kProfileDeactivateButton) {
    StartActivation(0);
  } else if (name == ctl::kCommercialButton) {
    QueueEsimRequest(kCmdCommercialProfile, L"AT+GTPROFILE=0");
  } else if (name == ctl::kTestButton) {
    QueueEsimRequest(kCmdTestProfile, L"AT+GTPROFILE=1");
  } else if (name == ctl::kClearLogButton) {
    if (auto* c = Control(ctl::kLogPane)) c->SetText(L"");
  }
}

// Builds the report from what the page shows at this moment, so a field not yet filled is saved
// blank.
void moduleInfoPCIOT_ESIM::SaveQueryInfo() {
  CStringW folder, file;
  {
    // Folder and file name are copied together under the lock, which is released before the slow
    // file work and the message boxes.
    std::lock_guard<std::mutex> lock(m_stateLock);
    folder = m_strQueryFolder;
    file = m_strQueryFile;
  }
  std::array<CStringW, kEsimReportValues> values;
  // The position in this array decides which report value a field becomes, so it must keep the
  // order that EsimQueryReportText expects.
  const wchar_t* const controls[kEsimReportValues] = {ctl::kModuleInfoEdit, ctl::kInstallerEdit, ctl::kDriverEdit,
                                                       ctl::kFirmwareEdit,  ctl::kHardwareEdit,  ctl::kImeiEdit,
                                                       ctl::kEidEdit,       ctl::kIccidEdit};
  for (int i = 0; i < kEsimReportValues; ++i) values[static_cast<std::size_t>(i)] = TextOf(Control(controls[i]));
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // A failed write returns early, so the folder is opened only after a report has been saved.
  if (!WriteEsimQueryReport(folder + L"\\" + file, EsimQueryReportText(now, values))) {
    AfxMessageBox(L"Unable to Save Query File!", MB_OK);
    return;
  }
  AfxMessageBox(L"Save Query Informations Success!", MB_OK);
  ShellExecuteW(nullptr, L"open", folder.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
}
