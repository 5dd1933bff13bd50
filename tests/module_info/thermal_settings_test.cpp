// The thermal settings page on its own skin without a window: the requests
// of a full read, the set commands and their checks, the reply parsers, a
// skin that lacks a threshold edit, and the XML export read back.
#include <tinyxml2.h>

#include <filesystem>

#include "module_info/moduleInfoThermal.h"
#include "page_skin_fixture.h"

namespace {

using namespace page_test;

// Drives the page object directly and plays both threads itself. Enter loads the skin, Click comes
// in through notify_, Answer feeds a modem reply, and TakeQueued and TakeBoxes collect the
// commands and message boxes that came of it. The page is a singleton that outlives each test, so
// every test has to load the skin it needs before it looks at controls.
class ThermalSettingsTest : public PageSkinTest {
 protected:
  // The base set-up runs first, so nothing it does can replace the handler set here. The lambda
  // reads page through the fixture, so it is valid only while the fixture lives.
  void SetUp() override {
    PageSkinTest::SetUp();
    notify_ = [this](DuiLib::TNotifyUI& m) { page->Notify(m); };
  }
  // Drops whatever loading the skin queued or reported, so later checks see only what the test
  // itself caused.
  void Enter() {
    page->Init(BuildFile("ModuleInfo_Thermal.xml"));
    TakeQueued();
    TakeBoxes();
  }
  // Feeds a reply and shows the page's payload, as the dispatcher and the UI
  // thread do.
  void Answer(int index, const CStringW& reply) {
    // The first half parses the reply into the page's slot for that index; no control has to
    // change until the payload is fired. Tests that look between the two halves call OnATResponse
    // alone.
    page->OnATResponse(Item(107, index, reply));
    // release() gives up the smart pointer's ownership, so the payload is FireAndFree's to dispose
    // of.
    FireAndFree(page->TakePayload().release());
  }
  // Strategy and act both count from 1 while the container's items count from 0: Act(4, 8) is item
  // 7 of 1_7_Strategy_4_ED_CO.
  DuiLib::CControlUI* Act(int strategy, int act) {
    auto* row = static_cast<DuiLib::CContainerUI*>(
        Find((L"1_7_Strategy_" + std::to_wstring(strategy) + L"_ED_CO").c_str())->GetInterface(DUI_CTR_CONTAINER));
    return row->GetItemAt(act - 1);
  }
  // The threshold edits have no names of their own here, so they are found by position: sixteen to
  // a zone, low before high in each of eight pairs. Threshold(2, 3, true) is 16 + 4 + 1, edit 21.
  // at() throws if the skin holds too few edits.
  DuiLib::CControlUI* Threshold(int zone, int pair, bool high) {
    std::vector<DuiLib::CControlUI*> edits;
    Collect(Find(L"1_7_Zone_Threshold_CO"), edits);
    return edits.at(static_cast<std::size_t>((zone - 1) * 16 + 2 * (pair - 1) + (high ? 1 : 0)));
  }
  // Walks the tree depth first and appends edits in skin order, which is the order the index sum
  // in Threshold relies on. An edit ends its branch; other controls without a container interface
  // add nothing.
  static void Collect(DuiLib::CControlUI* c, std::vector<DuiLib::CControlUI*>& out) {
    if (c->GetInterface(DUI_CTR_EDIT)) return out.push_back(c);
    if (auto* box = static_cast<DuiLib::CContainerUI*>(c->GetInterface(DUI_CTR_CONTAINER)))
      for (int i = 0; i < box->GetCount(); ++i) Collect(box->GetItemAt(i), out);
  }
  // Fills from act 1 onwards; a list shorter than eight leaves the later acts as they were.
  void FillStrategy(int s, std::initializer_list<const wchar_t*> acts) {
    int a = 1;
    for (const wchar_t* t : acts) Act(s, a++)->SetText(t);
  }

