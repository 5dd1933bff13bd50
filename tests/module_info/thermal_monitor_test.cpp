// The thermal monitor on its own skin without a window: the reply parsers
// and what they show, the sensor labels, the adapter search, the rate texts,
// the recorded row, the throttling switch and the polls that skip a tick
// while their previous request still waits.
#include <cmath>
#include <iomanip>
#include <filesystem>

#include "module_info/CErrorLogFile.h"
#include "module_info/moduleInfoThermal2.h"
#include "page_skin_fixture.h"
#include "win32/device_table.h"

namespace {

using namespace page_test;

// A reply reaches the page in two steps, and Answer plays both: OnATResponse takes the reply under
// page 113 and a request index, then the payload it leaves is fired. Tests feed replies or press
// controls, then compare the label texts, the page's values and what TakeQueued returns.
class ThermalMonitorTest : public PageSkinTest {
 protected:
  // The notify hook is in place before Init runs. The final TakeQueued drops whatever is queued by
  // then, so a test sees only the requests it causes itself.
  void SetUp() override {
    PageSkinTest::SetUp();
    notify_ = [this](DuiLib::TNotifyUI& m) { page->Notify(m); };
    page->Init(BuildFile("ModuleInfo_Thermal_2.xml"));
    TakeQueued();
  }
  // Release gives up ownership of the payload, so FireAndFree has to free it. A test that must
  // look between the two steps calls OnATResponse itself.
  void Answer(int index, const CStringW& reply) {
    page->OnATResponse(Item(113, index, reply));
    FireAndFree(page->TakePayload().release());
  }
  // Labels count sensors from 1, while SensorValue counts from 0: label 4 belongs to
  // SensorValue(3).
  std::wstring Sensor(int n) { return Text((L"1_13_Temperature_S_" + std::to_wstring(n) + L"_LB").c_str()); }
  void Tick(UINT id) {
    DuiLib::TNotifyUI msg{};
    msg.sType = DUI_MSGTYPE_TIMER;
    msg.pSender = Find(L"ModuleInfo_Thermal_2");
    msg.wParam = id;
    page->Notify(msg);
  }
  // Values are thousandths of a degree, so "45500" is shown as 45.50.
  static std::vector<std::string> SensorLines(int count, const std::string& value) {
    std::vector<std::string> out;
    for (int n = 1; n <= count; ++n) out.push_back("+GTSENRDTEMP: " + std::to_string(n) + "," + value);
    return out;
  }
  // Builds the framing of a module reply: each line follows a CR LF, and a blank line precedes the
  // result. One line A gives "\r\nA\r\n\r\nOK\r\n". The text is widened byte by byte, which holds
  // for ASCII only.
  static CStringW ReplyOf(const std::vector<std::string>& lines, const char* result = "OK") {
    std::string text;
    for (const auto& l : lines) text += "\r\n" + l;
    text += "\r\n\r\n" + std::string(result) + "\r\n";
    return CStringW(std::wstring(text.begin(), text.end()));
  }

