// ES10c profile management through the exports, against the simulated eUICC
// as the scripted card: lists and counts, the EID, the profile operations
// and their result codes, the requests' bytes, malformed responses and the
// chaining retry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lpa_api.h"
#include "scripted_card.h"
#include "support/scratch_folder.h"

namespace {

using lpa_test::Card;
using sim::Bytes;

// The digits of each pair are swapped on the card: 8986009900... becomes 98 68 00 99 00..., the
// form seen in the expected requests below.
Bytes Iccid(const std::string& text) {
  Bytes b;
  EXPECT_TRUE(sim::IccidToBcd(text, b));
  return b;
}

// Profiles changed by one test would be seen by the next, so the shared card is reset before and
// after each. The error code is read once in the set-up to clear it.
class LpaEs10cTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Card().Reset();
    ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
    lpaGetErrorCode();
  }
  void TearDown() override {
    lpaUninitialize();
    Card().Reset();
  }
  // The ES10 requests the card received, in hex, in order.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    // Commands that carry no ES10 request, such as opening the channel, have an empty request and
    // are left out.
    for (const auto& e : Card().euicc.log())
      if (!e.request.empty()) out.push_back(e.request);
    return out;
  }
  // The list points into the returned vector, so its entries may be read only while the caller
  // keeps that vector. The capacity tells the export how many entries it may write.
  std::vector<LpaProfileInfo> List(std::uint32_t capacity, bool& ok, LpaProfileInfoList& list) {
    std::vector<LpaProfileInfo> entries(capacity);
    list = {0, 0, capacity, entries.data()};
    ok = lpaGetProfilesInfo(&list);
    return entries;
  }
  // The stored length is used, so an entry that was left zeroed gives an empty text.
  std::string IccidOf(const LpaProfileInfo& p) { return sim::IccidFromBcd(std::span<const std::uint8_t>(p.iccid, p.iccidLength)); }

  testing_support::ScratchFolder scratch;
};

// A list shorter than the card's is no error: three profiles with room for two give filled 2,
// reported 3, success and code 0. Callers must compare the two numbers to notice it.
TEST_F(LpaEs10cTest, CountsAndFullListsOfEmptyDefaultAndLongCards) {
  const struct {
    const char* preset;
    std::uint32_t count;
    std::uint32_t capacity;
    std::uint32_t filled;
  } cases[] = {{"none", 0, 4, 0}, {"default", 3, 4, 3}, {"default", 3, 2, 2}, {"ten", 10, 10, 10}};
  for (const auto& c : cases) {
    Card().euicc.SetProfiles(std::string(c.preset) == "none" ? std::vector<sim::EuiccProfile>{}
                             : std::string(c.preset) == "ten" ? sim::TenProfiles() : sim::DefaultProfiles());
    std::uint32_t count = 99;
    EXPECT_TRUE(lpaGetProfilesNumber(&count)) << c.preset;
    EXPECT_EQ(count, c.count);
    // Taken after the separate count call, so the difference covers the list call alone: it asks
    // for the count first and then, if there is anything to list, for the entries.
    const std::size_t before = Requests().size();
    bool ok = false;
    LpaProfileInfoList list{};
    const std::vector<LpaProfileInfo> entries = List(c.capacity, ok, list);
    EXPECT_TRUE(ok) << c.preset;
    EXPECT_EQ(lpaGetErrorCode(), 0);
    EXPECT_EQ(list.filled, c.filled);
    EXPECT_EQ(list.reported, c.count);
    // No list request for an empty card: the count alone.
    EXPECT_EQ(Requests().size() - before, c.count ? 2u : 1u);
    for (std::uint32_t i = 0; i < c.filled; ++i) {
      const sim::EuiccProfile& p = Card().euicc.profiles()[i];
      EXPECT_EQ(IccidOf(entries[i]), p.iccid);
      EXPECT_EQ(entries[i].state[0], p.state);
      EXPECT_EQ(entries[i].profileClass[0], p.profileClass);
      // The name has no terminator to rely on, so it is cut by its length.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[i].profileName), entries[i].profileNameLength),
                std::string(p.name.begin(), p.name.end()));
      EXPECT_GT(entries[i].rawDataLength, 0u);
    }
  }
  // The request is a 5C tag list of five bytes, 5A, 9F70, 95 and 92, which makes seven bytes
  // inside BF2D.
  EXPECT_EQ(Requests().back(), "BF2D075C055A9F709592");
}

