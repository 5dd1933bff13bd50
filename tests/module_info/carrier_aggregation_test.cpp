// The carrier-aggregation report, the firmware revision that picks the PCC
// layout, and the CA edit's two-text merge.
#include "duilib/UIlib.h"
#include "network_page_support.h"

namespace {

using namespace network_test;

// The report when no PCC line counts. Comparisons are exact, and the spelling differs between
// blocks: "Bandwidth" here and in the SCC blocks, "BandWidth" in a filled PCC block.
const wchar_t kNullReport[] =
    L"------PCC: \r\nBand ---------> NULL\r\nFrequency ----> NULL\r\nBandwidth ----> NULL\r\nMIMO ---------> NULL\r\n"
    L"Modulation ---> NULL\r\n\r\n------SCC: NULL\r\n";

// Expects exactly one text in list 14. With any other number it returns the count as text, so a
// failed comparison shows it and no missing element is read.
std::wstring Report() {
  const auto list = List(14);
  return list.size() == 1 ? list[0] : L"<" + std::to_wstring(list.size()) + L" texts>";
}

// Empties the command queue before and after each test, so commands queued by the replies do not
// reach other tests. The revision is kept by the page singleton and is not reset here, so a test
// that depends on the PCC layout must call Revision first.
class CarrierAggregation : public ::testing::Test {
 protected:
  void SetUp() override { TakeQueued(); }
  void TearDown() override { TakeQueued(); }
  static void Revision(const char* text) { Feed(23, Reply({text})); }
};

TEST_F(CarrierAggregation, FirmwareRevisionNumbers) {
  Revision("+CGMR: \"89590.1000.00.29.19.16\"");
  // The minor number is the fifth of the dotted parts: 19 in 89590.1000.00.29.19.16.
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RevisionMinor(), 19);
  Revision("+CGMR: \"nodots\"");
  // A revision without dots leaves the last good number in place.
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RevisionMinor(), 19);
  Revision("+CGMR: \"89590.1000.00.29.15.00\"");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RevisionMinor(), 15);
}

TEST_F(CarrierAggregation, PccLayoutsByRevision) {
  // The same line is read in two layouts. At 19, the fields from 100 on are bandwidth, MIMO and
  // modulation, each as a DL and UL pair. At 15 there is no UL bandwidth, so the later fields move
  // up by one: 50 is read as DL MIMO and gives N/A, 2 as UL MIMO, 1 and 3 as modulation.
  const char line[] = "PCC:103,0,1300,100,50,2,1,3,2";
  Revision("+CGMR: \"89590.1000.00.29.19.00\"");
  Feed(14, Reply({line}));
  EXPECT_EQ(Report(),
            L"------PCC------\r\nBand ---------> B3\r\nFrequency ----> 1300\r\nBandWidth ----> 20 MHz(DL)+10 MHz(UL)\r\n"
            L"MIMO ---------> 2*2 (DL) + 1*1 (UL)\r\nModulation ---> 64QAM(DL)+16QAM(UL)\r\n\r\n------SCC: NULL\r\n");
  Revision("+CGMR: \"89590.1000.00.29.15.00\"");
  Feed(14, Reply({line}));
  EXPECT_EQ(Report(),
            L"------PCC------\r\nBand ---------> B3\r\nFrequency ----> 1300\r\nBandWidth ----> 20 MHz(DL)+N/A(UL)\r\n"
            L"MIMO ---------> N/A*N/A (DL) + 2*2 (UL)\r\nModulation ---> QPSK(DL)+64QAM(UL)\r\n\r\n------SCC: NULL\r\n");
  // The record text is the report under a heading line, so it follows the layout fed last.
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RecordText(2), L"Register bands:\r\n" + Report());
}

