// CDuiFrameWnd::Notify: the routing of every notification of the UI kit. What
// the main window does not take is forwarded to the current page and then to
// the kit's default handling.
#include <memory>

#include "app/AppLog.h"
#include "app/AppMessages.h"
#include "app/ComThread_Process.h"
#include "orvessa/DuiFrameWnd.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/PageTable.h"
#include "win32/shell_execute.h"
#include "win32/threads.h"
#include "win32/window.h"

using namespace DuiLib;

namespace {

void EnableControls(CPaintManagerUI& pm, std::initializer_list<const wchar_t*> names, bool enable) {
  for (const wchar_t* name : names)
    if (CControlUI* c = pm.FindControl(name)) c->SetEnabled(enable);
}

bool SenderIs(const TNotifyUI& msg, const wchar_t* name) { return msg.pSender && msg.pSender->GetName() == name; }

}  // namespace

void CDuiFrameWnd::SendPageEvent(int pageId, int kind, void* object) {
  m_pPageSink->DispatchPageEvent(pageId, kind, object);
}

void CDuiFrameWnd::ForwardToPage(TNotifyUI& msg) {
  SendPageEvent(m_nCurrentPageId.load(), kPageEventNotify, &msg);
  WindowImplBase::Notify(msg);
}

void CDuiFrameWnd::Notify(TNotifyUI& msg) {
  const CDuiString& type = msg.sType;
  if (type == L"pageshow") {
    SendPageEvent(static_cast<int>(msg.wParam), kPageEventPageShow, reinterpret_cast<void*>(msg.lParam));
    return;
  }
  if (type == L"pageshow_nmea") {
    SendPageEvent(static_cast<int>(msg.wParam), kPageEventPageShowNmea, reinterpret_cast<void*>(msg.lParam));
    return;
  }
  if (type == L"Modal_Mes_Box_T") {
    PostMessageBox(msg);
    // Raised on a worker's thread: the pages are the UI thread's, so only a
    // box asked for on the UI thread goes on to the current page.
    if (GetCurrentThreadId() == GetWindowThreadProcessId(m_hWnd, nullptr)) ForwardToPage(msg);
    return;
  }
  if (type == L"CST_DUIMES_SEND_AT") {
    QueueConsoleCommand(msg);
    ForwardToPage(msg);
    return;
  }
  if (type == L"GNSSTableEnable") {
    EnableControls(m_pm, {L"opt_GNSS_Map_Show", L"opt_GNSS_Config"}, msg.lParam == 1);
    return;
  }
  if (type == L"OnlyFwSwitchMainpageShow") {
    EnableControls(m_pm, {L"opt_ModuleInfo", L"opt_GNSS"}, msg.lParam == 1);
    CStringA line;
    line.Format("CDuiFrameWnd::Notify -- lParam[%d]", static_cast<int>(msg.lParam));
    CAppLog::GetInstance()->WriteA(1, line.GetString());
    ForwardToPage(msg);
    return;
  }
  if (type == DUI_MSGTYPE_CLICK) {
    if (!HandleClick(msg)) return;
    ForwardToPage(msg);
    return;
  }
  if (type == L"DrawerOut" || type == L"DrawerBack") {
    const bool out = type == L"DrawerOut";
    if (SenderIs(msg, L"0_1_Connect_Panel_drawer"))
      SetRootTimer(out ? kConnectPanelGrowTimer : kConnectPanelShrinkTimer, 1);
    else if (SenderIs(msg, L"Common_Info_Co_drawer"))
      SetRootTimer(out ? kCommonInfoGrowTimer : kCommonInfoShrinkTimer, 1);
    return;  // from any other sender: dropped
  }
  if ((type == DUI_MSGTYPE_PREDROPDOWN || type == DUI_MSGTYPE_ITEMSELECT) && SenderIs(msg, L"0_1_ConnectMode_CB")) {
    if (type == DUI_MSGTYPE_PREDROPDOWN) {
      if (CControlUI* refresh = m_pm.FindControl(L"0_1_Refresh_BT")) m_pm.SendNotify(refresh, DUI_MSGTYPE_CLICK);
    } else if (m_pConnectButton) {
      m_pm.SendNotify(m_pConnectButton, DUI_MSGTYPE_CLICK, 1, 1, true);
    }
    ForwardToPage(msg);
    return;
  }
  if (type == DUI_MSGTYPE_TIMER) {
    if (HandleTimer(msg)) ForwardToPage(msg);
    return;
  }
  ForwardToPage(msg);
}

