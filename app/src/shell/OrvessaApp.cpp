/*
 * Runs the application as one modal dialog: InitInstance prepares the framework, registers the
 * dialog's template, clears old recordings and then stays in DoModal until the dialog ends.
 */
#include "orvessa/OrvessaApp.h"

#include "module_info/CErrorLogFile.h"
#include "orvessa/OrvessaDlg.h"

namespace {
constexpr UINT kAppIcon = 128;
}

BEGIN_MESSAGE_MAP(COrvessaApp, CWinApp)
ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

COrvessaApp::COrvessaApp() { m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART; }

BOOL COrvessaApp::InitInstance() {
  INITCOMMONCONTROLSEX icc{};
  icc.dwSize = 8;
  icc.dwICC = ICC_WIN95_CLASSES;
  InitCommonControlsEx(&icc);
  CWinApp::InitInstance();
  AfxEnableControlContainer();
  auto* shellManager = new CShellManager;
  CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
  SetRegistryKey(L"\u5e94\u7528\u7a0b\u5e8f\u5411\u5bfc\u751f\u6210\u7684\u672c\u5730\u5e94\u7528\u7a0b\u5e8f");

  // Must come before DoModal, since the template is registered at run time under the dialog's IDD.
  RegisterHostDialogTemplate();
  CleanOldRecordingFiles();  // old "*.csv" files of the program folder, before the main window
  {
    COrvessaDlg dlg;
    dlg.SetAppIcon(LoadIcon(kAppIcon));
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
  }
  delete shellManager;
  // FALSE ends the program without entering the main message loop.
  return FALSE;
}
