// CDuiFrameWnd: construction, the control factory, the start-up sequence and
// the window messages, the workers' shutdown among them.
#include "orvessa/DuiFrameWnd.h"

#include <memory>

#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "app/AtResultDispatcher.h"
#include "app/ComThread_Process.h"
#include "app/UserMessage.h"
#include "controls/QV_AT_Sender.h"
#include "orvessa/ControlFactory.h"
#include "orvessa/PageStartup.h"
#include "orvessa/PageTable.h"
#include "orvessa/ProductVersion.h"
#include "win32/input.h"
#include "win32/systime.h"
#include "win32/threads.h"
#include "win32/window.h"

using namespace DuiLib;

int g_bCompactLayout = 0;
// Looked up on the first console reply and kept; the destructor clears it so that no pointer into
// a closed window remains.
CControlUI* g_pAtSender = nullptr;

namespace {

// The window that shows the texts of ShowUserMessage.
std::atomic<CDuiFrameWnd*> g_messageWindow{nullptr};

// A text for the user, from any thread: raised as "Modal_Mes_Box_T", which
// hands it to the host dialog to show on the UI thread.
void ShowThroughHostDialog(const CStringW& text) {
  CDuiFrameWnd* const window = g_messageWindow.load();
  CControlUI* const root = window ? window->GetPaintManager()->GetRoot() : nullptr;
  if (!root) return;  // no window yet or any more: the program log has the text
  // The heap copy travels as a bare WPARAM, so whoever takes the message has to delete it;
  // DrainLeftovers does so for boxes still queued at shutdown.
  window->GetPaintManager()->SendNotify(root, L"Modal_Mes_Box_T", reinterpret_cast<WPARAM>(new CStringW(text)), 0,
                                        false);
}

}  // namespace

// Fills the page-to-option and option-to-page maps from kPages, skipping pages without an option,
// then adds the module information and GNSS tabs by hand. Both maps must be changed together, or
// the two directions disagree.
CDuiFrameWnd::CDuiFrameWnd()
    : m_stopFlags(ComThread_Process::GetInstance()->StopFlags()), m_pPageSink(CPageSwitchboard::GetInstance()) {
  for (const PageInfo& page : kPages) {
    if (!page.option) continue;
    m_pageToOption[page.pageId] = page.option;
    m_optionToPage[page.option] = page.pageId;
  }
  m_pageToOption[page_ids::kModuleInfoTab] = L"opt_ModuleInfo";
  m_optionToPage[L"opt_ModuleInfo"] = page_ids::kModuleInfoTab;
  m_pageToOption[page_ids::kGnssTab] = L"opt_GNSS";
  m_optionToPage[L"opt_GNSS"] = page_ids::kGnssTab;

  CAppLog::GetInstance()->EnableFile();
  CControlFactory::GetInstance()->RegistControl(L"QV_Chart", &CControlUI::CreateControl);
  // The window is published before the handler that reads it; the destructor takes them back in
  // the opposite order.
  g_messageWindow.store(this);
  SetUserMessageHandler(&ShowThroughHostDialog);
}

CDuiFrameWnd::~CDuiFrameWnd() {
  // Another window may have taken over the slot, and its handler must then stay.
  if (g_messageWindow.load() == this) {
    SetUserMessageHandler(nullptr);
    g_messageWindow.store(nullptr);
  }
  ReleasePages();
  CAtResultDispatcher::GetInstance()->SetOwnerWindow(nullptr);
  g_pAtSender = nullptr;
}

CControlUI* CDuiFrameWnd::CreateControl(LPCTSTR pstrClass) { return CreateWorkbenchControl(pstrClass); }

