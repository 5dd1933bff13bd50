// Pending notifications through lpaSendPendingNotification: the simulated
// eUICC as the scripted card, rsp-sim as the server over HTTPS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/lpa_api.h"
#include "core/lpa_error.h"
#include "core/lpa_notifications.h"
#include "core/lpa_rsp_errors.h"
#include "pki/pki.h"
#include "chain_and_servers.h"
#include "rsp/client/rsp_process.h"
#include "scripted_card.h"
#include "support/scratch_folder.h"

namespace pki = sim::pki;
using lpa_test::Card;

namespace {

// Global because the progress callback has no context argument through which a fixture could be
// passed. SetUp empties it, so a test sees the texts of its own calls.
std::vector<std::string> g_progress;
void OnProgress(int32_t, int32_t, const char* text) { g_progress.push_back(text); }

// A notification starts in the simulated card, is sent by lpaSendPendingNotification and ends in
// the log of rsp-sim. The tests therefore compare three places: the counters the call fills, the
// numbers the server logged and what is left on the card.
class LpaNotifications : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartChainAndServers("notif", dir_, rsp_); }
  static void TearDownTestSuite() { StopChainAndServers(dir_, rsp_); }
  void SetUp() override {
    // Card() gives the same card to all the tests, so its state is reset here and again in
    // TearDown.
    Card().Reset();
    std::string error;
    ASSERT_TRUE(Card().euicc.LoadPki(*dir_, error)) << error;
    ASSERT_TRUE(lpaInitialize(scratch.path().c_str()));
    const std::string ca = pki::CertFile(*dir_, pki::kCi).string();
    // The server's TLS certificate comes from the test chain, so the library needs this CA before
    // its first delivery.
    ASSERT_TRUE(lpaSetConfigParameter("certPath", LPA_PARAMETER_TYPE_STRING, ca.c_str()));
    lpaGetErrorCode();
    rsp_->Order("log clear");
    g_progress.clear();
    callbacks_.onProgress = OnProgress;
  }
  void TearDown() override {
    lpaUninitialize();
    Card().Reset();
  }
  // A failed ASSERT leaves this helper and not the test that called it; the test goes on with the
  // failure recorded.
  void Add(int seq, const std::string& address) {
    ASSERT_TRUE(Card().euicc.rsp().AddNotification({seq, sim::EuiccRsp::kEnable, address, {}, {}}));
  }
  // The sequence numbers the server received, in order (hex as it logs them).
  std::vector<std::string> Delivered() {
    std::vector<std::string> out;
    const std::string log = rsp_->Order("log");
    // The value starts 4 characters after the match and ends at the next space. With "seq=00C8 "
    // at p = 0 the space is at 8, so 8 - 0 - 4 = 4 characters are taken. The same step of 4 moves
    // the search past the match.
    for (std::size_t p = 0; (p = log.find("seq=", p)) != std::string::npos; p += 4)
      out.push_back(log.substr(p + 4, log.find(' ', p) - p - 4));
    return out;
  }
  static std::filesystem::path* dir_;
  static sim::rsp::RspProcess* rsp_;
  testing_support::ScratchFolder scratch;
  LpaCallbacks callbacks_{};
};
std::filesystem::path* LpaNotifications::dir_ = nullptr;
sim::rsp::RspProcess* LpaNotifications::rsp_ = nullptr;

TEST_F(LpaNotifications, NoneSortedARefusalAndTwoByteNumbers) {
  // Starts away from zero, so the zeros below must have been written by the call.
  LpaOperationCounters counters{9, 9};
  // Having nothing to send counts as success, with a progress text to say so.
  ASSERT_TRUE(lpaSendPendingNotification(&callbacks_, &counters));
  EXPECT_EQ(counters.first, 0u);
  EXPECT_EQ(counters.second, 0u);
  EXPECT_EQ(g_progress.back(), "No pending notification found");

  // 7, 3 and 5 go as 3, 5, 7; the second has a server nobody answers on.
  Add(7, rsp_->smdpAddress());
  Add(3, rsp_->smdpAddress());
  Add(5, "127.0.0.1:1");
  // One failed delivery neither stops the run nor makes the call return false: 5 fails in the
  // middle and 7 is still sent. The failure shows as second being below first, and in the error
  // code.
  ASSERT_TRUE(lpaSendPendingNotification(&callbacks_, &counters));
  EXPECT_EQ(counters.first, 3u);
  EXPECT_EQ(counters.second, 2u);
  EXPECT_EQ(lpaGetErrorCode(), int32_t{LPA_ERROR_SERVER_COMMUNICATION_ISSUE});
  // 5 is missing because its address is not that of rsp-sim, so the log never saw it.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"03", "07"}));
  ASSERT_EQ(Card().euicc.rsp().notifications().size(), 1u);  // the undelivered one stays
  // Removal from the card depends on delivery, so 5 stays available for a later call.
  EXPECT_EQ(Card().euicc.rsp().notifications()[0].sequence, 5);
}

TEST_F(LpaNotifications, TwoByteNumbersAndListsLongerThanSixteen) {
  LpaOperationCounters counters{};
  // 200 is fetched and removed by its DER form 00 C8.
  Add(200, rsp_->smdpAddress());
  ASSERT_TRUE(lpaSendPendingNotification(&callbacks_, &counters));
  EXPECT_EQ(counters.second, 1u);
  // 200 is C8, whose top bit would make a one-byte DER integer negative. The leading 00 keeps it
  // positive, hence four hex digits.
  EXPECT_EQ(Delivered(), (std::vector<std::string>{"00C8"}));
  EXPECT_TRUE(Card().euicc.rsp().notifications().empty());
  EXPECT_EQ(lpaGetErrorCode(), 0);

  // 20 pending: all are counted, 16 go, 4 stay for the next call.
  for (int i = 1; i <= 20; ++i) Add(i, rsp_->smdpAddress());
  ASSERT_TRUE(lpaSendPendingNotification(&callbacks_, &counters));
  // first is the number found on the card, before the limit of 16 is applied; second is the number
  // delivered.
  EXPECT_EQ(counters.first, 20u);
  EXPECT_EQ(counters.second, 16u);
  EXPECT_EQ(Card().euicc.rsp().notifications().size(), 4u);
  ASSERT_TRUE(lpaSendPendingNotification(&callbacks_, &counters));
  // The counters start afresh with this call: 20 - 16 = 4 were left, and both fields now say 4.
  EXPECT_EQ(counters.first, 4u);
  EXPECT_EQ(counters.second, 4u);
  EXPECT_TRUE(Card().euicc.rsp().notifications().empty());
}

TEST_F(LpaNotifications, SequenceNumbersAreDerIntegers) {
  struct Case {
    std::uint16_t n;
    // The values sit on both sides of the length changes. 127 fits in one byte and 128 needs a 00
    // in front; 256 needs none because its first byte, 01, has the top bit clear.
    const char* hex;
  } cases[] = {{7, "07"}, {127, "7F"}, {128, "0080"}, {255, "00FF"}, {256, "0100"}, {32767, "7FFF"}, {32768, "008000"}};
  for (const auto& c : cases) {
    // Three bytes are the longest form of a 16-bit number: from 32768 on, two value bytes follow a
    // leading 00.
    std::uint8_t out[3];
    // The result is the number of bytes written, and the comparison takes just that many; the rest
    // of out stays uninitialised for short numbers.
    const std::uint32_t n = lpaSequenceNumberBytes(c.n, out);
    EXPECT_EQ(sim::ToHex(sim::Bytes(out, out + n)), c.hex) << c.n;
  }
}

}  // namespace
