// The simulated eUICC through the module's card commands: the APDU layer
// (channels, class bytes, SELECT, STORE DATA gathering, GET RESPONSE in both
// modes), the ES10 requests and their result codes, the modem's channel
// sessions, the path switch and the reset after a refreshing switch.
#include <gtest/gtest.h>

#include <string>

#include "euicc/der.h"
#include "euicc/euicc.h"
#include "sim/at_command_table.h"
#include "sim/at_engine.h"
#include "sim/module_state.h"

namespace {

using namespace std::chrono_literals;
using sim::Bytes;
using sim::Euicc;

const std::string kIsdr = "A0000005591010FFFFFFFF8900000100";

class EuiccCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Send("ATE0");
    state.euicc.SwitchPath(1, Euicc::Clock::time_point{});  // the eUICC, no switch time left
  }
  std::string Send(const std::string& line) {
    std::string out;
    for (const auto& o : engine.Feed(line + "\r\n")) out += o.text;
    return out;
  }
  // The answer's hex of AT+CSIM, or the whole reply when it is not a +CSIM line.
  std::string Csim(const std::string& hex) {
    const std::string reply = Send("AT+CSIM=" + std::to_string(hex.size()) + ",\"" + hex + "\"");
    const std::size_t q = reply.find('"');
    if (reply.rfind("\r\n+CSIM: ", 0) != 0 || q == std::string::npos) return reply;
    return reply.substr(q + 1, reply.find('"', q + 1) - q - 1);
  }
  static std::string StoreData(const std::string& cla, const std::string& request, const std::string& p1p2 = "9100") {
    char lc[3];
    std::snprintf(lc, sizeof lc, "%02X", static_cast<unsigned>(request.size() / 2));
    return cla + "E2" + p1p2 + lc + request;
  }
  // Opens a channel, selects the ISD-R on it and returns the channel's class byte for class 80.
  std::string OpenIsdr() {
    const std::string opened = Csim("0070000001");
    EXPECT_EQ(opened.size(), 6u) << opened;
    const int channel = std::stoi(opened.substr(0, 2), nullptr, 16);
    char cla[3];
    const int b = channel <= 3 ? channel : 0x40 + channel - 4;
    std::snprintf(cla, sizeof cla, "%02X", b);
    EXPECT_EQ(Csim(std::string(cla) + "A4040010" + kIsdr + "00"), "6176");
    std::snprintf(cla, sizeof cla, "%02X", 0x80 | b);
    return cla;
  }

  sim::ModuleState state = sim::ModuleState::Default();
  sim::CommandTable table = sim::BuildAtPortCommands();
  sim::AtEngine engine{table, state, "AT"};
};

