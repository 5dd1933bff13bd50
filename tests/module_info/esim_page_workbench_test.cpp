// The eSIM page in the running workbench against the simulated module: the
// entry queries and the values they show, the switch to the eSIM, the test
// profile, the ICCID read over the page's card commands with activation of
// a listed profile (as the KT610 does it), the query report, and the
// configuration URL chain up to the module's reboot. The page is kept as a
// picture after its entry queries (field_page_115.png in the build folder).
#include <cstdlib>
#include <fstream>
#include <string>

#include "field_page_steps.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"
#include "sim/sim_process.h"

namespace {

using namespace workbench_test;
using namespace field_page_steps;

COrvessaApp theApp;

bool Enabled(Workbench& wb, const wchar_t* name) {
  DuiLib::CControlUI* c = wb.Find(name);
  return c && c->IsEnabled();
}

std::size_t IndexOf(const std::vector<std::string>& v, const std::string& s, std::size_t from = 0) {
  for (std::size_t i = from; i < v.size(); ++i)
    if (v[i] == s) return i;
  return std::string::npos;
}

TEST(EsimPageWorkbench, EntryQueriesSwitchesChainsAndTheReport) {
  testing_support::ScopedHostRoot root;
  sim::SimProcess::Options options;
  options.hostRoot = root.path();
  options.args = {"--no-at-service"};  // a module reached over its AT port
  sim::SimProcess sim(options);
  CommandLog commands(sim);
  const std::filesystem::path program = MakeProgramFolder(root.path());
  std::ofstream(program / "esim_unlock.ini") << "[Unlock]\nAccessCode=0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0\n";
  // A recording opener first on PATH: the report folder is handed to it and nothing starts.
  const std::filesystem::path bin = root.path() / "bin";
  const std::filesystem::path opened = root.path() / "opened.txt";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$1\" >> '" << opened.string() << "'\n";
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  ::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1);
  Workbench wb;

  wb.Then("connected", [&] { return wb.Text(L"0_1_Connect_BT") == L"Disconnect"; }, 20s);
  wb.Do("forget the start-up commands", [&] { commands.New(); });
  Open(wb, L"opt_ModuleInfo_PCIOT_ESIM", 115);
  WaitText(wb, L"1_15_IOT_ESIM_ICCID_ED", L"89860012345678901234");
  WaitText(wb, L"1_15_Driver_Info_ED", L"1.0.2.14");  // the AT port's driver in the host's device table
  WaitText(wb, L"1_15_Installer_Version_ED", L"1.0.2.14");  // the package the simulator lists as installed
  wb.Do("entry", [&] {
    EXPECT_EQ(wb.Text(L"1_15_Config_Module_Info_ED"), L"KT590");
    EXPECT_EQ(wb.Text(L"1_15_Module_FW_Info_ED"), L"89590.1000.00.29.20.00");
    EXPECT_EQ(wb.Text(L"1_15_Module_HW_Info_ED"), L"V1.00");
    EXPECT_EQ(wb.Text(L"1_15_IMEI_Info_ED").rfind(L"86590304012345", 0), 0u);
    EXPECT_EQ(wb.Text(L"1_15_EID_Info_ED"), L"89086030202200000024000012345678");
    const std::vector<std::string> sent = commands.New();
    std::size_t at = 0;
    for (const char* c : {"ate1", "AT+CGMM", "AT+CSIM=10,\"0070800000\"", "AT+CSIM=10,\"0070800500\"", "ati8", "ati9",
                          "at+cgsn", "at+gtesimid=1", "at+gtesimiccid?", "at+gtesimiccid?", "AT+GTDUALSIM?"}) {
      const std::size_t next = IndexOf(sent, c, at);
      EXPECT_NE(next, std::string::npos) << c;
      if (next != std::string::npos) at = next + 1;
    }
    EXPECT_FALSE(Enabled(wb, L"GetProfileInfo"));
    Shot(wb, 115);
  });