TEST_F(LpaEs10cTest, CompactListWithPolicyRulesAndTheEid) {
  Card().euicc.SetProfiles({});
  sim::EuiccProfile p;
  p.iccid = "89860012345678901234";
  p.state = 1;
  p.policyRules = {0x06, 0x40};
  p.name = {'A'};
  // An empty text is the success answer of AddProfile; anything else is its reason for refusing.
  ASSERT_EQ(Card().euicc.AddProfile(p), "");
  p.iccid = "89860012345678901242";
  p.state = 0;
  // The same object is used for both profiles, so the rules have to be cleared or the second would
  // carry those of the first.
  p.policyRules.clear();
  ASSERT_EQ(Card().euicc.AddProfile(p), "");
  std::vector<LpaProfileRuleInfo> rules(4);
  // The entry pointer accepts either entry type, so the compiler cannot catch a mix-up. This
  // export writes LpaProfileRuleInfo, and the capacity must count entries of that type.
  LpaProfileInfoList list = {0, 0, 4, rules.data()};
  ASSERT_TRUE(lpaGetProfilesInfo_ex(&list));
  EXPECT_EQ(list.filled, 2u);
  EXPECT_EQ(rules[0].policyRulesLength, 2u);
  EXPECT_EQ(rules[0].policyRules[1], 0x40);
  EXPECT_EQ(rules[1].policyRulesLength, 0u);
  // The compact list asks for 99, the policy rules, where the full list asks for 92, the name.
  EXPECT_EQ(Requests().back(), "BF2D075C055A9F709599");
  list = {0, 0, 3, nullptr};
  EXPECT_FALSE(lpaGetProfilesInfo_ex(&list));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);

  Card().euicc.SetEid("89049032123451234512345678901235");
  LpaEid eid{};
  EXPECT_TRUE(lpaGetEID(&eid));
  // Unlike an ICCID, the EID keeps its digits in reading order: 32 digits in 16 bytes.
  EXPECT_EQ(sim::ToHex(std::span<const std::uint8_t>(eid.eid, eid.length)), "89049032123451234512345678901235");
  EXPECT_EQ(Requests().back(), "BF3E035C015A");
}

