// The TA-SAR table file on real files read back: the layout node by node,
// the row rules of writing and reading, the readers' failures and error
// texts, the rows' commands, and the replacement of an old file.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "module_info/TaSarTableFile.h"
#include "support/host_root.h"
#include "win32/message_box.h"

namespace {

// Values are given in antenna order 0 to 3, unlike the cells of the page's list. Antennas not
// given keep the row's default, which counts as no value.
SarTableRow Row(const char* rat, const char* sta, const char* name, const char* mask,
                std::initializer_list<const char*> ants) {
  SarTableRow r;
  r.At(SarTableRow::kRat) = rat;
  r.At(SarTableRow::kBand1Sta) = sta;
  r.At(SarTableRow::kBand1Name) = name;
  r.At(SarTableRow::kBand1Value) = mask;
  int i = 0;
  for (const char* a : ants) r.At(SarTableRow::kBand1Ant0 + i++) = a;
  return r;
}

// The RAT is left alone, so adding a second band does not by itself make an EN-DC row. Some cases
// rely on that: an LTE row with an N78 second band.
void AddBand2(SarTableRow& r, const char* sta, const char* name, const char* mask,
              std::initializer_list<const char*> ants) {
  r.At(SarTableRow::kBand2Sta) = sta;
  r.At(SarTableRow::kBand2Name) = name;
  r.At(SarTableRow::kBand2Value) = mask;
  int i = 0;
  for (const char* a : ants) r.At(SarTableRow::kBand2Ant0 + i++) = a;
}

// Valid as it stands, so a test can change one field and know that this field is the reason for a
// refusal. Band41 is bit 40 of the mask.
SarTableRow Lte41() { return Row("LTE", "LTE", "Band41", "0x10000000000", {"160", "NA", "152", "NA"}); }
// The valid two-band row: LTE must be band 1 and NR band 2. N78 is bit 77, which is why masks are
// kept as text: they do not fit in 64 bits.
SarTableRow Endc() {
  SarTableRow r = Row("ENDC-NR", "LTE", "Band3", "0x4", {"120", "NA", "112", "NA"});
  AddBand2(r, "NR", "N78", "0x20000000000000000000", {"104", "NA", "96", "NA"});
  return r;
}

// The order is that of the attributes: Off_Offset, On_Offset, Check_Period, Roll_Period. Writing
// needs all four.
const std::vector<CStringW> kControls = {L"16", L"48", L"20", L"100"};

// Each test gets a fixture of its own and with it a separate root folder, so file names can repeat
// between tests.
class TaSarTableFileTest : public ::testing::Test {
 protected:
  CStringA PathOf(const char* name) { return CStringA((root.path() / name).string().c_str()); }
  std::string Slurp(const CStringA& path) {
    std::ifstream in(path.GetString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The temporary stream is closed at the end of the statement, so a reader called next sees the
  // whole text.
  void WriteText(const CStringA& path, const std::string& text) { std::ofstream(path.GetString()) << text; }

  testing_support::ScopedHostRoot root;
};

// The tags are properly closed, so the depth alone can make a reader refuse the text.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "<a>";
  for (int i = 0; i < depth; ++i) s += "</a>";
  return s;
}

// Accepts a null element and gives a text for a missing attribute, so a comparison reports a
// readable difference instead of crashing.
const char* Attr(const TiXmlElement* e, const char* name) {
  const char* v = e ? e->Attribute(name) : nullptr;
  return v ? v : "(none)";
}

// Names keep their order in the file, which lets the tests check the order as well as the
// presence.
std::vector<std::string> AttributeNames(const TiXmlElement* e) {
  std::vector<std::string> names;
  for (const TiXmlAttribute* a = e ? e->FirstAttribute() : nullptr; a; a = a->Next()) names.push_back(a->Name());
  return names;
}

// The written file is parsed with TinyXML directly and not with the table reader, so a mistake
// shared by writer and reader would still show.
TEST_F(TaSarTableFileTest, LayoutNodeByNode) {
  // A global that the writer puts into the file as its second comment. It has to be set before
  // Write.
  g_strTaSarFwComment = "FW: 89590.1000.00.29.20.00";
  SarTableRow twoBands = Row("LTE", "LTE", "Band1", "0x1", {"100", "NA", "96", "NA"});
  AddBand2(twoBands, "NR", "N78", "0x20000000000000000000", {"80", "NA", "NA", "NA"});
  const CStringA path = PathOf("t.xml");
  ASSERT_TRUE(TaSarTableFile::Write(path, {Lte41(), twoBands}, kControls));

  TiXmlDocument doc;
  ASSERT_TRUE(doc.LoadFile(path.GetString()));
  const TiXmlNode* n = doc.FirstChild();
  ASSERT_NE(n->ToDeclaration(), nullptr);
  EXPECT_STREQ(n->ToDeclaration()->Version(), "1.0");
  EXPECT_STREQ(n->ToDeclaration()->Encoding(), "UTF-8");
  EXPECT_STREQ(n->ToDeclaration()->Standalone(), "");
  const TiXmlElement* root = n->NextSiblingElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "TA_sar");
  // Nothing may follow the root element.
  EXPECT_EQ(root->NextSibling(), nullptr);

