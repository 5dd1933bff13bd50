// The generic-modem driver and the medium's manager against scripted modem
// answers: GET RESPONSE chaining, channel numbers, response conversion,
// repeated connections and the closing.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "core/lpa_error.h"
#include "driver/semedia_genericmodem.h"
#include "driver/semedia_manager.h"
#include "scripted_card.h"

namespace {

using lpa_test::Card;
using lpa_test::CsimAnswer;

// Runs the manager against a queue of answers, one for each text written. Opening a channel is
// answered apart from the queue, so tests can connect without filling it.
class SeMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes before the script is set, since it clears the script as well.
    Card().Reset();
    Card().answer = [this](const std::string& text) {
      if (text == "AT+CSIM=10,\"0070000001\"\r") return CsimAnswer(channelAnswer);
      // With no answer left the driver gets a bare ERROR, so a text the test didn't expect shows
      // up as a failure.
      if (answers.empty()) return std::string("\r\nERROR\r\n");
      std::string a = answers.front();
      answers.pop_front();
      return a;
    };
    lpaResetErrorCode();
    ASSERT_TRUE(seMediaManagerInitialize());
    ASSERT_TRUE(seMediaManagerEstablishContext());
  }
  void TearDown() override {
    seMediaManagerUninitialize();
    // The script holds this fixture's address, so it must be removed before the fixture goes.
    Card().Reset();
  }
  bool Connect() { return seMediaManagerConnect(); }
  // Returns the word "false" for a failed call, which keeps it apart from a call that succeeds
  // with an empty response.
  std::string Transmit(const std::string& hex, bool* ok = nullptr, std::uint32_t capacity = kSeMediaResponseSize) {
    sim::Bytes apdu;
    sim::FromHex(hex, apdu);
    std::uint32_t size = capacity;
    const bool r = seMediaManagerTransmitApdu(apdu.data(), static_cast<std::uint32_t>(apdu.size()), &size);
    if (ok) *ok = r;
    return r ? sim::ToHex(std::span<const std::uint8_t>(SeMediaResponseBuffer, size)) : "false";
  }

  // The card's answer to opening a channel: channel 01, then the status word 9000.
  std::string channelAnswer = "019000";
  std::deque<std::string> answers;
};

TEST_F(SeMediaTest, GetResponseChainsEndByTheirLastStatusWord) {
  ASSERT_TRUE(Connect());
  // AA with 6102 asks for two more bytes. The data is joined, the 6102 dropped and the last status
  // word kept: AABBCC9000. If the chain ends in an error status the result is empty but the call
  // still succeeds, and the error code is set only when data came with that status. 6C10 isn't
  // followed up.
  const struct {
    std::deque<std::string> answers;
    const char* result;
    std::int32_t code;
  } cases[] = {
      {{CsimAnswer("AA6102"), CsimAnswer("BBCC9000")}, "AABBCC9000", 0},
      {{CsimAnswer("6103"), CsimAnswer("0102036101"), CsimAnswer("049123")}, "010203049123", 0},
      {{CsimAnswer("6110"), CsimAnswer("01026D00")}, "", SE_MEDIA_E_CHAINING_GET_RESPONSE},
      {{CsimAnswer("6110"), CsimAnswer("6A82")}, "", 0},
      {{CsimAnswer("6C10")}, "6C10", 0},
      {{CsimAnswer("6A82")}, "6A82", 0},
  };
  for (const auto& c : cases) {
    answers = c.answers;
    lpaResetErrorCode();
    bool ok = false;
    EXPECT_EQ(Transmit("81E2910003BF2D00", &ok), c.result);
    EXPECT_TRUE(ok);
    EXPECT_EQ(lpaGetErrorCodeNoClear(), c.code) << c.result;
  }
  // The GET RESPONSE carries the channel in its class byte and the last SW2 as Le.
  EXPECT_EQ(Card().sent[Card().sent.size() - 5], "AT+CSIM=10,\"01C0000010\"\r");
}