// One result number means different things to different operations: 2 becomes 0x210A for enabling
// and deleting, 0x210D for disabling, 0x2104 for a nickname and 0x2105 for a reset. Numbers
// without a meaning of their own fall back to the operation's general code, as 9 does for
// enabling.
TEST_F(LpaEs10cTest, ProfileOperationsMapTheCardsResults) {
  const std::uint32_t enable = 0xBF31, disable = 0xBF32, del = 0xBF33, nick = 0xBF29, reset = 0xBF34;
  const struct {
    std::uint32_t tag;
    int result;
    std::int32_t code;
  } cases[] = {
      {enable, 1, 0x2109}, {enable, 2, 0x210A}, {enable, 3, 0x210B}, {enable, 4, 0x210C}, {enable, 5, 0x2103}, {enable, 127, 0x2107},
      {enable, 9, 0x2104}, {disable, 1, 0x2109}, {disable, 2, 0x210D}, {disable, 3, 0x210B}, {disable, 4, 0x2104},
      {disable, 5, 0x2103}, {disable, 127, 0x2107}, {del, 1, 0x2109}, {del, 2, 0x210A}, {del, 3, 0x210B}, {del, 4, 0x2104},
      {del, 5, 0x2104}, {del, 127, 0x2107}, {nick, 1, 0x2109}, {nick, 127, 0x2107}, {nick, 2, 0x2104}, {reset, 1, 0x2106},
      {reset, 5, 0x2103}, {reset, 127, 0x2107}, {reset, 2, 0x2105},
  };
  const Bytes iccid = Iccid("89860099000000000019");
  const std::uint8_t options[2] = {0x05, 0xE0};
  const std::uint8_t name[] = {'n'};
  for (const auto& c : cases) {
    // A forced result replaces the operation and does not outlast the loop: the real calls below
    // use the same tags and succeed.
    Card().euicc.ForceResult(c.tag, c.result);
    bool ok = true;
    switch (c.tag) {
      case 0xBF31: ok = lpaEnableProfileByIccid(iccid.data(), 10); break;
      case 0xBF32: ok = lpaDisableProfileByIccid(iccid.data(), 10); break;
      case 0xBF33: ok = lpaDeleteProfileByIccid(iccid.data(), 10); break;
      case 0xBF29: ok = lpaSetNicknameByIccid(iccid.data(), 10, name, 1); break;
      default: ok = lpaMemoryReset(options, 2); break;
    }
    EXPECT_FALSE(ok) << std::hex << c.tag << " " << std::dec << c.result;
    // The read also clears the code, so a row cannot pass on the error of the one before.
    EXPECT_EQ(lpaGetErrorCode(), c.code) << std::hex << c.tag << " " << std::dec << c.result;
  }
  EXPECT_EQ(Card().euicc.profiles().size(), 3u);  // nothing happened

  // Done for real, each visible in the next list.
  EXPECT_TRUE(lpaEnableProfileByIccid(iccid.data(), 10));
  // The length 11 is 17 bytes: 14 for A0 with the ICCID inside, and 3 for 81 01 FF, the refresh
  // flag in its set state.
  EXPECT_EQ(Requests().back(), "BF3111A00C5A0A98680099000000000091" "8101FF");
  EXPECT_EQ(Card().euicc.profiles()[1].state, 1);
  // Enabling one profile disables the one that was enabled before.
  EXPECT_EQ(Card().euicc.profiles()[0].state, 0);
  // This time the refusal is the card's own and not a forced one, and it maps to the same code as
  // result 2 in the table.
  EXPECT_FALSE(lpaEnableProfileByIccid(iccid.data(), 10));
  EXPECT_EQ(lpaGetErrorCode(), 0x210A);
  // The flag travels in the request: cleared, it turns the final FF into 00. It is set again
  // afterwards because parameters outlive the library's initialisation.
  const std::uint8_t off = 0;
  ASSERT_TRUE(lpaSetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &off));
  EXPECT_TRUE(lpaDisableProfileByIccid(iccid.data(), 10));
  EXPECT_EQ(Requests().back(), "BF3211A00C5A0A98680099000000000091" "810100");
  const std::uint8_t on = 1;
  ASSERT_TRUE(lpaSetConfigParameter("profileRefreshFlag", LPA_PARAMETER_TYPE_BOOL, &on));
  EXPECT_FALSE(lpaDisableProfileByIccid(iccid.data(), 10));
  EXPECT_EQ(lpaGetErrorCode(), 0x210D);
  // 64 bytes are still accepted as a nickname; the next test shows 65 being refused.
  const std::string nickname(64, 'k');
  EXPECT_TRUE(lpaSetNicknameByIccid(iccid.data(), 10, reinterpret_cast<const std::uint8_t*>(nickname.data()), 64));
  EXPECT_TRUE(lpaDeleteProfileByIccid(iccid.data(), 10));
  // A delete carries the ICCID directly, with no A0 around it and no refresh flag, so its length
  // is 0C, 12 bytes.
  EXPECT_EQ(Requests().back(), "BF330C5A0A98680099000000000091");
  std::uint32_t count = 0;
  EXPECT_TRUE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(count, 2u);
  EXPECT_FALSE(lpaDeleteProfileByIccid(iccid.data(), 10));
  EXPECT_EQ(lpaGetErrorCode(), 0x2109);
  // The reset removes the two remaining profiles. A second one finds nothing to delete, which is
  // reported as an error, not as success.
  EXPECT_TRUE(lpaMemoryReset(options, 2));
  EXPECT_TRUE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(lpaMemoryReset(options, 2));
  EXPECT_EQ(lpaGetErrorCode(), 0x2106);
}