  moduleInfoThermal2* page = moduleInfoThermal2::GetInstance();
};

TEST_F(ThermalMonitorTest, SensorRepliesAndLabels) {
  Answer(5, ReplyOf(SensorLines(23, "45500")));
  for (int n = 1; n <= 23; ++n) EXPECT_EQ(Sensor(n), L"45.50") << n;
  EXPECT_FLOAT_EQ(page->SensorValue(22), 45.5f);

  Click(L"1_13_Temperature_Refresh_BT");  // blanks the labels at once
  EXPECT_EQ(Sensor(1), L"");
  EXPECT_EQ(TakeQueued(), (Requests{{5, L"at+gtsenrdtemp=0"}}));
  Answer(5, ReplyOf(SensorLines(10, "30000")));  // ten lines: no label, but the values
  EXPECT_EQ(Sensor(1), L"");
  EXPECT_FLOAT_EQ(page->SensorValue(9), 30.0f);
  // The ten lines overwrote values 0 to 9; index 10 still holds 45.5 from the full reply.
  EXPECT_FLOAT_EQ(page->SensorValue(10), 45.5f);

  std::vector<std::string> lines = SensorLines(23, "41000");
  // A reading of -1 blanks that sensor's label and sets its value to 0, while its neighbours still
  // show 41.00.
  lines[3] = "+GTSENRDTEMP: 4,-1";
  Answer(5, ReplyOf(lines));
  EXPECT_EQ(Sensor(4), L"");
  EXPECT_EQ(Sensor(5), L"41.00");
  EXPECT_FLOAT_EQ(page->SensorValue(3), 0.0f);
}

TEST_F(ThermalMonitorTest, CellsPowerCaAndThrottling) {
  // The second field gives the RAT (4 shows as LTE, 2 as WCDMA) and the ninth the band: 103
  // becomes B3, while WCDMA's 1 stays "1". The last line starts with 0 and does not replace cell
  // 2.
  Answer(8, Reply({"+GTCCINFO: 1,4,460,01,5A1E,8F0B21C,1300,216,103,100,17,-90,-10",
                   "+GTCCINFO: 1,9,460,1,5A1E,1A2B3C4D5,627264,123,5078,,20,-90,-11",
                   "+GTCCINFO: 1,2,460,01,1A2B,0123ABC,10700,0,1,12,0,1",
                   "+GTCCINFO: 0,4,460,01,5A1E,8F0B21D,1300,301,103,100,12,-101,-12"}));
  EXPECT_EQ(Text(L"1_13_Current_RAT1_LB"), L"LTE");
  EXPECT_EQ(Text(L"1_13_Current_BandName1_LB"), L"B3");
  EXPECT_EQ(Text(L"1_13_Current_RAT2_LB"), L"WCDMA");  // the third serving cell wins cell 2
  EXPECT_EQ(Text(L"1_13_Current_BandName2_LB"), L"1");

  // The rows build on one another, so their order matters. In the second, the 255 line is passed
  // over: 18 goes to power 1, and power 2 keeps 19 from the row before. In the third, the 255 line
  // comes second and power 2 turns to Null. The line cut short changes neither.
  const struct {
    CStringW reply;
    std::wstring power1, power2;
  } powers[] = {
      {Reply({"+ETHERMAL: 0,103,21,0,0,100", "+ETHERMAL: 1,5078,19,1,0,100"}), L"21", L"19"},
      {Reply({"+ETHERMAL: 255,0,-127,0,0,0", "+ETHERMAL: 1,5078,18,1,0,100"}), L"18", L"19"},
      {Reply({"+ETHERMAL: 0,103,17,0,0,100", "+ETHERMAL: 255,0,-127,0,0,0"}), L"17", L"Null"},
      {Reply({"+ETHERMAL: 0,103"}), L"17", L"Null"},
  };
  for (const auto& p : powers) {
    Answer(6, p.reply);
    EXPECT_EQ(Text(L"1_13_Current_Power1_LB"), p.power1);
    EXPECT_EQ(Text(L"1_13_Current_Power2_LB"), p.power2);
  }

  // The sixth and seventh fields make the text: 2 and 1 give "2 x 1". A line of seven fields
  // instead of nine leaves both sides blank, a lower-case prefix is not recognised and gives NO,
  // and a leading 0 gives dashes.
  const struct {
    CStringW reply;
    std::wstring summary;
  } cas[] = {
      {Reply({"PCC:103,0,1300,100,100,2,1,3,2"}), L"2 x 1"},
      {Reply({"PCC:103,0,1300,100,1,1,3"}), L" x "},
      {Reply({"pcc:103,0,1300,100,100,1,1,3,2"}), L"NO"},
      {Reply({"PCC:0,0,1300,100,100,2,1,3,2"}), L"-- x --"},
  };
  for (const auto& c : cas) {
    Answer(3, c.reply);
    EXPECT_EQ(page->CaMimoText().str(), c.summary);
  }

  // Only a line with the +GTTHERMAL: prefix selects an item. A bare 0 or a reply without lines
  // clears the ON left by the row before.
  const struct {
    CStringW reply;
    std::wstring shown;
  } throttling[] = {
      {Reply({"+GTTHERMAL: 0"}), L"OFF"},
      {Reply({"+GTTHERMAL: 1"}), L"ON"},
      {Reply({"0"}), L""},
      {Reply({}), L""},
  };
  for (const auto& t : throttling) {
    Answer(9, t.reply);
    EXPECT_EQ(Text(L"1_13_Thermal_throttling_combo"), t.shown);
  }
  // Selects ON first, so that the blank text afterwards can only come from the refresh.
  Answer(9, Reply({"+GTTHERMAL: 1"}));
  Click(L"1_13_Thermal_throttling_refresh");
  EXPECT_EQ(Text(L"1_13_Thermal_throttling_combo"), L"");
  Answer(9, Reply({}, "ERROR"));  // stays as the refresh left it
  EXPECT_EQ(Text(L"1_13_Thermal_throttling_combo"), L"");
  EXPECT_EQ(TakeQueued(), (Requests{{9, L"at+gtthermal?"}}));

  Click(L"1_13_set_Thermal_throttling_button");  // no item: nothing
  EXPECT_TRUE(TakeQueued().empty());
  // The reply selects OFF, which the set button then sends as 0.
  Answer(9, Reply({"+GTTHERMAL: 0"}));
  Click(L"1_13_set_Thermal_throttling_button");
  EXPECT_EQ(TakeQueued(), (Requests{{10, L"AT+GTTHERMAL=0"}}));
  TakeBoxes();
  page->OnATResponse(Item(113, 10, Reply({}, "ERROR")));
  EXPECT_TRUE(TakeBoxes().empty());  // shown on the UI thread, with the payload
  FireAndFree(page->TakePayload().release());
  Answer(10, Reply({}));
  Answer(10, L"\r\nok\r\n");  // any letter case
  EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Set failed!", "Set succeeded!", "Set succeeded!"}));
}

TEST_F(ThermalMonitorTest, TheRecordedRow) {
  // The record file is shared, so it is closed before this test gives it a name and folder of its
  // own.
  ThermalRecordFile.Close();
  std::filesystem::create_directories(programFolder_ / "Thermal");
  ThermalRecordFile.SetFileName(L"log.csv");
  ASSERT_TRUE(ThermalRecordFile.Open(L"Thermal"));
  // The row takes its number format from the stream: with these settings 45.5 is written as 45.50.
  ThermalRecordFile.Stream() << std::fixed << std::setprecision(2) << std::showpoint;
  ThermalRecordFile.RefillBudget();
  Answer(8, Reply({"+GTCCINFO: 1,4,460,01,5A1E,8F0B21C,1300,216,103,100,17,-90,-10",
                   "+GTCCINFO: 1,9,460,1,5A1E,1A2B3C4D5,627264,123,5078,,20,-90,-11"}));
  std::vector<std::string> lines = SensorLines(23, "45500");
  lines[22] = "+GTSENRDTEMP: 23,-1";
  Answer(5, ReplyOf(lines));
  // The third value is the day of the week, which the row leaves out.
  const SYSTEMTIME t{2024, 1, 2, 2, 9, 5, 3, 7};
  page->WriteRecordRow(t);
  // The path is asked for while the file is open; the content is read after Close, when everything
  // has been written out.
  const std::filesystem::path path = win32::host::ToNative(std::wstring_view(ThermalRecordFile.CurrentPath().str()));
  ThermalRecordFile.Close();
  std::string expected = "2024-01-02 09:05:03:007,B3,N78";
  for (int i = 0; i < 22; ++i) expected += ",45.50";
  expected += ",0.00\n";
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), expected);
}