// The order of the start-up matters: combo and button are looked up first because RefreshPortList
// and AutoConnect use them, and the workers are started before the first connection is tried.
void CDuiFrameWnd::InitWindow() {
  if (CControlUI* log = m_pm.FindControl(L"Open_Log")) log->SetVisible(false);
  if (CControlUI* title = m_pm.FindControl(L"Instance_Name_LB")) title->SetText(MainWindowTitle().GetString());

  CControlUI* combo = m_pm.FindControl(L"0_1_ConnectMode_CB");
  m_pConnectCombo = combo ? static_cast<CComboUI*>(combo->GetInterface(DUI_CTR_COMBO)) : nullptr;
  m_pConnectButton = m_pm.FindControl(L"0_1_Connect_BT");
  m_nConnectedPort = -1;

  ComThread_Process* engine = ComThread_Process::GetInstance();
  CAppLog* log = CAppLog::GetInstance();
  log->WriteA(3, "Start to check PCIE mode and nmea port...");
  // The debug port is switched before StartThreads is called, so the workers start after the
  // change.
  if (engine->NeedGnssDebugPort()) {
    log->WriteA(3, "It's PCIE mode and need to operate nmea port");
    engine->SwitchGnssDebugPort(1);
  }
  engine->StartThreads(m_hWnd);
  CAtResultDispatcher::GetInstance()->SetOwnerWindow(m_hWnd);

  RefreshPortList();
  AutoConnect();

  CreatePages(&m_pm);

  int filled = 0;
  // The order fixes the cache positions, with 203 ahead of 201: these 19 ids take slots 0 to 18
  // and opt_FwSwitch takes 19, so the array needs at least 20 slots.
  for (int pageId : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 115, 200, 203, 201, 202})
    m_optionCache[filled++] = m_pm.FindControl(m_pageToOption[pageId].c_str());
  m_optionCache[filled] = m_pm.FindControl(L"opt_FwSwitch");

  SelectTopTab(L"opt_ModuleInfo");
  for (const wchar_t* name : {L"opt_ModuleInfo", L"opt_ModuleInfo_OTA"}) {
    if (CControlUI* c = m_pm.FindControl(name))
      if (auto* option = static_cast<COptionUI*>(c->GetInterface(DUI_CTR_OPTION))) option->Selected(true, false);
  }
  SelectSubPage(L"opt_ModuleInfo_OTA", false);
  SetRootTimer(kFirstSizingTimer, 30);
}

LRESULT CDuiFrameWnd::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
  bHandled = FALSE;
  return 0;
}

// Messages that leave the switch by break still reach the base class, including those also sent on
// to the host dialog; the two custom messages and Alt+F4 return here.
LRESULT CDuiFrameWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_DESTROY:
      // The window handle still exists during WM_DESTROY, and DrainLeftovers needs it to take out
      // the messages queued for this window.
      StopWorkers();
      break;
    case WM_NCHITTEST:
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
      if (const HWND host = HostDialog()) ::SendMessageW(host, uMsg, wParam, lParam);
      break;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4) {
        RequestClose();
        return kAltF4Handled;
      }
      NavigateByKey(static_cast<UINT>(wParam));
      break;
    case WM_KEYDOWN:
      NavigateByKey(static_cast<UINT>(wParam));
      break;
    case UM_TRANSPORT_LOST:
      OnTransportLost(wParam);
      return 0;
    case UM_AT_CONSOLE_REPLY:
      OnAtConsoleReply(wParam);
      return 0;
    default:
      break;
  }
  return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CDuiFrameWnd::RequestClose() {
  // Queues a click on the close button, so Alt+F4 closes by the same route as the mouse.
  if (CControlUI* close = m_pm.FindControl(L"closebtn")) m_pm.SendNotify(close, DUI_MSGTYPE_CLICK, 0, 0, true);
}

void CDuiFrameWnd::OnTransportLost(WPARAM which) {
  if (which != kTransportLostAtPort && which != kTransportLostMbim) return;  // the GNSS port changes nothing here
  // Disconnecting comes first because it reads the combo's text to recognise a META entry, and
  // rebuilding the list may drop that entry.
  OnConnectButton(0);
  RefreshPortList();
}