  std::vector<std::string> kids;
  // Comments are marked with "#", so that a comment and an element with the same text cannot be
  // confused.
  for (const TiXmlNode* c = root->FirstChild(); c; c = c->NextSibling())
    kids.push_back(std::string(c->ToComment() ? "#" : "") + c->Value());
  EXPECT_EQ(kids, (std::vector<std::string>{"#Orvessa_V_1.0.0.1", "#FW: 89590.1000.00.29.20.00",
                                            "#Display information , it will not Change NV", "TA_sarType",
                                            "#Display information , it will not Change NV", "TA_SAR_Control",
                                            "TA_SAR_Data"}));

  const TiXmlElement* tips = root->FirstChildElement("TA_sarType");
  std::vector<std::string> tipTexts;
  for (const TiXmlElement* t = tips->FirstChildElement(); t; t = t->NextSiblingElement())
    tipTexts.push_back(std::string(t->Value()) + "=" + Attr(t, "tips"));
  EXPECT_EQ(tipTexts, (std::vector<std::string>{"Band_Cnt=Number of Band: 1.Single band;  2.Double band;",
                                                "RAT=RAT: WCDMA,LTE,NR,ENDC;", "Band=Frequency band",
                                                "SAR_Val=Sar value"}));

  const TiXmlElement* control = root->FirstChildElement("TA_SAR_Control")->FirstChildElement("Data");
  EXPECT_EQ(AttributeNames(control),
            (std::vector<std::string>{"Off_Offset", "On_Offset", "Check_Period", "Roll_Period"}));
  EXPECT_STREQ(Attr(control, "Roll_Period"), "100");

  const TiXmlElement* d1 = root->FirstChildElement("TA_SAR_Data")->FirstChildElement("Data");
  EXPECT_EQ(AttributeNames(d1), (std::vector<std::string>{"Band_Cnt", "RAT"}));
  EXPECT_STREQ(Attr(d1, "Band_Cnt"), "1");
  // The RAT is stored as a number: 1 for LTE, 2 for NR, 3 for EN-DC.
  EXPECT_STREQ(Attr(d1, "RAT"), "1");
  const TiXmlElement* b1 = d1->FirstChildElement("Band");
  // An antenna with NA gets no attribute. Lte41 has values on 0 and 2, so ANT_1 and ANT_3 are
  // missing rather than written as "NA".
  EXPECT_EQ(AttributeNames(b1), (std::vector<std::string>{"Sta", "name", "value", "ANT_0", "ANT_2"}));
  EXPECT_EQ(b1->NextSiblingElement(), nullptr);
  const TiXmlElement* d2 = d1->NextSiblingElement("Data");
  // The count follows from band 2 being filled in, not from the RAT, which is LTE here.
  EXPECT_STREQ(Attr(d2, "Band_Cnt"), "2");
  const TiXmlElement* b2 = d2->FirstChildElement("Band")->NextSiblingElement("Band");
  EXPECT_EQ(AttributeNames(b2), (std::vector<std::string>{"Sta", "name", "value", "ANT_0"}));

