// CDuiFrameWnd: the workbench's one window of the UI kit, the child of the
// host dialog that covers its client area. It loads the skin and creates the
// skin's custom controls, owns the page registry and the page switching,
// starts the command engine's workers, connects to the module, lays out and
// animates the window, routes every notification and private message, and
// runs the close sequence that stops the workers before the program ends.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "app/ThreadStopFlags.h"
#include "duilib/UIlib.h"
#include "mfc/cstring.h"
#include "orvessa/PageSwitchboard.h"

// 1 while the compact layout is in force.
extern int g_bCompactLayout;
// The AT console panel "AT_Sender", looked up on first use.
extern DuiLib::CControlUI* g_pAtSender;
// 1 while the module is connected.
extern std::atomic<int> g_bModemConnected;

class CDuiFrameWnd : public DuiLib::WindowImplBase {
 public:
  // The main window's timers.
  static constexpr UINT kFirstSizingTimer = 999;
  static constexpr UINT kConnectPanelGrowTimer = 40001;
  static constexpr UINT kConnectPanelShrinkTimer = 40002;
  static constexpr UINT kCommonInfoGrowTimer = 40003;
  static constexpr UINT kCommonInfoShrinkTimer = 40004;
  static constexpr UINT kLayoutNudgeTimer = 41100;
  static constexpr UINT kCloseTimer = 41101;
  static constexpr UINT kDrawerBlinkTimer = 41102;
  // Longest wait for the workers in WM_DESTROY.
  static constexpr DWORD kWorkerStopBound = 5500;
  static constexpr int kOptionCacheSize = 50;
  // What HandleMessage returns for Alt+F4, turned into a close-button click.
  static constexpr LRESULT kAltF4Handled = -999;

  CDuiFrameWnd();
  ~CDuiFrameWnd() override;

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
  void InitWindow() override;
  DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  // Starts the close sequence as a click on the close button does (Alt+F4,
  // the window manager's close, a stop signal).
  void RequestClose();

  // The host dialog, set by the dialog once the window exists.
  void SetHostDialog(HWND host) { m_hHostDlg.store(host); }
  HWND HostDialog() const { return m_hHostDlg.load(); }

  // Page switching. Unknown option names give false and change nothing.
  bool SelectSubPage(const wchar_t* option, bool force);
  bool SelectTopTab(const wchar_t* option);
  int CurrentPageId() const { return m_nCurrentPageId.load(); }
  // Where page events go (the switchboard unless replaced, e.g. by a test's
  // recorder).
  void SetPageEventSink(IPageEventSink* sink) { m_pPageSink = sink ? sink : CPageSwitchboard::GetInstance(); }

  // The connection panel.
  void RefreshPortList();
  void AutoConnect();
  // 1 connects, 0 disconnects, any other value follows the button's text.
  void OnConnectButton(int mode);
  void SetConnectedState(bool connected, const CStringW& text);
  int ConnectedPort() const { return m_nConnectedPort; }

  // Switches between the two layouts: `compact` 1 (the compact layout is in
  // force) applies the full layout, 0 the compact one, and `compact` is set
  // to say which one is in force now.
  void ToggleCompactLayout(int& compact);
  void ApplyWideRatLayout(int flag);

  // The engine's stop flags for its workers.
  ThreadStopFlags& StopFlags() { return *m_stopFlags; }

 protected:
  LPCTSTR GetWindowClassName() const override { return L"DUIMainFrame"; }
  DuiLib::CDuiString GetSkinFile() override { return L"//skin//xml//duilib.xml"; }
  DuiLib::CDuiString GetSkinFolder() override { return L""; }

 private:
  // Notifications.
  bool HandleClick(DuiLib::TNotifyUI& msg);
  bool HandleTimer(DuiLib::TNotifyUI& msg);
  void QueueConsoleCommand(DuiLib::TNotifyUI& msg);
  void ForwardToPage(DuiLib::TNotifyUI& msg);
  void PostMessageBox(DuiLib::TNotifyUI& msg);
  void SendPageEvent(int pageId, int kind, void* object);

  // Window messages.
  void OnTransportLost(WPARAM which);
  void OnAtConsoleReply(WPARAM item);
  bool NavigateByKey(UINT key);
  void StopWorkers();
  void DrainLeftovers();

  // Sizing, drawers and the close sequence.
  void FirstSizing();
  void LayoutNudge();
  void DrawerBlink();
  void DrawerStep(UINT timer);
  bool DrawerGrowStep(const wchar_t* panel, int target, int& counter);
  bool DrawerShrinkStep(const wchar_t* panel, int& counter);
  void CloseStep(DuiLib::TNotifyUI& msg, bool& forward);
  void OnAtSenderShow(DuiLib::TNotifyUI& msg);
  void ResizeWindowAndHost(int width, int height);
  void CenterHost();
  void MaximiseHost(bool maximise);
  void SetRootTimer(UINT id, UINT elapse);
  void KillRootTimer(UINT id);
  void EndAll();

  std::atomic<HWND> m_hHostDlg{nullptr};
  std::map<int, std::wstring> m_pageToOption;
  std::map<std::wstring, int> m_optionToPage;
  DuiLib::CControlUI* m_optionCache[kOptionCacheSize] = {};
  // Read by notifications raised on worker threads.
  std::atomic<int> m_nCurrentPageId{-1};
  int m_nWorkAreaWidth = 0;
  int m_nWorkAreaHeight = 0;
  int m_nCompactWidth = 1300;
  int m_nCompactHeight = 700;
  DuiLib::CComboUI* m_pConnectCombo = nullptr;
  int m_nConnectedPort = -1;
  DuiLib::CControlUI* m_pConnectButton = nullptr;
  std::shared_ptr<ThreadStopFlags> m_stopFlags;

  IPageEventSink* m_pPageSink;
  RECT m_rcRestore{0, 0, 0, 0};
  bool m_bNudged = false;
  int m_nBlinkCount = 0;
  int m_drawerCounters[4] = {0, 0, 0, 0};  // timers 40001 to 40004
  bool m_bWorkersStopped = false;
};