TEST_F(EuiccCardTest, ApduLayerAnswersByTheTable) {
  const struct {
    const char* apdu;
    const char* answer;
  } cases[] = {
      {"80AA000005A903830107", "9000"},
      {"0070000001", "019000"},
      {"0070000001", "029000"},
      {"01A4040010" "A0000005591010FFFFFFFF8900000100", "6176"},  // without Le
      {"01C0000000", "6C76"},                                      // Le 256, 118 waiting
      {"01C0000010", "6F748410A0000005591010FFFFFFFF896166"},
      {"02A4040010A0000005591010FFFFFFFF890000010100", "6A82"},  // another AID
      {"03A4040010" "A0000005591010FFFFFFFF890000010000", "6881"},  // channel 3 not open
      {"82E2910003BF3E00", "6985"},                                 // ISD-R not selected on 2
      {"02C0000010", "6985"},                                       // nothing waiting
      {"0070800000", "6A86"},                                       // the basic channel
      {"0070800500", "9000"},                                       // not open: still done
      {"0070800200", "9000"},
      {"02AA000000", "6881"},
      {"00B0000000", "6D00"},
      {"FFAA000000", "6E00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Csim(c.apdu), c.answer) << c.apdu;

  const std::string bad = "\r\n+CME ERROR: 50\r\n";
  EXPECT_EQ(Send("AT+CSIM=12,\"80AA000005A903830107\""), bad);  // count is not the length
  EXPECT_EQ(Send("AT+CSIM=3,\"80A\""), bad);                     // odd hex
  EXPECT_EQ(Send("AT+CSIM=4,\"80GG\""), bad);
  EXPECT_EQ(Send("AT+CSIM=4,80AA"), bad);
}

TEST_F(EuiccCardTest, ProfileListCarriesTheAskedTagsInCardOrder) {
  const std::string cla = OpenIsdr();
  EXPECT_EQ(Csim(StoreData(cla, "BF2D055C0395925A")), "6159");
  const std::string expected =
      "BF2D56A054"
      "E3175A0A98680021436587092143" "920653696D6E6574" "950102"
      "E31A5A0A98680099000000000091" "9209426F6F747374726170" "950101"
      "E31D5A0A989400000000000000F1" "920C546573742050726F66696C65" "950100";
  EXPECT_EQ(Csim("01C0000059"), expected + "9000");

  // A search by class gives only that class; the EID request its EID.
  EXPECT_EQ(Csim(StoreData(cla, "BF2D08A0039501005C015A")), "6113");
  EXPECT_EQ(Csim("01C0000013"), "BF2D10A00EE30C5A0A989400000000000000F19000");
  EXPECT_EQ(Csim(StoreData(cla, "BF3E035C015A")), "6115");
  EXPECT_EQ(Csim("01C0000015"), "BF3E125A1089086030202200000024000012345678" "9000");
  // Malformed or unknown requests.
  EXPECT_EQ(Csim(StoreData(cla, "BF2D81035C015A")), "6A80");  // non-minimal length
  EXPECT_EQ(Csim(StoreData(cla, "BF2D035C015A00")), "6A80");  // bytes after the element
  EXPECT_EQ(Csim(StoreData(cla, "BF7700")), "6A80");  // a tag the card does not know
  EXPECT_EQ(Csim("01E2910003BF2D00"), "6E00");  // not the card's own class
}

// Enable (BF31), disable (BF32) and delete (BF33) by ICCID, through the
// direct mode, where the answer comes at once.
TEST_F(EuiccCardTest, ProfileSwitchesAnswerTheirResultCodes) {
  sim::EuiccProfile guarded;
  guarded.iccid = "89860011111111111111";
  guarded.profileClass = sim::kProfileClassOperational;
  guarded.policyRules = {0x05, 0x60};  // neither disable nor delete
  ASSERT_EQ(state.euicc.AddProfile(guarded), "");
  const std::string cla = OpenIsdr();
  EXPECT_EQ(Csim("01C0000076").substr(236), "9000");
  state.euicc.SetMode(Euicc::Mode::kDirect);

  const std::string op = "5A0A98680021436587092143";
  const std::string prov = "5A0A98680099000000000091";
  const std::string test = "5A0A989400000000000000F1";
  const std::string guard = "5A0A98680011111111111111";
  const std::string none = "5A0A98680000000000000000";
  const auto enable = [](const std::string& id) { return "BF3111A00C" + id + "810100"; };
  const auto disable = [](const std::string& id) { return "BF3211A00C" + id + "810100"; };
  const auto del = [](const std::string& id) { return "BF330C" + id; };
  const struct {
    std::string request;
    const char* result;
    const char* enabled;  // afterwards
  } cases[] = {
      {enable(none), "01", "89860012345678901234"},
      {enable(op), "02", "89860012345678901234"},     // not disabled
      {disable(test), "02", "89860012345678901234"},  // not enabled
      {del(op), "02", "89860012345678901234"},        // enabled
      {enable(test), "00", "8949000000000000001F"},   // the one before is disabled
      {del(prov), "00", "8949000000000000001F"},
      {del(prov), "01", "8949000000000000001F"},
      {disable(test), "00", ""},
      {enable(guard), "00", "89860011111111111111"},
      {disable(guard), "03", "89860011111111111111"},  // policy rule 1
      {enable(op), "03", "89860011111111111111"},      // the enabled one may not be disabled
  };
  for (const auto& c : cases) {
    const std::string answer = Csim(StoreData(cla, c.request));
    EXPECT_EQ(answer, c.request.substr(0, 4) + "038001" + c.result + "9000") << c.request;
    const sim::EuiccProfile* p = state.euicc.EnabledProfile();
    EXPECT_EQ(p ? p->iccid : "", c.enabled) << c.request;
  }
  state.euicc.ForceResult(0xBF32, 5);
  EXPECT_EQ(Csim(StoreData(cla, disable(test))), "BF320380010590" "00");
  EXPECT_EQ(Csim(StoreData(cla, disable(test))), "BF320380010290" "00");  // the next one is real again
}

TEST_F(EuiccCardTest, StoreDataGathersBlocksAndLongAnswersComeInPieces) {
  state.euicc.SetProfiles(sim::TenProfiles());
  const std::string cla = OpenIsdr();
  // "BF2D00" in two blocks, then a gap in the block numbers.
  EXPECT_EQ(Csim(cla + "E2110001BF"), "9000");
  EXPECT_EQ(Csim(cla + "E2910102" "2D00"), "6100");  // 256 or more waiting
  EXPECT_EQ(Csim(cla + "E2110001BF"), "9000");
  EXPECT_EQ(Csim(cla + "E2910202" "2D00"), "6A86");
  EXPECT_EQ(Csim(cla + "E2910002" "2D00"), "6A80");  // "2D00" alone is no known request
  EXPECT_EQ(Csim(cla + "E29100052D00"), "6700");     // Lc beyond the data

  // Direct mode: the first 256 bytes at once, the rest behind 61xx.
  state.euicc.SetMode(Euicc::Mode::kDirect);
  const std::string first = Csim(StoreData(cla, "BF2D00"));
  ASSERT_EQ(first.size(), 2u * 256 + 4);
  Bytes all;
  ASSERT_TRUE(sim::FromHex(first.substr(0, 512), all));
  std::string sw = first.substr(512);
  int rounds = 0;
  while (sw.rfind("61", 0) == 0 && rounds++ < 16) {
    const std::string next = Csim("01C00000" + sw.substr(2));
    Bytes piece;
    ASSERT_TRUE(sim::FromHex(next.substr(0, next.size() - 4), piece));
    all.insert(all.end(), piece.begin(), piece.end());
    sw = next.substr(next.size() - 4);
  }
  EXPECT_EQ(sw, "9000");
  std::size_t pos = 0;
  sim::DerElement top;
  ASSERT_TRUE(sim::ReadDer(all, pos, top));
  EXPECT_EQ(pos, all.size());
  EXPECT_EQ(top.tag, 0xBF2Du);
  EXPECT_EQ(all[2], 0x82);  // a long-form length
  std::vector<sim::DerElement> list;
  std::size_t p2 = 0;
  sim::DerElement ok;
  ASSERT_TRUE(sim::ReadDer(top.value, p2, ok));
  ASSERT_TRUE(sim::ReadDerList(ok.value, list));
  EXPECT_EQ(list.size(), 10u);
}

TEST_F(EuiccCardTest, ClassBytesNameChannelsAboveThree) {
  const struct {
    int channel;
    const char* select;
    const char* storeClass;
  } cases[] = {{4, "40", "C0"}, {10, "46", "C6"}, {19, "4F", "CF"}};
  for (const auto& c : cases) {
    state.euicc.SetNextChannel(c.channel);
    char opened[7];
    std::snprintf(opened, sizeof opened, "%02X9000", c.channel);
    ASSERT_EQ(Csim("0070000001"), opened);
    EXPECT_EQ(Csim(std::string(c.select) + "A4040010" + kIsdr), "6176") << c.channel;
    EXPECT_EQ(Csim(StoreData(c.storeClass, "BF3E035C015A")), "6115") << c.channel;
    EXPECT_EQ(Csim(std::string(c.select) + "C0000015").substr(0, 4), "BF3E") << c.channel;
  }
}

TEST_F(EuiccCardTest, SessionsCarryTheirChannelIntoTheClassByte) {
  const std::string cme21 = "\r\n+CME ERROR: 21\r\n";
  state.euicc.SetFirstSession(10);
  state.euicc.SetNextChannel(4);
  EXPECT_EQ(Send("AT+CCHO=\"" + kIsdr + "\""), "\r\n10\r\n\r\nOK\r\n");
  EXPECT_EQ(Send("AT+CCHO=\"A0000005591010FFFFFFFF8900000101\""), "\r\nERROR\r\n");
  // Class 81 names channel 1, but the session's channel 4 is used.
  EXPECT_EQ(Send("AT+CGLA=10,16,\"81E2910003BF3E00\""), "\r\n+CGLA: 4,\"6115\"\r\n\r\nOK\r\n");
  EXPECT_EQ(Send("AT+CGLA=10,10,\"01C0000015\"").substr(0, 19), "\r\n+CGLA: 46,\"BF3E12");
  EXPECT_EQ(state.euicc.log().back().channel, 4);
  EXPECT_EQ(Send("AT+CGLA=11,10,\"01C0000015\""), cme21);
  EXPECT_EQ(Send("AT+CGLA=10,\"01C0000015\""), cme21);  // no session given
  EXPECT_EQ(Send("AT+CGLA=10,9,\"01C0000015\""), "\r\n+CME ERROR: 50\r\n");
  EXPECT_EQ(Send("AT+CCHC=11"), cme21);
  EXPECT_EQ(Send("AT+CCHC="), cme21);
  EXPECT_EQ(Send("AT+CCHC=10"), "\r\nOK\r\n");
  EXPECT_EQ(state.euicc.OpenChannels(Euicc::Clock::now()), std::vector<int>{0});
  EXPECT_EQ(Send("AT+CCHO=\"" + kIsdr + "\""), "\r\n11\r\n\r\nOK\r\n");

  // On the physical SIM path there is no ISD-R.
  state.euicc.SwitchPath(0, Euicc::Clock::time_point{});
  EXPECT_EQ(Send("AT+CCHO=\"" + kIsdr + "\""), "\r\nERROR\r\n");
  EXPECT_EQ(Csim("0070000001"), "019000");
  EXPECT_EQ(Csim("01A4040010" + kIsdr), "6A82");
}

TEST_F(EuiccCardTest, RefreshingSwitchResetsTheCardAfterItsDelay) {
  state.euicc.SetMode(Euicc::Mode::kDirect);
  const auto t0 = Euicc::Clock::now();
  auto transmit = [&](const std::string& hex, Euicc::Clock::time_point at) {
    Bytes apdu;
    sim::FromHex(hex, apdu);
    return sim::ToHex(state.euicc.Transmit(apdu, at));
  };
  ASSERT_EQ(transmit("0070000001", t0), "019000");
  ASSERT_EQ(transmit("01A4040010" + kIsdr, t0).substr(236), "9000");
  ASSERT_EQ(state.euicc.OpenSession(sim::Euicc::IsdrAid(), t0), 2);
  EXPECT_EQ(transmit(StoreData("81", "BF3111A00C5A0A989400000000000000F18101FF"), t0), "BF310380010090" "00");
  EXPECT_EQ(state.euicc.OpenChannels(t0 + 299ms), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(state.euicc.OpenChannels(t0 + 300ms), std::vector<int>{0});
  EXPECT_TRUE(state.euicc.Sessions(t0 + 300ms).empty());

  // Without the refresh flag, or with refresh off, nothing closes.
  ASSERT_EQ(transmit("0070000001", t0 + 1s), "019000");
  ASSERT_EQ(transmit("01A4040010" + kIsdr, t0 + 1s).substr(236), "9000");
  state.euicc.SetRefreshDelay(std::nullopt);
  EXPECT_EQ(transmit(StoreData("81", "BF3211A00C5A0A989400000000000000F18101FF"), t0 + 1s), "BF320380010090" "00");
  EXPECT_EQ(state.euicc.OpenChannels(t0 + 5s), (std::vector<int>{0, 1}));
}

TEST_F(EuiccCardTest, PathSwitchKeepsTheCardBusyForItsSwitchTime) {
  EXPECT_EQ(Send("AT+GTDUALSIM=?"), "\r\n+GTDUALSIM: (0,1)\r\n\r\nOK\r\n");
  EXPECT_EQ(Send("AT+GTDUALSIM=0"), "\r\nOK\r\n");
  EXPECT_EQ(Send("AT+GTDUALSIM?"), "\r\n+GTDUALSIM: 0\r\n\r\nOK\r\n");
  const std::string busy = "\r\n+CME ERROR: 14\r\n";
  EXPECT_EQ(Send("AT+CSIM=10,\"0070000001\""), busy);
  EXPECT_EQ(Send("AT+CCHO=\"" + kIsdr + "\""), busy);
  EXPECT_EQ(Send("AT+GTPROFILE=1"), "\r\n+CME ERROR: 3\r\n");  // not on the physical path
  state.euicc.SetSwitchTime(0ms);
  EXPECT_EQ(Send("AT+GTDUALSIM=1"), "\r\nOK\r\n");
  EXPECT_EQ(Csim("0070000001"), "019000");
  EXPECT_EQ(Send("AT+GTPROFILE=1"), "\r\nOK\r\n");
  EXPECT_EQ(Send("AT+GTESIMICCID?"), "\r\n+GTESIMICCID: \"8949000000000000001F\"\r\n\r\nOK\r\n");
  EXPECT_EQ(Send("AT+GTPROFILE=0"), "\r\nOK\r\n");
  EXPECT_EQ(Send("AT+CCID?"), "\r\n+CCID: \"89860012345678901234\"\r\n\r\nOK\r\n");
  state.euicc.SetProfiles({});
  EXPECT_EQ(Send("AT+GTPROFILE=0"), "\r\n+CME ERROR: 3\r\n");
}

}  // namespace