  moduleInfoThermal* page = moduleInfoThermal::GetInstance();
};

// The expected order is not the order of the indices: the sensor zones, index 10, are asked for
// before the five threshold zones. Threshold zone z has index z + 4, so a reply is matched to its
// zone by 5 to 9.
TEST_F(ThermalSettingsTest, RefreshQueuesTheElevenQueriesInOrder) {
  Enter();
  page->Refresh();
  EXPECT_EQ(TakeQueued(), (Requests{{0, L"AT+GTTHERMAL?"},
                                    {1, L"AT+GTTHMLEN?"},
                                    {2, L"AT+GTTHMLTIMER?"},
                                    {3, L"AT+GTTHMLSTRATEGY?"},
                                    {4, L"AT+GTSHUTDOWNTEMP?"},
                                    {10, L"AT+GTSENSORZONE?"},
                                    {5, L"AT+GTZONERDTHD=1"},
                                    {6, L"AT+GTZONERDTHD=2"},
                                    {7, L"AT+GTZONERDTHD=3"},
                                    {8, L"AT+GTZONERDTHD=4"},
                                    {9, L"AT+GTZONERDTHD=5"}}));
  EXPECT_TRUE(std::filesystem::is_directory(programFolder_ / "Thermal"));
  // The control shows the Windows form of the path with a closing backslash, while the folder
  // check above uses the host's own path.
  EXPECT_EQ(Text(L"1_7_Export_Path_ED"), L"C:\\Orvessa\\Thermal\\");
}

TEST_F(ThermalSettingsTest, SetCommandsAndTheirChecks) {
  Enter();
  // The cases share one page and run in order, so texts left by one are still there in the next.
  // The empty act 3 is tried while act 8 still holds -1, and only act 3 is reported: the check
  // stops at the first bad act. An accepted set is followed by the query that reads the value
  // back; a refused one queues nothing.
  const struct {
    std::function<void()> arrange;
    const wchar_t* button;
    Requests sent;
    std::vector<std::string> boxes;
  } cases[] = {
      {[&] { FillStrategy(4, {L"8", L"07", L"1", L"0", L"3", L"3", L"1", L"4"}); }, L"1_7_Set_Strategy_4_BT",
       {{19, L"AT+GTTHMLSTRATEGY=4,8,7,1,0,3,3,1,4"}, {3, L"AT+GTTHMLSTRATEGY?"}}, {}},
      {[&] { FillStrategy(4, {L"8", L"8", L"1", L"1", L"3", L"3", L"1", L"5"}); }, L"1_7_Set_Strategy_4_BT", {},
       {"Act 8 max value is 4!"}},
      {[&] { Act(4, 8)->SetText(L"abc"); }, L"1_7_Set_Strategy_4_BT", {}, {"Act 8 Data Error!"}},
      {[&] { Act(4, 8)->SetText(L"-1"); }, L"1_7_Set_Strategy_4_BT", {}, {"Act 8 Data Error!"}},
      {[&] { Act(4, 3)->SetText(L""); }, L"1_7_Set_Strategy_4_BT", {}, {"Act 3 Data Error!"}},
      {[&] {
         // Pairs 1 and 3 set bits 0 and 2, so the map is 1 + 4 = 5. The command lists all highs
         // first, then all lows: 90000,80000,70000,60000. The leading space and plus sign are not
         // sent.
         Threshold(2, 1, false)->SetText(L"70000");
         Threshold(2, 1, true)->SetText(L"90000");
         Threshold(2, 3, false)->SetText(L" 60000");
         Threshold(2, 3, true)->SetText(L"+80000");
       },
       L"1_7_Set_Threshold_Zone_2_BT", {{15, L"AT+GTZONEWRTHD=2,5,90000,80000,70000,60000"}, {6, L"AT+GTZONERDTHD=2"}},
       {}},
      {[&] {
         // All eight pairs give the map 255, with the highs 11 to 18 ahead of the lows 1 to 8.
         // Distinct numbers make a swapped or shifted value show up.
         for (int t = 1; t <= 8; ++t) {
           Threshold(3, t, false)->SetText(std::to_wstring(t).c_str());
           Threshold(3, t, true)->SetText(std::to_wstring(10 + t).c_str());
         }
       },
       L"1_7_Set_Threshold_Zone_3_BT",
       {{16, L"AT+GTZONEWRTHD=3,255,11,12,13,14,15,16,17,18,1,2,3,4,5,6,7,8"}, {7, L"AT+GTZONERDTHD=3"}}, {}},
      {[&] { Threshold(4, 2, true)->SetText(L"5"); }, L"1_7_Set_Threshold_Zone_4_BT", {}, {"Threshold 2 data error!"}},
      {[&] { Threshold(4, 2, false)->SetText(L"5;+CFUN=0"); }, L"1_7_Set_Threshold_Zone_4_BT", {},
       {"Threshold 2 data error!"}},
      {[] {}, L"1_7_Set_Threshold_Zone_5_BT", {}, {}},
      {[&] { SetText(L"1_7_Sensor_Zoning_Zone_1_ED", L""); }, L"1_7_Set_Sensor_Zoning_Zone_1_BT",
       {{19, L"AT+GTSENSORZONE=1,0"}, {10, L"AT+GTSENSORZONE?"}}, {}},
      {[&] { SetText(L"1_7_Sensor_Zoning_Zone_1_ED", L"1, 2"); }, L"1_7_Set_Sensor_Zoning_Zone_1_BT", {},
       {"Please enter the correct sensor number separated by commas."}},
      {[&] { SetText(L"1_7_Sensor_Zoning_Zone_1_ED", L"1,a"); }, L"1_7_Set_Sensor_Zoning_Zone_1_BT", {},
       {"Please enter the correct sensor number separated by commas."}},
      {[&] { SetText(L"1_7_Sensor_Zoning_Zone_2_ED", L"1,2,"); }, L"1_7_Set_Sensor_Zoning_Zone_2_BT",
       {{19, L"AT+GTSENSORZONE=2,2,1,2"}, {10, L"AT+GTSENSORZONE?"}}, {}},
      {[&] { SetText(L"1_7_Sensor_Zoning_Zone_2_ED", L"1,,2"); }, L"1_7_Set_Sensor_Zoning_Zone_2_BT", {},
       {"Sensor Error."}},
      {[&] { SetText(L"1_7_Check_Interval_ED", L" 5000 "); }, L"1_7_Set_Check_Interval_BT",
       {{13, L"AT+GTTHMLTIMER=5000"}, {2, L"AT+GTTHMLTIMER?"}}, {}},
      {[&] { SetText(L"1_7_Check_Interval_ED", L""); }, L"1_7_Set_Check_Interval_BT", {}, {"Value is empty!"}},
      {[&] { SetText(L"1_7_Check_Interval_ED", L"-5"); }, L"1_7_Set_Check_Interval_BT", {}, {"Error Value!"}},
      {[&] { SetText(L"1_7_Check_Interval_ED", L"12abc"); }, L"1_7_Set_Check_Interval_BT", {}, {"Error Value!"}},
      {[&] { SetText(L"1_7_Check_Interval_ED", L"1000;+CFUN=0"); }, L"1_7_Set_Check_Interval_BT", {}, {"Error Value!"}},
      {[&] { SetText(L"1_7_Zone_3_Shutdown_TEMP_Val_ED", L"+95000"); }, L"1_7_Set_Shutdown_TEMP_Val_Zone_3_BT",
       {{20, L"AT+GTSHUTDOWNTEMP=3,95000"}, {4, L"AT+GTSHUTDOWNTEMP?"}}, {}},
      {[&] { SetText(L"1_7_Zone_3_Shutdown_TEMP_Val_ED", L"-5"); }, L"1_7_Set_Shutdown_TEMP_Val_Zone_3_BT", {},
       {"Error Value!"}},
      {[&] { SetText(L"1_7_Zone_3_Shutdown_TEMP_Val_ED", L"95000;+CFUN=0"); }, L"1_7_Set_Shutdown_TEMP_Val_Zone_3_BT",
       {}, {"Error Value!"}},
      {[&] { SetText(L"1_7_Zone_3_Shutdown_TEMP_Val_ED", L""); }, L"1_7_Set_Shutdown_TEMP_Val_Zone_3_BT", {},
       {"Value is empty!"}},
  };
  // Counts from 0 and serves only to name the failing case in the output.
  int n = 0;
  for (const auto& c : cases) {
    c.arrange();
    Click(c.button);
    // Taking the queue and the boxes also empties them, so one case's results can't be counted in
    // the next.
    EXPECT_EQ(TakeQueued(), c.sent) << "case " << n;
    EXPECT_EQ(TakeBoxes(), c.boxes) << "case " << n;
    ++n;
  }
}

TEST_F(ThermalSettingsTest, RepliesReachTheControls) {
  Enter();
  Answer(0, Reply({"+GTTHERMAL: 1"}));
  EXPECT_EQ(Text(L"1_7_System_Enable_CB"), L"ON");
  Answer(1, Reply({"+GTTHMLEN: 0"}));
  EXPECT_EQ(Text(L"1_7_Trigger_Enable_CB"), L"OFF");
  // The combo showed OFF before this; the query followed by a reply without a value must leave it
  // blank rather than showing the old state.
  page->QueryTriggerEnable();
  Answer(1, Reply({}));  // only the result code: stays cleared
  EXPECT_EQ(Text(L"1_7_Trigger_Enable_CB"), L"");
  Answer(2, Reply({"+GTTHMLTIMER: 5000"}));
  EXPECT_EQ(Text(L"1_7_Check_Interval_ED"), L"5000");

  // The pointers are taken in a second loop, once texts has stopped growing, because push_back may
  // move the strings and leave earlier c_str() pointers dangling.
  std::vector<const char*> seven;
  std::vector<std::string> texts;
  for (int s = 1; s <= 7; ++s) texts.push_back("+GTTHMLSTRATEGY: " + std::to_string(s) + ",1,2,1,0,3,2,1,4");
  for (const auto& t : texts) seven.push_back(t.c_str());
  // Called without Answer so that the slot can be examined before the payload is taken.
  page->OnATResponse(Item(107, 3, Reply({seven[0], seven[1], seven[2], seven[3], seven[4], seven[5], seven[6]})));
  // Seven lines of eight acts make 56 texts; the strategy number at the head of a line is not
  // stored among them. The grid needs 8 x 8 = 64.
  EXPECT_EQ(page->SlotCopy(3).m_arrTexts.GetSize(), 56);
  FireAndFree(page->TakePayload().release());
  EXPECT_EQ(Act(1, 1)->GetText().str(), L"");  // 56 texts fill nothing
  Answer(3, Reply({seven[0], seven[1], seven[2], seven[3], seven[4], seven[5], seven[6],
                   "+GTTHMLSTRATEGY: 8,1,2,1,0,3,2,1,3,"}));  // a trailing comma still makes 9 fields
  EXPECT_EQ(Act(8, 8)->GetText().str(), L"3");
  EXPECT_EQ(Act(2, 6)->GetText().str(), L"2");

  // A reply gives the highs first and the edits stand low first, so the values are reordered: map
  // 5 with 90000,80000,70000,60000 puts 70000 and 90000 in pair 1, and 60000 and 80000 in pair 3.
  // Pairs whose bit is clear become empty.
  const struct {
    CStringW reply;
    std::vector<std::wstring> pairs;  // zone 2's sixteen edits
  } zones[] = {
      {Reply({"+GTZONERDTHD: 2,5,90000,80000,70000,60000"}),
       {L"70000", L"90000", L"", L"", L"60000", L"80000", L"", L"", L"", L"", L"", L"", L"", L"", L"", L""}},
      {Reply({"+GTZONERDTHD: 2,0"}), std::vector<std::wstring>(16)},
      {Reply({"+GTZONERDTHD: 2,256"}), std::vector<std::wstring>(16)},  // only the low 8 bits
  };
  for (const auto& z : zones) {
    // A leftover text in the first edit shows that a reply with an empty map clears the zone and
    // doesn't merely leave it alone.
    Threshold(2, 1, false)->SetText(L"x");
    Answer(6, z.reply);
    // Turns the flat position back into a pair and a side: i = 5 is pair 3, high.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Threshold(2, i / 2 + 1, i % 2)->GetText().str(), z.pairs[i]) << i;
  }
  // Map 3 names two pairs and so calls for four values. With three the whole reply is refused, not
  // just the incomplete pair.
  page->QueryZoneThresholds(2);
  Answer(6, Reply({"+GTZONERDTHD: 2,3,1,2,3"}));  // one value short: nothing stored
  EXPECT_EQ(Threshold(2, 1, false)->GetText().str(), L"");
  EXPECT_FALSE(page->SlotCopy(6).IsPending());

  // Lines are placed by their zone number, not by position. Zones 2 and 5 have no line and stay
  // empty, zone 6 is beyond the five edits, and zone 4 announces three sensors but lists two.
  Answer(10, Reply({"+GTSENSORZONE: 1,2,1,2", "+GTSENSORZONE: 3,1,7", "+GTSENSORZONE: 6,1,9",
                    "+GTSENSORZONE: 4,3,10,11"}));
  EXPECT_EQ(Text(L"1_7_Sensor_Zoning_Zone_1_ED"), L"1,2");
  EXPECT_EQ(Text(L"1_7_Sensor_Zoning_Zone_2_ED"), L"");
  EXPECT_EQ(Text(L"1_7_Sensor_Zoning_Zone_3_ED"), L"7");
  EXPECT_EQ(Text(L"1_7_Sensor_Zoning_Zone_4_ED"), L"");  // its count does not match
  EXPECT_EQ(Text(L"1_7_Sensor_Zoning_Zone_5_ED"), L"");

  // An error shows "Set Error!" once, on the UI thread, also for a query.
  page->QueryZoneThresholds(3);
  Threshold(3, 1, false)->SetText(L"stale");
  TakeBoxes();
  // Only the parsing half runs here, so the error is noted but no box appears. The next payload
  // shows it, although that one belongs to a good reply for another index, and the payload after
  // that is silent.
  page->OnATResponse(Item(107, 7, Reply({}, "ERROR")));
  EXPECT_TRUE(TakeBoxes().empty());
  Answer(2, Reply({"+GTTHMLTIMER: 7000"}));
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Set Error!"});
  Answer(2, Reply({"+GTTHMLTIMER: 7000"}));
  EXPECT_TRUE(TakeBoxes().empty());
}

// The same skin with the last threshold edit taken out.
std::string WithoutLastThresholdEdit() {
  std::ifstream in(std::filesystem::path(ORVESSA_SOURCE_DIR) / "skin" / "xml" / "pages" / "ModuleInfo_Thermal.xml");
  std::stringstream s;
  s << in.rdbuf();
  std::string xml = s.str();
  // The heading after the threshold table bounds the backward search, so the edit found is the
  // table's last. If the skin's markup for it changes, rfind gives npos and erase throws.
  const std::size_t sensors = xml.find("Sensor zoning");
  const std::size_t last = xml.rfind("<Edit width=\"64\" />", sensors);
  xml.erase(last, std::string("<Edit width=\"64\" />").size());
  return xml;
}

// With 79 edits, zones 1 to 4 still have their 64, and zone 5 is left with 15 of 16. The page must
// disable the whole zone instead of working with a partial one.
TEST_F(ThermalSettingsTest, ASkinWithoutAllEightyThresholdEditsLeavesTheLastZoneInert) {
  page->Init(Build(WithoutLastThresholdEdit()));
  EXPECT_EQ(page->ThresholdEditCount(), 79);
  const auto boxes = TakeBoxes();
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), "ERROR: m_Threshold_Zone_ED_ARR Numer is 79"), boxes.end());
  EXPECT_TRUE(page->ZoneHasEdits(4));
  EXPECT_FALSE(page->ZoneHasEdits(5));
  Answer(9, Reply({"+GTZONERDTHD: 5,255,9,9,9,9,9,9,9,9,1,1,1,1,1,1,1,1"}));  // shown nowhere
  Answer(8, Reply({"+GTZONERDTHD: 4,1,90,80"}));
  std::vector<DuiLib::CControlUI*> edits;
  Collect(Find(L"1_7_Zone_Threshold_CO"), edits);
  // Zone 4 starts at 3 * 16 = 48 with the low of pair 1. The reply carries the high 90 first, so
  // the low is 80.
  EXPECT_EQ(edits[48]->GetText().str(), L"80");
  for (std::size_t i = 64; i < edits.size(); ++i) EXPECT_EQ(edits[i]->GetText().str(), L"") << i;
  // A complete pair would be sent in a working zone, so the empty queue below shows that zone 5
  // itself is off.
  edits[64]->SetText(L"1");
  edits[65]->SetText(L"2");
  Click(L"1_7_Set_Threshold_Zone_5_BT");
  EXPECT_TRUE(TakeQueued().empty());
  page->Init(BuildFile("ModuleInfo_Thermal.xml"));  // the other tests' skin again
}

