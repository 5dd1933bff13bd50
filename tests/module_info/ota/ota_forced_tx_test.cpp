// The forced-TX panel: the switch's nine commands and its checks, the RF test
// mode's commands per RAT with their range, raster and sentinel refusals, the
// NR TX antenna switch, and the status replies of indices 32 to 37.
#include <chrono>
#include <thread>

#include "controls/CCst_ComboUI.h"
#include "orvessa/ListItems.h"
#include "ota_page_support.h"

namespace {

using namespace ota_test;
using namespace std::chrono_literals;

// Sets the panel up through its combos and edits, starts a run by a click or by a direct call to
// the page, and compares the queued commands as a whole, since their order matters. A switch run
// ends with the answer to its last item or when its time bound passes; the tests play either part
// with Answer or by staying silent. The antenna state and the pending switch live in the page
// singleton, so tests that depend on them set them first or feed the replies that do. Scripted
// message-box answers stand in for the user and are cleared after use.
class OtaForcedTxTest : public OtaPageTest {
 protected:
  // The panel set up as a user does it.
  void Panel(const wchar_t* rat, const wchar_t* band, const wchar_t* antenna, const wchar_t* channel,
             const wchar_t* power) {
    // The order follows the dependencies: the RAT fills the bands, and the band fills the channels
    // and antennas. The edits are set last, so the typed values replace whatever the selections
    // may have put there.
    SelectText(L"1_10_ForceTxPower_RAT_CB", rat);
    SelectText(L"1_10_ForceTxPower_Band_CB", band);
    Select(L"1_10_ForceTxPower_Channel_CB", 0);
    SelectText(L"1_10_ForceTxPower_ANT_CB", antenna);
    SetText(L"1_10_ForceTxPower_Channel_ED", channel);
    SetText(L"1_10_ForceTxPower_Power_ED", power);
    Taken();  // an antenna-state query of the NR bands
  }
};

TEST_F(OtaForcedTxTest, TheSwitchQueuesBothStopsThenTheRequest) {
  Panel(L"NR-RAN", L"N 78", L"M", L"35500", L"20");
  Click(L"1_10_ForceTxPower_Switch_BT");
  const std::vector<CAtRequestItem> items = Taken();
  // The first six commands are the stops. The seventh sets the mode by RAT, AT+CFUN=4 for NR, and
  // the last two carry the panel's band 78, channel 35500 and power 20.
  EXPECT_EQ(Commands(items), (std::vector<std::wstring>{
                                 L"AT+CFUN=0", L"AT+GTTXRTPO=0,1", L"AT+GTTXRTPO=0,4", L"AT+CFUN=4",
                                 L"AT+GTTXRTPO=1,7,2,18800,0,0", L"AT+GTTXRTPO=0,7", L"AT+CFUN=4",
                                 L"AT+GTTXRTPO=2,7,78,35500,20,0", L"AT+GTTXRTPO=1,7,78,35500,20,0"}));
  ASSERT_EQ(items.size(), 9u);
  // The last item carries the switch's own index, so its answer decides the outcome of the whole
  // run.
  EXPECT_EQ(items.back().m_nCmdIndex, moduleInfoOTA::kCmdForceTxSwitch);
  // The inputs stay locked while the run is open, so the panel can't drift from what was queued.
  EXPECT_FALSE(Find(L"1_10_ForceTxPower_RAT_CB")->IsEnabled());
  Answer(items.back(), Lines({}));
  EXPECT_EQ(sink.Take(), std::vector<std::wstring>{L"Switch ANT and Set power succeeded!"});
  // The answer alone raises the box; the inputs come back when the page's payload is delivered to
  // the paint manager.
  Page().PostPageShow();
  pm.DrainAsyncNotify();
  EXPECT_TRUE(Find(L"1_10_ForceTxPower_RAT_CB")->IsEnabled());
  Answer(items.back(), Lines({}));  // a second answer of the same run
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(OtaForcedTxTest, SwitchRefusals) {
  Panel(L"LTE", L"BAND 3", L"M", L"17475", L"23");
  // For LTE the power range is 0 to 23 with both ends allowed: 24 and -1 fall just outside, and 23
  // is accepted below. An empty entry gets a box of its own.
  const struct {
    const wchar_t* power;
    const char* box;
  } cases[] = {{L"24", "The value of TxPower should be between 0 and 23!"},
               {L"-1", "The value of TxPower should be between 0 and 23!"},
               {L"", "The parameters is empty. Please reenter."}};
  for (const auto& c : cases) {
    SetText(L"1_10_ForceTxPower_Power_ED", c.power);
    Page().SwitchForcedTx();
    EXPECT_EQ(UiBoxes(), std::vector<std::string>{c.box});
    EXPECT_TRUE(Taken().empty());
  }
  SetText(L"1_10_ForceTxPower_Power_ED", L"23");
  Page().SwitchForcedTx();
  // Index 6 is the place after the six stop commands.
  EXPECT_EQ(TakenCommands().at(6), L"AT+CFUN=0");  // LTE's mode command
  // A channel entry without three parts queues nothing and says nothing.
  auto* channel = Find<DuiLib::CComboUI>(L"1_10_ForceTxPower_Channel_CB");
  // A normal entry such as "N_78_35500" splits at the underscores into three parts; "Band_3" gives
  // only two.
  channel->RemoveAll();
  AddListItem(channel, L"Band_3");
  channel->SelectItem(0, false);
  Page().SwitchForcedTx();
  EXPECT_TRUE(UiBoxes().empty());
  EXPECT_TRUE(Taken().empty());
}

TEST_F(OtaForcedTxTest, AMutedSwitchEndsWithItsFailureAndTheInputsBack) {
  // The bound is cut to 100 ms before the run starts, so the watchdog ends it quickly. It is a
  // static setting, which TearDown puts back.
  moduleInfoOTA::SetChainBoundMs(100);
  Panel(L"LTE", L"BAND 3", L"M", L"17475", L"23");
  Page().SwitchForcedTx();
  const std::vector<CAtRequestItem> items = Taken();
  std::vector<std::wstring> boxes;
  // Five seconds is only a ceiling for a slow machine; the loop leaves as soon as a box arrives.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (boxes.empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(10ms);
    boxes = sink.Take();
  }
  EXPECT_EQ(boxes, std::vector<std::wstring>{L"Switch ANT and Set power failed!"});
  EXPECT_TRUE(EnabledSoon(L"1_10_ForceTxPower_Power_ED"));
  // An answer that comes after the watchdog has closed the run is ignored, so the user doesn't get
  // a second, contradicting box.
  Answer(items.back(), Lines({}));
  EXPECT_TRUE(sink.Take().empty());
}

TEST_F(OtaForcedTxTest, TestModeCommandsPerRat) {
  Panel(L"UMTS", L"BAND 1", L"M2", L"9613", L"23");
  Click(L"1_10_ForceTxPower_Set_BT");
  // The panel's values end up in the last command: channel 9613 and power 23. The commands before
  // it prepare the radio and the antenna path.
  EXPECT_EQ(TakenCommands(), (std::vector<std::wstring>{L"AT+EWMPOLICY=0", L"AT+ECSRA=2,1,0,1,1,0", L"AT+EFUN=0",
                                                        L"AT+ETXANT = 1,2,2,0,0", L"AT+ERFTX = 0,0,1,9613,23"}));
  // The two buttons exclude each other: a started test can only be switched off, and switching it
  // off allows the next start.
  EXPECT_FALSE(Find(L"1_10_ForceTxPower_Set_BT")->IsEnabled());
  EXPECT_TRUE(Find(L"1_10_ForceTxPower_OFF_BT")->IsEnabled());
  Click(L"1_10_ForceTxPower_OFF_BT");
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+ERFTX = 0, 1"});
  EXPECT_TRUE(Find(L"1_10_ForceTxPower_Set_BT")->IsEnabled());

  // Both values lie outside the accepted channels; 9613, used above, is the lowest one that
  // passes.
  for (const wchar_t* channel : {L"9612", L"9888"}) {
    SetText(L"1_10_ForceTxPower_Channel_ED", channel);
    EXPECT_FALSE(Page().RunRfTestMode(true));
    EXPECT_EQ(UiBoxes().size(), 1u);
  }
  // The channel edit still holds 9888 from the loop, yet the only box is about the power, so the
  // power limit is checked before the channel range.
  SetText(L"1_10_ForceTxPower_Power_ED", L"27");
  Click(L"1_10_ForceTxPower_Set_BT");
  EXPECT_EQ(UiBoxes(), std::vector<std::string>{"Exceed maximum limit(26dBm)!"});
  SetText(L"1_10_ForceTxPower_Power_ED", L"x");  // no digits: 0
  SetText(L"1_10_ForceTxPower_Channel_ED", L"9613");
  Click(L"1_10_ForceTxPower_Set_BT");
  EXPECT_EQ(TakenCommands().back(), L"AT+ERFTX = 0,0,1,9613,0");
  // Ends the running test and throws its stop command away, so the table below starts with an
  // empty queue.
  Click(L"1_10_ForceTxPower_OFF_BT");
  Taken();

  // LTE frequencies are typed in kHz and sent divided by 100: 1747500 becomes 17475. The band also
  // decides the fields around it, and on band 41 the antenna changes the next to last field, 2 for
  // M and 0 for M2.
  const struct {
    const wchar_t* band;
    const wchar_t* antenna;
    const wchar_t* frequency;
    const wchar_t* command;
  } lte[] = {
      {L"BAND 3", L"M", L"1747500", L"AT+ERFTX = 6,0,1,3,0,17475,1,0,0,0,6,0,23,1,0,0"},
      {L"BAND 38", L"M", L"2595000", L"AT+ERFTX = 6,0,1,38,2,25950,0,1,4,0,25,0,23,1,0,0"},
      {L"BAND 41", L"M", L"2593000", L"AT+ERFTX = 6,0,1,41,2,25930,0,1,4,0,25,0,23,1,2,1"},
      {L"BAND 41", L"M2", L"2593000", L"AT+ERFTX = 6,0,1,41,2,25930,0,1,4,0,25,0,23,1,0,1"},
  };
  for (const auto& c : lte) {
    Panel(L"LTE", c.band, c.antenna, c.frequency, L"23");
    ASSERT_TRUE(Page().RunRfTestMode(true)) << win32::WideToUtf8(c.band);
    const std::vector<std::wstring> sent = TakenCommands();
    EXPECT_EQ(sent, (std::vector<std::wstring>{L"AT+ERAT=6,4", L"AT+EFUN=0", c.command}));
  }
}

TEST_F(OtaForcedTxTest, NrTestModeRasterAndSentinels) {
  // One kHz off the 5 kHz raster of band 1; 1950000 = 390000 * 5 passes further down.
  Panel(L"NR-RAN", L"N 1", L"M", L"1950001", L"23");
  EXPECT_FALSE(Page().RunRfTestMode(true));
  EXPECT_EQ(UiBoxes(), std::vector<std::string>{"The input frequency value is not an integer multiple of 5KHz,please re-enter."});
  // The frequency is checked before the start and stop paths part, so a stop also needs a valid
  // entry.
  EXPECT_FALSE(Page().RunRfTestMode(false));  // also at stop
  UiBoxes();
  SetText(L"1_10_ForceTxPower_Channel_ED", L"1950000");
  ASSERT_TRUE(Page().RunRfTestMode(true));  // band 1 never asks about the antenna
  const std::vector<std::wstring> sent = TakenCommands();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], L"AT+CFUN=4");
  EXPECT_EQ(sent[1], L"AT+EGMC = 1,\"NrForceTxRx\",1,0,1");
  // For NR the frequency goes out in kHz as typed, without the division that LTE applies.
  EXPECT_EQ(sent[2], L"AT+EGMC=1,\"NrForcedTx\",1,1,5000,1950000,0,25,0,0,23,1");
  EXPECT_TRUE(UiBoxes().empty());
  ASSERT_TRUE(Page().RunRfTestMode(false));
  EXPECT_EQ(TakenCommands(), std::vector<std::wstring>{L"AT+EGMC=1,\"NrForcedTx\", 0"});

  // An empty modulation combo would send 2147483647: refused.
  auto* modulation = Find<CCst_ComboUI>(L"1_10_MCS_RAT_CB");
  modulation->RemoveAll();
  modulation->SelectItemQuiet(-1);
  EXPECT_FALSE(Page().RunRfTestMode(true));
  EXPECT_EQ(UiBoxes(), std::vector<std::string>{"Please select all options!"});
  EXPECT_TRUE(Taken().empty());

  // Band 78 has a 15 kHz raster: 3600000 = 240000 * 15 would pass, one more does not.
  Panel(L"NR-RAN", L"N 78", L"M", L"3600001", L"23");
  EXPECT_FALSE(Page().RunRfTestMode(true));
  EXPECT_EQ(UiBoxes(), std::vector<std::string>{"The input frequency value is not an integer multiple of 15KHz,please re-enter."});
}

