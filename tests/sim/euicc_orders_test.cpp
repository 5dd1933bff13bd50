// The eUICC's orders on the control socket, and the reboot that the module's
// own command asks for.
#include <gtest/gtest.h>

#include <string>

#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;
using sim_test::PtyClient;

// Works on one simulator from two sides: orders go in through Order, and AT commands through a
// PtyClient opened on the port's current path. What an order sets up is then checked in the AT
// replies, and what the AT commands did is checked in the state and log orders. The fields of an
// order's reply are separated by tabs after the ok. The host root is declared before the
// simulator, so it is in place when the simulator starts and goes away after it. After a reboot
// the path has to be asked for again.
class EuiccOrdersTest : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator;
};

TEST_F(EuiccOrdersTest, OrdersShapeTheCardAndStateShowsIt) {
  // Empties the card first, so that the state reply below lists just the two profiles added here.
  ASSERT_EQ(simulator.Order("euicc clear"), "ok");
  EXPECT_EQ(simulator.Order("euicc add 8949000000000000002F test enabled hex:415A0A20 nickname=Lab ppr=0540"), "ok");
  EXPECT_EQ(simulator.Order("euicc add 89860012345678901234 operational disabled Simnet spn=Simnet"), "ok");
  EXPECT_EQ(simulator.Order("set dualsim 1"), "ok");
  // Sets the number the next opened channel gets: 10 comes back as 0A, followed by the status
  // 9000, which makes the 6 hex digits that +CSIM counts.
  ASSERT_EQ(simulator.Order("euicc channel 10"), "ok");
  PtyClient at(simulator.port("AT").path);
  at.Command("ATE0\r\n");
  EXPECT_EQ(at.Command("AT+CSIM=10,\"0070000001\"\r\n"), "\r\n+CSIM: 6,\"0A9000\"\r\n\r\nOK\r\n");
  // A name given as hex is listed as hex, a plain one as it was typed. Nickname, spn and ppr do
  // not appear in this listing.
  EXPECT_EQ(simulator.Order("euicc state"),
            "ok\tprofile 8949000000000000002F test enabled hex:415A0A20"
            "\tprofile 89860012345678901234 operational disabled Simnet\tchannels 0 10\tsessions\tdualsim 1");
  EXPECT_EQ(simulator.Order("euicc log"), "ok\t0 0070000001 0A9000");

  // The forced status answers one matching command and is then used up: the second open succeeds
  // and gets channel 1, although 10 is still open.
  ASSERT_EQ(simulator.Order("euicc sw 0070 6A81"), "ok");
  EXPECT_EQ(at.Command("AT+CSIM=10,\"0070000001\"\r\n"), "\r\n+CSIM: 4,\"6A81\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT+CSIM=10,\"0070000001\"\r\n"), "\r\n+CSIM: 6,\"019000\"\r\n\r\nOK\r\n");

  // The rows that add a profile are right up to the field they test: the first ICCID has 18
  // characters, the second is valid but already on the card. Channel 20 is one past the upper
  // limit.
  const struct {
    const char* order;
    const char* reply;
  } refused[] = {
      {"euicc add 894900000000000000 test enabled x", "error an ICCID is 20 characters of digits and F"},
      {"euicc add 8949000000000000002F test enabled x", "error the card holds that ICCID already"},
      {"euicc add 8949000000000000003F lab enabled x", "error class is test, provisioning or operational"},
      {"euicc add 8949000000000000003F test on x", "error state is enabled, disabled or a byte value"},
      {"euicc add 8949000000000000003F test enabled x colour=red", "error unknown field colour"},
      {"euicc channel 20", "error a channel is 1 to 19"},
      {"euicc mode t1", "error unknown or malformed euicc order mode"},
      {"euicc sw 00 9", "error usage: euicc sw <hex prefix> <sw>|off"},
      {"euicc result BF31 300", "error a result is 0 to 255"},
      {"euicc refresh soon", "error refresh takes 0 to 60000 ms or off"},
      {"set accesscode 1234", "error an access code is 16 hex digits"},
      {"set dualsim 2", "error dualsim is 0 or 1"},
  };
  for (const auto& r : refused) EXPECT_EQ(simulator.Order(r.order), r.reply) << r.order;
}

TEST_F(EuiccOrdersTest, TriggeredRebootComesAfterTheReplyAndKeepsOnlyTheSyncedUrl) {
  // The same eight bytes are sent in the unlock command below; another code would be refused and
  // the URL could not be written.
  ASSERT_EQ(simulator.Order("set accesscode 0102030405060708"), "ok");
  const std::uint64_t before = simulator.port("AT").generation;
  {
    PtyClient at(simulator.port("AT").path);
    at.Command("ATE0\r\n");
    ASSERT_EQ(at.Command("at@sec:code_verify(3,{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})\r\n"), "\r\nOK\r\n");
    ASSERT_EQ(at.Command("at@nvm:cal_ght_mqtt.config_data.host=\"http://a.example.test\"\r\n"), "\r\nOK\r\n");
    ASSERT_EQ(at.Command("at@nvm:store_nvm_sync(cal_ght_mqtt)\r\n"), "\r\nOK\r\n");
    ASSERT_EQ(at.Command("at@sec:code_verify(3,{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})\r\n"), "\r\nOK\r\n");
    // Written after the sync and not synced itself, so this is the URL the reboot has to lose,
    // while the first one comes back.
    ASSERT_EQ(at.Command("at@nvm:cal_ght_mqtt.config_data.host=\"http://b.example.test\"\r\n"), "\r\nOK\r\n");
    ASSERT_EQ(at.Command("at+gtcd=1\r\n"), "\r\nOK\r\n");
    EXPECT_EQ(at.Command("at+gttrigcd\r\n"), "\r\nOK\r\n");
    // The OK was read in full before this; reading on is how the client gets to see the hang-up.
    at.ReadFor(1500ms);
    EXPECT_TRUE(at.hungUp);
  }
  // The port comes back: wait for its new announcement.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // A higher generation tells the new port from the old one. The deadline ends the wait if the
  // port stays away, and the assertion below then fails.
  while (simulator.port("AT").generation == before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_GT(simulator.port("AT").generation, before);
  PtyClient at(simulator.port("AT").path);
  at.Command("ATE0\r\n");
  EXPECT_EQ(at.Command("at@nvm:cal_ght_mqtt.config_data.host?\r\n"),
            "\r\n\"http://a.example.test\"\r\n\r\nOK\r\n");
}

}  // namespace
