// The page switchboard in the running window, without a module: the leave
// and enter events of start-up, of menu and tab clicks and of the keyboard's
// page navigation, in their order; keys that must switch or end nothing; and
// Alt+F4, which runs the close sequence until every worker has stopped.
#include "workbench_harness.h"

namespace {

using namespace workbench_test;
using Events = std::vector<std::pair<int, int>>;
constexpr int kEnter = 3;
constexpr int kLeave = 4;

COrvessaApp theApp;

TEST(PageSwitchboard, LeaveComesBeforeEnterForClicksTabsAndKeys) {
  testing_support::ScopedHostRoot root;
  MakeProgramFolder(root.path());
  RecordingSink sink;
  Workbench wb;
  wb.frame().SetPageEventSink(&sink);
  Events seen;

  wb.Do("start-up", [&] {
    // Selecting the tab enters page 105 and showing page 110 leaves it; no
    // page was current before, so the first leave events go nowhere.
    EXPECT_EQ(sink.Take(), (Events{{-1, kLeave}, {-1, kLeave}, {105, kEnter}, {105, kLeave}, {110, kEnter}}));
    EXPECT_EQ(wb.frame().CurrentPageId(), 110);
    EXPECT_EQ(wb.SubTab(L"ModuleInfo_tool"), 9);
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Connect");  // no module: not connected
  });
  wb.Then("the shown page's option", [&] { return wb.Click(L"opt_ModuleInfo_OTA"); });
  wb.Then("a menu option", [&] { return wb.Click(L"opt_ModuleInfo_SIM"); });
  wb.Then("the SIM page", [&] {
    seen = sink.Take();
    return wb.frame().CurrentPageId() == 108;
  });
  wb.Do("check", [&] {
    EXPECT_EQ(seen, (Events{{110, kLeave}, {108, kEnter}}));  // nothing for the click on the page shown
    EXPECT_EQ(wb.SubTab(L"ModuleInfo_tool"), 7);
  });
  wb.Then("the GNSS tab", [&] { return wb.Click(L"opt_GNSS"); });
  wb.Then("its first page", [&] { return wb.frame().CurrentPageId() == 203; });
  wb.Do("check", [&] {
    EXPECT_EQ(sink.Take(), (Events{{108, kLeave}, {108, kLeave}, {203, kEnter}}));
    EXPECT_EQ(wb.SubTab(L"main_page"), 1);
    EXPECT_EQ(wb.SubTab(L"GNSS_tool"), 2);
    wb.Keys({VK_CONTROL}, VK_UP);  // from page 203: the module-information tab
  });
  wb.Then("Ctrl+Up", [&] { return wb.frame().CurrentPageId() == 105; });
  wb.Do("check", [&] {
    EXPECT_EQ(sink.Take(), (Events{{203, kLeave}, {203, kLeave}, {105, kEnter}}));
    EXPECT_EQ(wb.SubTab(L"main_page"), 0);
    wb.Keys({VK_CONTROL}, VK_DOWN);
  });
  wb.Then("Ctrl+Down", [&] { return wb.frame().CurrentPageId() == 106; });
  wb.Do("check", [&] {
    EXPECT_EQ(sink.Take(), (Events{{105, kLeave}, {106, kEnter}}));
    wb.Keys({VK_MENU}, VK_UP);  // Alt works as Ctrl does
  });
  wb.Then("Alt+Up", [&] { return wb.frame().CurrentPageId() == 105; });
  wb.Do("Ctrl+Down from the last page of the tab", [&] {
    sink.Take();
    wb.frame().SelectSubPage(L"opt_ModuleInfo_PCIOT_ESIM", false);
    sink.Take();
    wb.Keys({VK_CONTROL}, VK_DOWN);  // page 115: on to the GNSS tab
  });
  wb.Then("the GNSS tab by key", [&] { return wb.frame().CurrentPageId() == 203; });
  // A step that looks once the keys before it had time to take effect (a
  // page switch by key arrives as an asynchronous click).
  Clock::time_point keysAt;
  auto nothingHappenedOn = [&](int page) {
    return [&, page] {
      if (Clock::now() - keysAt < 150ms) return false;
      EXPECT_TRUE(sink.Take().empty());
      EXPECT_EQ(wb.frame().CurrentPageId(), page);
      return true;
    };
  };
  wb.Do("keys without Ctrl or Alt on a page of the navigation", [&] {
    EXPECT_EQ(sink.Take(), (Events{{115, kLeave}, {115, kLeave}, {203, kEnter}}));
    wb.Keys({}, VK_DOWN);  // without Ctrl or Alt: no navigation
    wb.Keys({}, VK_UP);
    wb.Keys({}, VK_ESCAPE);  // swallowed: the dialog stays
    keysAt = Clock::now();
  });
  wb.Then("nothing happened on page 203", nothingHappenedOn(203));
  wb.Do("keys on a page outside the navigation", [&] {
    wb.frame().SelectTopTab(L"opt_FwSwitch");
    EXPECT_EQ(wb.frame().CurrentPageId(), 301);
    sink.Take();
    wb.Keys({VK_CONTROL}, VK_UP);  // page 301 is not in the navigation
    wb.Keys({VK_CONTROL}, VK_DOWN);
    keysAt = Clock::now();
  });
  wb.Then("nothing happened on page 301", nothingHappenedOn(301));
  wb.Do("Alt+F4", [&] { wb.Keys({VK_MENU}, VK_F4); });
  wb.Run(20s);

  // The close sequence ended the dialog once every worker had stopped.
  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
  ASSERT_NO_FATAL_FAILURE(ExpectEveryWorkerEnded());
  const auto log = LogLines();
  EXPECT_EQ(CountLinesWith(log, "EndALL()"), 1);
  EXPECT_EQ(CountLinesWith(log, "ALL Thread close!"), 1);
  EXPECT_EQ(CountLinesWith(log, "Not ALL Thread close"), 0);
}

}  // namespace
