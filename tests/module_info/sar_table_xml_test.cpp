// The SAR table XML file: what the writer puts down, and what the readers
// take back, refuse and report.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "module_info/sar/SarTableLines.h"
#include "module_info/sar/SarTableXml.h"
#include "support/host_root.h"
#include "win32/host.h"

namespace {

// Tests the SAR table file from both sides. Rows saved by SaveSarTableXml are inspected node by
// node with TinyXML and then read back as rows and as module commands, while hand-written files
// probe what the readers accept and report. The fixture loads the default value map before each
// test, because the writer derives an extra attribute from it for each antenna value and refuses
// rows without a matching default. PathOf gives the Windows path the code under test receives, and
// Native the place of the same file on the host.
SarTableRow Lte(const char* band, const char* mask, std::initializer_list<const char*> ants) {
  SarTableRow row;
  row.rat = "LTE";
  row.band1Sta = "LTE";
  row.band1Name = band;
  row.band1Value = mask;
  int k = 0;
  for (const char* a : ants) row.Band1Ant(k++) = a;
  return row;
}

SarTableRow Pair() {
  SarTableRow row = Lte("Band2", "0x2", {"184"});
  // The RAT text is part of the default key, so this spelling has to match the ENDC-LTE keys
  // loaded in SetUp.
  row.rat = "ENDC-LTE";
  row.band2Sta = "NR";
  row.band2Name = "N77";
  row.band2Value = "0x10000000000000000000";
  row.band2Ant0 = "200";
  row.band2Ant2 = "192";
  return row;
}

class SarTableXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_strSarExportFwLine = "FW: test";
    // Defaults exist just for the cells the exported rows fill. Band2's default equals its value
    // of 184, which shows that a difference of 0 still passes.
    LoadSarDefaultValueMap({{L"LTE,LTE,Band1,0", L"192"},
                            {L"LTE,LTE,Band1,2", L"192"},
                            {L"ENDC-LTE,LTE,Band2,Band2,N77,0", L"184"},
                            {L"ENDC-LTE,NR,N77,Band2,N77,4", L"208"},
                            {L"ENDC-LTE,NR,N77,Band2,N77,6", L"208"}});
  }
  // The map outlives the fixture, so it is emptied to keep these defaults out of later tests.
  void TearDown() override { LoadSarDefaultValueMap({}); }

  CStringW PathOf(const char* name) { return CStringW((std::string("C:\\Tables\\") + name).c_str()); }
  std::filesystem::path Native(const char* name) { return win32::host::ToNative(std::string("C:\\Tables\\") + name); }
  void Write(const char* name, const std::string& text) {
    std::filesystem::create_directories(Native(name).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // reader opens the file.
    std::ofstream(Native(name)) << text;
  }

  testing_support::ScopedHostRoot host_;
};