  // The switch to the eSIM: the setting holds a zero, so "=1" follows.
  wb.Then("switch to the eSIM", [&] { return wb.Click(L"SwitchToESIM"); });
  wb.Then("the list button comes on", [&] { return Enabled(wb, L"GetProfileInfo"); }, 25s);
  wb.Then("test profile", [&] { return wb.Click(L"1_15_TEST_PROFILE_BT"); });
  WaitText(wb, L"1_15_IOT_ESIM_ICCID_ED", L"8949000000000000001F");

  // As a KT610: the plain ICCID query is not taken, the card commands read
  // the ICCIDs and fill the activation combo.
  wb.Do("a KT610", [&] { EXPECT_EQ(sim.Order("set model KT610"), "ok"); });
  Open(wb, L"opt_ModuleInfo_SIM", 108);
  Open(wb, L"opt_ModuleInfo_PCIOT_ESIM", 115);
  wb.Then("the card's ICCIDs", [&] {
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"1_15_ONEKEY_ACTIVATE_COMBO")->GetInterface(DUI_CTR_COMBO));
    return combo && combo->GetCount() == 3 && !moduleInfoPCIOT_ESIM::GetInstance()->CardBusy();
  }, 25s);
  wb.Do("choose the operational profile", [&] {
    auto* combo = static_cast<DuiLib::CComboUI*>(wb.Find(L"1_15_ONEKEY_ACTIVATE_COMBO")->GetInterface(DUI_CTR_COMBO));
    combo->SelectItem(0);
    EXPECT_EQ(wb.Text(L"1_15_ONEKEY_ACTIVATE_COMBO"), L"89860012345678901234");
  });
  wb.Then("activate", [&] { return wb.Click(L"1_15_PROFILE_ACTIVATE_BT"); });
  wb.Then("the card enabled it", [&] {
    return sim.Order("euicc state").find("profile 89860012345678901234 operational enabled") != std::string::npos &&
           !moduleInfoPCIOT_ESIM::GetInstance()->CardBusy();
  }, 20s);

  // The report.
  wb.Then("save", [&] { return wb.Click(L"1_15_Save_Query_Info_BT"); });
  wb.Then("the report", [&] {
    std::ifstream in(program / "QueryInfo" / "QueryInfo.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("[      Module Info]: KT610\r\n") != std::string::npos &&
           text.find("[       ICCID Info]: ") != std::string::npos;
  }, 10s);
  wb.Then("the folder handed to the opener", [&] {
    std::ifstream in(opened);
    std::string line;
    return std::getline(in, line) && line == (program / "QueryInfo").string();
  }, 10s);

  // The configuration URL chain, with blanks in the URL, ends in the reboot.
  wb.Do("type the URL", [&] {
    commands.New();
    wb.Find(L"1_15_Config_Access_URL_ED")->SetText(L"http://config.example.test/a b");
  });
  wb.Then("write it", [&] { return wb.Click(L"1_15_Config_URL_BT"); });
  std::vector<std::string> chain;
  wb.Then("the chain reaches the reboot", [&] {
    // Only the chain's own commands: the page's paced polls may come between.
    for (auto& c : commands.New())
      if (c.rfind("at@", 0) == 0 || c == "at+gtcd=1" || c == "at+gttrigcd") chain.push_back(c);
    return IndexOf(chain, "at+gttrigcd") != std::string::npos;
  }, 20s);
  wb.Do("in order", [&] {
    EXPECT_EQ(IndexOf(chain, "at@sec:code_verify(3,{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0})"), 0u);
    EXPECT_EQ(IndexOf(chain, "at@nvm:cal_ght_mqtt.config_data.host=\"http://config.example.test/a b\""), 1u);
    EXPECT_EQ(IndexOf(chain, "at@nvm:store_nvm_sync(cal_ght_mqtt)"), 2u);
    EXPECT_EQ(IndexOf(chain, "at+gtcd=1"), 3u);
    EXPECT_EQ(IndexOf(chain, "at+gttrigcd"), 4u);
  });
  wb.Then("the close button", [&] { return wb.Click(L"closebtn"); });
  wb.Run(150s);
}

}  // namespace
