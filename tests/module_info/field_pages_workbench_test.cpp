// The field pages in the running workbench against the simulated module:
// entering each page shows the module's replies, the device page's accepted
// settings are queried again and refused ones are not, a reply that arrives
// while its page is hidden is still shown, the auxiliary page's GPS switch
// sends its bare command, and page 101 shows the reply to a typed command and
// nothing for an empty one. Each page is kept as a picture after its first
// refresh (field_page_<id>.png in the build folder).
#include <string>

#include "field_page_steps.h"
#include "module_info/moduleInfoDevice.h"
#include "sim/sim_process.h"
#include "win32/ini.h"

namespace {

using namespace workbench_test;
using namespace field_page_steps;

COrvessaApp theApp;

TEST(FieldPagesWorkbench, EachPageShowsTheModulesRepliesAndSetsAreConfirmed) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.hostRoot = root.path();
  options.args = {"--no-at-service"};  // a module reached over its AT port
  sim::SimProcess sim(options);
  CommandLog commands(sim);
  MakeProgramFolder(root.path());
  Workbench wb;

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 20s);
  wb.Then("identity read", [&] { return wb.Text(L"4_1_FW_RHED") == L"89590.1000.00.29.20.00"; }, 20s);

  // Data call.
  Open(wb, L"opt_ModuleInfo_DataCall", 103);
  WaitText(wb, L"1_3_AuthModeShow_lable", Framed(L"+MGAUTH: 1,0,\"\",\"\""));
  wb.Do("data call", [&] {
    EXPECT_EQ(wb.Text(L"1_3_DNSShow_lable"), L"\"8.8.8.8\"");
    EXPECT_EQ(wb.Text(L"1_3_MSCShow_lable"), Framed(L"+CGEQOS: 1,9,0,0,0,0\r\n+CGEQOS: 2,5,0,0,0,0"));
    EXPECT_EQ(wb.Text(L"1_3_PacketStatiticsShow_lable"), L"no support");
    EXPECT_TRUE(IsChecked(wb, L"1_3_ConnectPower_button"));
    Shot(wb, 103);
  });

  // Device: the refresh, then an accepted and a refused working mode and a
  // clock setting.
  Open(wb, L"opt_ModuleInfo_Device", 104);
  WaitText(wb, L"1_4_ModelIDShow_Lable", Framed(L"KT590"));
  wb.Do("device", [&] {
    EXPECT_EQ(wb.Text(L"1_4_FW_versionShow_Lable"), Framed(L"89590.1000.00.29.20.00"));
    EXPECT_EQ(wb.Text(L"1_4_ManufactureShow_Lable"), Framed(L"Quvenda"));
    EXPECT_EQ(wb.Text(L"1_4_CurrentTimeShow_Lable").rfind(L"\r\n+CCLK: \"24/03/07,09:0", 0), 0u);
    EXPECT_EQ(wb.Text(L"1_4_WorkingModeShow_Lable"), Framed(L"+CFUN: 1"));
    EXPECT_EQ(wb.Text(L"1_4_HW_versionShow_Lable"), L"no support");
    Shot(wb, 104);
    commands.New();
    wb.Find(L"1_4_WorkingModeSet_edit")->SetText(L"AT+CFUN=4");
    wb.Find(L"1_4_CurrentTimeSet_edit")->SetText(L"AT+CCLK=\"25/01/02,03:04:05+00\"");
  });
  wb.Then("Set All", [&] { return wb.Click(L"1_4_AllSet_button"); });
  WaitText(wb, L"1_4_WorkingModeShow_Lable", Framed(L"+CFUN: 4"));
  wb.Do("the settings", [&] {
    EXPECT_EQ(wb.Text(L"1_4_CurrentTimeShow_Lable"), L"\"25/01/02,03:04:05+00\"");
    EXPECT_EQ(commands.New(),
              (std::vector<std::string>{"AT+CCLK=\"25/01/02,03:04:05+00\"", "AT+CFUN=4", "AT+CFUN?"}));
    wb.Find(L"1_4_WorkingModeSet_edit")->SetText(L"AT+CFUN=7");
  });
  wb.Then("a refused working mode", [&] { return wb.Click(L"1_4_WorkingModeSet_button"); });
  std::vector<std::string> afterRefused;
  wb.Then("the module's answer, and no query follows", [&] {
    static Clock::time_point until{};
    for (auto& c : commands.New()) afterRefused.push_back(c);
    if (afterRefused.empty()) return false;
    if (until == Clock::time_point{}) until = Clock::now() + 500ms;
    return Clock::now() > until;
  }, 15s);
  wb.Do("check", [&] { EXPECT_EQ(afterRefused, std::vector<std::string>{"AT+CFUN=7"}); });
  wb.Do("switch away while a reply is on its way", [&] {
    wb.Find(L"1_4_WorkingModeSet_edit")->SetText(L"AT+CFUN=1");
    moduleInfoDevice::GetInstance()->SetWorkingMode();
  });

  // SIM: the page shown while the device page's reply comes in.
  Open(wb, L"opt_ModuleInfo_SIM", 108);
  WaitText(wb, L"1_8_ICCIDShow_Lable", Framed(L"+CCID: \"89860012345678901234\""));
  wb.Do("sim", [&] {
    EXPECT_EQ(wb.Text(L"1_8_ModeShow_Lable"), L"单卡单待");
    EXPECT_EQ(wb.Text(L"1_8_ActiveSIMShow_Lable"), L"no support");
    EXPECT_EQ(wb.Text(L"1_4_WorkingModeShow_Lable"), Framed(L"+CFUN: 1"));  // hidden page, still applied
    Shot(wb, 108);
  });

  // Auxiliary, with the GPS switch's bare command.
  Open(wb, L"opt_ModuleInfo_Auxiliary", 109);
  WaitText(wb, L"1_9_SIM_LOCKShow_Lable",
           Framed(L"+CLCK: (\"SC\",\"AO\",\"OI\",\"OX\",\"AI\",\"IR\",\"AB\",\"AG\",\"AC\",\"PN\",\"PU\",\"PP\",\"PC\","
                  L"\"FD\")"));
  wb.Then("the IMEI", [&] { return wb.Text(L"1_9_IMEI_encryptShow_Lable").rfind(L"\r\n+CGSN: \"86590304012345", 0) == 0; });
  wb.Do("auxiliary", [&] {
    EXPECT_EQ(wb.Text(L"1_9_IMEI_encryptShow_Lable").size(), Framed(L"+CGSN: \"123456789012345\"").size());
    Shot(wb, 109);
    commands.New();
  });
  wb.Then("the GPS switch", [&] { return wb.Click(L"1_9_GPSPower_button"); });
  wb.Then("its bare command", [&] {
    const auto c = commands.New();
    if (c.empty()) return false;
    EXPECT_EQ(c, std::vector<std::string>{"AT+"});  // ERROR: no IMEI query follows
    return true;
  }, 15s);
  wb.Then("the diagnostic switch", [&] { return wb.Click(L"1_9_DiagPortPower_button"); });

  // The AT console page: a typed command, then an empty one.
  Open(wb, L"opt_ModuleInfo_Config", 101);
  wb.Do("type", [&] {
    EXPECT_TRUE(commands.New().empty());  // the diagnostic switch sent nothing
    wb.Find(L"1_1_ATRequest_edit")->SetText(L"AT+CGMM?");
  });
  wb.Then("send", [&] { return wb.Click(L"1_1_ATSend_button"); });
  WaitText(wb, L"1_1_ATResponse_edit", Framed(L"+CGMM: \"KT590\""));
  wb.Do("an empty command", [&] {
    EXPECT_EQ(wb.Text(L"1_1_Import_Path_edit"), L"C:\\Orvessa\\orvessaCfg.ini");
    EXPECT_EQ(wb.Text(L"1_1_Export_Path_edit"), L"C:\\Orvessa\\orvessaCfg.ini");
    Shot(wb, 101);
    wb.Find(L"1_1_ATRequest_edit")->SetText(L"");
  });
  wb.Then("send it", [&] { return wb.Click(L"1_1_ATSend_button"); });
  wb.Then("the module answers nothing and the reply stays", [&] {
    static const Clock::time_point until = Clock::now() + 500ms;
    EXPECT_EQ(wb.Text(L"1_1_ATResponse_edit"), Framed(L"+CGMM: \"KT590\""));
    return Clock::now() > until;
  });
  wb.Do("the module saw", [&] { EXPECT_EQ(commands.New(), std::vector<std::string>{"AT+CGMM?"}); });

  // Export and import: the shown values go to the file, each on one line;
  // the set commands come back from it into the edits and are sent.
  Open(wb, L"opt_ModuleInfo_DataCall", 103);
  wb.Then("data call export", [&] { return wb.Click(L"1_3_Export_button"); });
  wb.Do("wait for the device page's fresh replies", [&] { wb.Find(L"1_4_ModelIDShow_Lable")->SetText(L""); });
  Open(wb, L"opt_ModuleInfo_Device", 104);
  WaitText(wb, L"1_4_ModelIDShow_Lable", Framed(L"KT590"));
  wb.Then("device export", [&] { return wb.Click(L"1_4_Export_button"); });
  wb.Do("the file", [&] {
    const std::wstring file = L"C:\\Orvessa\\orvessaCfg.ini";
    auto read = [&](const wchar_t* section, const wchar_t* key) {
      wchar_t buffer[260] = {};
      GetPrivateProfileStringW(section, key, L"<none>", buffer, 260, file.c_str());
      return std::wstring(buffer);
    };
    EXPECT_EQ(read(L"DataCall", L"connectStatus"), L"1");
    EXPECT_EQ(read(L"DataCall", L"DNS"), L"8.8.8.8");  // the profile read drops the quotes
    EXPECT_EQ(read(L"DEVICE", L"FWVersion"), L"89590.1000.00.29.20.00 OK");
    EXPECT_EQ(read(L"DEVICE", L"WorkingMode"), L"+CFUN: 1 OK");
    EXPECT_EQ(read(L"DEVICE", L"HWVersion"), L"no support");
    EXPECT_EQ(read(L"DEVICE", L"OK"), L"<none>");  // no stray lines
    WritePrivateProfileStringW(L"DEVICE", L"CurrentTimeSet", L"AT+CCLK=\"26/05/06,07:08:09+04\"", file.c_str());
    WritePrivateProfileStringW(L"DEVICE", L"WorkingModeSet", L"AT+CFUN=0", file.c_str());
    commands.New();
  });
  wb.Then("device import", [&] { return wb.Click(L"1_4_Import_button"); });
  wb.Then("the set edits", [&] { return wb.Text(L"1_4_WorkingModeSet_edit") == L"AT+CFUN=0"; });
  wb.Do("check", [&] { EXPECT_EQ(wb.Text(L"1_4_CurrentTimeSet_edit"), L"AT+CCLK=\"26/05/06,07:08:09+04\""); });
  wb.Then("Set All", [&] { return wb.Click(L"1_4_AllSet_button"); });
  WaitText(wb, L"1_4_WorkingModeShow_Lable", Framed(L"+CFUN: 0"));
  wb.Do("sent", [&] {
    EXPECT_EQ(wb.Text(L"1_4_CurrentTimeShow_Lable"), L"\"26/05/06,07:08:09+04\"");
    EXPECT_EQ(commands.New(),
              (std::vector<std::string>{"AT+CCLK=\"26/05/06,07:08:09+04\"", "AT+CFUN=0", "AT+CFUN?"}));
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(180s);
}

// A working-mode command that the module answers with ERROR is not followed
// by a fresh query; once the fault is off, the same command is.
TEST(FieldPagesWorkbench, ARefusedWorkingModeIsNotQueriedAgain) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.hostRoot = root.path();
  options.args = {"--no-at-service"};  // a module reached over its AT port
  sim::SimProcess sim(options);
  CommandLog commands(sim);
  ASSERT_EQ(sim.Order("fail at+cfun=* error"), "ok");
  MakeProgramFolder(root.path());
  Workbench wb;

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 20s);
  Open(wb, L"opt_ModuleInfo_Device", 104);
  WaitText(wb, L"1_4_WorkingModeShow_Lable", Framed(L"+CFUN: 1"));
  wb.Do("type", [&] {
    commands.New();
    wb.Find(L"1_4_WorkingModeSet_edit")->SetText(L"AT+CFUN=4");
  });
  wb.Then("set", [&] { return wb.Click(L"1_4_WorkingModeSet_button"); });
  std::vector<std::string> sent;
  wb.Then("the command, and no query follows", [&] {
    static Clock::time_point until{};
    for (auto& c : commands.New()) sent.push_back(c);
    if (sent.empty()) return false;
    if (until == Clock::time_point{}) until = Clock::now() + 500ms;
    return Clock::now() > until;
  }, 15s);
  wb.Do("check", [&] {
    EXPECT_EQ(sent, std::vector<std::string>{"AT+CFUN=4"});
    EXPECT_EQ(wb.Text(L"1_4_WorkingModeShow_Lable"), Framed(L"+CFUN: 1"));
  });
  wb.Do("the fault ends", [&] { EXPECT_EQ(sim.Order("fail at+cfun=* off"), "ok"); });
  wb.Then("set again", [&] { return wb.Click(L"1_4_WorkingModeSet_button"); });
  WaitText(wb, L"1_4_WorkingModeShow_Lable", Framed(L"+CFUN: 4"));
  wb.Do("check", [&] { EXPECT_EQ(commands.New(), (std::vector<std::string>{"AT+CFUN=4", "AT+CFUN?"})); });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(120s);
}

}  // namespace