  bool ok = false;
  // No rows is not an error for the writer: the element is there but empty. A reader does refuse
  // such a file, because it holds no Data.
  EXPECT_TRUE(TaSarTableFile::DocumentText({}, kControls, ok).find("<TA_SAR_Data />") != std::string::npos);
  EXPECT_TRUE(ok);
}

// Writing applies the same rules as ValidateRow. The highest value is 208, which is 26.0 in the
// list; a leading sign is accepted, but decimals or trailing text are not. The mask must be the
// one that belongs to the band name.
TEST_F(TaSarTableFileTest, WritingAndReadingTheRowRules) {
  struct Case {
    const char* what;
    SarTableRow row;
    bool valid;
  };
  // Each of these starts from a valid row and breaks one rule, in band 1 or in band 2, as both are
  // checked.
  SarTableRow endc300 = Endc();
  endc300.At(SarTableRow::kBand2Ant0) = "300";
  SarTableRow endc209 = Endc();
  endc209.At(SarTableRow::kBand1Ant0 + 2) = "209";
  SarTableRow endcWrongBand = Endc();
  endcWrongBand.At(SarTableRow::kBand1Sta) = "NR";
  SarTableRow twoBandsBadMask = Lte41();
  // Band 1 stays valid, so the refusal can come only from the mask of band 2, although the row is
  // not EN-DC.
  AddBand2(twoBandsBadMask, "NR", "N78", "0x2", {"8", "NA", "NA", "NA"});
  const Case cases[] = {
      {"208 passes", Row("LTE", "LTE", "Band41", "0x10000000000", {"208", "NA", "-40", "NA"}), true},
      {"209 fails", Row("LTE", "LTE", "Band41", "0x10000000000", {"209", "NA", "NA", "NA"}), false},
      {"EN-DC band 2 value 300 fails", endc300, false},
      {"EN-DC band 1 value 209 fails", endc209, false},
      {"EN-DC band 1 must be LTE", endcWrongBand, false},
      {"mask must match the band", Row("LTE", "LTE", "Band1", "0x2", {"8", "NA", "NA", "NA"}), false},
      {"upper-case X", Row("LTE", "LTE", "Band41", "0X10000000000", {"8", "NA", "NA", "NA"}), false},
      {"band 2 mask checked", twoBandsBadMask, false},
      {"value must be a whole number", Row("LTE", "LTE", "Band1", "0x1", {"5;+CFUN=0", "NA", "NA", "NA"}), false},
      {"no decimals", Row("LTE", "LTE", "Band1", "0x1", {"5.5", "NA", "NA", "NA"}), false},
      {"unknown RAT", Row("GSM", "LTE", "Band1", "0x1", {"5", "NA", "NA", "NA"}), false},
      {"WCDMA band", Row("WCDMA", "WCDMA", "WCDMA_V_850", "0x10", {"+5", "NA", "NA", "NA"}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TaSarTableFile::ValidateRow(c.row), c.valid) << c.what;
    const CStringA path = PathOf("rule.xml");
    // A valid case leaves its file behind, which would make the existence check of the next
    // invalid case meaningless.
    std::filesystem::remove(path.GetString());
    EXPECT_EQ(TaSarTableFile::Write(path, {c.row}, kControls), c.valid) << c.what;
    // A refused row must not leave even an empty file.
    EXPECT_EQ(std::filesystem::exists(path.GetString()), c.valid) << c.what;
  }
}

// Both readers are run over the same texts and must agree on success. They differ in the result:
// rows from one, finished command lines and an error text from the other.
TEST_F(TaSarTableFileTest, ReadBackAndReaderFailures) {
  const CStringA path = PathOf("r.xml");
  ASSERT_TRUE(TaSarTableFile::Write(path, {Lte41(), Endc()}, kControls));
  std::vector<SarTableRow> rows;
  ASSERT_TRUE(TaSarTableFile::ReadRows(path, rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].At(SarTableRow::kBand1Ant0 + 2), "152");
  // The attribute is missing from the file; the reader fills in "NA" again.
  EXPECT_EQ(rows[0].At(SarTableRow::kBand1Ant0 + 1), "NA");
  EXPECT_EQ(rows[1].At(SarTableRow::kRat), "ENDC");  // "ENDC-NR" reads back as its code's name
  std::vector<CStringA> commands;
  CStringA error;
  ASSERT_TRUE(TaSarTableFile::ReadCommands(path, commands, error));
  // The antenna number is a bit sum: antennas 0 and 2 give 1 + 4 = 5, followed by just those two
  // values.
  EXPECT_EQ(commands, (std::vector<CStringA>{"AT+GTTASCFG=1,\"0x10000000000\",5,160,152",
                                             "AT+GTTASCFG=3,\"0x4\",5,120,112,\"0x20000000000000000000\",5,104,96"}));

  // The root is not called TA_sar here, which the readers must accept; they look for TA_SAR_Data
  // below it.
  const std::string head = "<?xml version=\"1.0\"?><Other><TA_SAR_Data>";
  // "+08" is a valid whole number and has to reach the command as 8, without sign or leading zero.
  const std::string good = "<Data RAT=\"1\"><Band Sta=\"LTE\" name=\"Band1\" value=\"0x1\" ANT_0=\"+08\"/></Data>";
  // rows is the number of rows read before the end or the first failure, so a failing case can
  // still have 1. The error starts with "Error: " when the first row fails and with "Error in: "
  // when valid rows came before it.
  const struct {
    const char* what;
    std::string text;
    bool ok;
    std::size_t rows;
    const char* error;
  } cases[] = {
      {"another root name, a band 2 of another name, Band_Cnt ignored",
       head + "<Data Band_Cnt=\"1\" RAT=\"1\"><Band Sta=\"LTE\" name=\"Band1\" value=\"0x1\" ANT_0=\"8\"/>"
              "<Other Sta=\"NR\" name=\"N78\" value=\"0x20000000000000000000\" ANT_1=\"16\"/></Data></TA_SAR_Data></Other>",
       true, 1, ""},
      {"no Data", head + "</TA_SAR_Data></Other>", false, 0,
       "Error: RAT=NA\r\nBand1_Name=NA, Band1_value=NA\r\nBand2_Name=NA, Band2_value=NA"},
      {"not XML", "<TA_sar><TA_SAR_Data>", false, 0, "Error: XML Format Error!"},
      {"too deep", Nested(100), false, 0, "Error: XML Format Error!"},
      {"second row lacks Sta",
       head + good + "<Data RAT=\"2\"><Band name=\"N78\" value=\"0x20000000000000000000\"/></Data></TA_SAR_Data></Other>",
       false, 1, "Error in: \r\nRAT=NR\r\nBand1_Name=N78, Band1_value=0x20000000000000000000...\r\nBand2_Name=NA, Band2_value=NA..."},
      {"a value with a command in it",
       head + "<Data RAT=\"1\"><Band Sta=\"LTE\" name=\"Band1\" value=\"0x1\" ANT_0=\"5;+CFUN=0\"/></Data></TA_SAR_Data></Other>",
       false, 0, "Error: RAT=LTE\r\nBand1_Name=Band1, Band1_value=0x1\r\nBand2_Name=NA, Band2_value=NA"},
  };
  for (const auto& c : cases) {
    WriteText(path, c.text);
    // Filled beforehand, to show whether a failure touches the caller's list.
    std::vector<CStringA> out = {"untouched"};
    CStringA err;
    EXPECT_EQ(TaSarTableFile::ReadCommands(path, out, err), c.ok) << c.what;
    EXPECT_EQ(err, CStringA(c.error)) << c.what;
    // With no valid row the list is left as the caller had it.
    if (c.rows == 0 && !c.ok) {
      EXPECT_EQ(out, std::vector<CStringA>{"untouched"}) << c.what;
    }
    if (c.rows == 1) {
      ASSERT_EQ(out.size(), 1u) << c.what;
      // Both cases with one row give the same command. In the first, band 2 is read but not sent,
      // since the RAT is LTE; in the other, the row before the bad one is still delivered.
      EXPECT_EQ(out[0], CStringA("AT+GTTASCFG=1,\"0x1\",1,8")) << c.what;
    }
    std::vector<SarTableRow> r;
    EXPECT_EQ(TaSarTableFile::ReadRows(path, r), c.ok) << c.what;
    EXPECT_EQ(r.size(), c.rows) << c.what;
  }
  // A valid row whose RAT has no table for its band gives its error text,
  // never a command line holding it.
  WriteText(path, head + good +
                      "<Data RAT=\"2\"><Band Sta=\"LTE\" name=\"Band41\" value=\"0x10000000000\" ANT_0=\"8\"/></Data>"
                      "</TA_SAR_Data></Other>");
  std::vector<CStringA> out;
  CStringA err;
  // Name and mask fit each other, so the row passes validation. The failure comes when the command
  // is built, because Band41 is not an NR name.
  EXPECT_FALSE(TaSarTableFile::ReadCommands(path, out, err));
  EXPECT_EQ(err, CStringA("Band1 error. Error Code =11"));
  // The command of the valid first row stays in the list, and the error text goes into err instead
  // of standing among the commands.
  EXPECT_EQ(out, std::vector<CStringA>{"AT+GTTASCFG=1,\"0x1\",1,8"});
  // A FIFO or a folder at the name is no table file, and does not hold the reader.
  const std::string fifo = (root.path() / "fifo.xml").string();
  // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does
  // here, so a reader that simply opened it would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(TaSarTableFile::ReadRows(CStringA(fifo.c_str()), rows));
}

// RowToCommand returns either a command or an error text in the same string, so a caller has to
// tell them apart before sending. The mask is derived from the band name and not taken from the
// row: "n78" with the mask "x" still gives the right one, and the case of the letter does not
// matter.
TEST_F(TaSarTableFileTest, CommandsAndTheirErrors) {
  SarTableRow noBand = Row("LTE", "LTE", "NA", "NA", {"8", "NA", "NA", "NA"});
  SarTableRow endcBadLte = Endc();
  // In an EN-DC row band 1 is looked up among the LTE names and band 2 among the NR names, so each
  // of these two names is wrong just for its place.
  endcBadLte.At(SarTableRow::kBand1Name) = "N3";
  SarTableRow endcBadNr = Endc();
  endcBadNr.At(SarTableRow::kBand2Name) = "Band78";
  // For a RAT other than EN-DC the second band is left out of the command, so the result equals
  // that of the row without it.
  SarTableRow twoBands = Lte41();
  AddBand2(twoBands, "NR", "N78", "0x20000000000000000000", {"80", "NA", "NA", "NA"});
  const struct {
    SarTableRow row;
    const char* command;
  } cases[] = {
      {Lte41(), "AT+GTTASCFG=1,\"0x10000000000\",5,160,152"},
      {twoBands, "AT+GTTASCFG=1,\"0x10000000000\",5,160,152"},
      {Row("NR", "NR", "n78", "x", {"1", "2", "3", "4"}), "AT+GTTASCFG=2,\"0x20000000000000000000\",15,1,2,3,4"},
      {Row("NA", "LTE", "Band1", "0x1", {"8"}), "RAT error. Error Code =1"},
      {noBand, "Band1 error. Error Code =11"},
      {endcBadLte, "Band1 error. Error Code =22"},
      {endcBadNr, "Band2 error. Error Code =22"},
      {Row("LTE", "LTE", "Band1", "0x1", {"007", "-3"}), "AT+GTTASCFG=1,\"0x1\",3,7,-3"},
      {Row("LTE", "LTE", "Band1", "0x1", {"5;+CFUN=0"}), "Band1 error. Error Code =11"},
  };
  for (const auto& c : cases) EXPECT_EQ(TaSarTableFile::RowToCommand(c.row), CStringA(c.command)) << c.command;
}

// A failed write must leave the old file as it was, since it may be the user's only copy of the
// table.
TEST_F(TaSarTableFileTest, AFileIsReplacedOnlyByAWholeOne) {
  // Clears answers that an earlier test may have left, so the boxes of the refused writes do not
  // take them.
  win32::msgbox::SetScriptedAnswers({});
  const CStringA path = PathOf("keep.xml");
  ASSERT_TRUE(TaSarTableFile::Write(path, {Lte41()}, kControls));
  const std::string before = Slurp(path);
  SarTableRow bad = Lte41();
  bad.At(SarTableRow::kBand1Ant0) = "209";
  // The first row is valid and the second is not, so a writer that put rows out one by one would
  // already have damaged the file.
  EXPECT_FALSE(TaSarTableFile::Write(path, {Lte41(), bad}, kControls));
  EXPECT_FALSE(TaSarTableFile::Write(path, {Lte41()}, {L"1", L"2", L"3"}));  // "Control Value Error!"
  EXPECT_EQ(Slurp(path), before);
  // A link at the name is replaced by the file, its target left alone.
  const auto target = root.path() / "target.txt";
  std::ofstream(target) << "target";
  const auto link = root.path() / "link.xml";
  std::filesystem::create_symlink(target, link);
  ASSERT_TRUE(TaSarTableFile::Write(CStringA(link.string().c_str()), {Lte41()}, kControls));
  // Writing through the link would have changed target.txt, a file the caller did not name.
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Slurp(CStringA(target.string().c_str())), "target");
  // Only the files written are left in the folder.
  int files = 0;
  // The comparison adds 0 or 1 per entry, counting leftovers of the writes, the refused ones
  // included.
  for (const auto& e : std::filesystem::directory_iterator(root.path())) files += e.path().extension() == ".new";
  EXPECT_EQ(files, 0);
  // A firmware text that would end the comment stays inside it.
  g_strTaSarFwComment = "FW: x--><TA_SAR_Data><Data RAT=\"9\"/></TA_SAR_Data><!--";
  // If "-->" were kept, the comment would end there and a second TA_SAR_Data with an unknown RAT
  // would come before the real one.
  ASSERT_TRUE(TaSarTableFile::Write(path, {Lte41()}, kControls));
  std::vector<SarTableRow> rows;
  EXPECT_TRUE(TaSarTableFile::ReadRows(path, rows));
  // One row means that the real table was read and not the one inside the comment.
  EXPECT_EQ(rows.size(), 1u);
  // The text is global and would otherwise go into the files of tests run later.
  g_strTaSarFwComment = "";
}

}  // namespace