TEST_F(CarrierAggregation, SccBlocksAndNullTexts) {
  // Revision 20 uses the same PCC layout as 19, so 100,100 gives 20 MHz both ways.
  Revision("+CGMR: \"89590.1000.00.29.20.00\"");
  // A full SCC line has eleven fields. Here 5078 shows as N78 and 500 as 100 MHz, and the
  // modulation codes 4 and 2 give 256QAM and 16QAM.
  const char scc1[] = "SCC:2,1,5078,0,627264,500,500,4,1,4,2";
  const char scc10[] = "SCC:1,1,101,0,100,75,255,2,1,255";
  const wchar_t sccBlock2[] =
      L"------SCC2------\r\nCA Status ----> Configured and activated\r\nBand ---------> N78\r\n"
      L"Frequency ----> 627264\r\nBandwidth ----> 100 MHz(DL)+100 MHz(UL)\r\nMIMO ---------> 4*4 (DL) + 1*1 (UL)\r\n"
      L"Modulation ---> 256QAM(DL)+16QAM(UL)\r\n";
  // The PCC prefix matches in either case. MIMO 1 and 1 shows as "NO", and codes without a known
  // meaning, such as bandwidth 7 or modulation 9, show as N/A without dropping the line.
  const struct {
    std::initializer_list<const char*> lines;
    std::wstring report;
  } cases[] = {
      // SCC lines alone show the NULL blocks.
      {{scc1, scc1}, kNullReport},
      // A 10-field SCC line keeps its number: the valid one is SCC2.
      {{"PCC:103,0,1300,100,100,2,1,3,2", scc10, scc1},
       std::wstring(L"------PCC------\r\nBand ---------> B3\r\nFrequency ----> 1300\r\n"
                    L"BandWidth ----> 20 MHz(DL)+20 MHz(UL)\r\nMIMO ---------> 2*2 (DL) + 1*1 (UL)\r\n"
                    L"Modulation ---> 64QAM(DL)+16QAM(UL)\r\n") +
           sccBlock2},
      // Band 0 counts as no PCC; a blank before PCC is not a PCC line.
      {{"PCC:0,0,1300,100,100,2,1,3,2", scc1}, kNullReport},
      {{" PCC:103,0,1300,100,100,2,1,3,2"}, kNullReport},
      // A short PCC line adds nothing, also after a valid one.
      {{"PCC:103,0,1300,100,100,1,1,4,2", "PCC:104,0,1300"},
       L"------PCC------\r\nBand ---------> B3\r\nFrequency ----> 1300\r\nBandWidth ----> 20 MHz(DL)+20 MHz(UL)\r\n"
       L"MIMO ---------> NO\r\nModulation ---> 256QAM(DL)+16QAM(UL)\r\n\r\n------SCC: NULL\r\n"},
      {{"pcc:103,0,1300,255,7,255,1,9,255"},
       L"------PCC------\r\nBand ---------> B3\r\nFrequency ----> 1300\r\nBandWidth ----> N/A(DL)+N/A(UL)\r\n"
       L"MIMO ---------> N/A*N/A (DL) + 1*1 (UL)\r\nModulation ---> N/A(DL)+N/A(UL)\r\n\r\n------SCC: NULL\r\n"},
      {{}, kNullReport},  // ERROR
  };
  for (const auto& c : cases) {
    // An empty list stands for a refused query, which must also give the NULL report. The message
    // below tests the size first, because begin() of an empty list must not be dereferenced.
    Feed(14, c.lines.size() ? Reply(c.lines) : Reply({}, "ERROR"));
    EXPECT_EQ(Report(), c.report) << (c.lines.size() ? *c.lines.begin() : "ERROR");
  }
}

TEST(CaInformationEdit, MergesATunerBlock) {
  DuiLib::CRichEditUI edit;
  CStringArray one;
  one.Add(L"L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n");
  // A single text replaces the whole content of the edit.
  UpdateCaInformationEdit(&edit, &one);
  EXPECT_EQ(edit.GetText().str(), L"L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7\r\n");

  CStringArray two;
  two.Add(L"NULL");
  two.Add(L"Tuner 1  :  a  b  ");
  // With two texts the edit keeps its own lines and just the second text is merged in. No line
  // holds "Tuner" yet, so the block goes in after the sixth line, between L5 and L6.
  UpdateCaInformationEdit(&edit, &two);
  EXPECT_EQ(edit.GetText().str(), L"L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nTuner 1  :  a  b  \r\nL6\r\nL7\r\n");
  // A later block replaces the first line holding "Tuner" and the three after it.
  two.SetAt(1, L"Tuner 9");
  // The block put in above is now the first "Tuner" line. The three lines after it, L6, L7 and the
  // empty last one, go with it, so the text ends at Tuner 9.
  UpdateCaInformationEdit(&edit, &two);
  EXPECT_EQ(edit.GetText().str(), L"L0\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\nTuner 9\r\n");

  // A line naming "NULL" is not a tuner block.
  edit.SetText(L"L0\r\nTuner NULL\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\n");
  two.SetAt(1, L"Tuner 3");
  // "Tuner NULL" is passed over, so the block is inserted after the sixth line as if no tuner were
  // there.
  UpdateCaInformationEdit(&edit, &two);
  EXPECT_EQ(edit.GetText().str(), L"L0\r\nTuner NULL\r\nL2\r\nL3\r\nL4\r\nL5\r\nTuner 3\r\nL6\r\n");

  // Fewer than seven lines, or more than two texts: nothing changes.
  edit.SetText(L"a\r\nb\r\n");
  UpdateCaInformationEdit(&edit, &two);
  EXPECT_EQ(edit.GetText().str(), L"a\r\nb\r\n");
  CStringArray three = two;
  three.Add(L"x");
  UpdateCaInformationEdit(&edit, &three);
  EXPECT_EQ(edit.GetText().str(), L"a\r\nb\r\n");
  const CStringArray none;
  // An empty array clears the edit, unlike three texts, which leave it alone.
  UpdateCaInformationEdit(&edit, &none);
  EXPECT_EQ(edit.GetText().str(), L"");
}

}  // namespace
