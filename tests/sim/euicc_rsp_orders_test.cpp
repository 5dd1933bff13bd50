// The eUICC's remote-provisioning orders, and its EID taken from the chain.
#include <gtest/gtest.h>

#include <string>

#include "pki/pki.h"
#include "pty_client.h"
#include "sim/sim_process.h"
#include "support/host_root.h"

namespace {

// Starts the simulator on a certificate chain made for the test, then checks the provisioning
// orders by their replies and the EID through the AT port. WithChain writes the chain below the
// host root and passes its directory as --pki. It runs while the simulator member is being
// initialised, so root has to be declared first.
class EuiccRspOrdersTest : public ::testing::Test {
 protected:
  static sim::SimProcess::Options WithChain(const std::filesystem::path& root) {
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(sim::pki::MakeChain(root / "pki", "89049032123451234512345678901235", error)) << error;
    sim::SimProcess::Options o;
    o.args = {"--pki", (root / "pki").string()};
    return o;
  }
  testing_support::ScopedHostRoot root;
  sim::SimProcess simulator{WithChain(root.path())};
};

TEST_F(EuiccRspOrdersTest, OrdersAreCheckedAndNotificationsListed) {
  // The rows run in order on one simulator. The last one lists what the earlier rows added, in the
  // order of adding and not by number, and shows that the refused notifications left nothing
  // behind.
  const struct {
    const char* order;
    const char* reply;
  } cases[] = {
      {"euicc smdp smdp.example:8443", "ok"},
      {"euicc smdp none", "ok"},
      {"euicc smds none", "ok"},
      {"euicc smds a\x01z", "error an address is 1 to 255 printable characters, or none"},
      {"euicc rat open", "ok"},
      {"euicc rat empty", "ok"},
      {"euicc rat 3009", "ok"},
      {"euicc rat 30X", "error usage: euicc rat open|empty|<hex>"},
      {"euicc pir error 88:2", "ok"},
      {"euicc pir error 86:0", "error usage: euicc pir error bf23|a0|a1|a2|88:<n>|86:<n>|off"},
      {"euicc pir error off", "ok"},
      {"euicc pir early 2", "ok"},
      {"euicc pir early off", "ok"},
      {"euicc notification add seq=200 op=delete address=smdp.example", "ok"},
      {"euicc notification add seq=7 op=enable address=other iccid=8949000000000000002F", "ok"},
      {"euicc notification add op=enable", "error seq= is needed"},
      {"euicc notification add seq=1 op=rename", "error op is install, enable, disable or delete"},
      {"euicc notification", "ok\t200 delete smdp.example\t7 enable other"},
  };
  for (const auto& c : cases) EXPECT_EQ(simulator.Order(c.order), c.reply) << c.order;
}

TEST_F(EuiccRspOrdersTest, TheEidIsTheCertificates) {
  ASSERT_EQ(simulator.Order("set dualsim 1"), "ok");
  sim_test::PtyClient at(simulator.port("AT").path);
  at.Command("ATE0\r\n");
  const std::string opened = at.Command("AT+CCHO=\"A0000005591010FFFFFFFF8900000100\"\r\n");
  // The session number is 1, which both AT+CGLA commands below name.
  ASSERT_EQ(opened.substr(0, 3), "\r\n1") << opened;
  // 6115 means 0x15, or 21, bytes are waiting, so the next command asks for 15. Those 21 bytes and
  // the 2 status bytes make the 46 hex digits of its answer.
  EXPECT_EQ(at.Command("AT+CGLA=1,16,\"81E2910003BF3E00\"\r\n"), "\r\n+CGLA: 4,\"6115\"\r\n\r\nOK\r\n");
  EXPECT_EQ(at.Command("AT+CGLA=1,10,\"01C0000015\"\r\n"),
            "\r\n+CGLA: 46,\"BF3E125A1089049032123451234512345678901235" "9000\"\r\n\r\nOK\r\n");
}

}  // namespace