TEST_F(ThermalMonitorTest, AdapterNamesAndRateTexts) {
  // Digits after the # become the number. With nothing after it the # is still cut off, but a
  // letter there keeps the whole name and leaves the number empty.
  const struct {
    const char* friendly;
    std::wstring name, number;
  } cases[] = {
      {"KT590 Modem #12", L"KT590 Modem", L"12"},
      {"KT590 Modem #a", L"KT590 Modem #a", L""},
      {"KT590 Modem #", L"KT590 Modem", L""},
  };
  for (const auto& c : cases) {
    // An unrelated device comes first, so the search has to pass over it to reach the matching
    // row.
    win32::devices::DeviceTable table;
    win32::devices::DeviceRow other;
    other.instanceId = "USB\\VID_1234&PID_0001\\1";
    other.friendlyName = "Other device";
    win32::devices::DeviceRow row;
    row.instanceId = "PCI\\VEN_14C3&DEV_4D75&SUBSYS_00000000&REV_00\\4&1";
    row.friendlyName = c.friendly;
    table.devices = {other, row};
    ASSERT_TRUE(win32::devices::Save(table));
    CStringW name, number;
    FindAdapterFriendlyName(moduleInfoThermal2::kAdapterPattern, name, number);
    EXPECT_EQ(name.str(), c.name) << c.friendly;
    EXPECT_EQ(number.str(), c.number) << c.friendly;
  }
  win32::devices::DeviceTable none;
  ASSERT_TRUE(win32::devices::Save(none));
  CStringW name, number;
  FindAdapterFriendlyName(moduleInfoThermal2::kAdapterPattern, name, number);
  EXPECT_EQ(name, L"***");

  EXPECT_EQ(RateText(-1), L"NULL");
  // 1048576 / 1024 = 1024.0, so exactly 1 MB is still given in KB; 1153434 / 1048576 = 1.1 is
  // given in MB.
  EXPECT_EQ(RateText(1048576), L"1024.0 KB/s");
  EXPECT_EQ(RateText(1153434), L"1.1 MB/s");

  // No adapter: "No Device" until restart, as the search ran once.
  page->ForgetAdapter();
  page->RefreshRates();
  EXPECT_EQ(Text(L"1_13_Download_Rate_LB"), L"No Device");
  EXPECT_EQ(Text(L"1_13_Upload_Rate_LB"), L"No Device");
}

