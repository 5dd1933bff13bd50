// Serving and neighbour cells, and the NR primary cell's bandwidth.
#include "network_page_support.h"

namespace {

using namespace network_test;

// Feeds +GTCCINFO replies to the network page as index 13 and compares the cell text it composes.
// The first field tells serving (1) from neighbour (0), the second the radio type, and the number
// of fields decides whether a line gives a block. Replies fed as index 36 supply the NR bandwidth
// used when the serving line leaves its own field empty. The page is a singleton, so that
// bandwidth lasts from one feed to the next.
const char kLteServing[] = "+GTCCINFO: 1,4,460,01,5A1E,8F0B21C,1300,216,103,100,17,-90,-10";
const char kNrServing[] = "+GTCCINFO: 1,9,460,1,5A1E,1A2B3C4D5,627264,123,5078,,20,-90,-11";
const char kLteNeighbour[] = "+GTCCINFO: 0,4,460,01,5A1E,8F0B21D,1300,301,103,100,12,-101,-12";

// Codes from the serving line appear as texts: band 103 becomes B3 and bandwidth 100 becomes 20
// MHz.
const wchar_t kLteServingBlock[] =
    L"-----LTE Service Cell:\r\nPLMN     : 460+01\r\nTAC      : 5A1E\r\nCell ID  : 8F0B21C\r\nFrequency: 1300\r\n"
    L"PCI      : 216\r\nBand     : B3\r\nBandwidth: 20 MHz\r\nSNR      : 17\r\n\r\n";
const wchar_t kLteNeighbourBlock[] =
    L"-----LTE Neighbor Cell:\r\nFrequency: 1300\r\nPCI      : 301\r\n----------------------\r\n\r\n";

TEST(NetworkCells, ServingAndNeighbourBlocks) {
  // The reply mixes the types on purpose: the text lists serving cells before neighbours, and UMTS
  // before LTE within each group. The second UMTS neighbour has 13 fields instead of 14, so it
  // gives no block.
  Feed(13, Reply({kLteServing, kLteNeighbour, "+GTCCINFO: 0,2,460,01,1A2B,0123ABC,10713,0,1,0,0,0,0,-5",
                  "+GTCCINFO: 0,2,460,01,1A2B,0123ABD,10738,0,1,0,0,0,0",
                  "+GTCCINFO: 1,2,460,01,1A2B,0123ABC,10700,0,1,12,0"}));
  EXPECT_EQ(Text(13),
            std::wstring(L"-----UMTS Service Cell:\r\nPLMN     : 460+01\r\nCell ID  : 0123ABC\r\nFrequency: 10700\r\n"
                         L"Band     : 1\r\nSNR      : 12\r\n\r\n") +
                kLteServingBlock +
                L"-----UMTS Neighbor Cell:\r\nFrequency: 10713\r\nSNR      : -5\r\n----------------------\r\n\r\n" +
                kLteNeighbourBlock);
}

TEST(NetworkCells, NullTexts) {
  // Each half of the text has its own NULL line. An LTE serving line with 10 fields counts as no
  // cell, while the 11-field lines in PlmnOfMnc are accepted.
  const struct {
    std::initializer_list<const char*> lines;
    std::wstring text;
  } cases[] = {
      {{kLteNeighbour}, std::wstring(L"----Service Cell: NULL\r\n\r\n") + kLteNeighbourBlock},
      {{"+GTCCINFO: 1,4,460,01,5A1E,8F0B21C,1300,216,103,100"},
       L"----Service Cell: NULL\r\n\r\n----Neighbor Cell: NULL\r\n\r\n"},
      // RAT 7 and a 13-field UMTS neighbour add no block.
      {{"+GTCCINFO: 1,7,460,01,5A1E,8F0B21C,1300,216,103,100,17", "+GTCCINFO: 0,2,460,01,1A2B,0123ABD,10738,0,1,0,0,0,0"},
       L"----Service Cell: NULL\r\n\r\n----Neighbor Cell: NULL\r\n\r\n"},
      {{}, L"----Service Cell: NULL\r\n\r\n----Neighbor Cell: NULL\r\n\r\n"},  // ERROR
  };
  for (const auto& c : cases) {
    Feed(13, c.lines.size() ? Reply(c.lines) : Reply({}, "ERROR"));
    EXPECT_EQ(Text(13), c.text);
  }
}

TEST(NetworkCells, PlmnOfMnc) {
  // A one-digit MNC is padded to two digits, and a three-digit one keeps its zeros: 1 gives 01,
  // while 001 stays 001.
  const struct {
    const char* line;
    const wchar_t* plmn;
  } cases[] = {{"+GTCCINFO: 1,4,460,1,5A1E,1,1300,216,103,100,17", L"PLMN     : 460+01\r\n"},
               {"+GTCCINFO: 1,4,460,01,5A1E,1,1300,216,103,100,17", L"PLMN     : 460+01\r\n"},
               {"+GTCCINFO: 1,4,460,001,5A1E,1,1300,216,103,100,17", L"PLMN     : 460+001\r\n"}};
  for (const auto& c : cases) {
    Feed(13, Reply({c.line}));
    EXPECT_NE(Text(13).find(c.plmn), std::wstring::npos) << c.line;
  }
}

TEST(NetworkCells, NrBandwidthFromThePrimaryCell) {
  // Feeds the same serving line each time, so a change in the result comes from the stored primary
  // cell bandwidth. The 11 skipped characters are the label "Bandwidth: ".
  const auto nrBandwidth = [] {
    Feed(13, Reply({kNrServing}));
    const std::wstring text = Text(13);
    const std::size_t at = text.find(L"Bandwidth: ");
    return at == std::wstring::npos ? std::wstring(L"<none>") : text.substr(at + 11, text.find(L'\r', at) - at - 11);
  };
  Feed(36, Reply({"+EDMFAPP: \"LTE PCC\",103,1300,216,0,100,100"}));
  EXPECT_EQ(moduleInfoRAT::GetInstance()->NrPccBandwidth(), 0);
  EXPECT_EQ(nrBandwidth(), L"N/A");  // code 0: the empty code's text
  Feed(36, Reply({"+EDMFAPP: \"LTE PCC\",103,1300,216,0,100,100", "+EDMFAPP: \"NR PCC\",5078,627264,123,1,0,500"}));
  EXPECT_EQ(moduleInfoRAT::GetInstance()->NrPccBandwidth(), 500);
  EXPECT_EQ(nrBandwidth(), L"100 MHz");
  // A short line, or a name without its quotes, keeps the known bandwidth.
  Feed(36, Reply({"+EDMFAPP: \"NR PCC\",5078,627264"}));
  Feed(36, Reply({"+EDMFAPP: NR PCC,5078,627264,123,1,0,100"}));
  EXPECT_EQ(moduleInfoRAT::GetInstance()->NrPccBandwidth(), 500);
  // The quoted name matches in lower case too, so the stored code changes from 500 to 100.
  Feed(36, Reply({"+EDMFAPP: \"nr pcc\",5078,627264,123,1,0,100"}));
  EXPECT_EQ(moduleInfoRAT::GetInstance()->NrPccBandwidth(), 100);
  // The serving line's own field wins.
  Feed(13, Reply({"+GTCCINFO: 1,9,460,01,5A1E,1A2B3C4D5,627264,123,5078,273,20"}));
  // The line's own 273 is not a known bandwidth code and gives NULL. Had the stored 100 been used,
  // the text would be 20 MHz.
  EXPECT_NE(Text(13).find(L"Bandwidth: NULL"), std::wstring::npos);
}

}  // namespace
