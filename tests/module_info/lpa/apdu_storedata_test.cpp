// The STORE DATA layer: the command APDUs a request becomes, with and
// without Le, the SELECT of the ISD-R, and how responses and failures come
// back.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/apdu_storedata.h"
#include "core/lpa_api.h"
#include "core/lpa_parameters.h"
#include "driver/semedia_manager.h"
#include "scripted_card.h"

namespace {

using lpa_test::ApduHexOf;
using lpa_test::Card;
using lpa_test::CsimAnswer;

// Sends requests through the STORE DATA code to a scripted card and checks the command hex that
// arrives there. SetUp installs the card's answer function before it initializes the media
// manager, establishes the context and connects, in that order. The function records commands in
// apdus and replies with the next entry of answers, or with 9000 once none is left. Tests
// therefore fill answers before sending and clear apdus before a send whose commands they compare.
class StoreDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Card().Reset();
    Card().answer = [this](const std::string& text) {
      // Opening a logical channel yields channel 1 and is not recorded. That channel number shows
      // in the class bytes expected below, 81 and 01.
      if (text == "AT+CSIM=10,\"0070000001\"\r") return CsimAnswer("019000");
      apdus.push_back(ApduHexOf(text));
      if (answers.empty()) return CsimAnswer("9000");
      std::string a = answers.front();
      answers.pop_front();
      return a;
    };
    ASSERT_TRUE(seMediaManagerInitialize());
    ASSERT_TRUE(seMediaManagerEstablishContext());
    ASSERT_TRUE(seMediaManagerConnect());
    SetLe(true);
  }
  void TearDown() override {
    // Puts Le back on, as a test may have ended with it switched off.
    SetLe(true);
    seMediaManagerUninitialize();
    Card().Reset();
  }
  static void SetLe(bool on) {
    const std::uint8_t v = on;
    ASSERT_TRUE(lpaManagerSetConfigParameter("addLeToApduCase4", LPA_PARAMETER_TYPE_BOOL, &v, false));
  }
  // The capacity must not exceed the 64 bytes of the local buffer. Response bytes are dropped;
  // callers see the result, the status word and, if they pass a pointer, the length.
  bool Send(const std::vector<std::uint8_t>& request, std::uint16_t& sw, std::uint32_t capacity = 64, std::uint32_t* length = nullptr) {
    RawDataObject* r = rawDataObject_create(request.data(), static_cast<std::uint32_t>(request.size()));
    std::uint8_t response[64];
    std::uint32_t got = 0;
    const bool ok = buildAndSendStoreDataCase4(r, &sw, response, capacity, length ? length : &got);
    rawDataObject_free(r);
    return ok;
  }

  std::vector<std::string> apdus;
  std::deque<std::string> answers;
};

// Builds the expected hex: Block("81E2910101", 1, 0x5A, true) gives "81E29101015A00".
std::string Block(const char* header, std::size_t n, std::uint8_t byte, bool le) {
  std::string hex = header;
  for (std::size_t i = 0; i < n; ++i) hex += sim::ToHex(std::span<const std::uint8_t>(&byte, 1));
  return le ? hex + "00" : hex;
}

TEST_F(StoreDataTest, RequestsBecomeBlocksOf255Bytes) {
  const struct {
    std::size_t size;
    // In each header P1 is 91 for the last block and 11 before it, P2 counts blocks from 00, and
    // the final byte is the data length. 511 bytes split into 255, 255 and 1, while 510 ends on a
    // full block with no empty one after it.
    std::vector<std::pair<const char*, std::size_t>> blocks;
  } cases[] = {
      {255, {{"81E29100FF", 255}}},
      {256, {{"81E21100FF", 255}, {"81E2910101", 1}}},
      {510, {{"81E21100FF", 255}, {"81E29101FF", 255}}},
      {511, {{"81E21100FF", 255}, {"81E21101FF", 255}, {"81E2910201", 1}}},
  };
  for (bool le : {true, false}) {
    SetLe(le);
    for (const auto& c : cases) {
      apdus.clear();
      std::uint16_t sw = 0;
      ASSERT_TRUE(Send(std::vector<std::uint8_t>(c.size, 0x5A), sw));
      std::vector<std::string> expected;
      for (const auto& [header, n] : c.blocks) expected.push_back(Block(header, n, 0x5A, le));
      EXPECT_EQ(apdus, expected) << c.size << (le ? " with Le" : " without Le");
      EXPECT_EQ(sw, 0x9000);
    }
  }
}

TEST_F(StoreDataTest, ShortRequestsAndTheSelect) {
  const struct {
    bool le;
    const char* apdu;
  } cases[] = {{true, "81E2910003BF2E0000"}, {false, "81E2910003BF2E00"}};
  for (const auto& c : cases) {
    SetLe(c.le);
    apdus.clear();
    std::uint16_t sw = 0;
    ASSERT_TRUE(Send({0xBF, 0x2E, 0x00}, sw));
    EXPECT_EQ(apdus, std::vector<std::string>{c.apdu});
  }
  // The loop above ended with Le off, and the SELECT length below includes it.
  SetLe(true);
  apdus.clear();
  std::uint16_t sw = 0;
  std::uint32_t length = 0;
  answers = {CsimAnswer("6F0A9000")};
  ASSERT_TRUE(buildAndSendApduCase4Ex(&sw, &length));
  ASSERT_EQ(apdus.size(), 1u);
  // 44 hex digits are 22 bytes: a 5-byte header, 16 bytes of identifier and Le.
  EXPECT_EQ(apdus[0].size(), 44u);
  EXPECT_EQ(apdus[0].substr(0, 10), "01A4040010");
  EXPECT_EQ(apdus[0].substr(38), "010000");
  // Of the four bytes 6F0A9000 the last two are the status word, leaving 2.
  EXPECT_EQ(length, 2u);
}

TEST_F(StoreDataTest, ResponsesAndFailures) {
  std::uint16_t sw = 0;
  // Starts at 7 so that the 0 expected below must have been written by the call.
  std::uint32_t length = 7;
  answers = {CsimAnswer("9000")};
  EXPECT_TRUE(Send({0xBF, 0x2E, 0x00}, sw, 64, &length));
  EXPECT_EQ(length, 0u);
  // One byte is too short to hold a status word.
  answers = {CsimAnswer("90")};
  EXPECT_FALSE(Send({0xBF, 0x2E, 0x00}, sw));
  // Data beyond the caller's capacity fails, with the status word written.
  sw = 0;
  // Four data bytes precede 91AB, one more than the capacity of 3.
  answers = {CsimAnswer("0102030491AB")};
  EXPECT_FALSE(Send({0xBF, 0x2E, 0x00}, sw, 3));
  EXPECT_EQ(sw, 0x91AB);

  // A block that cannot be sent ends the request there.
  apdus.clear();
  answers = {CsimAnswer("9000"), "\r\nERROR\r\n"};
  EXPECT_FALSE(Send(std::vector<std::uint8_t>(600, 1), sw));
  // 600 bytes need three blocks (255, 255, 90); the second gets ERROR, so the third is not sent.
  EXPECT_EQ(apdus.size(), 2u);
}

}  // namespace
