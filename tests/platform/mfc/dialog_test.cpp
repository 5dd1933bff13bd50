// The modal host dialog on the headless display: a dialog built from a
// registered template, its message map (paint, a private message that shows
// a message box, the OK command that does nothing), PreTranslateMessage
// forwarding keys to a child window while Esc and Enter never end the
// dialog, and the close that ends the modal loop.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "mfc/afx.h"
#include "support/host_root.h"
#include "win32/display.h"

namespace {

const bool kHeadless = win32::display::UseHeadless();

CWinApp g_app(L"Orvessa");

constexpr UINT kTemplate = 102;
constexpr UINT UM_MODAL_MESSAGE_BOX = 0x21E6;

void RegisterHostTemplate() {
  mfc::DialogTemplate t;
  t.style = WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_FIXEDSYS;
  t.exStyle = WS_EX_APPWINDOW;
  t.cx = 320;
  t.cy = 200;
  t.fontName = L"MS Shell Dlg";
  t.fontPoints = 9;
  t.controls = {{IDOK, L"Button", L"OK", WS_TABSTOP | WS_VISIBLE | BS_DEFPUSHBUTTON, 209, 179, 50, 14},
                {IDCANCEL, L"Button", L"Cancel", WS_TABSTOP | WS_VISIBLE, 263, 179, 50, 14}};
  mfc::RegisterDialogTemplate(kTemplate, t);
}

// The child standing in for the UI kit's window: records what reaches it.
struct ChildLog {
  std::vector<UINT> dispatched;  // messages its window procedure got
  std::wstring typed;
};
ChildLog g_child;

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_LBUTTONDOWN) g_child.dispatched.push_back(msg);
  if (msg == WM_CHAR) g_child.typed += static_cast<wchar_t>(wParam);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class HostDialog : public CDialogEx {
 public:
  HostDialog() : CDialogEx(kTemplate) {}

  HWND child = nullptr;
  std::vector<std::pair<UINT, WPARAM>> forwarded;  // what PreTranslateMessage handed to the child's handler
  int paints = 0;
  int okCommands = 0;
  int step = 0;
  RECT sizeAfterInit{};
  std::vector<std::wstring> boxesShown;

 protected:
  BOOL OnInitDialog() override {
    CDialogEx::OnInitDialog();
    ModifyStyle(0, WS_MINIMIZEBOX);
    SetWindowPos(nullptr, 0, 0, 1620, 950, SWP_NOZORDER);
    static const bool registered = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof(wc);
      wc.lpfnWndProc = ChildProc;
      wc.lpszClassName = L"KitWindow";
      return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    child = CreateWindowExW(0, L"KitWindow", L"DUIWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                            0, 1620, 950, m_hWnd, nullptr, nullptr, nullptr);
    // The child lies above the template's buttons (Z order top), so clicks reach it.
    ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::GetWindowRect(m_hWnd, &sizeAfterInit);
    SetTimer(1, 10, nullptr);
    return TRUE;
  }

  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_CHAR) forwarded.emplace_back(WM_CHAR, msg->wParam);
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_LEFT || msg->wParam == VK_F4))
      forwarded.emplace_back(WM_KEYDOWN, msg->wParam);
    return CDialogEx::PreTranslateMessage(msg);
  }

  afx_msg void OnPaint() {
    ++paints;
    CDialogEx::OnPaint();
  }
  afx_msg HCURSOR OnQueryDragIcon() { return nullptr; }
  afx_msg void OnBnClickedOk() { ++okCommands; }
  afx_msg LRESULT OnModalMessageBox(WPARAM wParam, LPARAM) {
    auto* text = reinterpret_cast<CString*>(wParam);
    boxesShown.push_back(text->str());
    AfxMessageBox(*text, MB_OK, 0);
    delete text;
    return 0;
  }
  afx_msg void OnTimer(UINT_PTR) {
    // A script run from the dialog's own loop; input injected in one step
    // is handled before the next tick, as timers come after input.
    using win32::display::InjectKey;
    switch (step++) {
      case 0:
        ::SetFocus(child);
        InjectKey(VK_ESCAPE, true);
        InjectKey(VK_ESCAPE, false);
        InjectKey(VK_RETURN, true);
        InjectKey(VK_RETURN, false);
        InjectKey(VK_LEFT, true);
        InjectKey(VK_LEFT, false);
        win32::display::InjectText(L"ab");
        break;
      case 1:
        PostMessage(UM_MODAL_MESSAGE_BOX, reinterpret_cast<WPARAM>(new CString(L"first box")), 0);
        PostMessage(UM_MODAL_MESSAGE_BOX, reinterpret_cast<WPARAM>(new CString(L"second box")), 0);
        break;
      case 2:
        KillTimer(1);
        PostMessage(WM_CLOSE);
        break;
      default:
        break;
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HostDialog, CDialogEx)
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_TIMER()
ON_BN_CLICKED(IDOK, &HostDialog::OnBnClickedOk)
ON_MESSAGE(UM_MODAL_MESSAGE_BOX, &HostDialog::OnModalMessageBox)
END_MESSAGE_MAP()

std::vector<std::string> JournalLines() {
  std::ifstream in(win32::msgbox::JournalPath());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(HostDialog, RunsModallyUntilClosedAndKeysReachTheChildOnce) {
  testing_support::ScopedHostRoot root;
  RegisterHostTemplate();
  HostDialog dlg;
  g_app.m_pMainWnd = &dlg;
  const UINT_PTR guard = SetTimer(nullptr, 0, 5000, [](HWND, UINT, UINT_PTR, DWORD) {
    PostQuitMessage(99);  // the test's bound: the dialog should have closed long before
  });
  const INT_PTR result = dlg.DoModal();
  KillTimer(nullptr, guard);
  g_app.m_pMainWnd = nullptr;

  EXPECT_EQ(result, IDCANCEL);  // WM_CLOSE is a cancel; Esc and Enter ended nothing
  EXPECT_EQ(dlg.step, 3);
  EXPECT_EQ(dlg.sizeAfterInit.right - dlg.sizeAfterInit.left, 1620);
  EXPECT_EQ(dlg.sizeAfterInit.bottom - dlg.sizeAfterInit.top, 950);
  EXPECT_GE(dlg.paints, 1);
  EXPECT_EQ(dlg.okCommands, 1);  // Enter became IDOK, which does nothing here
  // Forwarded by PreTranslateMessage: Enter, Left, and the two characters.
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_LEFT}, {WM_CHAR, L'a'}, {WM_CHAR, L'b'}};
  EXPECT_EQ(dlg.forwarded, expected);
  // The dialog manager delivered no character and no arrow to the child a
  // second time (it does not ask for them).
  EXPECT_EQ(g_child.typed, L"");
  for (UINT m : g_child.dispatched) EXPECT_NE(m, static_cast<UINT>(WM_CHAR));
  EXPECT_FALSE(IsWindow(dlg.child));
  EXPECT_EQ(dlg.m_hWnd, nullptr);

  // Both boxes, one after the other, with the application's name as caption.
  EXPECT_EQ(dlg.boxesShown, (std::vector<std::wstring>{L"first box", L"second box"}));
  const auto lines = JournalLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Orvessa\tfirst box\tOK\tIDOK");
  EXPECT_EQ(lines[1], "Orvessa\tsecond box\tOK\tIDOK");
}

class EndsAtOnce : public CDialog {
 public:
  EndsAtOnce() : CDialog(kTemplate) {}
  BOOL OnInitDialog() override {
    EndDialog(42);
    return TRUE;
  }
};

class QuitInside : public CDialog {
 public:
  QuitInside() : CDialog(kTemplate) {}
  BOOL OnInitDialog() override {
    PostQuitMessage(7);
    return TRUE;
  }
};

TEST(HostDialog, EndsFromInitDialogOnQuitAndWithoutATemplate) {
  RegisterHostTemplate();
  EndsAtOnce a;
  EXPECT_EQ(a.DoModal(), 42);
  QuitInside q;
  EXPECT_EQ(q.DoModal(), -1);
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // kept for the outer loop
  EXPECT_EQ(m.wParam, 7u);
  CDialog missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
}

}  // namespace