TEST_F(LpaEs10cTest, BadArgumentsAreRefusedBeforeAnyCommand) {
  const Bytes iccid = Iccid("89860099000000000019");
  const std::string nickname(65, 'k');
  const std::uint8_t options[3] = {0x05, 0xE0, 0x00};
  // Commands are counted from here, so those sent during the set-up do not enter the check.
  const std::size_t before = Card().sent.size();
  EXPECT_FALSE(lpaSetNicknameByIccid(iccid.data(), 10, reinterpret_cast<const std::uint8_t*>(nickname.data()), 65));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);
  // The options are refused for their length: the same two leading bytes are accepted when the
  // length is 2.
  EXPECT_FALSE(lpaMemoryReset(options, 3));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);
  EXPECT_FALSE(lpaEnableProfileByIccid(nullptr, 10));
  EXPECT_EQ(lpaGetErrorCode(), 0x2001);
  // Only the card connections went out: no STORE DATA.
  for (std::size_t i = before; i < Card().sent.size(); ++i) EXPECT_EQ(Card().sent[i].find("E291"), std::string::npos) << Card().sent[i];
}

// The responses are built by hand to show where reading stops, what still counts as an empty list,
// and how an entry that is too long is passed over without losing the next one.
TEST_F(LpaEs10cTest, MalformedResponsesAndALongEntry) {
  std::string bigEntry = "E3";
  {
    Bytes entry;
    sim::WriteDer(entry, 0x5A, Iccid("89860012345678901234"));
    // With the ICCID's 12 bytes and the name's 4-byte header, the entry's content comes to 1316
    // bytes.
    sim::WriteDer(entry, 0x92, Bytes(1300, 'x'));
    Bytes e3;
    sim::WriteDer(e3, 0xE3, entry);
    Bytes small;
    sim::WriteDer(small, 0x5A, Iccid("89860099000000000019"));
    // Both entries are appended to the same buffer, the long one first, so the second can be read
    // only if the reader gets past the first.
    sim::WriteDer(e3, 0xE3, small);
    Bytes a0;
    sim::WriteDer(a0, 0xA0, e3);
    Bytes top;
    sim::WriteDer(top, 0xBF2D, a0);
    bigEntry = sim::ToHex(top);
  }
  const struct {
    const char* response;
    bool ok;
    std::int32_t code;
    std::uint32_t reported;
  } cases[] = {
      {"BF2D03810101", false, 0x2108, 0},      // no A0: the count fails
      {"BF2E03A00100", false, 0x2108, 0},      // another tag
      {"BF2D058103A00100", false, 0x2108, 0},  // A0 not at the top of BF2D
      {"BF2D8105A003E30100", false, 0x2108, 0},  // a non-minimal length hides BF2D
      {"BF2D02A000", true, 0, 0},
      {"BF2D06A004E3025A00", true, 0, 1},
      {"BF2D05A003E3025A", true, 0, 0},        // the E3 runs past its A0: not read
  };
  // A0 must be a direct child: in BF2D 05 81 03 A0 01 00 it lies in the value of 81 and is not
  // seen. An E3 is counted even if its ICCID is empty, as in BF2D 06 A0 04 E3 02 5A 00.
  for (const auto& c : cases) {
    Bytes b;
    sim::FromHex(c.response, b);
    Card().euicc.SetResponse({0xBF, 0x2D}, b);
    std::uint32_t count = 77;
    EXPECT_EQ(lpaGetProfilesNumber(&count), c.ok) << c.response;
    EXPECT_EQ(lpaGetErrorCode(), c.code) << c.response;
    // The count starts at 77, so the 0 expected in the failing rows shows that a failed call
    // overwrites it.
    EXPECT_EQ(count, c.reported) << c.response;
  }
  // The short key matched any request starting with BF2D, the count's included. It has to go
  // before the longer key below can stand for the full list alone.
  Card().euicc.ClearResponse({0xBF, 0x2D});
  // The full list request alone answers the long entry; the count is the card's own.
  Bytes b;
  sim::FromHex(bigEntry, b);
  Bytes fullList;
  sim::FromHex("BF2D075C055A9F709592", fullList);
  // Two profiles on the card make its real count agree with the two entries in the prepared
  // answer.
  Card().euicc.SetProfiles({sim::DefaultProfiles()[0], sim::DefaultProfiles()[1]});
  Card().euicc.SetResponse(fullList, b);
  bool ok = false;
  LpaProfileInfoList list{};
  const std::vector<LpaProfileInfo> entries = List(2, ok, list);
  EXPECT_TRUE(ok) << std::hex << lpaGetErrorCode();
  EXPECT_EQ(list.filled, 2u);
  EXPECT_EQ(entries[0].rawDataLength, 0u);  // over 1300 bytes: counted, left zeroed
  EXPECT_EQ(entries[0].iccidLength, 0u);
  // The long entry keeps its slot, so the next one is still at index 1 and positions match the
  // card's order.
  EXPECT_EQ(IccidOf(entries[1]), "89860099000000000019");
  Card().euicc.ClearResponse(fullList);

  // An EID of 65 bytes, and an EID response without 5A.
  Bytes inner;
  sim::WriteDer(inner, 0x5A, Bytes(65, 0x89));
  Bytes top;
  sim::WriteDer(top, 0xBF3E, inner);
  Card().euicc.SetResponse({0xBF, 0x3E}, top);
  LpaEid eid{};
  EXPECT_FALSE(lpaGetEID(&eid));
  EXPECT_EQ(lpaGetErrorCode(), 0x2002);
  Card().euicc.SetResponse({0xBF, 0x3E}, Bytes{0xBF, 0x3E, 0x00});
  // An answer without an EID is a success with length 0, so callers must look at the length and
  // not only at the return value.
  EXPECT_TRUE(lpaGetEID(&eid));
  EXPECT_EQ(eid.length, 0u);
}

