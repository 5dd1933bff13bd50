// The "Edit" window class and the native overlay of CEditUI on the headless
// display: a superclass of "Edit" sees its own messages and the reflected
// change notices and colour requests; styles and EM_* messages rule typing;
// typed text in an overlay reaches the CEditUI once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "skin_dir.h"
#include "win32/display.h"
#include "win32/messages.h"
#include "win32/window.h"

using namespace DuiLib;

namespace {

// Drives windows on the headless display: Pump runs the message loop until a condition holds or
// the time is up, and doubles as a plain wait when the condition is constantly false. Tests inject
// input, pump until the result shows, and then check it. The host window records the kit's
// notifications, and an edit built on the Edit class counts the messages it sees, so both ends of
// the path can be compared.
bool Pump(const std::function<bool()>& done, int timeoutMs = 3000) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

class HostWindow : public WindowImplBase {
 public:
  std::vector<std::wstring> seen;
  LPCTSTR GetWindowClassName() const override { return L"KitEditHost"; }
  CDuiString GetSkinFolder() override { return L""; }
  CDuiString GetSkinFile() override { return L"edit.xml"; }
  void Notify(TNotifyUI& msg) override {
    // Entries read as type:name, for instance return:e; a notification without a sender keeps the
    // colon and an empty name.
    seen.push_back(msg.sType.str() + L":" + (msg.pSender ? msg.pSender->GetName().str() : L""));
  }
  int Count(const std::wstring& s) const { return static_cast<int>(std::count(seen.begin(), seen.end(), s)); }
  CPaintManagerUI& pm() { return m_pm; }
};

// A superclass of "Edit", as the application's own edit windows are made.
class SuperEdit : public CWindowWnd {
 public:
  int changes = 0;
  int colourRequests = 0;
  int returns = 0;
  // Handed out for painting, so it has to live as long as the window uses it; the destructor frees
  // it.
  HBRUSH brush = CreateSolidBrush(RGB(0x33, 0x33, 0x33));
  ~SuperEdit() override { DeleteObject(brush); }
  LPCTSTR GetWindowClassName() const override { return L"TestSuperEdit"; }
  LPCTSTR GetSuperClassName() const override { return L"Edit"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // The parent's WM_COMMAND comes back reflected, with the notice code in the high word.
    if (uMsg == OCM_COMMAND && HIWORD(wParam) == EN_CHANGE) ++changes;
    if (uMsg == OCM_CTLCOLOREDIT) {
      ++colourRequests;
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(255, 255, 255));
      // Returning here makes this brush the answer to the request rather than the base class's
      // result.
      return reinterpret_cast<LRESULT>(brush);
    }
    // Counted but still passed on, so the edit handles the key as usual.
    if (uMsg == WM_KEYDOWN && wParam == VK_RETURN) ++returns;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  std::wstring Text() {
    wchar_t buf[256] = {};
    GetWindowTextW(m_hWnd, buf, 256);
    return buf;
  }
};

class EditWindowTest : public ::testing::Test {
 protected:
  // The display has to be chosen before the first window exists.
  static void SetUpTestSuite() { win32::display::UseHeadless(); }
  void SetUp() override {
    skin.Write("edit.xml",
               "<Window size=\"300,120\"><VerticalLayout name=\"root\" bkcolor=\"#FF202020\">"
               "<Edit name=\"e\" height=\"30\" maxchar=\"6\" bkcolor=\"#FF333333\" textcolor=\"#FFFFFFFF\"/>"
               "<Button name=\"b\" height=\"30\"/><Control/></VerticalLayout></Window>");
    ASSERT_NE(host.Create(nullptr, L"edit host", WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 120), nullptr);
    // Waits for the first layout, since a test clicks at positions the controls get from it.
    ASSERT_TRUE(Pump([&] { return host.pm().GetRoot() && host.pm().GetRoot()->GetWidth() == 300; }));
  }
  void TearDown() override {
    DestroyWindow(host.GetHWND());
    // Gives the loop 20 ms to work off what the destroyed window left queued before the host
    // object goes.
    Pump([] { return false; }, 20);
  }
  duilib_test::SkinDir skin;
  HostWindow host;
};

TEST_F(EditWindowTest, SuperclassGetsItsMessagesAndReflectedNotices) {
  SuperEdit edit;
  ASSERT_NE(edit.Create(host.GetHWND(), L"", WS_CHILD | WS_VISIBLE | ES_NUMBER, 0, 10, 70, 100, 24), nullptr);
  SetFocus(edit.GetHWND());
  ASSERT_TRUE(win32::display::InjectText(L"12ab34"));
  ASSERT_TRUE(Pump([&] { return edit.Text() == L"1234"; }));
  // Number style drops a and b, and dropped characters raise no change notice: six typed, four
  // counted.
  EXPECT_EQ(edit.changes, 4);
  SendMessageW(edit.GetHWND(), EM_SETSEL, 1, 3);
  DWORD s = 0, e = 0;
  SendMessageW(edit.GetHWND(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(e, 3u);
  // Selection 1 to 3 covers the 2 and 3 of 1234, so replacing it with 9 gives 194.
  SendMessageW(edit.GetHWND(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L"9"));
  EXPECT_EQ(edit.Text(), L"194");
  SendMessageW(edit.GetHWND(), EM_SETREADONLY, TRUE, 0);
  ASSERT_TRUE(win32::display::InjectText(L"5"));
  // Nothing is expected to change, so there is no condition to wait for; a fixed 30 ms lets the
  // character arrive.
  Pump([] { return false; }, 30);
  EXPECT_EQ(edit.Text(), L"194");
  ASSERT_TRUE(win32::display::InjectKey(VK_RETURN, true));
  ASSERT_TRUE(Pump([&] { return edit.returns == 1; }));
  // Painting asks the parent for colours, which comes back to the edit.
  std::string png = (skin.path() / "edit.png").string();
  ASSERT_TRUE(win32::display::WritePng(host.GetHWND(), png));
  EXPECT_GT(edit.colourRequests, 0);
  DestroyWindow(edit.GetHWND());
}

TEST_F(EditWindowTest, OverlayTakesTheTypingAndTheEditSeesItOnce) {
  auto* e = static_cast<CEditUI*>(host.pm().FindControl(L"e"));
  RECT r = e->GetPos();
  ASSERT_TRUE(win32::display::InjectMouse(host.GetHWND(), (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                          win32::display::MouseAction::LeftClick));
  ASSERT_TRUE(Pump([&] { return GetFocus() != host.GetHWND() && GetFocus() != nullptr; }));
  HWND overlay = GetFocus();
  EXPECT_EQ(GetParent(overlay), host.GetHWND());
  // Eight characters are typed and the limit is six, so ? and 9 are lost and raise no textchanged.
  ASSERT_TRUE(win32::display::InjectText(L"AT+CSQ?9"));
  ASSERT_TRUE(Pump([&] { return e->GetText() == L"AT+CSQ"; }));  // maxchar 6
  EXPECT_EQ(host.Count(L"textchanged:e"), 6);
  // The kit sees a forwarded copy of a character (as a host dialog sends it)
  // without typing it twice.
  LRESULT l = 0;
  host.pm().MessageHandler(WM_CHAR, L'x', 0, l);
  EXPECT_EQ(e->GetText(), L"AT+CSQ");
  // Return in the overlay raises "return"; a press elsewhere closes it.
  ASSERT_TRUE(win32::display::InjectKey(VK_RETURN, true));
  ASSERT_TRUE(Pump([&] { return host.Count(L"return:e") == 1; }));
  RECT b = host.pm().FindControl(L"b")->GetPos();
  ASSERT_TRUE(win32::display::InjectMouse(host.GetHWND(), b.left + 5, b.top + 5, win32::display::MouseAction::LeftClick));
  ASSERT_TRUE(Pump([&] { return !IsWindow(overlay); }));
  EXPECT_EQ(e->GetText(), L"AT+CSQ");
  // Checks that the closed overlay leaves nothing behind that overrides text set later.
  e->SetText(L"new");
  EXPECT_EQ(e->GetText(), L"new");
}

}  // namespace
