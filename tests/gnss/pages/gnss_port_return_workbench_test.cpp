// The GNSS port going away and coming back while the information page shows
// a live fix: the pages say the data stopped (the information page's values
// emptied, the satellite list emptied, one log line a loss), the AT transport
// stays as it is, and the port opens again on its own when the module lists
// it again: after a dropped port, a row that left the device table, and a
// reboot.
#include <memory>
#include <string>
#include <vector>

#include "../../app/workbench_harness.h"
#include "controls/QV_List.h"
#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "win32/device_table.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

constexpr const char* kLostLine = "GNSS port lost: no NMEA data until it returns";

bool Checked(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  auto* option = c ? static_cast<DuiLib::COptionUI*>(c->GetInterface(DUI_CTR_OPTION)) : nullptr;
  return option && option->IsSelected();
}

int ListCount(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  auto* list = c ? static_cast<DuiLib::CListUI*>(c->GetInterface(DUI_CTR_LIST)) : nullptr;
  return list ? list->GetCount() : -1;
}

// The value of the detail row with that label.
std::wstring Detail(Workbench& wb, const wchar_t* label) {
  DuiLib::CControlUI* c = wb.Find(L"2_2_Detail_Information_FBLS");
  auto* list = c ? static_cast<QV_List*>(c->GetInterface(L"QV_List")) : nullptr;
  std::vector<QV_ListRow> rows;
  if (list) list->GetRows(rows);
  for (const QV_ListRow& row : rows)
    if (row.second.str() == label) return row.third.str();
  return L"<none>";
}

// Marks the GNSS port's row of the host's device table present or not, as
// the host does when the device leaves without its node closing.
bool SetGnssRowPresent(bool present) {
  win32::devices::DeviceTable table = win32::devices::Load();
  bool found = false;
  for (auto& row : table.devices) {
    if (row.friendlyName.find("GNSS") == std::string::npos) continue;
    row.present = present;
    found = true;
  }
  return found && win32::devices::Save(table);
}

void GoTo(Workbench& wb, const std::string& name, const wchar_t* option, int pageId) {
  wb.Then(name, [&wb, option, pageId, last = std::make_shared<Clock::time_point>()] {
    if (wb.frame().CurrentPageId() == pageId) return true;
    if (Clock::now() - *last > 300ms) {
      *last = Clock::now();
      wb.Click(L"opt_GNSS");
      wb.Click(option);
    }
    return false;
  });
}

