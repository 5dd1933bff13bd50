// The main window's sizes and animations: the first sizing, the full and
// compact layouts, the layout nudge, the drawer blink and slides, the AT
// console switch and the close sequence that shrinks the window while the
// workers stop.
#include "app/AppLog.h"
#include "controls/CCst_DrawerUI.h"
#include "orvessa/DuiFrameWnd.h"
#include "win32/system_metrics.h"
#include "win32/window.h"

using namespace DuiLib;

namespace {

constexpr int kConnectPanelHeight = 80;
constexpr int kCommonInfoHeight = 130;
constexpr int kDrawerStepPixels = 5;
constexpr int kCloseStepRunning = 10;
constexpr int kCloseStepStopped = 60;
constexpr int kBlinkClearings = 3;

// The network page's controls whose fonts follow the layout.
constexpr const wchar_t* kRatFontControls[] = {
    L"1_2_Register_network_information_edit", L"1_2_Cell_information_edit", L"1_2_CA_information_edit",
    L"1_2_Standard_Locked_Band_edit", L"1_2_Refresh_Interval_ED", L"1_2_Signal_Strength_Lable",
    L"1_2_Signal_StrengthShow_Lable", L"1_2_Register_Status_Lable", L"1_2_Register_StatusShow_Lable",
    L"1_2_Register_StatusShow_Lable_2", L"1_2_RRC_Status_Lable", L"1_2_RRC_StatusShow_Lable",
    L"1_2_Register_network_information_lable", L"1_2_Cell_information_lable", L"1_2_CA_information_lable",
    L"1_2_Standard_Locked Band_lable", L"1_2_Auto_Refresh__LB", L"1_2_Refresh_Interval_LB",
    L"1_2_Refresh_Interval_SEC_LB", L"1_2_Signal_RSSI_LB", L"1_2_Signal_RSSI_Val_LB", L"1_2_Signal_RSCP_LB",
    L"1_2_Signal_RSCP_Val_LB", L"1_2_Signal_RSRQ_LB", L"1_2_Signal_RSRQ_Val_LB", L"1_2_Signal_RSRP_LB",
    L"1_2_Signal_RSRP_Val_LB", L"1_2_Signal_SS_RSRQ_LB", L"1_2_Signal_SS_RSRQ_Val_LB", L"1_2_Signal_SS_RSRP_LB",
    L"1_2_Signal_SS_RSRP_Val_LB", L"1_2_Signal_SS_SINR_LB", L"1_2_Signal_SS_SINR_Val_LB"};

// Lights or unlights the three buttons of a drawer together.
void SetDrawerButtonsHot(CControlUI* control, bool hot) {
  auto* drawer = control ? static_cast<CCst_DrawerUI*>(control->GetInterface(L"Cst_Drawer")) : nullptr;
  if (!drawer) return;
  for (int i = 0; i < 3; ++i) {
    CCst_ButtonUI* button = drawer->Button(i);
    if (!button) continue;
    if (hot)
      button->SetHot();
    else
      button->ClearHot();
  }
}

}  // namespace

void CDuiFrameWnd::SetRootTimer(UINT id, UINT elapse) {
  if (CControlUI* root = m_pm.GetRoot()) m_pm.SetTimer(root, id, elapse);
}

void CDuiFrameWnd::KillRootTimer(UINT id) {
  if (CControlUI* root = m_pm.GetRoot()) m_pm.KillTimer(root, id);
}

void CDuiFrameWnd::ResizeWindowAndHost(int width, int height) {
  constexpr UINT kFlags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, kFlags);
  if (const HWND host = HostDialog()) ::SetWindowPos(host, nullptr, 0, 0, width, height, kFlags);
}

