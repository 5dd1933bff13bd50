// The connected workbench against a module with a real module's habits:
// unsolicited lines inside, after and between replies and ahead of the echo,
// echo kept on after ATE0, noise bytes, writes in random small pieces, a late
// answer, a late final line, two answers in one write and a query that gets
// no answer. The common-information strip shows the module's values and
// never what those habits put around them; the program log has what was
// taken out.
#include <string>

#include "orvessa/CommonInfo.h"
#include "sim/sim_process.h"
#include "support/sim_module.h"
#include "workbench_harness.h"

namespace {

using namespace workbench_test;

COrvessaApp theApp;

TEST(Workbench, TheStripShowsTheModulesValuesWhateverItsHabits) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess sim(testing_support::AtPortModule(root.path()));
  MakeProgramFolder(root.path());
  Workbench wb;
  CCommonInfo* strip = CCommonInfo::GetInstance();
  auto stripShows = [&](const std::wstring& suffix) {
    return wb.Text(L"4_1_Model_ID_RHED") == L"KT590-" + suffix && wb.Text(L"4_1_HW_RHED") == L"HW-" + suffix &&
           wb.Text(L"4_1_SN_RHED") == L"SN-" + suffix && wb.Text(L"4_1_Manufacturer_RHED") == L"Maker " + suffix &&
           wb.Text(L"4_1_IOT_State_RHED") == L"Enable";  // read from the reply's first line
  };
  auto setValues = [&](const std::string& suffix) {
    ASSERT_EQ(sim.Order("set model KT590-" + suffix), "ok");
    ASSERT_EQ(sim.Order("set hardware HW-" + suffix), "ok");
    ASSERT_EQ(sim.Order("set serial SN-" + suffix), "ok");
    ASSERT_EQ(sim.Order("set manufacturer Maker " + suffix), "ok");
  };

  wb.Then("connected with the strip filled", [&] { return wb.Text(L"4_1_DEV_OTA_RHED") == L"00.01.0008"; }, 10s);
  const struct {
    const char* habit;
    const char* suffix;
    const char* pieces = "pieces at off";
  } phases[] = {{"urc at inside", "A"},
                {"urc at after", "B"},
                {"urc at between", "C"},
                {"urc at before-echo", "D"},
                // Everything in random pieces: a final result line and the
                // head of the unsolicited line after it come in one read,
                // its tail a moment later.
                {"urc at after", "E", "pieces at 24 5"},
                {"urc at inside", "F", "pieces at 6 12"}};
  for (const auto& phase : phases) {
    wb.Do(std::string("habit: ") + phase.habit + ", " + phase.pieces, [&, phase] {
      ASSERT_EQ(sim.Order("echo at keep"), "ok");
      ASSERT_EQ(sim.Order("noise at 3"), "ok");
      ASSERT_EQ(sim.Order(phase.pieces), "ok");
      ASSERT_EQ(sim.Order(phase.habit), "ok");
      setValues(phase.suffix);
      strip->QueryAll();
    });
    const std::wstring suffix = CStringW(phase.suffix).str();
    wb.Then(std::string("the values of ") + phase.habit, [&, suffix] { return stripShows(suffix); }, 8s);
  }
  // The orders below shape the next answer: the strip's queries are all out.
  wb.Then("every query of the strip went out", [&] { return sim.Order("log at").ends_with("\tAT+GTCUSTDATAVER?"); },
          8s);
  wb.Do("a late answer to the serial number query", [&] {
    ASSERT_EQ(sim.Order("pieces at off"), "ok");
    ASSERT_EQ(sim.Order("urc at off"), "ok");
    ASSERT_EQ(sim.Order("noise at 0"), "ok");
    ASSERT_EQ(sim.Order("set serial SN-late"), "ok");
    ASSERT_EQ(sim.Order("set manufacturer Maker after"), "ok");
    // Midway between the time-out and the end of the quiet guard after it.
    ASSERT_EQ(sim.Order("late at 3250"), "ok");
    strip->PushRequest(9, L"AT+CFSN?");
    strip->PushRequest(0, L"AT+CGMI?");
  });
  wb.Then("the next query gets its own answer", [&] { return wb.Text(L"4_1_Manufacturer_RHED") == L"Maker after"; },
          8s);
  wb.Do("the timed-out query keeps its value", [&] {
    EXPECT_EQ(wb.Text(L"4_1_SN_RHED"), L"SN-F");
    const auto log = LogLines();
    EXPECT_EQ(CountLinesWith(log, "input between commands discarded"), 0) << "no line was judged before it was whole";
    EXPECT_GE(CountLinesWith(log, "COM URC: +QIND: \"act\",\"LTE\""), 1);
    EXPECT_GE(CountLinesWith(log, "COM noise line dropped: <01><1B>[2J<7F><02><03>"), 1);
    EXPECT_GE(CountLinesWith(log, "COM late reply discarded: +CFSN: \"SN-late\""), 1);
    EXPECT_EQ(wb.Text(L"0_1_Connect_BT"), L"Disconnect");
  });
  // The hardware query's final line comes after its time-out; the answer
  // without a name must not become the next query's reply.
  wb.Do("a late final line of the hardware query", [&] {
    ASSERT_EQ(sim.Order("set hardware HW-late"), "ok");
    ASSERT_EQ(sim.Order("set manufacturer Maker G"), "ok");
    ASSERT_EQ(sim.Order("late at 3200 final"), "ok");
    strip->PushRequest(6, L"ATI9");
    strip->PushRequest(0, L"AT+CGMI?");
  });
  wb.Then("the next query gets its own answer", [&] { return wb.Text(L"4_1_Manufacturer_RHED") == L"Maker G"; },
          8s);
  // The hardware query's answer waits and goes in one write with the next.
  wb.Do("two answers in one write", [&] {
    EXPECT_EQ(wb.Text(L"4_1_HW_RHED"), L"HW-F");
    ASSERT_EQ(sim.Order("set model KT590-H"), "ok");
    ASSERT_EQ(sim.Order("together at"), "ok");
    strip->PushRequest(6, L"ATI9");
    strip->PushRequest(1, L"AT+CGMM?");
  });
  wb.Then("the model query gets its own answer", [&] { return wb.Text(L"4_1_Model_ID_RHED") == L"KT590-H"; }, 8s);
  wb.Do("a query the module never answers", [&] {
    EXPECT_EQ(wb.Text(L"4_1_HW_RHED"), L"HW-F");
    ASSERT_EQ(sim.Order("fail AT+CFSN? mute"), "ok");
    ASSERT_EQ(sim.Order("set manufacturer Maker I"), "ok");
    strip->PushRequest(9, L"AT+CFSN?");
    strip->PushRequest(0, L"AT+CGMI?");
  });
  wb.Then("the queries after it are answered", [&] { return wb.Text(L"4_1_Manufacturer_RHED") == L"Maker I"; }, 8s);
  wb.Do("the unanswered query keeps its value", [&] {
    EXPECT_EQ(wb.Text(L"4_1_SN_RHED"), L"SN-F");
    EXPECT_EQ(wb.Text(L"4_1_Model_ID_RHED"), L"KT590-H");
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
  EXPECT_TRUE(wb.frame().StopFlags().AllWorkersStopped());
}

}  // namespace