void CDuiFrameWnd::OnAtConsoleReply(WPARAM item) {
  // Takes ownership of the posted item, which is then freed on every way out, also when no console
  // is found.
  std::unique_ptr<CAtRequestItem> reply(reinterpret_cast<CAtRequestItem*>(item));
  if (!reply) return;
  if (!g_pAtSender) g_pAtSender = m_pm.FindControl(L"AT_Sender");
  if (auto* console = g_pAtSender ? static_cast<QV_AT_Sender*>(g_pAtSender->GetInterface(L"QV_AT_Sender")) : nullptr)
    console->ShowResponse(reply->m_strResponse.GetString());
}

void CDuiFrameWnd::EndAll() {
  // Raising the words a second time would mark workers that have already stopped as running again.
  if (m_stopFlags->words[ThreadStopFlags::kStopRequest].load() == 1) return;
  CAppLog::GetInstance()->WriteA(3, "EndALL()");
  for (auto& word : m_stopFlags->words) word.exchange(1);
}

// Asks the workers to stop and polls their words until all are done or kWorkerStopBound has
// passed, then drains what is left. The flag makes a later call return at once.
void CDuiFrameWnd::StopWorkers() {
  if (m_bWorkersStopped) return;
  m_bWorkersStopped = true;
  ComThread_Process* engine = ComThread_Process::GetInstance();
  CAppLog* log = CAppLog::GetInstance();

  engine->WriteCommand(engine->GnssPort(), L"at+gtgpspower=0\n");  // nothing is written to a closed port
  // Leaves the command a second to go out before the port is closed.
  Sleep(1000);
  engine->GnssPort().ClosePort();
  engine->GnssPortQueue().Clear();
  engine->NmeaQueue().Clear();
  EndAll();

  DWORD start = GetTickCount();
  for (;;) {
    const DWORD now = GetTickCount();
    // The span then starts over: start 4294967000 and now 100 give start 100 and 0 ms elapsed, so
    // the total wait can exceed the bound.
    if (now < start) start = now;  // the counter wrapped
    if (now - start > kWorkerStopBound) {
      // Threads stop cooperatively: one that has not stopped by now is left
      // to the end of the process, which follows the window's close.
      CStringA running;
      // A word other than 0 marks a worker that is still running; with words 2 and 5 set the list
      // reads " T2 T5".
      for (int i = 1; i < ThreadStopFlags::kWords; ++i)
        if (m_stopFlags->words[i].load() != 0) running.AppendFormat(" T%d", i);
      log->WriteA(1, (CStringA("Not ALL Thread close: left to process exit:") + running).GetString());
      break;
    }
    CStringA line;
    line.Format("Check if is all thread close, [%d], [%d], [%d], [%d], [%d], [%d],", m_stopFlags->words[1].load(),
                m_stopFlags->words[2].load(), m_stopFlags->words[3].load(), m_stopFlags->words[4].load(),
                m_stopFlags->words[5].load(), m_stopFlags->words[6].load());
    log->WriteA(3, line.GetString());
    if (m_stopFlags->AllWorkersStopped()) {
      log->WriteA(3, "ALL Thread close!");
      break;
    }
    Sleep(15);
  }
  DrainLeftovers();
}

// Messages still queued for a window vanish when it is destroyed, and the objects their WPARAM
// points to would leak.
void CDuiFrameWnd::DrainLeftovers() {
  // Payloads and console replies still on their way to this window belong to
  // it: deliver what was queued so that each is freed by its receiver.
  m_pm.DrainAsyncNotify();
  MSG msg;
  while (::PeekMessageW(&msg, m_hWnd, UM_AT_CONSOLE_REPLY, UM_AT_CONSOLE_REPLY, PM_REMOVE))
    delete reinterpret_cast<CAtRequestItem*>(msg.wParam);
  // Boxes asked for while the program closes are not shown any more (the
  // program log has their texts).
  if (const HWND host = HostDialog())
    while (::PeekMessageW(&msg, host, UM_MODAL_MESSAGE_BOX, UM_MODAL_MESSAGE_BOX, PM_REMOVE))
      delete reinterpret_cast<CStringW*>(msg.wParam);
}
