// The AT console against the simulated module, in the real workbench window:
// the panel opens from the caption, a command typed into it and sent with
// Return reaches the AT port once (a typed letter appears once), a command
// holding "gps" in any case goes to the GNSS port, and each reply is shown in
// the console; the drawers' buttons blink together at start. The window with
// the console is kept as at_console_window.png in the build folder.
#include <string>

#include "app/PortDiscovery.h"
#include "app/workbench_harness.h"
#include "controls/CCst_DrawerUI.h"
#include "controls/QV_AT_Sender.h"
#include "sim/sim_process.h"
#include "support/shot_path.h"
#include "support/sim_module.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

using testing_support::SimLog;

int Count(const std::vector<std::string>& log, const std::string& command) {
  int n = 0;
  for (const auto& c : log) n += c == command;
  return n;
}

TEST(AtConsole, SendsTypedCommandsToTheRightPortAndShowsTheReplies) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  MakeProgramFolder(root.path());
  Workbench wb;
  QV_AT_Sender* console = nullptr;
  auto response = [&] { return console ? console->ResponseView()->GetText().str() : std::wstring(); };

  // The drawers' buttons blink together at start.
  wb.Then("the connection drawer lit", [&] {
    auto* drawer = dynamic_cast<CCst_DrawerUI*>(wb.Find(L"0_1_Connect_Panel_drawer"));
    if (!drawer) return false;
    const UINT hot = drawer->Button(0)->GetButtonState() & drawer->Button(1)->GetButtonState() &
                     drawer->Button(2)->GetButtonState() & DuiLib::UISTATE_HOT;
    return hot != 0;
  }, 2s);
  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  wb.Then("the console shown from the caption", [&] { return wb.Click(L"AT_Sender_Show"); });
  wb.Then("the console", [&] {
    console = dynamic_cast<QV_AT_Sender*>(wb.Find(L"AT_Sender"));
    return console && console->IsVisible();
  });
  wb.Then("a click in the command edit", [&] {
    wb.pm().UpdateLayout();
    const RECT r = console->CommandEdit()->GetPos();
    return win32::display::InjectMouse(wb.dialog().m_hWnd, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                                       win32::display::MouseAction::LeftClick);
  });
  wb.Then("typed", [&] { return win32::display::InjectText(L"at+cgmm?"); });
  wb.Then("the letters once", [&] { return console->CommandEdit()->GetText().str() == L"at+cgmm?"; }, 2s);
  wb.Do("Return", [&] {
    win32::display::InjectKey(VK_RETURN, true);
    win32::display::InjectKey(VK_RETURN, false);
  });
  wb.Then("the reply of at+cgmm?", [&] { return response().find(L"KT590") != std::wstring::npos; });
  wb.Do("sent once to the AT port, kept in the history", [&] {
    const auto at = SimLog(sim, "at");
    EXPECT_EQ(Count(at, "at+cgmm?"), 1);
    EXPECT_EQ(console->History(), std::vector<std::wstring>{L"at+cgmm?"});
    EXPECT_EQ(console->CommandEdit()->GetText().str(), L"at+cgmm?") << "the edit keeps the command";
    EXPECT_NE(response().find(L"\r\n"), std::wstring::npos);
  });
  wb.Do("the GNSS port opened, as the GNSS pages open it", [&] {
    int gnssCom = 0;
    ASSERT_EQ(SearchCommPort(L"GNSS", &gnssCom), 1);
    ComThread_Process& engine = *ComThread_Process::GetInstance();
    ASSERT_EQ(engine.OpenPort(gnssCom, engine.WorkerThreadId(ComThread_Process::kGnssPortWorker), engine.GnssPort()),
              1);
  });
  wb.Do("a GNSS command", [&] {
    console->CommandEdit()->SetText(L"at+gtGpspower?");
    win32::display::InjectKey(VK_RETURN, true);
    win32::display::InjectKey(VK_RETURN, false);
  });
  wb.Then("the reply of the GNSS command", [&] { return response().find(L"+GTGPSPOWER:") != std::wstring::npos; });
  wb.Do("sent to the GNSS port only", [&] {
    EXPECT_EQ(Count(SimLog(sim, "gnss"), "AT+GTGPSPOWER?") + Count(SimLog(sim, "gnss"), "at+gtGpspower?"), 1);
    EXPECT_EQ(Count(SimLog(sim, "at"), "AT+GTGPSPOWER?") + Count(SimLog(sim, "at"), "at+gtGpspower?"), 0);
    EXPECT_EQ(console->History(), (std::vector<std::wstring>{L"at+gtGpspower?", L"at+cgmm?"}));
    const std::string shot = testing_support::ShotPath(WORKBENCH_SHOT_DIR, "at_console_window");
    EXPECT_TRUE(win32::display::WritePng(wb.dialog().m_hWnd, shot));
  });
  // A control that draws its own text in the kit window gets a typed letter
  // once, though the host dialog also passes characters on to that window, and
// Return there does not end the host dialog.
  wb.Do("a letter typed into a windowless control", [&] {
    DuiLib::CRichEditUI* view = console->ResponseView();
    view->SetReadOnly(false);
    view->SetText(L"");
    ::SetFocus(wb.frame().GetHWND());
    wb.pm().SetFocus(view);
    ASSERT_EQ(::GetFocus(), wb.frame().GetHWND());
    win32::display::InjectText(L"x");
  });
  wb.Then("the letter once", [&] { return !response().empty(); }, 2s);
  wb.Do("check, then Return in the kit window", [&] {
    EXPECT_EQ(response(), L"x");
    win32::display::InjectKey(VK_RETURN, true);
    win32::display::InjectKey(VK_RETURN, false);
  });
  wb.Then("the workbench stays open", [&] {
    static int ticks = 0;
    return ++ticks > 10;
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(40s);
}

}  // namespace
