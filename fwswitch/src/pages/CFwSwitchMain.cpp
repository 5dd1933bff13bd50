// The firmware switch page object: its controls, its notifications and
// reply routing, the state log, the tab lock and the entry reset.
#include "fwswitch/CFwSwitchMain.h"

#include <memory>

#include "app/AppLog.h"
#include "controls/CCst_ComboUI.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "orvessa/ListItems.h"
#include "win32/threads.h"

using DuiLib::CControlUI;

// True once the current query round has met an enabled mode. It is cleared before each new round
// so that the first enabled mode can claim m_nCurrentMode.
std::atomic<bool> g_bCurrentModeFound{false};
std::atomic<int> g_nSucceedCount{0};

CFwSwitchMain* CFwSwitchMain::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static CFwSwitchMain* const instance = new CFwSwitchMain();
  return instance;
}

// An end cursor means that no package is chosen yet. The initialiser reads m_packages, so that
// member has to stay declared before m_cursor.
CFwSwitchMain::CFwSwitchMain() : CPageObject(301, L"FwSwitch_Main"), m_cursor(m_packages.end()) {}

// Must be called on the UI thread, because the thread id stored here is what OnUiThread compares
// against.
void CFwSwitchMain::Init(DuiLib::CPaintManagerUI* pm) {
  m_uiThread.store(GetCurrentThreadId());
  // The control pointers belong to one skin and are looked up again only when the paint manager
  // changes.
  if (pm != PaintManager()) {
    BindToSkin(pm);
    m_pMenu = FindControl(L"LeftTable_FwSwitch_Menu");
    m_pOpenFileEdit = FindControl(L"3_1_Open_File_edit");
    m_pUpdateCountEdit = FindControl(L"3_1_Update_Count_edit");
    m_pCurTimesLabel = FindControl(L"3_1_Cur_Times_label");
    m_pFirmwareLabel = FindControl(L"3_1_Cur_ShowFirmVersion_label");
    m_pProgress = FindControl(L"3_1_Cur_Update_progress");
    m_pStateLog = FindControl(L"3_1_State_ShoW_edit");
    m_pChoiceTypeCombo = FindControl(L"3_1_Choice_Type_cbx");
    m_pSwitchModeButton = FindControl(L"3_1_Switch_Mode_button");
    m_pOpenFileButton = FindControl(L"3_1_Open_File_button");
    m_pUpdateButton = FindControl(L"3_1_Update_button");
    m_pUpdateAllOption = FindControl(L"3_1_UpdateAll_option");
  }
  // These texts are compared literally by SetIndexOf and OnChoiceTypeSelect. The last one differs
  // from the table's "Factory"; renaming an entry here alone would make SetMode ask for a mode
  // although one is selected.
  for (const wchar_t* item : {L"Locked", L"Manual", L"Auto", L"Factory default"})
    AddListItem(m_pChoiceTypeCombo, item);
}

// Sorts events by type first and then by control name or timer id. A message without a sender gets
// an empty name and so matches no control.
void CFwSwitchMain::Notify(DuiLib::TNotifyUI& msg) {
  const CStringW name = msg.pSender ? CStringW(msg.pSender->GetName().GetData()) : CStringW();
  const CStringW type = msg.sType.GetData();
  if (type == DUI_MSGTYPE_CLICK) {
    if (name == L"3_1_Open_File_button") OnOpenFile();
    else if (name == L"3_1_Update_button") UpdateRepeat();
    else if (name == L"3_1_Cancel_Update_button") CancelUpdate();
    else if (name == L"3_1_Set_Mode_button") SetMode(1);
    else if (name == L"3_1_Cancel_Mode_button") SetMode(0);
    else if (name == L"3_1_Switch_Mode_button") SwitchMode();
  } else if (type == DUI_MSGTYPE_ITEMSELECT) {
    if (name == L"3_1_Choice_Type_cbx") OnChoiceTypeSelect();
  } else if (type == DUI_MSGTYPE_TIMER) {
    switch (static_cast<UINT>(msg.wParam)) {
      case kTimerOneTime:
        OnTimerOneTime();
        break;
      case kTimerAllList:
        OnTimerAllList();
        break;
      case kTimerRepeat:
        OnTimerRepeat();
        break;
      case kTimerSwitchPause:
        // The timer would keep firing, so it is stopped first to make the pause end once.
        StopPageTimer(kTimerSwitchPause);
        SwitchAfterPause();
        break;
      default:
        break;
    }
  }
}

// The index set when the command was queued selects the handler: 1 to 4 answer a set or cancel,
// 101 to 104 a mode query, 107 the version query. Other indexes are ignored.
void CFwSwitchMain::OnATResponse(CAtRequestItem item) {
  const int index = item.m_nCmdIndex;
  if (index >= 1 && index <= 4) SetMode_Response(item.m_strResponse);
  else if (index >= 101 && index <= 104) GetMode_Response(index, item.m_strResponse);
  else if (index == 107) GetFirmwareVersion_Response(item.m_strResponse);
}

// Takes over the payload released by RunOnUi; the unique_ptr frees it after the task has run, so
// the sender must not touch it again.
void CFwSwitchMain::ShowOnUi(void* payload) {
  std::unique_ptr<FwSwitchUiTask> task(static_cast<FwSwitchUiTask*>(payload));
  if (task && task->run) task->run();
}