TEST_F(SeMediaTest, ResponsesAreConvertedOrRefused) {
  ASSERT_TRUE(Connect());
  // A response needs whole bytes and at least one of them. AABB9000 is four bytes and fails with
  // room for three, while AA9000 fits exactly.
  const struct {
    std::string answer;
    std::uint32_t capacity;
    const char* result;
  } cases[] = {
      {"+CSIM: 4,\"9000\"\rOK", 8192, "9000"},
      {"+CSIM: 0,\"\"\rOK", 8192, "false"},
      {"+CSIM: 3,\"900\"\rOK", 8192, "false"},
      {CsimAnswer("AABB9000"), 3, "false"},  // more than the capacity
      {CsimAnswer("AA9000"), 3, "AA9000"},
      {"\r\nERROR\r\n", 8192, "false"},
  };
  for (const auto& c : cases) {
    answers = {c.answer};
    EXPECT_EQ(Transmit("81E2910003BF2D00", nullptr, c.capacity), c.result) << c.answer;
  }
}

TEST_F(SeMediaTest, ChannelNumbersOutOfRangeAreRefused) {
  // Channel 00 is the basic one, which a card doesn't hand out as newly opened. A refused number
  // must also leave the manager unconnected.
  for (const char* refused : {"0A9000", "209000", "009000"}) {
    channelAnswer = refused;
    EXPECT_FALSE(Connect()) << refused;
    EXPECT_FALSE(seMediaManagerIsConnected());
  }
  channelAnswer = "199000";
  EXPECT_TRUE(Connect());
  answers = {CsimAnswer("9000")};
  // The class byte 80 becomes 80 | 40 | 0F = CF, because the higher channels are coded from 4 on:
  // 19 - 4 = 15.
  Transmit("80E2910003BF2D00");
  EXPECT_EQ(Card().sent.back(), "AT+CSIM=16,\"CFE2910003BF2D00\"\r");  // channel 19: 0x40 | 15
}

TEST_F(SeMediaTest, ASecondConnectOpensAnotherChannelAndABareErrorCloseCountsAsClosed) {
  ASSERT_TRUE(Connect());
  const std::size_t before = Card().sent.size();
  ASSERT_TRUE(Connect());
  // Exactly one more text is written, so the first channel isn't closed before the second is
  // opened.
  EXPECT_EQ(Card().sent.size(), before + 1);
  EXPECT_EQ(Card().sent.back(), "AT+CSIM=10,\"0070000001\"\r");
  // A connection is counted already: another medium's connection gets handle -1.
  TSEMedia* other = New_SEMediaGenericModem();
  ASSERT_TRUE(other->EstablishContext(other));
  EXPECT_TRUE(other->Connect(other, ""));
  // Connect returned true, yet the context isn't valid, so its result alone doesn't prove a usable
  // connection.
  EXPECT_FALSE(other->IsValidContext(other));
  Delete_SEMediaGenericModem(other);
  answers = {"\r\nERROR\r\n"};
  EXPECT_TRUE(seMediaManagerDisconnect());
  // P1 of 80 asks for a close, and the 01 after it is the channel.
  EXPECT_EQ(Card().sent.back(), "AT+CSIM=10,\"0070800100\"\r");
  EXPECT_FALSE(seMediaManagerIsConnected());
  // A close the card refuses with a status word keeps the connection.
  ASSERT_TRUE(Connect());
  answers = {CsimAnswer("6A86")};
  EXPECT_FALSE(seMediaManagerDisconnect());
  EXPECT_TRUE(seMediaManagerIsConnected());
}

TEST_F(SeMediaTest, ListReaderNeedsRoomForItsEntry) {
  // The name takes only nine characters, but a room of 63 is refused and 64 accepted: the entry's
  // size is fixed.
  char small[63];
  char names[64];
  std::int32_t count = 0;
  EXPECT_FALSE(seMediaManagerListReader(small, sizeof small, &count));
  EXPECT_TRUE(seMediaManagerListReader(names, sizeof names, &count));
  EXPECT_STREQ(names, "\\\\.\\COM44");
  EXPECT_EQ(count, 1);
}

}  // namespace
