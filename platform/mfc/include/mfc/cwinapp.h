// The application: the one CWinApp object of the program, whose
// InitInstance the program's main runs (library mfc_main).
#pragma once

#include "mfc/cwnd.h"

constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x01;
constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_ALL_ASPECTS = 0x1F;
constexpr UINT ID_HELP = 0xE146;

class CWinThread : public CCmdTarget {
 public:
  CWnd* m_pMainWnd = nullptr;
  DWORD m_nThreadID = 0;

  virtual BOOL InitInstance() { return TRUE; }
  // Pumps messages until WM_QUIT, then ExitInstance's result.
  virtual int Run();
  virtual int ExitInstance();
  // Offers the message to the windows from its own up to its top-level
  // window, each through PreTranslateMessage; TRUE when one took it.
  virtual BOOL PreTranslateMessage(MSG* msg);
  // One message: false on WM_QUIT.
  BOOL PumpMessage();

 protected:
  int exitCode_ = 0;
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  HINSTANCE m_hInstance = nullptr;
  LPWSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWDEFAULT;
  LPCWSTR m_pszAppName = nullptr;
  LPCWSTR m_pszExeName = nullptr;
  LPCWSTR m_pszRegistryKey = nullptr;
  DWORD m_dwRestartManagerSupportFlags = 0;

  BOOL InitInstance() override;
  int ExitInstance() override;
  // Keeps the key under which the application's settings would live.
  void SetRegistryKey(LPCWSTR key);
  HICON LoadIcon(UINT id) const;
  HICON LoadIcon(LPCWSTR name) const;
  HICON LoadStandardIcon(LPCWSTR name) const;
  HCURSOR LoadStandardCursor(LPCWSTR name) const;

  afx_msg void OnHelp() {}

  // Set by the program's main before InitInstance.
  void SetCommandLine(const std::wstring& commandLine);

  DECLARE_MESSAGE_MAP()

 private:
  std::wstring appName_, exeName_, registryKey_, commandLine_;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
LPCWSTR AfxGetAppName();
// A message box owned by the main window, captioned with the application's
// name.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// OLE control containment and control bars: nothing to do here.
void AfxEnableControlContainer(void* containerManager = nullptr);
void ControlBarCleanUp();
// The program's main: runs the application object (library mfc_main).
int AfxWinMain(int argc, char** argv);
