// Operator, PDP contexts, IMS, APN and addresses, and how the +COPS reply
// joins them into the registration edit across a query.
#include "network_page_support.h"

namespace {

using namespace network_test;

// Covers how several replies combine into the registration text of slot 1. Replies for contexts
// (index 2), IMS (9), APN (8) and addresses (12) are stored, and the +COPS reply (index 1)
// composes the text from them. It does so only if a +CGDCONT reply came earlier in the same query,
// so the tests feed index 2 first. Contexts with a real address also queue at+cgpaddr requests,
// whose replies wait for the next composition. The third context has only zero addresses and
// serves as the neutral one.
const char* const kContexts[] = {
    "+CGDCONT: 1,\"IPV4V6\",\"cmnet\",\"10.45.12.7,36.9.137.0.0.0.0.0.0.0.0.0.0.0.0.1\",0,0,0,0",
    "+CGDCONT: 2,\"IPV6\",\"ims\",\"0.0.0.0,36.9.137.0.0.0.0.0.0.0.0.0.0.0.0.2\",0,0,0,0",
    "+CGDCONT: 3,\"IP\",\"test\",\"0.0.0.0,0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0\",0,0,0,0"};

class NetworkOperator : public ::testing::Test {
 protected:
  // The AT queue is shared by the whole process, so requests left by another test would show up in
  // the queue checks here.
  void SetUp() override { TakeQueued(); }
  void TearDown() override { TakeQueued(); }
};

TEST_F(NetworkOperator, OperatorNames) {
  // A query's +CGDCONT reply comes first, so the +COPS reply shows.
  Feed(2, Reply({kContexts[2]}));
  // Codes without a text, such as mode 4, format 3 or ACT 14 and -1, leave their value empty but
  // keep the line.
  const struct {
    const char* cops;
    const wchar_t* text;
  } cases[] = {
      {"+COPS: 0,0,\"X\",7",
       L"Mode          : Automatic\r\nFormat        : Long alphanumeric\r\nOperator      : X\r\nACT           : E-UTRAN"},
      {"+COPS: 1,2,\"46001\",2",
       L"Mode          : Manual\r\nFormat        : Numeric\r\nOperator      : 46001\r\nACT           : UTRAN"},
      {"+COPS: 0,0,\"X\",14",
       L"Mode          : Automatic\r\nFormat        : Long alphanumeric\r\nOperator      : X\r\nACT           : "},
      {"+COPS: 4,3,\"X\",-1", L"Mode          : \r\nFormat        : \r\nOperator      : X\r\nACT           : "},
      {"+COPS: 0,0,\"OK Mobile\",13",
       L"Mode          : Automatic\r\nFormat        : Long alphanumeric\r\nOperator      : OK Mobile\r\n"
       L"ACT           : E-UTRA-NR"},
  };
  for (const auto& c : cases) {
    Feed(1, Reply({c.cops}));
    const std::wstring expected = std::wstring(c.text) + L"\r\nIPType        : None\r\n";
    // Only the start is compared, because the IMS and APN lines that follow depend on what earlier
    // tests fed.
    EXPECT_EQ(Text(1).substr(0, expected.size()), expected) << c.cops;
  }
  // Not registered, or ERROR: no comma fields, nothing changes.
  const std::wstring shown = Text(1);
  Feed(1, Reply({"+COPS: 0"}));
  Feed(1, Reply({}, "ERROR"));
  EXPECT_EQ(Text(1), shown);
}

TEST_F(NetworkOperator, ImsAndApn) {
  // The APN line reports just the IMS access point: its name is cut at the first dot and shown in
  // lower case, another name such as internet leaves the line empty, and a reply without a name
  // gives None.
  const struct {
    const char* cireg;
    const char* contrdp;
    const wchar_t* text;
  } cases[] = {
      {"+CIREG: 0,1", "+CGCONTRDP: 0,5,\"ims.mnc001.mcc460.gprs\",\"10.45.12.8.255.255.255.0\"",
       L"IMS registered: YES\r\nAPN           : ims\r\n"},
      {"+CIREG: 0,0", "+CGCONTRDP: 0,5,\"IMS.MNC001.MCC001.GPRS\",\"10.45.12.8\"",
       L"IMS registered: NO\r\nAPN           : ims\r\n"},
      {"+CIREG: 1,2", "+CGCONTRDP: 1,5,\"internet\",\"10.1.1.1\"", L"IMS registered: NO\r\nAPN           : \r\n"},
      {"+CIREG: 0,1", "+CGCONTRDP: 1,5", L"IMS registered: YES\r\nAPN           : None\r\n"},
  };
  for (const auto& c : cases) {
    Feed(9, Reply({c.cireg}));
    Feed(8, Reply({c.contrdp}));
    Feed(2, Reply({kContexts[2]}));
    Feed(1, Reply({"+COPS: 0,0,\"X\",7"}));
    const std::wstring slot = Text(1);
    // Cutting here drops the operator and address lines, which may hold values from earlier tests.
    const std::size_t at = slot.find(L"IMS registered");
    ASSERT_NE(at, std::wstring::npos) << c.contrdp;
    EXPECT_EQ(slot.substr(at), c.text) << c.cireg << " " << c.contrdp;
  }
}

TEST_F(NetworkOperator, ContextsQueueAddressQueries) {
  Feed(2, Reply({kContexts[0], kContexts[1], kContexts[2]}));
  const auto queued = TakeQueued();
  // Context 2 has a zero IPv4 address but a real IPv6 one, which is enough for a query. Context 3
  // has neither and is left out.
  EXPECT_EQ(Commands(queued), (std::vector<std::wstring>{L"at+cgpaddr= 1\r\n", L"at+cgpaddr= 2\r\n"}));
  for (const auto& item : queued) {
    EXPECT_EQ(item.m_nPageId, 102);
    EXPECT_EQ(item.m_nCmdIndex, 12);
    EXPECT_EQ(item.m_strText2, "OK");
  }
  Feed(1, Reply({"+COPS: 0,0,\"X\",7"}));
  EXPECT_NE(Text(1).find(L"IPType        : IPV6\r\n"), std::wstring::npos);

  // Only zero addresses: nothing queued, IP type None.
  Feed(2, Reply({kContexts[2]}));
  EXPECT_TRUE(TakeQueued().empty());
}

TEST_F(NetworkOperator, AddressesShowInTheNextComposition) {
  // Flush whatever earlier tests left.
  Feed(2, Reply({kContexts[2]}));
  Feed(1, Reply({"+COPS: 0,0,\"X\",7"}));

  // The +CGPADDR replies come after the +COPS reply of their query...
  Feed(2, Reply({kContexts[0]}));
  Feed(1, Reply({"+COPS: 0,0,\"X\",7"}));
  EXPECT_EQ(Text(1).find(L"IPv4"), std::wstring::npos);
  Feed(12, Reply({"+CGPADDR: 1,\"10.45.12.7\",\"2409:8900:1A2B:3C4D:0000:0000:0000:0001\""}));
  // The first address is an IPv6 one, so it goes to the IPv6 line with an empty IPv4 line above
  // it, and the second address is dropped.
  Feed(12, Reply({"+CGPADDR: 2,\"2409:8900:1A2B:3C4D:0000:0000:0000:0002\",\"FE80::2\""}));
  Feed(12, Reply({"+CGPADDR: 3,\"10.0.0.1\""}));  // two parts: nothing
  // ...so the next query's composition shows them, and empties them.
  Feed(2, Reply({kContexts[0]}));
  Feed(1, Reply({"+COPS: 0,0,\"X\",7"}));
  const std::wstring slot = Text(1);
  EXPECT_NE(slot.find(L"IPv4          : \"10.45.12.7\"\r\nIPv6          : "
                      L"\"2409:8900:1A2B:3C4D:0000:0000:0000:0001\"\r\n"
                      L"IPv4          : \r\nIPv6          : \"2409:8900:1A2B:3C4D:0000:0000:0000:0002\"\r\n"),
            std::wstring::npos)
      << CStringA(slot.c_str()).GetString();
  EXPECT_TRUE(moduleInfoRAT::GetInstance()->Addresses().IsEmpty());
}

TEST_F(NetworkOperator, AddressPartRules) {
  Feed(2, Reply({kContexts[2]}));
  Feed(1, Reply({"+COPS: 0,0,\"X\",7"}));  // empties the addresses
  // The length of the first address decides its line, not its form: the one with 18 characters is
  // taken as IPv4 together with its partner, the one with 19 as IPv6. Lines with no address or a
  // single one add nothing.
  Feed(12, Reply({"+CGPADDR: 1,\"2409:8900::1:2:3:4\",\"b\"", "+CGPADDR: 2,\"2409:8900::1:2:3:45\",\"c\"",
                  "+CGPADDR: 3", "+CGPADDR: 4,\"10.0.0.1\""}));
  EXPECT_EQ(moduleInfoRAT::GetInstance()->Addresses(),
            L"IPv4          : \"2409:8900::1:2:3:4\"\r\nIPv6          : \"b\"\r\n"
            L"IPv4          : \r\nIPv6          : \"2409:8900::1:2:3:45\"\r\n");
  Feed(12, Reply({}, "ERROR"));
  // No +CGDCONT reply in this query: the +COPS reply composes nothing and the
  // addresses keep growing.
  moduleInfoRAT::GetInstance()->QueryAll();
  // QueryAll put its commands on the main queue. They are taken off here, since the test feeds the
  // reply itself.
  TakeQueued();
  Feed(1, Reply({"+COPS: 0,0,\"X\",7"}));
  EXPECT_EQ(Text(1), L"");
  EXPECT_FALSE(moduleInfoRAT::GetInstance()->Addresses().IsEmpty());
}

}  // namespace