void CDuiFrameWnd::CenterHost() {
  const HWND host = HostDialog();
  if (!host) return;
  RECT rc{};
  ::GetWindowRect(host, &rc);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - (rc.right - rc.left)) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - (rc.bottom - rc.top)) / 2;
  ::SetWindowPos(host, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDuiFrameWnd::MaximiseHost(bool maximise) {
  if (CControlUI* c = m_pm.FindControl(L"restorebtn")) c->SetVisible(maximise);
  if (CControlUI* c = m_pm.FindControl(L"maxbtn")) c->SetVisible(!maximise);
  const HWND host = HostDialog();
  if (!host) return;
  if (!maximise) {
    ::MoveWindow(host, m_rcRestore.left, m_rcRestore.top, m_rcRestore.right - m_rcRestore.left,
                 m_rcRestore.bottom - m_rcRestore.top, TRUE);
    return;
  }
  ::GetWindowRect(host, &m_rcRestore);
  // The work area need not start at the screen's corner (a panel on the
  // left or at the top): the window takes exactly its rectangle.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ::MoveWindow(host, work.left, work.top, work.right - work.left, work.bottom - work.top, TRUE);
}

void CDuiFrameWnd::FirstSizing() {
  KillRootTimer(kFirstSizingTimer);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  m_nWorkAreaWidth = work.right - work.left;
  m_nWorkAreaHeight = work.bottom - work.top;
  ResizeWindowAndHost(m_nWorkAreaWidth, m_nWorkAreaHeight);
  CenterHost();
  SetRootTimer(kLayoutNudgeTimer, 30);
  if (GetSystemMetrics(SM_CXSCREEN) >= 1900) {
    int leaveCompact = 1;  // the full layout; g_bCompactLayout stays as it is
    ToggleCompactLayout(leaveCompact);
  } else {
    ToggleCompactLayout(g_bCompactLayout);  // as a click on "adj"
    SetRootTimer(kLayoutNudgeTimer, 30);
  }
}

void CDuiFrameWnd::ToggleCompactLayout(int& compact) {
  // Both layouts lay the main container out in the window, whatever its
  // size (the window's own, compact, maximised or a size the user gave):
  // a container fixed larger than the window would cut its right-hand
  // column and leave a band below it once the window grows.
  if (CControlUI* main = m_pm.FindControl(L"0_1_Main_CO")) {
    main->SetFixedHeight(0);
    main->SetFixedWidth(0);
  }
  if (compact == 1) {
    ResizeWindowAndHost(m_nWorkAreaWidth, m_nWorkAreaHeight);
    CenterHost();
    ApplyWideRatLayout(1);
    compact = 0;
  } else {
    ResizeWindowAndHost(m_nCompactWidth, m_nCompactHeight);
    CenterHost();
    ApplyWideRatLayout(0);
    compact = 1;
  }
  // The console may have been dragged: back to its parent's top left.
  if (CControlUI* console = m_pm.FindControl(L"AT_Sender")) {
    console->SetFixedXY(SIZE{0, 0});
    console->NeedParentUpdate();
  }
}

void CDuiFrameWnd::ApplyWideRatLayout(int flag) {
  const wchar_t* font = flag == 1 ? L"17" : L"16";
  for (const wchar_t* name : kRatFontControls)
    if (CControlUI* c = m_pm.FindControl(name)) c->SetAttribute(L"font", font);
}

void CDuiFrameWnd::LayoutNudge() {
  // The main container follows the window in both layouts, so each tick
  // lays it out again as it is: growing its height by a pixel, as a fixed
  // size would be nudged, would make it one pixel high for a tick and show
  // the window empty below the caption.
  if (CControlUI* main = m_pm.FindControl(L"0_1_Main_CO")) main->NeedUpdate();
  if (!m_bNudged) {
    m_bNudged = true;
    return;
  }
  KillRootTimer(kLayoutNudgeTimer);
  m_bNudged = false;
  SetRootTimer(kDrawerBlinkTimer, 200);
}

void CDuiFrameWnd::DrawerBlink() {
  ++m_nBlinkCount;
  const bool hot = m_nBlinkCount % 2 == 1;
  for (const wchar_t* name : {L"0_1_Connect_Panel_drawer", L"Common_Info_Co_drawer"})
    SetDrawerButtonsHot(m_pm.FindControl(name), hot);
  if (m_nBlinkCount >= 2 * kBlinkClearings) {
    KillRootTimer(kDrawerBlinkTimer);
    m_nBlinkCount = 0;
  }
}

bool CDuiFrameWnd::DrawerGrowStep(const wchar_t* panel, int target, int& counter) {
  CControlUI* c = m_pm.FindControl(panel);
  if (!c) {
    counter = 0;
    return true;
  }
  if (counter == 0) c->SetVisible(true);
  ++counter;
  const int height = c->GetFixedHeight() + kDrawerStepPixels * counter;
  if (height < target) {
    c->SetFixedHeight(height);
    return false;
  }
  counter = 0;
  c->SetFixedHeight(target);
  return true;
}

bool CDuiFrameWnd::DrawerShrinkStep(const wchar_t* panel, int& counter) {
  CControlUI* c = m_pm.FindControl(panel);
  if (!c) {
    counter = 0;
    return true;
  }
  ++counter;
  const int height = c->GetFixedHeight() - kDrawerStepPixels * counter;
  if (height > 0) {
    c->SetFixedHeight(height);
    return false;
  }
  counter = 0;
  c->SetFixedHeight(1);
  c->SetVisible(false);
  return true;
}

void CDuiFrameWnd::DrawerStep(UINT timer) {
  KillRootTimer(timer);
  int& counter = m_drawerCounters[timer - kConnectPanelGrowTimer];
  bool done = true;
  switch (timer) {
    case kConnectPanelGrowTimer:
      done = DrawerGrowStep(L"0_1_Connect_Panel_CO", kConnectPanelHeight, counter);
      break;
    case kConnectPanelShrinkTimer:
      done = DrawerShrinkStep(L"0_1_Connect_Panel_CO", counter);
      break;
    case kCommonInfoGrowTimer:
      done = DrawerGrowStep(L"Common_Info_Co", kCommonInfoHeight, counter);
      break;
    case kCommonInfoShrinkTimer:
      done = DrawerShrinkStep(L"Common_Info_Co", counter);
      break;
    default:
      break;
  }
  if (!done) SetRootTimer(timer, 1);
}

void CDuiFrameWnd::CloseStep(TNotifyUI&, bool& forward) {
  EndAll();
  HWND host = HostDialog();
  if (!host) host = ::GetParent(m_hWnd);
  if (!host) {
    KillRootTimer(kCloseTimer);
    forward = false;
    return;
  }
  ::EnableWindow(host, FALSE);
  const int step = m_stopFlags->AllWorkersStopped() ? kCloseStepStopped : kCloseStepRunning;
  RECT rc{};
  ::GetWindowRect(host, &rc);
  const int height = rc.bottom - rc.top - step;
  if (height > 0) {
    ::SetWindowPos(host, nullptr, 0, 0, rc.right - rc.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    forward = true;
    return;
  }
  KillRootTimer(kCloseTimer);
  forward = false;
  ::SendMessageW(host, WM_CLOSE, 0, 0);
}

void CDuiFrameWnd::OnAtSenderShow(TNotifyUI& msg) {
  CControlUI* console = m_pm.FindControl(L"AT_Sender");
  if (!console || !msg.pSender) return;
  auto* option = static_cast<COptionUI*>(msg.pSender->GetInterface(DUI_CTR_OPTION));
  if (option && option->IsSelected()) {
    console->SetVisible(false);
    return;
  }
  console->SetVisible(true);
  console->SetFocus();
}