// A request gets three attempts in all: two broken chains are survived, a third ends in 0x801E,
// the chaining error.
TEST_F(LpaEs10cTest, BrokenChainsAreRetriedTwice) {
  Card().euicc.SetProfiles(sim::TenProfiles());
  Card().euicc.SetPieceSize(64);  // the count's answer comes in pieces too
  Card().euicc.SetBrokenChains(2);
  std::uint32_t count = 0;
  EXPECT_TRUE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(count, 10u);
  // The two failed attempts leave no code behind once the third succeeds.
  EXPECT_EQ(lpaGetErrorCode(), 0);
  Card().euicc.SetBrokenChains(3);
  EXPECT_FALSE(lpaGetProfilesNumber(&count));
  EXPECT_EQ(lpaGetErrorCode(), 0x801E);
  Card().euicc.SetBrokenChains(2);
  bool ok = false;
  LpaProfileInfoList list{};
  // The returned entries are dropped at once, so only the numbers in the list may be read
  // afterwards, not its pointer.
  List(10, ok, list);
  EXPECT_TRUE(ok);
  EXPECT_EQ(list.filled, 10u);
}

TEST_F(LpaEs10cTest, ASelectThatSucceedsLateLeavesNoError) {
  // Each call spoils one SELECT on channel 1, so two refusals are queued and the third SELECT gets
  // through.
  Card().euicc.ForceStatus({0x01, 0xA4}, 0x6A82);
  Card().euicc.ForceStatus({0x01, 0xA4}, 0x6A82);
  LpaEid eid{};
  EXPECT_TRUE(lpaGetEID(&eid));
  EXPECT_EQ(eid.length, 16u);
  // The refusals were only steps on the way to a success, so the caller must not find their error
  // here.
  EXPECT_EQ(lpaGetErrorCode(), 0);
}

}  // namespace
