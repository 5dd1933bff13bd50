// The application object, its message pump and the Afx functions.
#include "mfc/cwinapp.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "mfc/shell_manager.h"
#include "pretranslate.h"
#include "win32/threads.h"

namespace {

// Set by the first CWinApp constructed and cleared by that object's destructor, so the Afx
// functions below must cope with null.
CWinApp* g_app = nullptr;

// Follows the link Linux keeps to the running program and drops folder and extension:
// /opt/demo/tool.bin gives "tool".
std::wstring ExecutableStem() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::wstring(L"Application") : exe.stem().wstring();
}

}  // namespace

namespace mfc::detail {

BOOL WalkPreTranslateTree(MSG* msg) {
  for (HWND h = msg->hwnd; h;) {
    // Looks only at bound objects, so the walk makes no wrappers for windows that have none.
    if (CWnd* w = CWnd::FromHandlePermanent(h)) {
      if (w->PreTranslateMessage(msg)) return TRUE;
    }
    // For a top-level window GetParent can return the owner. Stopping at the first window without
    // WS_CHILD keeps the message from reaching the owner's object.
    if (!(::GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
    h = ::GetParent(h);
  }
  return FALSE;
}

}  // namespace mfc::detail

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
  if (!msg || !msg->hwnd) return FALSE;  // thread messages are the thread's own business
  return mfc::detail::WalkPreTranslateTree(msg);
}

BOOL CWinThread::PumpMessage() {
  MSG msg{};
  // GetMessageW gives 0 for WM_QUIT, whose wParam becomes the exit code, and -1 on an error. Both
  // end the loop in Run.
  const BOOL r = ::GetMessageW(&msg, nullptr, 0, 0);
  if (r <= 0) {
    exitCode_ = r == 0 ? static_cast<int>(msg.wParam) : -1;
    return FALSE;
  }
  // A message that was taken here is neither translated nor dispatched, so its window procedure
  // does not see it.
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return TRUE;
}

int CWinThread::Run() {
  while (PumpMessage()) {
  }
  return ExitInstance();
}

int CWinThread::ExitInstance() { return exitCode_; }

CWinApp::CWinApp(LPCWSTR appName) {
  if (g_app) std::fprintf(stderr, "application: a second CWinApp object; the first stays the application\n");
  else g_app = this;
  // Must be set before appName_, which falls back to it when appName is null. The public pointers
  // aim into these two member strings and do not own the text.
  exeName_ = ExecutableStem();
  appName_ = appName ? appName : exeName_;
  m_pszAppName = appName_.c_str();
  m_pszExeName = exeName_.c_str();
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

void CWinApp::SetRegistryKey(LPCWSTR key) {
  registryKey_ = key ? key : L"";
  // Assigning can move the characters, so the public pointer is taken again each time;
  // SetCommandLine does the same.
  m_pszRegistryKey = registryKey_.c_str();
}

void CWinApp::SetCommandLine(const std::wstring& commandLine) {
  commandLine_ = commandLine;
  m_lpCmdLine = commandLine_.data();
}

HICON CWinApp::LoadIcon(UINT id) const { return ::LoadIconW(m_hInstance, MAKEINTRESOURCEW(id)); }
HICON CWinApp::LoadIcon(LPCWSTR name) const { return ::LoadIconW(m_hInstance, name); }
HICON CWinApp::LoadStandardIcon(LPCWSTR name) const { return ::LoadIconW(nullptr, name); }
HCURSOR CWinApp::LoadStandardCursor(LPCWSTR name) const { return ::LoadCursorW(nullptr, name); }

CWinApp* AfxGetApp() { return g_app; }
CWinThread* AfxGetThread() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }
HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }
LPCWSTR AfxGetAppName() { return g_app ? g_app->m_pszAppName : L""; }

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  // The main window owns the box only while it exists; otherwise the box has no owner.
  HWND owner = main && main->m_hWnd && ::IsWindow(main->m_hWnd) ? main->m_hWnd : nullptr;
  return ::MessageBoxW(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT helpId) {
  const CStringW wide(text);
  return AfxMessageBox(wide.GetString(), type, helpId);
}

void AfxEnableControlContainer(void*) {}
void ControlBarCleanUp() {}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    std::fprintf(stderr, "application: there is no CWinApp object\n");
    return 1;
  }
  std::wstring cmd;
  // Starts at 1 to leave out the program's own name.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) cmd += L' ';
    cmd += CStringW(argv[i]).str();
  }
  // These fields are filled before InitInstance runs, since an override may read them.
  app->SetCommandLine(cmd);
  app->m_hInstance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x00400000));
  app->m_nThreadID = GetCurrentThreadId();
  // A FALSE from InitInstance skips the message loop, but ExitInstance still runs and supplies the
  // exit code.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}

IMPLEMENT_DYNAMIC(CMFCVisualManager, CObject)
IMPLEMENT_DYNAMIC(CMFCVisualManagerWindows, CMFCVisualManager)

namespace {
const CRuntimeClass* g_visualManager = nullptr;
}

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* managerClass) { g_visualManager = managerClass; }
const CRuntimeClass* CMFCVisualManager::GetDefaultManager() { return g_visualManager; }