TEST(GnssPortReturn, ThePageShowsTheDataStoppedAndThePortReturnsAfterADropAndAReboot) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  MakeProgramFolder(root.path());
  Workbench wb;
  ComThread_Process* engine = ComThread_Process::GetInstance();

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 10s);
  GoTo(wb, "the information page", L"opt_GNSS_Factory_Test", 203);
  wb.Then("the receiver reads off", [&] { return engine->GnssPort().IsOpen() && !Checked(wb, L"2_3_Gnss_Power_OPT"); });
  wb.Then("power on", [&] { return wb.Click(L"2_3_Gnss_Power_OPT"); });
  // The UTC time moving shows the data is live.
  auto utc = std::make_shared<std::wstring>();
  const auto live = [&](const char* name) {
    wb.Then(std::string(name) + ": a live fix", [&, utc] {
      const std::wstring now = Detail(wb, L"UTC Time");
      if (now.empty() || now == L"<none>" || now == L"00:00:00.000") return false;
      if (utc->empty()) *utc = now;
      return now != *utc && ListCount(wb, L"2_2_Satellite_View_LS") > 0;
    }, 10s);
  };
  const auto stopped = [&](const char* name) {
    wb.Then(std::string(name) + ": the page shows the data stopped", [&] {
      return Detail(wb, L"UTC Time").empty() && Detail(wb, L"Longitude").empty() &&
             ListCount(wb, L"2_2_Satellite_View_LS") == 0 &&
             wb.Text(L"2_2_NMEA_Data_RED").find(L"NMEA data stopped") != std::wstring::npos;
    }, 5s);
  };
  live("before");

  // Dropped while the satellite list is shown: the list empties at once, and
  // the information page shows the stop when it is shown again.
  GoTo(wb, "the satellite list page", L"opt_GNSS_Map_Show", 202);
  wb.Then("the satellites listed", [&] { return ListCount(wb, L"2_2_statellite_Info_list") > 0; }, 6s);
  wb.Do("drop the GNSS port", [&] { ASSERT_EQ(sim.Order("drop gnss"), "ok"); });
  wb.Then("the list emptied", [&] { return ListCount(wb, L"2_2_statellite_Info_list") == 0; }, 5s);
  GoTo(wb, "back on the information page", L"opt_GNSS_Factory_Test", 203);
  stopped("dropped");
  wb.Do("the AT transport untouched, the loss logged once", [&] {
    EXPECT_FALSE(engine->GnssPort().IsOpen());
    EXPECT_TRUE(engine->AtPort().IsOpen());
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Disconnect");
    EXPECT_EQ(g_bModemConnected.load(), 1);
    EXPECT_EQ(CountLinesWith(LogLines(), kLostLine), 1);
    utc->clear();
  });
  // Nothing comes back while the port is away.
  auto awayFrom = std::make_shared<Clock::time_point>();
  wb.Do("note the time", [&, awayFrom] { *awayFrom = Clock::now(); });
  wb.Then("a while away", [&, awayFrom] { return Clock::now() - *awayFrom > 1500ms; }, 3s);
  wb.Do("still stopped", [&] {
    EXPECT_FALSE(engine->GnssPort().IsOpen());
    EXPECT_TRUE(Detail(wb, L"UTC Time").empty());
    ASSERT_EQ(sim.Order("restore gnss"), "ok");
  });
  wb.Then("the port opened again", [&] { return engine->GnssPort().IsOpen(); }, 5s);
  live("restored");

  // A port whose row leaves the device table is gone, even while its node
  // still answers.
  wb.Do("the GNSS row leaves the table", [&] {
    EXPECT_EQ(CountLinesWith(LogLines(), kLostLine), 1);
    ASSERT_TRUE(SetGnssRowPresent(false));
  });
  stopped("row gone");
  wb.Do("the node is still there, the port stays closed", [&] {
    EXPECT_FALSE(engine->GnssPort().IsOpen());
    EXPECT_EQ(CountLinesWith(LogLines(), kLostLine), 2);
    utc->clear();
    ASSERT_TRUE(SetGnssRowPresent(true));
  });
  wb.Then("the port opened again with its row", [&] { return engine->GnssPort().IsOpen(); }, 5s);
  // The loss switched the receiver off through the node that still answered.
  wb.Then("the page reads the receiver off", [&] { return !Checked(wb, L"2_3_Gnss_Power_OPT"); }, 5s);
  wb.Then("power on", [&] { return wb.Click(L"2_3_Gnss_Power_OPT"); });
  live("row back");

  // A reboot takes every port away and brings the receiver up powered off.
  wb.Do("reboot", [&] {
    EXPECT_EQ(CountLinesWith(LogLines(), kLostLine), 2);
    ASSERT_EQ(sim.Order("reboot"), "ok");
  });
  stopped("rebooted");
  wb.Then("the port opened again after the reboot", [&] { return engine->GnssPort().IsOpen(); }, 10s);
  wb.Then("the page reads the receiver off", [&] { return !Checked(wb, L"2_3_Gnss_Power_OPT"); }, 5s);
  wb.Do("one more loss logged", [&] {
    EXPECT_EQ(CountLinesWith(LogLines(), kLostLine), 3);
    utc->clear();
  });
  wb.Then("power on again", [&] { return wb.Click(L"2_3_Gnss_Power_OPT"); });
  live("after the reboot");
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(90s);
  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
}

}  // namespace
