// The eSIM page's reading of its card answers: the "+CSIM:" line, the
// channel of an open, class bytes, the chosen ICCID in card order, the ICCIDs
// of a profile list walked as BER-TLV, and enable results.
#include <gtest/gtest.h>

#include "module_info/EsimCardText.h"

namespace {

using namespace esim_card;

CsimAnswer Csim(const std::string& hex) {
  return ParseCsimReply(CStringW(("\r\n+CSIM: " + std::to_string(hex.size()) + ",\"" + hex + "\"\r\n\r\nOK\r\n").c_str()));
}

TEST(EsimCardText, CsimRepliesAreTakenApartAndChecked) {
  const CsimAnswer a = ParseCsimReply(L"AT+CSIM=10,\"0070000001\"\r\r\n+CSIM: 6,\"0a9000\"\r\n\r\nOK\r\n");
  EXPECT_TRUE(a.valid);
  EXPECT_EQ(a.data, "0A");
  EXPECT_EQ(a.sw, "9000");
  for (const wchar_t* bad : {L"\r\n+CSIM: 8,\"019000\"\r\n\r\nOK\r\n", L"\r\n+CSIM: 2,\"90\"\r\n\r\nOK\r\n",
                             L"\r\nOK\r\n", L"\r\n+CSIM: 4,\"90ZZ\"\r\n\r\nOK\r\n", L"\r\n+CSIM: 6,\"019000\r\n"})
    EXPECT_FALSE(ParseCsimReply(bad).valid) << bad;
  EXPECT_TRUE(HasMore(Csim("6176")));
  EXPECT_FALSE(IsDone(Csim("6A88")));
  EXPECT_FALSE(IsDone(Csim("6985")));
}

TEST(EsimCardText, ChannelAnswersAndClassBytes) {
  const struct {
    const char* answer;
    int channel;
  } opens[] = {{"019000", 1}, {"039000", 3}, {"0A9000", 10}, {"139000", 19}, {"149000", -1},
               {"009000", -1}, {"9000", -1}, {"016A81", -1}, {"01029000", -1}};
  for (const auto& o : opens) EXPECT_EQ(OpenedChannel(Csim(o.answer)), o.channel) << o.answer;
  const struct {
    int base, channel;
    const char* cla;
  } classes[] = {{0x00, 1, "01"}, {0x00, 3, "03"}, {0x00, 4, "40"}, {0x00, 19, "4F"},
                 {0x80, 1, "81"}, {0x80, 3, "83"}, {0x80, 4, "C0"}, {0x80, 10, "C6"}};
  for (const auto& c : classes) EXPECT_EQ(ClassByte(c.base, c.channel), c.cla) << c.channel;
}

TEST(EsimCardText, ChosenIccidMustHaveTwentyDigits) {
  EXPECT_EQ(CardOrderIccid(L"8949000000000000001F"), "989400000000000000F1");
  EXPECT_EQ(CardOrderIccid(L"8949000000000000001f \r\n"), "989400000000000000F1");
  EXPECT_EQ(CardOrderIccid(L"894900000000000001F"), "");
  EXPECT_EQ(CardOrderIccid(L"8949000000000000001A"), "");
  EXPECT_EQ(CardOrderIccid(L""), "");
}

TEST(EsimCardText, ProfileListIsWalkedAtByteBoundaries) {
  const std::string three =
      "BF2D56A054"
      "E3175A0A98680021436587092143920653696D6E6574950102"
      "E31A5A0A98680099000000000091" "9209426F6F747374726170950101"
      "E31D5A0A989400000000000000F1" "920C546573742050726F66696C65950100";
  EXPECT_EQ(ListedIccids(three),
            (std::vector<std::string>{"89860012345678901234", "89860099000000000019", "8949000000000000001F"}));
  // A name whose bytes hold 5A 0A comes before the ICCID: only the ICCID counts.
  const std::string nameFirst = "BF2D18A016E314" "92035A0A41" "5A0A98680021436587092143" "950102";
  EXPECT_EQ(ListedIccids(nameFirst), (std::vector<std::string>{"89860012345678901234"}));
  // A 5A of another length is no ICCID.
  EXPECT_TRUE(ListedIccids("BF2D0BA009E3075A059868002143").empty());
  // The digits 5A0A across a byte boundary (A5 A0 ...) are no tag.
  const std::string across = "BF2D0CA00AE308" "9206" "01A5A0A0AAAA";
  EXPECT_TRUE(ListedIccids(across).empty());
  // A truncated entry ends the walk; the entries before it stay.
  const std::string truncated = "BF2D1BA019" "E30C5A0A98680021436587092143" "E3145A0A98680099000000";
  EXPECT_EQ(ListedIccids(truncated.substr(0, 30)), (std::vector<std::string>{}));  // cut inside the first entry
  EXPECT_EQ(ListedIccids(truncated), (std::vector<std::string>{"89860012345678901234"}));
  // A long-form length is read whole.
  std::string longName = "E381" "8C" "5A0A98680021436587092143" "927E" + std::string(252, '4');
  const std::string longForm = "BF2D81" "92" "A081" "8F" + longName;
  EXPECT_EQ(ListedIccids(longForm), (std::vector<std::string>{"89860012345678901234"}));
  EXPECT_TRUE(ListedIccids("6A88").empty());
  // The answer cut short after its first entry keeps that entry.
  EXPECT_EQ(ListedIccids(three.substr(0, 10 + 50)), (std::vector<std::string>{"89860012345678901234"}));
}

TEST(EsimCardText, SwitchResultIsTheResultByte) {
  EXPECT_EQ(SwitchResult("BF3103800100", 0xBF31), 0);
  EXPECT_EQ(SwitchResult("BF3103800102", 0xBF31), 2);
  EXPECT_EQ(SwitchResult("BF3203800103", 0xBF32), 3);
  EXPECT_EQ(SwitchResult("BF3103800100", 0xBF32), -1);
  EXPECT_EQ(SwitchResult("BF31028001", 0xBF31), -1);
  EXPECT_EQ(SwitchResult("", 0xBF31), -1);
}

}  // namespace