// Fills every group the export reads, parses the file back, then breaks one condition at a time to
// see which box each failure gives.
TEST_F(ThermalSettingsTest, ExportWritesWhatThePageShows) {
  Enter();
  Answer(0, Reply({"+GTTHERMAL: 1"}));
  Answer(1, Reply({"+GTTHMLEN: 0"}));
  SetText(L"1_7_Check_Interval_ED", L"5000");
  for (int z = 1; z <= 5; ++z) SetText((L"1_7_Zone_" + std::to_wstring(z) + L"_Shutdown_TEMP_Val_ED").c_str(), L"95000");
  for (int s = 1; s <= 8; ++s) FillStrategy(s, {L"1", L"2", L"9", L"0", L"3", L"2", L"1", L"4"});
  // Only pairs 2 and 5 of zone 1 are filled, which sets bits 1 and 4: 2 + 16 = 18, the
  // Threshold_map expected below.
  Threshold(1, 2, false)->SetText(L"60000");
  Threshold(1, 2, true)->SetText(L"70000");
  Threshold(1, 5, false)->SetText(L"80000");
  Threshold(1, 5, true)->SetText(L"90000");
  SetText(L"1_7_Sensor_Zoning_Zone_1_ED", L"3,7");
  SetText(L"1_7_Sensor_Zoning_Zone_2_ED", L"");
  for (int z = 3; z <= 5; ++z) SetText((L"1_7_Sensor_Zoning_Zone_" + std::to_wstring(z) + L"_ED").c_str(), L"1");

  ASSERT_TRUE(page->ExportXml());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Export succeed!"});
  std::filesystem::path file;
  // Keeps the last entry it meets, so it relies on the export being the only file in the folder.
  for (const auto& e : std::filesystem::directory_iterator(programFolder_ / "Thermal")) file = e.path();
  ASSERT_EQ(file.filename().string().rfind("Thermal_File_", 0), 0u) << file;
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.LoadFile(file.c_str()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.FirstChildElement("Thermal");
  ASSERT_NE(root, nullptr);
  const tinyxml2::XMLElement* tips = root->FirstChildElement("Thermal_Type_Tips");
  ASSERT_NE(tips, nullptr);
  std::vector<std::string> tipNames;
  for (auto* e = tips->FirstChildElement(); e; e = e->NextSiblingElement()) tipNames.push_back(e->Name());
  EXPECT_EQ(tipNames, (std::vector<std::string>{"Thermal_System_Enable", "Thermal_Trigger", "Temperature_Check_Interval",
                                                "Shutdown_Temperature", "Threshold_Temperature", "Strategy",
                                                "Shutdown_Temperature", "Sensor_Zone"}));
  // The sections are reached by stepping from sibling to sibling, so their order is part of what
  // is checked.
  const tinyxml2::XMLElement* data = root->FirstChildElement("Thermal_Data")->FirstChildElement("Data");
  EXPECT_STREQ(data->Attribute("Thermal_System_Enable"), "1");
  data = data->NextSiblingElement();
  EXPECT_STREQ(data->Attribute("Thermal_Trigger"), "0");
  data = data->NextSiblingElement();
  EXPECT_STREQ(data->Attribute("Temperature_Check_Interval"), "5000");
  data = data->NextSiblingElement();
  EXPECT_STREQ(data->FirstChildElement("Zone_5")->Attribute("Temperature"), "95000");
  data = data->NextSiblingElement();
  const tinyxml2::XMLElement* zone1 = data->FirstChildElement("Zone_1");
  EXPECT_STREQ(zone1->Attribute("Threshold_map"), "18");
  // Only filled pairs get an element: the first child is Threshold_2 and the next Threshold_5.
  // Zone 2 has no pair filled, yet its own element is still written.
  const tinyxml2::XMLElement* t2 = zone1->FirstChildElement();
  ASSERT_NE(t2, nullptr);
  EXPECT_STREQ(t2->Name(), "Threshold_2");
  EXPECT_STREQ(t2->FirstAttribute()->Name(), "Temperature_L");
  EXPECT_STREQ(t2->Attribute("Temperature_H"), "70000");
  EXPECT_STREQ(t2->NextSiblingElement()->Name(), "Threshold_5");
  EXPECT_EQ(data->FirstChildElement("Zone_2")->FirstChildElement(), nullptr);
  data = data->NextSiblingElement();
  EXPECT_STREQ(data->FirstChildElement("Strategy_8")->Attribute("Act_3"), "9");  // as typed
  data = data->NextSiblingElement();
  const tinyxml2::XMLElement* s1 = data->FirstChildElement("Zone_1");
  EXPECT_STREQ(s1->FirstAttribute()->Name(), "Sensor_NUM");
  // The number is counted from the typed list: 3,7 gives 2, and an empty edit gives 0 with an
  // empty Sensor_ID.
  EXPECT_STREQ(s1->Attribute("Sensor_NUM"), "2");
  EXPECT_STREQ(s1->Attribute("Sensor_ID"), "3,7");
  EXPECT_STREQ(data->FirstChildElement("Zone_2")->Attribute("Sensor_NUM"), "0");
  EXPECT_STREQ(data->FirstChildElement("Zone_2")->Attribute("Sensor_ID"), "");

  // The failures: a switch without an item, a half pair, a folder that does not exist.
  Threshold(1, 3, true)->SetText(L"1");
  EXPECT_FALSE(page->ExportXml());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Threshold data is empty!"});
  // Completes the page again, so the next failure can come only from the path.
  Threshold(1, 3, true)->SetText(L"");
  SetText(L"1_7_Export_Path_ED", L"C:\\Orvessa\\Missing");
  EXPECT_FALSE(page->ExportXml());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Export fail!"});
  // The query leaves the switch without a selection. The path is still the missing folder, yet the
  // box is about the data: that check comes before the file is opened.
  page->QuerySystemEnable();
  EXPECT_FALSE(page->ExportXml());
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Data is empty!"});
}

}  // namespace