// A click: true when it goes on to the current page.
bool CDuiFrameWnd::HandleClick(TNotifyUI& msg) {
  if (!msg.pSender) return true;
  const CDuiString name = msg.pSender->GetName();
  if (SelectSubPage(name.GetData(), false)) return false;
  if (SelectTopTab(name.GetData())) return false;
  if (name == L"AT_Sender_Show") {
    OnAtSenderShow(msg);
    return true;
  }
  if (name == L"Open_Log") {
    ShellExecuteW(nullptr, L"open", L"Orvessa.log", nullptr, nullptr, SW_RESTORE);
    return true;
  }
  if (name == L"minbtn") {
    if (const HWND host = HostDialog()) ::ShowWindow(host, SW_MINIMIZE);
    return false;
  }
  if (name == L"maxbtn" || name == L"restorebtn") {
    MaximiseHost(name == L"maxbtn");
    return false;
  }
  if (name == L"closebtn") {
    ComThread_Process* engine = ComThread_Process::GetInstance();
    if (engine->HasPcieGnssPort()) engine->SwitchGnssDebugPort(0);
    SetRootTimer(kCloseTimer, 1);
    return false;
  }
  if (name == L"adj") {
    ToggleCompactLayout(g_bCompactLayout);
    SetRootTimer(kLayoutNudgeTimer, 30);
    return false;
  }
  if (name == L"0_1_Refresh_BT") {
    RefreshPortList();
    return false;
  }
  if (name == L"0_1_Connect_BT") {
    if (msg.lParam == 1)
      OnConnectButton(msg.wParam == 1 ? 1 : 0);
    else
      OnConnectButton(-1);
    return false;
  }
  return true;
}

// A timer: true when it goes on to the current page.
bool CDuiFrameWnd::HandleTimer(TNotifyUI& msg) {
  const UINT id = static_cast<UINT>(msg.wParam);
  switch (id) {
    case kFirstSizingTimer:
      FirstSizing();
      return false;
    case kConnectPanelGrowTimer:
    case kConnectPanelShrinkTimer:
    case kCommonInfoGrowTimer:
    case kCommonInfoShrinkTimer:
      DrawerStep(id);
      return false;
    case kLayoutNudgeTimer:
      LayoutNudge();
      return true;
    case kDrawerBlinkTimer:
      DrawerBlink();
      return true;
    case kCloseTimer: {
      bool forward = true;
      CloseStep(msg, forward);
      return forward;
    }
    case 40100:
    case 40200:
      SendPageEvent(page_ids::kCommonInfo, kPageEventNotify, &msg);
      return false;
    default:
      return true;
  }
}

void CDuiFrameWnd::QueueConsoleCommand(TNotifyUI& msg) {
  std::unique_ptr<CStringW> typed(reinterpret_cast<CStringW*>(msg.wParam));
  if (!typed) return;
  CAtRequestItem item;
  item.m_nPageId = AT_CONSOLE_PAGE_ID;
  item.m_nCmdIndex = 0;
  item.m_strCommand = *typed;
  CStringW upper = *typed;
  upper.MakeUpper();
  ComThread_Process* engine = ComThread_Process::GetInstance();
  if (upper.Find(L"GPS") >= 0)
    engine->GnssPortQueue().Push(item, 0);
  else
    engine->MainAtQueue().Push(item, 1);
  msg.wParam = 0;  // freed here; the page sees no text
}

void CDuiFrameWnd::PostMessageBox(TNotifyUI& msg) {
  auto* text = reinterpret_cast<CStringW*>(msg.wParam);
  if (!text) return;
  // While the window is being created the dialog has not told it its handle
  // yet; it is the window's parent all the same.
  HWND host = HostDialog();
  if (!host && m_hWnd) host = ::GetParent(m_hWnd);
  if (!host || !::PostMessageW(host, UM_MODAL_MESSAGE_BOX, msg.wParam, msg.lParam)) {
    CAppLog::GetInstance()->WriteW(1, (CStringW(L"No window to show: ") + *text).GetString());
    delete text;
  }
  msg.wParam = 0;  // the dialog owns the text now
}