TEST_F(SarTableXmlTest, WriterLaysOutTheDocumentAndReadsBack) {
  // The folder has to be there first: the writer fails on a missing one, as the export failure
  // test shows.
  std::filesystem::create_directories(Native("a.xml").parent_path());
  const std::vector<SarTableRow> rows = {Lte("Band1", "0x1", {"184", "NA", "180", "NA"}), Pair()};
  CStringW message;
  ASSERT_TRUE(SaveSarTableXml(PathOf("a.xml"), rows, &message)) << message.GetString();

  TiXmlDocument doc(Native("a.xml").c_str());
  ASSERT_TRUE(doc.LoadFile());
  const TiXmlDeclaration* decl = doc.FirstChild()->ToDeclaration();
  ASSERT_NE(decl, nullptr);
  EXPECT_STREQ(decl->Version(), "1.0");
  EXPECT_STREQ(decl->Encoding(), "UTF-8");
  EXPECT_STREQ(decl->Standalone(), "");
  const TiXmlElement* root = doc.RootElement();
  EXPECT_STREQ(root->Value(), "Bodysar");
  std::vector<std::string> children;
  // This walks nodes of all kinds, not just elements, so the texts between the two elements are
  // counted and their order is checked.
  for (const TiXmlNode* n = root->FirstChild(); n; n = n->NextSibling()) children.push_back(n->Value());
  ASSERT_EQ(children.size(), 6u);
  // Only the start is compared; what follows the prefix is left open.
  EXPECT_EQ(children[0].rfind("Orvessa_V_", 0), 0u);
  EXPECT_EQ(children[1], "FW: test");
  EXPECT_EQ(children[2], "Display information , it will not Change NV");
  EXPECT_EQ(children[3], "BodysarType");
  EXPECT_EQ(children[4], children[2]);
  EXPECT_EQ(children[5], "BodysarData");
  EXPECT_STREQ(root->FirstChildElement("BodysarType")->FirstChildElement("Band_Cnt")->Attribute("tips"),
               "Number of Band: 1.Single band;  2.Double band;");

  const TiXmlElement* data = root->FirstChildElement("BodysarData")->FirstChildElement("Data");
  auto attributes = [](const TiXmlElement* e) {
    std::string all;
    // Attributes are joined in document order, so the comparisons below fix their order as well as
    // their values.
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) all += std::string(a->Name()) + "=" + a->Value() + " ";
    return all;
  };
  // An antenna holding "NA" gets no attribute at all. The _W attribute is the default minus the
  // value: 192 - 184 = 8 for antenna 0 and 192 - 180 = 12 for antenna 2.
  EXPECT_EQ(attributes(data), "Band_Cnt=1 RAT=1 ");
  EXPECT_EQ(attributes(data->FirstChildElement("Band")),
            "Sta=LTE name=Band1 value=0x1 ANT_0=184 ANT_0_W=8 ANT_2=180 ANT_2_W=12 ");
  EXPECT_EQ(data->FirstChildElement("Band")->NextSiblingElement(), nullptr);
  const TiXmlElement* pair = data->NextSiblingElement("Data");
  EXPECT_EQ(attributes(pair), "Band_Cnt=2 RAT=3 ");
  EXPECT_EQ(attributes(pair->FirstChildElement("Band")->NextSiblingElement()),
            "Sta=NR name=N77 value=0x10000000000000000000 ANT_0=200 ANT_0_W=8 ANT_2=192 ANT_2_W=16 ");

  std::vector<SarTableRow> back;
  ASSERT_TRUE(LoadSarTableRows(PathOf("a.xml"), back));
  SarTableRow expected = Pair();
  // The file stores the RAT as 3, which reads back as ENDC, so the ENDC-LTE spelling is lost on
  // the way.
  expected.rat = "ENDC";
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0], rows[0]);
  EXPECT_EQ(back[1], expected);

  std::vector<std::string> commands;
  CStringW error;
  ASSERT_TRUE(LoadSarTableCommands(PathOf("a.xml"), commands, error));
  // The file keeps the values unreduced; the N77 reduction of 24 appears only in the command,
  // turning 200 and 192 into 176 and 168.
  EXPECT_EQ(commands, (std::vector<std::string>{"AT+BODYSARCFG=1,\"0x1\",5,184,180",
                                                 "AT+BODYSARCFG=3,\"0x2\",1,184,\"0x10000000000000000000\",5,176,168"}));
}

TEST_F(SarTableXmlTest, MissingDefaultStopsTheExportWithItsMessage) {
  std::filesystem::create_directories(Native("b.xml").parent_path());
  CStringW message;
  SarTableRow raised = Pair();
  raised.band2Ant0 = "216";  // above its default of 208
  // The first row is good, so the message must count to 2 and name the NR half, where the value
  // exceeds its default.
  EXPECT_FALSE(SaveSarTableXml(PathOf("b.xml"), {Lte("Band1", "0x1", {"184"}), raised}, &message));
  EXPECT_STREQ(message.GetString(),
               L"Export Failed!\r\n Please check the N77 in ENDC-NR, parameters may be out of range. The NO. is 2.");
  // The row counter is back at 0 after a failure; otherwise the next export would not report its
  // first row as number 1.
  EXPECT_EQ(g_nSarExportRowNo, 0);
  // Band3 has no default in the map, and the message is the one for a value out of range.
  EXPECT_FALSE(SaveSarTableXml(PathOf("b.xml"), {Lte("Band3", "0x4", {"184"})}, &message));
  EXPECT_STREQ(message.GetString(),
               L"Export Failed!\r\n Please check the Band3 in LTE,parameters may be out of range. The NO. is 1.");
  // Neither refused export leaves a file behind, not even one holding the good first row.
  EXPECT_FALSE(std::filesystem::exists(Native("b.xml")));
  // A folder that does not exist: nothing written, the path named.
  EXPECT_FALSE(SaveSarTableXml(PathOf("none\\c.xml"), {Lte("Band1", "0x1", {"184"})}, &message));
  EXPECT_NE(message.Find(L"none"), -1);
}

