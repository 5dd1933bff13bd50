// The application object run by the program's main: InitInstance in the
// order the program uses it, the result of a run that ends in InitInstance
// or in the message pump, command routing from a dialog to the
// application's message map, and AfxMessageBox's caption and answers.
#include <gtest/gtest.h>

#include <fstream>

#include "mfc/afx.h"
#include "support/host_root.h"
#include "win32/display.h"

namespace {

const bool kHeadless = win32::display::UseHeadless();

constexpr UINT kTemplate = 102;

class SelfClosingDialog : public CDialogEx {
 public:
  SelfClosingDialog() : CDialogEx(kTemplate) {}
  BOOL OnInitDialog() override {
    CDialogEx::OnInitDialog();
    SendMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);  // not the dialog's: goes on to the application
    PostMessage(WM_CLOSE);
    return TRUE;
  }
};

class TestApp : public CWinApp {
 public:
  TestApp() { m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART; }
  bool runPump = false;
  INT_PTR dialogResult = 0;
  int helpCalls = 0;

  BOOL InitInstance() override {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    auto* shell = new CShellManager;
    CMFCVisualManager::SetDefaultManager(RUNTIME_CLASS(CMFCVisualManagerWindows));
    SetRegistryKey(L"\u5e94\u7528\u7a0b\u5e8f");
    SelfClosingDialog dlg;
    m_pMainWnd = &dlg;
    dialogResult = dlg.DoModal();
    m_pMainWnd = nullptr;
    delete shell;
    if (runPump) PostQuitMessage(5);
    return runPump ? TRUE : FALSE;
  }
  afx_msg void OnHelpCommand() { ++helpCalls; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
ON_COMMAND(ID_HELP, &TestApp::OnHelpCommand)
END_MESSAGE_MAP()

TestApp theApp;

void RegisterTemplate() {
  mfc::DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_FIXEDSYS;
  t.exStyle = WS_EX_APPWINDOW;
  t.cx = 320;
  t.cy = 200;
  mfc::RegisterDialogTemplate(kTemplate, t);
}

TEST(Application, MainRunsInitInstanceAndReturnsExitInstancesCode) {
  RegisterTemplate();
  ASSERT_EQ(AfxGetApp(), &theApp);
  char name[] = "orvessa";
  char arg[] = "--flag";
  char* argv[] = {name, arg, nullptr};
  theApp.runPump = false;
  EXPECT_EQ(AfxWinMain(2, argv), 0);
  EXPECT_EQ(theApp.dialogResult, IDCANCEL);
  EXPECT_EQ(theApp.helpCalls, 1);
  EXPECT_STREQ(theApp.m_lpCmdLine, L"--flag");
  EXPECT_STREQ(theApp.m_pszRegistryKey, L"\u5e94\u7528\u7a0b\u5e8f");
  EXPECT_EQ(CMFCVisualManager::GetDefaultManager(), RUNTIME_CLASS(CMFCVisualManagerWindows));
  // InitInstance returning TRUE: the pump runs until WM_QUIT, whose code is the result.
  theApp.runPump = true;
  EXPECT_EQ(AfxWinMain(1, argv), 5);
}

TEST(Application, AfxMessageBoxIsCaptionedWithTheProgramAndAnswersFromTheScript) {
  testing_support::ScopedHostRoot root;
  win32::msgbox::SetScriptedAnswers({IDYES});
  EXPECT_EQ(AfxMessageBox(L"Switch?", MB_YESNO | MB_DEFBUTTON2), IDYES);
  EXPECT_EQ(AfxMessageBox(L"Switch?", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(AfxMessageBox("narrow \xE2\x9C\x93", MB_OKCANCEL | MB_ICONWARNING), IDOK);
  std::ifstream in(win32::msgbox::JournalPath());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const std::string caption = CStringA(AfxGetAppName()).GetString();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], caption + "\tSwitch?\tYESNO\tIDYES");
  EXPECT_EQ(lines[1], caption + "\tSwitch?\tYESNO\tIDNO");
  EXPECT_EQ(lines[2], caption + "\tnarrow \xE2\x9C\x93\tOKCANCEL\tIDOK");
  EXPECT_FALSE(caption.empty());
}

}  // namespace
