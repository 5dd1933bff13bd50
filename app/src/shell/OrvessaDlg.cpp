#include "orvessa/OrvessaDlg.h"

#include <memory>

#include "app/AppMessages.h"
#include "duilib/UIlib.h"
#include "orvessa/ProductVersion.h"
#include "win32/input.h"
#include "win32/system_metrics.h"

BEGIN_MESSAGE_MAP(COrvessaDlg, CDialogEx)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_DEVICECHANGE()
ON_WM_SYSCOMMAND()
ON_WM_SIZE()
ON_MESSAGE(WM_GETMINMAXINFO, &COrvessaDlg::OnGetMinMaxInfo)
ON_BN_CLICKED(IDOK, &COrvessaDlg::OnOkCommand)
ON_MESSAGE(UM_MODAL_MESSAGE_BOX, &COrvessaDlg::OnModalMessageBox)
END_MESSAGE_MAP()

COrvessaDlg::COrvessaDlg(CWnd* parent) : CDialogEx(IDD, parent) {}

BOOL COrvessaDlg::OnInitDialog() {
  CDialogEx::OnInitDialog();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  ModifyStyle(0, WS_MINIMIZEBOX);
  SetWindowPos(nullptr, 0, 0, 1620, 950, SWP_NOZORDER);

  DuiLib::CPaintManagerUI::SetInstance(AfxGetInstanceHandle());
  DuiLib::CPaintManagerUI::SetResourcePath(DuiLib::CPaintManagerUI::GetInstancePath());
  m_duiFrame.Create(m_hWnd, L"DUIWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 200, 600);
  // The main window lies above the template's buttons, so clicks reach it.
  if (m_duiFrame.GetHWND()) ::SetWindowPos(m_duiFrame.GetHWND(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_duiFrame.SetHostDialog(m_hWnd);
  // The dialog is the window that the desktop lists: it carries the main
  // window's title, which the window manager shows as the window's name.
  ::SetWindowTextW(m_hWnd, MainWindowTitle().GetString());
  m_closeSignals = std::make_unique<CCloseSignals>(m_hWnd);
  return TRUE;
}

void COrvessaDlg::OnPaint() {
  if (!IsIconic()) {
    CDialogEx::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  CRect rc;
  GetClientRect(&rc);
  dc.DrawIcon((rc.Width() - cx + 1) / 2, (rc.Height() - cy + 1) / 2, m_hIcon);
}

HCURSOR COrvessaDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

BOOL COrvessaDlg::OnDeviceChange(UINT, DWORD_PTR) { return TRUE; }

void COrvessaDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // The window manager's close (and a close asked for by a signal) runs the
  // main window's close sequence, as its close button does; the dialog then
  // ends when that sequence closes it.
  if ((id & 0xFFF0) == SC_CLOSE && m_duiFrame.GetHWND()) {
    m_duiFrame.RequestClose();
    return;
  }
  CDialogEx::OnSysCommand(id, lParam);
}

void COrvessaDlg::OnSize(UINT type, int cx, int cy) {
  CDialogEx::OnSize(type, cx, cy);
  // The main window covers the whole client area, however the dialog was
  // sized (by the main window itself, the window manager or another program).
  if (type == SIZE_MINIMIZED || !m_duiFrame.GetHWND()) return;
  RECT rc{};
  ::GetWindowRect(m_duiFrame.GetHWND(), &rc);
  if (rc.right - rc.left != cx || rc.bottom - rc.top != cy)
    ::SetWindowPos(m_duiFrame.GetHWND(), nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT COrvessaDlg::OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam) {
  // The skin's sizes bound the dialog that carries it.
  if (m_duiFrame.GetHWND()) return ::SendMessageW(m_duiFrame.GetHWND(), WM_GETMINMAXINFO, wParam, lParam);
  return Default();
}

LRESULT COrvessaDlg::OnModalMessageBox(WPARAM wParam, LPARAM) {
  std::unique_ptr<CStringW> text(reinterpret_cast<CStringW*>(wParam));
  if (text) AfxMessageBox(text->GetString(), MB_OK, 0);
  return 0;
}

BOOL COrvessaDlg::PreTranslateMessage(MSG* msg) {
  // Keys and characters reach the kit window's focused control by one path:
  // what is passed on here and was addressed to the kit window itself ends
  // here, so it is not delivered a second time.
  const bool toKitWindow = msg->hwnd && msg->hwnd == m_duiFrame.GetHWND();
  switch (msg->message) {
    case WM_CHAR:
      m_duiFrame.HandleMessage(msg->message, msg->wParam, msg->lParam);
      if (toKitWindow) return TRUE;
      break;
    case WM_KEYDOWN:
      switch (msg->wParam) {
        case VK_ESCAPE:
          return TRUE;
        case VK_RETURN:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case VK_F4:
          m_duiFrame.HandleMessage(WM_KEYDOWN, msg->wParam, msg->lParam);
          if (toKitWindow) return TRUE;
          break;
        default:
          break;
      }
      break;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
      m_duiFrame.HandleMessage(msg->message, msg->wParam, msg->lParam);
      if (toKitWindow) return TRUE;
      break;
    case WM_SYSKEYDOWN:
      if (msg->wParam == VK_F4 &&
          m_duiFrame.HandleMessage(msg->message, msg->wParam, msg->lParam) == CDuiFrameWnd::kAltF4Handled)
        return TRUE;
      break;
    default:
      break;
  }
  return CDialogEx::PreTranslateMessage(msg);
}