TEST_F(OtaForcedTxTest, TheAntennaSwitchTable) {
  // Results: 0 means that the antenna already fits, 2 that the user declined, -1 that the current
  // state is unknown. The state is the module's number and the wanted value the panel's. On band
  // 41 the module's 3 and 4 are exchanged, so state 3 already is the wanted 4 (D/G), while state 4
  // is M1 and leads to a question.
  const struct {
    int band, state, wanted, result;
    const char* question;
  } cases[] = {
      {78, 2, 0, 0, nullptr},
      {78, 2, 3, 2, "The current Tx_State is M,Do you need to switch to the M1 ?"},
      {41, 3, 4, 0, nullptr},
      {41, 4, 4, 2, "The current Tx_State is M1,Do you need to switch to the D/G ?"},
      {78, -1, 2, -1, nullptr},
  };
  for (const auto& c : cases) {
    Page().SetTxAntState(c.state);
    // The scripted "no" answers the question at once; rows without a question leave it unused.
    win32::msgbox::SetScriptedAnswers({IDNO});
    EXPECT_EQ(Page().SwitchTxAntState(c.band, c.wanted), c.result) << c.band << " " << c.state << " " << c.wanted;
    EXPECT_EQ(UiBoxes(), c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
  }
  Page().SetTxAntState(2);
  win32::msgbox::SetScriptedAnswers({IDYES});
  // With a "yes" the result is 1, and the new state is queued ahead of AT+CFUN=15, the reset that
  // has to come after it.
  EXPECT_EQ(Page().SwitchTxAntState(78, 3), 1);
  const std::vector<CAtRequestItem> items = Taken();
  EXPECT_EQ(Commands(items), (std::vector<std::wstring>{L"AT+GTNRANTSTATE=1,17,78,3,1", L"AT+CFUN=15"}));
  win32::msgbox::SetScriptedAnswers({});
}

TEST_F(OtaForcedTxTest, AntennaStateRepliesAndTheReboot) {
  Panel(L"NR-RAN", L"N 78", L"M", L"3600000", L"23");
  SelectText(L"1_10_ForceTxPower_ANT_CB", L"M1");
  const std::vector<CAtRequestItem> query = Taken();
  ASSERT_EQ(Commands(query), std::vector<std::wstring>{L"AT+GTNRANTSTATE=0,17"});
  // Until a reply arrives the state is -1, unknown, and not an older value.
  EXPECT_EQ(Page().TxAntState(), -1);
  // The second number of the reply is the state, here 3.
  Answer(query[0], Lines({"+GTNRANTSTATE: 17,3"}));
  EXPECT_EQ(Page().TxAntState(), 3);
  // A failed query shows in the label but doesn't wipe the last known state.
  Answer(query[0], Lines({}, "ERROR"));
  EXPECT_EQ(SlotText(5), L"ERROR");
  EXPECT_EQ(Page().TxAntState(), 3);

  CAtRequestItem nv;
  nv.m_nPageId = 110;
  nv.m_nCmdIndex = moduleInfoOTA::kCmdAntPortNv;
  nv.m_strCommand = L"AT+GTNRANTSTATE=1,12,41,4,1\r\n";  // band 41, D/G and M1 exchanged
  // A bare "OK" names no antenna, so the page takes the new state, 4, from the command that was
  // answered.
  Answer(nv, Lines({}));
  EXPECT_EQ(Page().TxAntState(), 4);
  EXPECT_EQ(Page().SwitchPending(), 1);
  Feed(moduleInfoOTA::kCmdReboot, Lines({}, "ERROR"));
  EXPECT_EQ(sink.Take(), std::vector<std::wstring>{L"Failed to reboot the module!"});
  // A failed reboot keeps the switch pending, so a later success can still report it.
  EXPECT_EQ(Page().SwitchPending(), 1);
  Feed(moduleInfoOTA::kCmdReboot, Lines({}));
  // The first success uses up the pending switch, so the second one raises no box.
  Feed(moduleInfoOTA::kCmdReboot, Lines({}));
  const std::vector<std::wstring> boxes = sink.Take();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tests only the start of the text.
  EXPECT_EQ(boxes[0].rfind(L"Tx_ANT_State switch succeeded!", 0), 0u);

  // On N 3 an antenna choice sends no state query, unlike on N 78 above.
  Panel(L"NR-RAN", L"N 3", L"M", L"1747500", L"23");
  SelectText(L"1_10_ForceTxPower_ANT_CB", L"M2");
  EXPECT_TRUE(Taken().empty());
}

}  // namespace