TEST_F(ThermalMonitorTest, APollWhosePreviousRequestWaitsQueuesNothing) {
  Tick(moduleInfoThermal2::kSensorTimer);
  Tick(moduleInfoThermal2::kCaTimer);
  Tick(moduleInfoThermal2::kPowerTimer);
  // Each batch goes to the front, ahead of the one before.
  EXPECT_EQ(TakeQueued(), (Requests{{6, L"at+ethermal?"},
                                    {8, L"at+gtccinfo?"},
                                    {3, L"at+gtcainfo?"},
                                    {5, L"at+gtsenrdtemp=0"}}));
  // TakeQueued emptied the queue, but the page still counts the requests as waiting, since no
  // reply has come.
  for (int i = 0; i < 5; ++i) {
    Tick(moduleInfoThermal2::kSensorTimer);
    Tick(moduleInfoThermal2::kCaTimer);
    Tick(moduleInfoThermal2::kPowerTimer);
  }
  EXPECT_TRUE(TakeQueued().empty());
  // An ERROR releases a poll just as an OK does. Request 3 gets no reply and stays held back,
  // while 6 is queued again after these two replies without one of its own.
  page->OnATResponse(Item(113, 5, Reply({}, "ERROR")));
  page->OnATResponse(Item(113, 8, Reply({})));
  Tick(moduleInfoThermal2::kSensorTimer);
  Tick(moduleInfoThermal2::kCaTimer);
  Tick(moduleInfoThermal2::kPowerTimer);
  EXPECT_EQ(TakeQueued(), (Requests{{6, L"at+ethermal?"}, {8, L"at+gtccinfo?"}, {5, L"at+gtsenrdtemp=0"}}));
  // Releases the polls that the last ticks, and the unanswered 3, would otherwise leave waiting.
  page->OnATResponse(Item(113, 3, Reply({})));
  page->OnATResponse(Item(113, 5, Reply({})));
  page->OnATResponse(Item(113, 8, Reply({})));
}

}  // namespace
