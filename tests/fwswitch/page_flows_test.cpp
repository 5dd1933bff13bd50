// The firmware switch page on its own skin, without a window: the carrier
// mode round with a failed query, the mode controls the combo enables, the
// set refusals, counts that start nothing, the progress ticks of a one-time
// flash with a tool of the test's own (a value above 100 ignored, 100 counted
// after a value below it, a tool that dies at 37 % ending the flash), and the
// firmware version as the page shows it.
#include <filesystem>
#include <fstream>
#include <thread>

#include "../module_info/page_skin_fixture.h"
#include "controls/QV_Collocation_List.h"
#include "flash/SamplePackage.h"
#include "fwswitch/CFwSwitchMain.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using page_test::Reply;
using page_test::TakeQueued;

void SetProgress(DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, CFwSwitchServiceFunction::kProgressKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"Flash_Progress", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

class FwSwitchPageTest : public page_test::PageSkinTest {
 protected:
  void SetUp() override {
    PageSkinTest::SetUp();
    page = CFwSwitchMain::GetInstance();
    page->Init(BuildFile("FwSwitch_Main.xml"));
    page->ResetOnEnter();
    TakeQueued();
  }
  void TearDown() override {
    // No worker of this test outlives its host root.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!page->Service().WorkerEnded() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    PageSkinTest::TearDown();
  }

  // The default module's round: not locked, no manual carrier, automatic
  // selection on, factory carrier 10001.
  void DefaultRound() {
    page->GetMode_Response(101, Reply({"+GTLOCKCAR: 0,65535"}));
    page->GetMode_Response(102, Reply({"+GTMSELCAR: 65535"}));
    page->GetMode_Response(103, Reply({"+GTASELCAR: 1"}));
    page->GetMode_Response(104, Reply({"+GTFDCAR: 10001"}));
    TakeQueued();
  }
  void SelectMode(int item) {
    static_cast<DuiLib::CComboUI*>(Find(L"3_1_Choice_Type_cbx")->GetInterface(DUI_CTR_COMBO))->SelectItem(item);
  }
  bool Enabled(const wchar_t* name) { return Find(name)->IsEnabled(); }
  std::wstring StateLog() { return Text(L"3_1_State_ShoW_edit"); }

  CFwSwitchMain* page = nullptr;
};

TEST_F(FwSwitchPageTest, AFailedQueryStoresDisableAndTheRoundGoesOn) {
  page->GetMode_Response(101, Reply({"+GTLOCKCAR: 1,20002"}));
  EXPECT_EQ(TakeQueued(), (page_test::Requests{{102, L"AT+GTMSELCAR?"}}));
  page->GetMode_Response(102, Reply({}, "ERROR"));
  EXPECT_EQ(TakeQueued(), (page_test::Requests{{103, L"AT+GTASELCAR?"}}));
  const CarrierModeInfo manual = page->CarrierMode(102);
  EXPECT_EQ(manual.name, CStringW(L"Manual"));
  EXPECT_EQ(manual.status, CStringW(L"disable"));
  EXPECT_EQ(manual.carrierId, CStringW(L"-1"));
  page->GetMode_Response(103, Reply({"+GTASELCAR: 1"}));
  page->GetMode_Response(104, Reply({"+GTFDCAR: 10001"}));
  EXPECT_EQ(TakeQueued(), (page_test::Requests{{104, L"AT+GTFDCAR?"}}));  // the last query ends the round
  EXPECT_EQ(page->CurrentMode(), 101);  // the first enabled mode of the round
  auto* list = static_cast<QV_Collocation_List*>(Find(L"3_1_CarrierMode_List")->GetInterface(L"QV_Collocation_List"));
  ASSERT_TRUE(list->GetHolder(4)->IsVisible());
  EXPECT_FALSE(list->GetHolder(5)->IsVisible());
  EXPECT_EQ(list->GetItem(1)->GetCell(2)->GetText().str(), L"-1");
  EXPECT_EQ(list->GetItem(4)->GetCell(0)->GetText().str(), L"Current Mode");
  EXPECT_EQ(list->GetItem(4)->GetCell(1)->GetText().str(), L"Locked");
  EXPECT_EQ(list->GetItem(4)->GetCell(2)->GetText().str(), L"20002");
}

TEST_F(FwSwitchPageTest, TheComboEnablesTheModeControlsByModeAndTable) {
  // Locked and Manual disabled by the module, Auto and Factory enabled.
  const struct {
    bool filled;
    int item;  // Locked, Manual, Auto, Factory default
    bool edit, set, cancel, sw;
  } cases[] = {
      {true, 0, true, true, false, false},  {true, 1, true, true, false, false},
      {true, 2, false, true, true, false},  {true, 3, true, true, false, true},
      {false, 0, true, true, true, true},   {false, 1, true, true, true, true},
      {false, 2, false, true, true, false}, {false, 3, true, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "filled " << c.filled << ", item " << c.item);
    page->ResetOnEnter();
    if (c.filled) DefaultRound();
    SelectMode(c.item);
    page->OnChoiceTypeSelect();
    EXPECT_EQ(Enabled(L"3_1_Set_Mode_edit"), c.edit);
    EXPECT_EQ(Enabled(L"3_1_Set_Mode_button"), c.set);
    EXPECT_EQ(Enabled(L"3_1_Cancel_Mode_button"), c.cancel);
    EXPECT_EQ(Enabled(L"3_1_Switch_Mode_button"), c.sw);
  }
}

TEST_F(FwSwitchPageTest, SetRefusalsSendNothingAndACancelSendsItsCommand) {
  SelectMode(-1);
  page->SetMode(1);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Please select a mode."}));
  SelectMode(1);
  SetText(L"3_1_Set_Mode_edit", L"");
  page->SetMode(1);
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Please enter the number."}));
  EXPECT_TRUE(TakeQueued().empty());
  page->SetMode(0);  // a cancel needs no number
  EXPECT_EQ(TakeQueued(), (page_test::Requests{{2, L"AT+GTMSELCAR=65535"}}));
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(FwSwitchPageTest, ProgressTicksOfAOneTimeFlash) {
  const fs::path gate = root_.path() / "gate";
  const fs::path code = root_.path() / "code";
  // The tool waits for the test's word, then ends with the code it is given.
  std::ofstream(programFolder_ / "Tarnwick.exe")
      << "#!/bin/sh\nwhile [ ! -e '" << gate.string() << "' ]; do sleep 0.02; done\nexit $(cat '" << code.string()
      << "')\n";
  fs::permissions(programFolder_ / "Tarnwick.exe", fs::perms::owner_all);
  for (const char* name : {"Ebrolan.dll", "Quillarde.dll", "EbrolanConfig.ini"}) std::ofstream(programFolder_ / name) << "x";
  ASSERT_TRUE(flash::WritePackage((root_.path() / "D" / "pkg").string(), flash::SampleCarriers()));
  DefaultRound();
  page->OpenPackageFolder(L"D:\\pkg");
  auto* list = static_cast<QV_Collocation_List*>(Find(L"3_1_Choice_List")->GetInterface(L"QV_Collocation_List"));
  list->GetItem(2)->GetCell(1)->SetOn();
  list->GetItem(2)->GetCell(2)->SetOn();

  // Counts that start nothing.
  for (const wchar_t* count : {L"0", L"abc", L"-2"}) {
    SetText(L"3_1_Update_Count_edit", count);
    page->UpdateRepeat();
    EXPECT_TRUE(page->Service().WorkerEnded()) << count;
    EXPECT_EQ(page->Service().LastResult(), -1) << count;
  }
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(StateLog().find(L"Update"), std::wstring::npos);

  // 0, a value above 100, 37 and 100 while the tool runs.
  SetText(L"3_1_Update_Count_edit", L"1");
  std::ofstream(code) << "0";
  SetProgress(0);
  page->UpdateRepeat();
  ASSERT_FALSE(page->Service().WorkerEnded());
  EXPECT_FALSE(Enabled(L"3_1_Update_button"));
  const struct {
    DWORD value;
    const wchar_t* bar;
    const wchar_t* times;
  } ticks[] = {{0, L"0%", L"0 times"}, {150, L"0%", L"0 times"}, {37, L"37%", L"0 times"}, {100, L"100%", L"1 times"}};
  for (const auto& t : ticks) {
    SetProgress(t.value);
    page->OnTimerOneTime();
    EXPECT_EQ(Text(L"3_1_Cur_Update_progress"), t.bar) << t.value;
    EXPECT_EQ(Text(L"3_1_Cur_Times_label"), t.times) << t.value;
  }
  EXPECT_TRUE(Enabled(L"3_1_Update_button"));
  EXPECT_EQ(TakeQueued(), (page_test::Requests{{107, L"AT+CGMR"}}));
  std::ofstream(gate) << "go";
  for (int i = 0; i < 500 && !page->Service().WorkerEnded(); ++i) std::this_thread::sleep_for(10ms);
  fs::remove(gate);

  // A tool that dies at 37 %: the flash ends as a failed start.
  std::ofstream(code) << "3";
  page->UpdateRepeat();
  SetProgress(37);
  page->OnTimerOneTime();
  EXPECT_EQ(Text(L"3_1_Cur_Update_progress"), L"37%");
  std::ofstream(gate) << "go";
  for (int i = 0; i < 500 && !page->Service().WorkerEnded(); ++i) std::this_thread::sleep_for(10ms);
  page->OnTimerOneTime();
  EXPECT_NE(StateLog().find(L"UpdateOneTime, Update[D:\\pkg\\nvm_20003.fwx] failed! -- [Flash complete, Result = 3]"),
            std::wstring::npos)
      << StateLog();
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Flash complete, Result = 3"}));
  EXPECT_EQ(Text(L"3_1_Cur_Times_label"), L"0 times");
  EXPECT_TRUE(Enabled(L"3_1_Update_button"));
  EXPECT_TRUE(Enabled(L"3_1_Switch_Mode_button"));
}

TEST_F(FwSwitchPageTest, FirmwareVersionAsShown) {
  const struct {
    CStringW reply;
    const wchar_t* shown;
  } cases[] = {
      {Reply({"+CGMR: 89590.1000.00.29.20.00"}), L"89590.1000.00.29.20.00"},
      {Reply({"89590.1000.02.00.31.00"}), L"89590.1000.02.00.31.00"},
      {Reply({"89590.OK.1"}), L"89590..1"},  // every "OK" goes, as the module's own
  };
  for (const auto& c : cases) {
    page->GetFirmwareVersion_Response(c.reply);
    EXPECT_EQ(Text(L"3_1_Cur_ShowFirmVersion_label"), c.shown);
  }
}

}  // namespace