// Forgets the modes and progress of the last visit, so that values from before a module reboot are
// not shown as current. The table is cleared under m_pageLock, which its readers and writers also
// take.
void CFwSwitchMain::ResetOnEnter() {
  g_bCurrentModeFound.store(false);
  m_nCurrentMode.store(-1);
  {
    std::lock_guard<std::mutex> guard(m_pageLock);
    m_mapCarrierModes.clear();
  }
  if (auto* progress = static_cast<DuiLib::CProgressUI*>(m_pProgress ? m_pProgress->GetInterface(DUI_CTR_PROGRESS)
                                                                      : nullptr)) {
    progress->SetValue(0);
    progress->SetText(L"0");
  }
  // The version query of a finished flash was lost with the module's
  // reboot: ask once more now that the module is back.
  if (m_bVersionPending.exchange(false)) CFwSwitchServiceFunction::QueryFirmwareVersion();
}

// --- UI-thread helpers ---------------------------------------------------------

bool CFwSwitchMain::OnUiThread() const { return m_uiThread.load() == GetCurrentThreadId(); }

// Runs the task at once when already on the UI thread; otherwise it is wrapped, handed over
// through SendPageShow and executed by ShowOnUi. Code off the UI thread must change controls
// through here.
void CFwSwitchMain::RunOnUi(std::function<void()> task) {
  if (OnUiThread()) {
    task();
    return;
  }
  auto payload = std::make_unique<FwSwitchUiTask>();
  payload->run = std::move(task);
  SendPageShow(std::move(payload), true);
}

// Puts the line break in front of the text and does nothing when the control is absent. It touches
// the control directly, so it belongs on the UI thread; ShowLine is the form for other threads.
void CFwSwitchMain::AppendStateLine(const CStringW& text) {
  auto* edit = m_pStateLog ? static_cast<DuiLib::CRichEditUI*>(m_pStateLog->GetInterface(DUI_CTR_RICHEDIT)) : nullptr;
  if (edit) edit->AppendText((L"\r\n" + text).GetString());
}

void CFwSwitchMain::ShowLine(int level, const CStringW& text) {
  CAppLog::GetInstance()->WriteW(level, text.GetString());
  // The text is captured by value, so the task does not depend on the caller's string still
  // existing when it runs.
  RunOnUi([this, text] { AppendStateLine(text); });
}

void CFwSwitchMain::ScrollStateLogToEnd() {
  auto* edit = m_pStateLog ? static_cast<DuiLib::CRichEditUI*>(m_pStateLog->GetInterface(DUI_CTR_RICHEDIT)) : nullptr;
  if (edit) edit->EndDown();
}

void CFwSwitchMain::EnableControl(CControlUI* control, bool enable) {
  if (control) control->SetEnabled(enable);
}

void CFwSwitchMain::EnableNamed(const wchar_t* name, bool enable) { EnableControl(FindControl(name), enable); }

void CFwSwitchMain::EnableUpdateButtons(bool enable) {
  EnableControl(m_pUpdateButton, enable);
  EnableControl(m_pSwitchModeButton, enable);
}

// Remembers the state even when no skin is bound. The notification carries page 301 and 0 for
// locked or 1 for unlocked, the reverse of the lock argument; its last argument queues it instead
// of handling it inside this call.
void CFwSwitchMain::LockTabs(bool lock) {
  m_bTabsLocked = lock;
  DuiLib::CPaintManagerUI* pm = PaintManager();
  if (pm && Container()) pm->SendNotify(Container(), L"OnlyFwSwitchMainpageShow", 301, lock ? 0 : 1, true);
}

// Timers hang on the page's container and come back through Notify as timer events with this id.
// Without a bound skin no timer starts, and no event will follow.
void CFwSwitchMain::StartPageTimer(UINT id, UINT ms) {
  if (DuiLib::CPaintManagerUI* pm = PaintManager(); pm && Container()) pm->SetTimer(Container(), id, ms);
}

void CFwSwitchMain::StopPageTimer(UINT id) {
  if (DuiLib::CPaintManagerUI* pm = PaintManager(); pm && Container()) pm->KillTimer(Container(), id);
}

// Blocks its caller until the box is answered.
void CFwSwitchMain::ShowBox(const CStringW& text) { AfxMessageBox(text.GetString(), MB_OK); }

void CFwSwitchMain::ShowSucceedCount() {
  CStringW text;
  text.Format(L"%d times", g_nSucceedCount.load());
  if (m_pCurTimesLabel) m_pCurTimesLabel->SetText(text.GetString());
}

// Empty when nothing is selected, whatever text the combo may still show; SetMode relies on this
// to refuse an action without a choice.
CStringW CFwSwitchMain::ComboText() const {
  auto* combo = m_pChoiceTypeCombo ? static_cast<DuiLib::CComboUI*>(m_pChoiceTypeCombo->GetInterface(DUI_CTR_COMBO))
                                   : nullptr;
  if (!combo || combo->GetCurSel() < 0) return CStringW();
  return CStringW(combo->GetText().GetData());
}
