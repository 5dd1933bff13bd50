// The RAT setting and capabilities, CS and PS registration and the RRC state.
#include "network_page_support.h"

namespace {

using namespace network_test;

TEST(NetworkRegistration, RatSetting) {
  Feed(15, Reply({"+GTACT: 17,6,3,103,578"}));
  EXPECT_EQ(Text(15),
            L"RAT ----------->  NR-RAN/LTE\r\nNR-RAN/LTE\r\nPreferred 1 --->  NR-RAN\r\nPreferred 2 --->  LTE\r\n"
            L"Bands --------->  \r\nB3,N78");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RatMode(), L"NR-RAN/LTE");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RecordText(1), L"RAT:NR-RAN/LTE");

  // Empty preferred RATs take the mode's defaults.
  Feed(15, Reply({"+GTACT: 2,,,101,103,107"}));
  EXPECT_EQ(Text(15),
            L"RAT ----------->  LTE\r\nLTE\r\nPreferred 1 --->  LTE\r\nPreferred 2 --->  NR-RAN\r\n"
            L"Bands --------->  \r\nB1,B3,B7");

  // Unknown codes: an error text, the mode and the record line stay.
  Feed(15, Reply({"+GTACT: 3,2,3"}));
  EXPECT_EQ(Text(15), L"Analysis Error!");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RatMode(), L"LTE");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RecordText(1), L"RAT:LTE");

  // Too few fields, or ERROR: nothing changes.
  Feed(15, Reply({"+GTACT: 17,6"}));
  Feed(15, Reply({}, "ERROR"));
  EXPECT_EQ(Text(15), L"Analysis Error!");
}

TEST(NetworkRegistration, RatCapabilities) {
  Feed(16, Reply({"+GTACT: (1,2,4,10-14),(2,3,6),(2,3,6),(1,2,4,5,8),(101-103),(5001),(5001),(0,1),(0,1)"}));
  EXPECT_EQ(List(17), (std::vector<std::wstring>{L"UMTS", L"LTE", L"LTE/UMTS", L"Automatic", L"", L"", L"",
                                                 L"NR-RAN"}));
  // Eight groups, ERROR, a line without comma: the items stay.
  Feed(16, Reply({"+GTACT: (1,2),(2,3,6),(2,3,6),(1,2,4,5,8),(101-103),(5001),(5001),(0,1)"}));
  Feed(16, Reply({}, "ERROR"));
  Feed(16, Reply({"+GTACT: (1)"}));
  EXPECT_EQ(List(17).size(), 8u);

  // The module's own list, a range in the first group included.
  Feed(16, Reply({"+GTACT: (1,2,4,10,14,16-17,20),(2,3,6),(2,3,6),(1,2,4,5,8),(101-103,105,107,108,120,128),"
                  "(5001,5003,5028,5041,5077-5079),(5001,5003,5028,5041,5077-5079),(0,1),(0,1)"}));
  EXPECT_EQ(List(17), (std::vector<std::wstring>{L"UMTS", L"LTE", L"LTE/UMTS", L"Automatic", L"NR-RAN",
                                                 L"NR-RAN/WCDMA", L"NR-RAN/LTE", L"NR-RAN/LTE/WCDMA"}));
  // Codes above 20 add nothing; more than 20 items (a huge range too) give an empty list.
  Feed(16, Reply({"+GTACT: (2,21,99),(2),(2),(1),(101),(5001),(5001),(0),(0)"}));
  EXPECT_EQ(List(17), (std::vector<std::wstring>{L"LTE"}));
  Feed(16, Reply({"+GTACT: (1-2000000000),(2),(2),(1),(101),(5001),(5001),(0),(0)"}));
  EXPECT_TRUE(List(17).empty());
  Feed(16, Reply({"+GTACT: (0-20),(2),(2),(1),(101),(5001),(5001),(0),(0)"}));
  EXPECT_TRUE(List(17).empty());
}

TEST(NetworkRegistration, RegistrationStates) {
  const struct {
    int domain;
    CStringW reply;
    const wchar_t* text;
    const wchar_t* ps;  // null: the PS state must stay as it was
  } cases[] = {
      {2, Reply({"+CGREG: 0,5"}), L"PS YES", L"YES"},
      {2, Reply({"+CGREG: 0,4"}), L"PS Unknown", L"NO"},
      {2, Reply({"+CGREG: 0,1"}), L"PS YES", L"YES"},
      {2, Reply({"+CGREG: 0,8"}), L"PS ", nullptr},
      {2, Reply({"+CGREG: 0,3"}), L"PS NO", L"NO"},
      {2, Reply({"+CGREG: 0,9"}), L"PS YES", L"YES"},
      {2, Reply({"+CGREG: 2,7,\"1A2B\",\"0123ABC\",2"}), L"PS YES", L"YES"},
      {2, Reply({"+CGREG: 1"}), L"PS Unknown", L"NO"},
      {2, Reply({}, "ERROR"), L"PS ", nullptr},
      {1, Reply({"+CREG: 2,1,\"5A1E\",\"08F0B21C\",7"}), L"CS YES", nullptr},
      {1, Reply({"+CREG: 0,5"}), L"CS YES", nullptr},
      {1, Reply({"+CREG: 0,6"}), L"CS NO", nullptr},
      {1, Reply({"+CREG: 0,4"}), L"CS Unknown", nullptr},
      {1, Reply({}, "ERROR"), L"CS ", nullptr},
  };
  for (const auto& c : cases) {
    const CStringW before = moduleInfoRAT::GetInstance()->PsAttached();
    Feed(c.domain == 1 ? 3 : 4, c.reply);
    SCOPED_TRACE(CStringA(c.reply).GetString());
    EXPECT_EQ(Text(c.domain == 1 ? 3 : 4), c.text);
    EXPECT_EQ(moduleInfoRAT::GetInstance()->PsAttached(), c.ps ? CStringW(c.ps) : before);
  }
}

TEST(NetworkRegistration, RrcState) {
  Feed(5, Reply({"+CSCON: 0,1"}));
  EXPECT_EQ(Text(5), L"Connected mode");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RecordText(3), L"RRC States:Connected mode\r\n");
  Feed(5, Reply({"+CSCON: 01"}));  // a first line of two characters
  EXPECT_EQ(Text(5), L"Connected mode");
  Feed(5, Reply({"+CSCON: 0,0"}));
  EXPECT_EQ(Text(5), L"Idle mode");
  Feed(5, Reply({"+CSCON: 0,7"}));
  EXPECT_EQ(Text(5), L"Unknown");
  Feed(5, Reply({}, "ERROR"));
  EXPECT_EQ(Text(5), L"Unknown");
  EXPECT_EQ(moduleInfoRAT::GetInstance()->RecordText(3), L"RRC States:Unknown\r\n");
}

}  // namespace
