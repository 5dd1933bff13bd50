// ES10c through the whole road: the assistant's exports, its driver, the AT
// translation, the command engine, the result dispatcher and the eSIM page
// object, against the simulated module over COM (and once over MBIM). The
// assistant's folder is given as the eSIM page gives it, in Windows form.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "core/lpa_api.h"
#include "lpa_card_road.h"
#include "module_info/LpaAtTranslation.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Transport = lpa_road::CardRoad::Transport;

// Packs an ICCID's digits two to a byte with the nibbles swapped, as the card's requests carry
// them: "89" becomes 98 and a final "19" becomes 91, so 20 digits give ten bytes. An F becomes 15.
// A last digit without a partner is dropped, so callers pass an even number.
std::vector<std::uint8_t> Bcd(const std::string& iccid) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < iccid.size(); i += 2) {
    auto digit = [](char c) { return c == 'F' ? 15 : c - '0'; };
    out.push_back(static_cast<std::uint8_t>(digit(iccid[i + 1]) << 4 | digit(iccid[i])));
  }
  return out;
}

// Sets up the simulated module with dual SIM on and an initialized assistant whose folder lies
// under a host root of the test's own. Tests steer the card with text orders to road, call the lpa
// exports, then compare the returned data, the recorded error code and the requests the card
// logged.
class LpaEs10cRoadTest : public ::testing::Test {
 protected:
  explicit LpaEs10cRoadTest(Transport transport = Transport::kCom) : road(root.path(), transport) {}
  void SetUp() override {
    ASSERT_TRUE(road.connected());
    ASSERT_EQ(road.Order("set dualsim 1"), "ok");
    std::filesystem::create_directories(root.path() / "C" / "Orvessa");
    ASSERT_TRUE(lpaInitialize("C:\\Orvessa"));
    lpaGetErrorCode();
  }
  void TearDown() override {
    lpaUninitialize();
    EXPECT_TRUE(std::filesystem::exists(root.path() / "C" / "Orvessa" / "lpa.log"));
  }
  // The ES10 requests the card received since the last call, in hex.
  std::vector<std::string> NewRequests() {
    std::vector<std::string> all;
    for (const std::string& e : road.EuiccLog()) {
      std::vector<std::string> words;
      for (std::size_t at = 0; at <= e.size();) {
        const std::size_t blank = e.find(' ', at);
        words.push_back(e.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
        if (blank == std::string::npos) break;
        at = blank + 1;
      }
      if (words.size() == 4) all.push_back(words[3]);
    }
    // seen counts the requests already handed out. The min keeps the start inside the vector if
    // the log has become shorter; the result is then empty. Every call moves the mark, so a bare
    // NewRequests() discards what came before.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(seen, all.size())), all.end());
    seen = all.size();
    return fresh;
  }
  // The list points into the returned vector. Moving that vector to the caller keeps its heap
  // buffer, so the pointer stays valid for as long as the caller holds the result.
  std::vector<LpaProfileInfo> List(std::uint32_t capacity, LpaProfileInfoList& list, bool& ok) {
    std::vector<LpaProfileInfo> entries(capacity);
    list = {0, 0, capacity, entries.data()};
    ok = lpaGetProfilesInfo(&list);
    return entries;
  }

  // root stands before road because road's constructor takes root.path(). Members are built in
  // this order and destroyed in reverse, so root outlives the module.
  testing_support::ScopedHostRoot root;
  lpa_road::CardRoad road;
  std::size_t seen = 0;
};

TEST_F(LpaEs10cRoadTest, CountsListsAndTheEid) {
  // In the third row three profiles meet room for two: the call still succeeds, fills two and
  // reports three, which tells a caller the capacity it needs.
  const struct {
    const char* preset;
    std::uint32_t count;
    std::uint32_t capacity;
    std::uint32_t filled;
  } cases[] = {{"none", 0, 3, 0}, {"default", 3, 3, 3}, {"default", 3, 2, 2}, {"ten", 10, 10, 10}};
  for (const auto& c : cases) {
    ASSERT_EQ(road.Order(std::string("euicc profiles ") + c.preset), "ok");
    std::uint32_t count = 99;
    EXPECT_TRUE(lpaGetProfilesNumber(&count)) << c.preset;
    EXPECT_EQ(count, c.count) << c.preset;
    LpaProfileInfoList list{};
    bool ok = false;
    const std::vector<LpaProfileInfo> entries = List(c.capacity, list, ok);
    EXPECT_TRUE(ok) << c.preset;
    EXPECT_EQ(lpaGetErrorCode(), 0) << c.preset;
    EXPECT_EQ(list.filled, c.filled) << c.preset;
    EXPECT_EQ(list.reported, c.count) << c.preset;
    if (c.filled) {
      EXPECT_EQ(entries[0].iccidLength, 10u);
    }
  }
  // Ten full entries do not fit one response piece: the GET RESPONSE chain ran.
  bool chained = false;
  for (const std::string& e : road.EuiccLog()) chained = chained || e.find(" 01C00000") != std::string::npos;
  EXPECT_TRUE(chained);

  // The 32 digits give 16 bytes in reading order, unlike an ICCID's: the last pair "35" is byte
  // 0x35, not 0x53.
  ASSERT_EQ(road.Order("euicc eid 89049032123451234512345678901235"), "ok");
  LpaEid eid{};
  EXPECT_TRUE(lpaGetEID(&eid));
  EXPECT_EQ(eid.length, 16u);
  EXPECT_EQ(eid.eid[15], 0x35);

  ASSERT_EQ(road.Order("euicc clear"), "ok");
  ASSERT_EQ(road.Order("euicc add 89860012345678901234 operational enabled One ppr=0640"), "ok");
  ASSERT_EQ(road.Order("euicc add 89860012345678901242 test disabled Two"), "ok");
  std::vector<LpaProfileRuleInfo> rules(2);
  LpaProfileInfoList compact = {0, 0, 2, rules.data()};
  EXPECT_TRUE(lpaGetProfilesInfo_ex(&compact));
  EXPECT_EQ(compact.filled, 2u);
  EXPECT_EQ(rules[0].policyRulesLength, 2u);
  EXPECT_EQ(rules[0].policyRules[1], 0x40);
  EXPECT_EQ(rules[1].policyRulesLength, 0u);
  EXPECT_EQ(rules[1].profileClass[0], 0);
}

TEST_F(LpaEs10cRoadTest, OperationsMapEachResultAndShowInTheNextList) {
  const auto iccid = Bcd("89860099000000000019");
  const std::uint8_t options[2] = {0x05, 0xE0};
  const std::uint8_t name[] = {'n', 'k'};
  const struct {
    const char* tag;
    int result;
    std::int32_t code;
  } cases[] = {
      {"BF31", 1, 0x2109}, {"BF31", 2, 0x210A}, {"BF31", 3, 0x210B}, {"BF31", 4, 0x210C}, {"BF31", 5, 0x2103},
      {"BF31", 127, 0x2107}, {"BF32", 1, 0x2109}, {"BF32", 2, 0x210D}, {"BF32", 3, 0x210B}, {"BF32", 5, 0x2103},
      {"BF32", 127, 0x2107}, {"BF33", 1, 0x2109}, {"BF33", 2, 0x210A}, {"BF33", 3, 0x210B}, {"BF33", 127, 0x2107},
      {"BF29", 1, 0x2109}, {"BF29", 127, 0x2107}, {"BF34", 1, 0x2106}, {"BF34", 5, 0x2103}, {"BF34", 127, 0x2107},
  };
  // The same result number can give different codes by command: 2 is 0x210A for BF31 and BF33 but
  // 0x210D for BF32, and 1 is 0x2106 for BF34 but 0x2109 for the other tags. The test relies on an
  // ordered result lasting for one command, as the operations after the loop expect success with
  // no reset.
  for (const auto& c : cases) {
    ASSERT_EQ(road.Order(std::string("euicc result ") + c.tag + " " + std::to_string(c.result)), "ok");
    const std::string tag = c.tag;
    const bool ok = tag == "BF31"   ? lpaEnableProfileByIccid(iccid.data(), 10)
                    : tag == "BF32" ? lpaDisableProfileByIccid(iccid.data(), 10)
                    : tag == "BF33" ? lpaDeleteProfileByIccid(iccid.data(), 10)
                    : tag == "BF29" ? lpaSetNicknameByIccid(iccid.data(), 10, name, 2)
                                    : lpaMemoryReset(options, 2);
    EXPECT_FALSE(ok) << c.tag << " " << c.result;
    EXPECT_EQ(lpaGetErrorCode(), c.code) << c.tag << " " << c.result;
  }

  // The real thing, each visible in the next list, with the refresh flag as set.
  NewRequests();
  EXPECT_TRUE(lpaEnableProfileByIccid(iccid.data(), 10));
  LpaProfileInfoList list{};
  bool ok = false;
  std::vector<LpaProfileInfo> entries = List(3, list, ok);
  EXPECT_EQ(entries[1].state[0], 1);
  EXPECT_EQ(entries[0].state[0], 0);
  const std::uint8_t off = 0;
  ASSERT_TRUE(lpaSetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &off));
  EXPECT_TRUE(lpaDisableProfileByIccid(iccid.data(), 10));
  EXPECT_TRUE(lpaSetNicknameByIccid(iccid.data(), 10, name, 2));
  EXPECT_TRUE(lpaDeleteProfileByIccid(iccid.data(), 10));
  const std::vector<std::string> requests = NewRequests();
  // The list call in between adds requests of its own, so the later ones are indexed from the end:
  // disable, nickname, delete.
  ASSERT_GE(requests.size(), 6u);
  // Length 11 hex is 17 bytes: A00C, the 12-byte ICCID element, and three bytes for the refresh
  // flag. The flag goes out as FF here and as 00 in the BF32 request, sent after the parameter was
  // switched off.
  EXPECT_EQ(requests[0], "BF3111A00C5A0A986800990000000000918101FF");
  EXPECT_EQ(requests[requests.size() - 3], "BF3211A00C5A0A98680099000000000091810100");
  EXPECT_EQ(requests[requests.size() - 2], "BF29105A0A9868009900000000009190026E6B");
  entries = List(3, list, ok);
  EXPECT_EQ(list.reported, 2u);
  EXPECT_TRUE(lpaMemoryReset(options, 2));
  std::uint32_t count = 9;
  EXPECT_TRUE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(count, 0u);
  const std::uint8_t on = 1;
  lpaSetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &on);

  // Refused before any command: nothing reaches the card.
  NewRequests();
  const std::string nickname(65, 'n');
  const std::uint8_t three[3] = {0x05, 0xE0, 0x00};
  EXPECT_FALSE(lpaSetNicknameByIccid(iccid.data(), 10, reinterpret_cast<const std::uint8_t*>(nickname.data()), 65));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);
  EXPECT_FALSE(lpaMemoryReset(three, 3));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(LpaEs10cRoadTest, MalformedResponsesBrokenChainsAndALateSelect) {
  ASSERT_EQ(road.Order("euicc respond BF2D BF2D03810101"), "ok");
  std::uint32_t count = 0;
  EXPECT_FALSE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(lpaGetErrorCode(), 0x2108);
  // The length 5 is written as 81 05 although the single byte 05 would hold it. The content
  // A003E30100 is complete, so the length form alone causes the refusal.
  ASSERT_EQ(road.Order("euicc respond BF2D BF2D8105A003E30100"), "ok");  // not minimal
  EXPECT_FALSE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(lpaGetErrorCode(), 0x2108);
  ASSERT_EQ(road.Order("euicc respond BF2D off"), "ok");
  // A full-list answer whose first E3 is over 1,300 bytes: counted, left empty.
  const std::string e3 = "E3820524" "5A0A98680021436587092143" "92820514" + std::string(1300 * 2, '4');
  const std::string small = "E30C5A0A98680099000000000091";
  // The lengths have to add up, or the answer would test something else: the first E3 takes 4 +
  // 0x524 = 1,320 bytes and the small one 14, together 1,334 = 0x536. Four bytes of A0 header make
  // that 0x53A.
  const std::string top = "BF2D82053A" "A0820536" + e3 + small;
  ASSERT_EQ(road.Order("euicc profiles default"), "ok");
  // The answer is tied to the request with the tag list 5A, 9F70, 95, 92. The oversized entry
  // keeps its slot, so the small one lands at index 1.
  ASSERT_EQ(road.Order("euicc respond BF2D075C055A9F709592 " + top), "ok");
  LpaProfileInfoList list{};
  bool ok = false;
  std::vector<LpaProfileInfo> entries = List(3, list, ok);
  EXPECT_TRUE(ok) << std::hex << lpaGetErrorCode();
  EXPECT_EQ(list.filled, 2u);
  EXPECT_EQ(entries[0].rawDataLength, 0u);
  EXPECT_EQ(entries[1].iccidLength, 10u);
  ASSERT_EQ(road.Order("euicc respond BF2D075C055A9F709592 off"), "ok");

  // Ten profiles make the answer long enough to be chained. A count of two is got over and leaves
  // no error; a count of three ends the call with 0x801E.
  ASSERT_EQ(road.Order("euicc profiles ten"), "ok");
  ASSERT_EQ(road.Order("euicc chain6d00 2"), "ok");
  entries = List(10, list, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(list.filled, 10u);
  EXPECT_EQ(lpaGetErrorCode(), 0);
  ASSERT_EQ(road.Order("euicc chain6d00 3"), "ok");
  entries = List(10, list, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(lpaGetErrorCode(), 0x801E);
  ASSERT_EQ(road.Order("euicc chain6d00 0"), "ok");

  // The SELECT fails twice, then succeeds: the EID comes, no 0x200B is left.
  ASSERT_EQ(road.Order("euicc sw 01A4 6A82"), "ok");
  ASSERT_EQ(road.Order("euicc sw 01A4 6A82"), "ok");
  LpaEid eid{};
  EXPECT_TRUE(lpaGetEID(&eid));
  EXPECT_EQ(lpaGetErrorCode(), 0);
  EXPECT_EQ(eid.length, 16u);
}

TEST_F(LpaEs10cRoadTest, TwelveFailedSelectsEndTheCall) {
  ASSERT_EQ(road.Order("set dualsim 0"), "ok");  // the physical SIM: no ISD-R
  const auto start = Clock::now();
  LpaEid eid{};
  EXPECT_FALSE(lpaGetEID(&eid));
  EXPECT_EQ(lpaGetErrorCode(), 0x200B);
  // The lower bound shows that failed tries are spaced by waits: 35 s over the eleven gaps between
  // twelve tries is about 3.2 s a gap. The test takes at least that long.
  EXPECT_GE(Clock::now() - start, 35s);
}

TEST_F(LpaEs10cRoadTest, CardCommandsRunWhileAnotherPagePolls) {
  std::atomic<bool> stop{false};
  std::thread poller([&] {
    while (!stop) {
      lpa_road::CardRoad::Queue(L"AT+CSQ", 101);
      std::this_thread::sleep_for(5ms);
    }
  });
  for (int i = 0; i < 5; ++i) {
    LpaEid eid{};
    // EXPECT matters here: an ASSERT would leave the test with the poller still running, and
    // destroying a joinable std::thread ends the process. The poller also holds stop by reference,
    // so it must be joined before stop goes away.
    EXPECT_TRUE(lpaGetEID(&eid));
    std::uint32_t count = 0;
    EXPECT_TRUE(lpaGetProfilesNumber(&count));
    EXPECT_EQ(count, 3u);
  }
  stop = true;
  poller.join();
}

class LpaEs10cMbimTest : public LpaEs10cRoadTest {
 protected:
  LpaEs10cMbimTest() : LpaEs10cRoadTest(Transport::kMbim) {}
};

TEST_F(LpaEs10cMbimTest, TheListAndADeletionOverMbim) {
  std::uint32_t count = 0;
  EXPECT_TRUE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(count, 3u);
  const auto iccid = Bcd("89860099000000000019");
  EXPECT_TRUE(lpaDeleteProfileByIccid(iccid.data(), 10));
  LpaProfileInfoList list{};
  bool ok = false;
  // The returned entries are dropped at once, so list's pointer must not be followed afterwards;
  // its counters remain usable.
  List(3, list, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(list.reported, 2u);
}

}  // namespace
