// The connected workbench with the GNSS port open: console commands that name
// GPS go to the GNSS port and the others to the AT port; losing the GNSS port
// leaves the module connected.
#include <string>

#include "app/PortDiscovery.h"
#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

// One script opens the GNSS port beside the connected AT port, sends a command meant for each,
// then has the simulator drop the GNSS port and checks that the AT connection stays up. Commands
// enter as a notification to the window, and their arrival is read from the simulator's log of
// each port.
COrvessaApp theApp;

// The simulator's reply puts a tab before each logged command, as in "ok\tATE0", so the tab ties
// the match to the start of a command. The end is left open, and case counts.
bool LogHas(sim::SimProcess& sim, const char* port, const std::string& command) {
  return sim.Order(std::string("log ") + port).find("\t" + command) != std::string::npos;
}

TEST(Workbench, ConsoleCommandsWithGpsGoToTheGnssPortWhoseLossKeepsTheConnection) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  MakeProgramFolder(root.path());
  Workbench wb;
  ComThread_Process* engine = ComThread_Process::GetInstance();
  auto console = [&](const wchar_t* command) {
    wb.pm().SendNotify(wb.pm().GetRoot(), L"CST_DUIMES_SEND_AT", reinterpret_cast<WPARAM>(new CStringW(command)), 0,
                       false);
  };

  wb.Then("connected with the strip filled", [&] { return wb.Text(L"4_1_DEV_OTA_RHED") == L"00.01.0008"; }, 10s);
  wb.Do("the GNSS port opened as the GNSS page does", [&] {
    int gnssCom = 0;
    ASSERT_EQ(SearchCommPort(L"GNSS", &gnssCom), 1);
    ASSERT_EQ(engine->OpenPort(gnssCom, engine->WorkerThreadId(ComThread_Process::kGnssPortWorker),
                               engine->GnssPort()),
              1);
    // Lower case, so the choice of port must not depend on the case of "gps".
    console(L"at+gtgpspower?");
    console(L"AT+CGMI?");
  });
  wb.Then("each command reached its port",
          [&] { return LogHas(sim, "gnss", "at+gtgpspower?") && LogHas(sim, "at", "AT+CGMI?"); }, 5s);
  wb.Do("and only its port", [&] {
    EXPECT_FALSE(LogHas(sim, "at", "at+gtgpspower?"));
    EXPECT_FALSE(LogHas(sim, "gnss", "AT+CGMI?"));
    ASSERT_EQ(sim.Order("drop gnss"), "ok");
  });
  wb.Then("the GNSS port is closed", [&] { return !engine->GnssPort().IsOpen(); }, 5s);
  Clock::time_point lostAt;
  wb.Do("note the time", [&] { lostAt = Clock::now(); });
  // A wrong disconnect could show up only after the port has closed, so the script lets 500 ms
  // pass before looking; the 2 s bound leaves room for that.
  wb.Then("the loss has been handled", [&] { return Clock::now() - lostAt > 500ms; }, 2s);
  wb.Do("still connected", [&] {
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Disconnect");
    EXPECT_EQ(g_bModemConnected.load(), 1);
    EXPECT_TRUE(engine->AtPort().IsOpen());
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(40s);
  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
}

}  // namespace