TEST_F(SarTableXmlTest, ReadersAcceptAnyRootAndReportRejectedRows) {
  const std::string good = R"(<Data RAT="1"><Band Sta="LTE" name="Band1" value="0x1" ANT_2="176"/></Data>)";
  // Both the root's name and the second half's element name differ from what the writer produces:
  // Band2 here, a second Band there.
  Write("ta.xml", "<TA_sar><BodysarData>" + good +
                      R"(<Data RAT="3"><Band Sta="LTE" name="Band2" value="0x2" ANT_0="1"/><Band2 Sta="NR" name="N77" value="0x10000000000000000000" ANT_0="2"/></Data>)"
                      "</BodysarData></TA_sar>");
  std::vector<SarTableRow> rows;
  ASSERT_TRUE(LoadSarTableRows(PathOf("ta.xml"), rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], Lte("Band1", "0x1", {"NA", "NA", "176", "NA"}));
  EXPECT_EQ(rows[1].band2Name, "N77");
  EXPECT_EQ(rows[1].band2Ant0, "2");

  Write("nosta.xml", R"(<Bodysar><BodysarData><Data RAT="1"><Band name="Band1" value="0x1"/></Data></BodysarData></Bodysar>)");
  // Band3 carries Band1's mask 0x1, so the second row is refused after a good one has been taken.
  Write("later.xml", "<Bodysar><BodysarData>" + good +
                         R"(<Data RAT="1"><Band Sta="LTE" name="Band3" value="0x1"/></Data></BodysarData></Bodysar>)");
  Write("first.xml",
        R"(<Bodysar><BodysarData><Data RAT="1"><Band Sta="LTE" name="Band3" value="0x1"/></Data></BodysarData></Bodysar>)");
  Write("broken.xml", "<Bodysar><BodysarData>");
  // The list starts with one row so that a failed read which touched it can be told from one which
  // did not.
  rows = {SarTableRow()};
  EXPECT_FALSE(LoadSarTableRows(PathOf("nosta.xml"), rows));
  EXPECT_EQ(rows.size(), 1u) << "a rejected first row leaves the list as it was";
  EXPECT_FALSE(LoadSarTableRows(PathOf("later.xml"), rows));
  EXPECT_EQ(rows.size(), 1u);
  // The size alone would not tell: the count is still 1, but the seeded row has given way to the
  // good row of the file.
  EXPECT_EQ(rows[0].band1Name, "Band1") << "rows before the rejected one stay";

  const struct {
    const char* file;
    const wchar_t* error;
  } cases[] = {
      {"first.xml", L"Error: RAT=LTE\r\nBand1_Name=Band3, Band1_value=0x1\r\nBand2_Name=NA, Band2_value=NA"},
      {"later.xml", L"Error in: \r\nRAT=LTE\r\nBand1_Name=Band3, Band1_value=0x1...\r\nBand2_Name=NA, Band2_value=NA..."},
      {"broken.xml", L"Error: XML Format Error!"},
      {"missing.xml", L"Error: XML Format Error!"},
  };
  // The wording depends on where the rejected row stands: a first row gives "Error:", a later one
  // "Error in:" with dots after the values. A missing file and a broken one give the same text.
  for (const auto& c : cases) {
    std::vector<std::string> commands;
    CStringW error;
    EXPECT_FALSE(LoadSarTableCommands(PathOf(c.file), commands, error));
    EXPECT_STREQ(error.GetString(), c.error) << c.file;
  }
}

}  // namespace
