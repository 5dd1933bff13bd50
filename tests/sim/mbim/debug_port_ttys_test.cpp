// The debug ports that answer on a tty: the AT debug port with the module's
// AT table, the MD logging port that takes whatever the host writes and can
// stream trace records, the sAP console, and a delayed arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "mbim/mbim_module.h"
#include "mbim/sha256.h"
#include "sim/at_command_table.h"
#include "sim/device_table_writer.h"
#include "sim/event_loop.h"
#include "sim/module_state.h"
#include "sim/pty_client.h"
#include "win32/device_table.h"
#include "support/host_root.h"

namespace {

using namespace std::chrono_literals;

// Runs the module and its event loop in the test's own thread and talks to the debug ports as a
// host would, through a client on the tty that the device table names. A test switches ports on,
// looks up the tty by friendly name, writes to it, then runs the loop for a while so that the
// module can read and answer. Work that waits on the loop stands still between those runs. The
// port mask has 1 for AT, 2 for MD logging, 4 for sAP and 8 for ADB.
class DebugPortTtys : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(module.BringUp(), ""); }
  void TearDown() override { module.TakeDown(); }
  // The mask is the full set of ports to be on, not a change to it: 1|4|8 after 1|2|4|8 takes only
  // the MD logging port away.
  void Switch(std::uint32_t ports) {
    module.device().state().debugPorts = ports;
    module.device().function().extensions().onDebugPortsChanged(ports);
  }
  void RunFor(std::chrono::milliseconds ms) {
    // The timer ends Run(), which otherwise would keep the test here; whatever falls due before it
    // is handled too.
    loop.After(ms, [this] { loop.Stop(); });
    loop.Run();
  }
  // The tty of the row whose friendly name begins with `name`.
  static std::string Tty(const std::string& name) {
    // Loaded anew on each call, so the answer reflects the latest switch.
    for (const auto& d : win32::devices::Load().devices)
      if (d.friendlyName.rfind(name, 0) == 0) {
        EXPECT_EQ(d.interfaces.at(0).node, d.tty);
        return d.tty;
      }
    // Differs from the empty tty of a row that has none, so a missing row cannot pass for the ADB
    // port.
    return "<no row>";
  }
  // What the port sent within the time, the loop running meanwhile.
  std::string Gather(sim_test::PtyClient& c, std::chrono::milliseconds ms) {
    // The loop runs first, and the reads then wait for nothing: they only collect what has already
    // been sent, up to the first empty read.
    RunFor(ms);
    std::string all;
    for (std::string s; !(s = c.ReadOnce(0ms)).empty();) all += s;
    return all;
  }

  testing_support::ScopedHostRoot root;
  sim::EventLoop loop;
  sim::ModuleState state = sim::ModuleState::Default();
  const sim::CommandTable commands = sim::BuildAtPortCommands();
  sim::DeviceTableWriter table;
  // Declared last, so it is destroyed before the loop, commands, state and table it was built
  // with.
  sim::MbimModule module{loop, commands, state, table};
};

TEST_F(DebugPortTtys, ThreePortsGetATtyThatGoesWithThem) {
  Switch(1 | 2 | 4 | 8);
  for (const char* name : {"KT590 AT Debug Port", "KT590 MD Logging Port", "KT590 sAP Logging Port"})
    EXPECT_EQ(Tty(name).rfind("/dev/pts/", 0), 0u) << name;
  EXPECT_EQ(Tty("KT590 ADB Port"), "");
  sim_test::PtyClient md(Tty("KT590 MD Logging Port"));
  ASSERT_TRUE(md.ok());
  Switch(1 | 4 | 8);
  md.ReadOnce(200ms);
  EXPECT_TRUE(md.hungUp);
}

TEST_F(DebugPortTtys, AtDebugPortAnswersFromTheModuleState) {
  Switch(1);
  sim_test::PtyClient at(Tty("KT590 AT Debug Port"));
  ASSERT_TRUE(at.ok());
  ASSERT_TRUE(at.Write("AT+CGMR\r"));
  const std::string reply = Gather(at, 100ms);
  // Echo is still on: the command comes back with its "\r", then the reply starts with "\r\n",
  // hence "\r\r\n".
  EXPECT_EQ(reply, "AT+CGMR\r\r\n" + state.firmware + "\r\n\r\nOK\r\n");
  ASSERT_TRUE(at.Write("ATE0\r"));
  // Takes the reply to ATE0 out of the way, so that the next text starts with the answer to CFUN.
  Gather(at, 50ms);
  ASSERT_TRUE(at.Write("AT+CFUN?\r"));
  EXPECT_EQ(Gather(at, 100ms).rfind("\r\n+CFUN: ", 0), 0u);
}

TEST_F(DebugPortTtys, MdLoggingPortCountsHashesAndFindsFrames) {
  Switch(2);
  sim_test::PtyClient md(Tty("KT590 MD Logging Port"));
  ASSERT_TRUE(md.ok());
  // The length is given because the bytes contain zeros; without it the string would end after
  // nine bytes.
  const std::string connect("\xAC\xDB\xCF\xE5\xAC\xCA\xEF\x10\x08\x00\x00\x00\x10\x00\x00\x00\xB4\xCA\xEF\x10\x17\x08"
                            "\x00\x00\xAC\xDB\xCF\xE5",
                            28);
  ASSERT_TRUE(md.Write("abc"));
  RunFor(50ms);
  EXPECT_EQ(module.mdLoggingPort().Received(),
            "ok 3 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ASSERT_TRUE(md.Write(connect + "xyz" + connect));
  RunFor(50ms);
  // The count runs on across writes: 3 + 28 + 3 + 28 = 62.
  EXPECT_EQ(module.mdLoggingPort().Received().substr(0, 5), "ok 62");
  EXPECT_NE(module.mdLoggingPort().Received().find(" frames 0,0"), std::string::npos);
  // Clearing restarts the hash as well as the count: the digest below is SHA-256 of no bytes.
  module.mdLoggingPort().Clear();
  EXPECT_EQ(module.mdLoggingPort().Received(),
            "ok 0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(DebugPortTtys, MdLoggingPortStreamsRecordsWithoutFlowControlBytes) {
  Switch(2);
  sim_test::PtyClient md(Tty("KT590 MD Logging Port"));
  ASSERT_TRUE(md.ok());
  module.mdLoggingPort().Stream(40000);
  module.mdLoggingPort().Dump();
  const std::string got = Gather(md, 400ms);
  EXPECT_GT(got.size(), 4000u);
  // 0x11 and 0x13 are XON and XOFF, which a tty with software flow control would take as signals
  // and not as data.
  EXPECT_EQ(got.find('\x11'), std::string::npos);
  EXPECT_EQ(got.find('\x13'), std::string::npos);
  for (const char* line : {"[@DHL2ELT] ELT connect!", "[@DHL2ELT][UE_info] DB Signature: ",
                           "[@DHL2ELT][UE_info] MD Timestamp: ", "[@DHL2ELT]DHL MEMORY DUMP STARTED"})
    EXPECT_NE(got.find(line), std::string::npos) << line;
}

TEST_F(DebugPortTtys, SapConsolePrintsItsLogAndFollowsUntilStopped) {
  Switch(4);
  module.sapPort().SetStoredLines(5);
  module.sapPort().SetFollowPeriod(20ms);
  sim_test::PtyClient sap(Tty("KT590 sAP Logging Port"));
  ASSERT_TRUE(sap.ok());
  ASSERT_TRUE(sap.Write("logread\r"));
  const std::string stored = Gather(sap, 100ms);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 5);
  EXPECT_NE(stored.find(" kernel: "), std::string::npos);
  ASSERT_TRUE(sap.Write("logread -f\r"));
  const std::string followed = Gather(sap, 200ms);
  EXPECT_GE(std::count(followed.begin(), followed.end(), '\n'), 4);
  ASSERT_TRUE(sap.Write("stop\r"));
  // Lines sent before the stop was handled may still arrive; only the gather after this one must
  // be quiet.
  Gather(sap, 50ms);
  EXPECT_EQ(Gather(sap, 100ms), "");
  ASSERT_TRUE(sap.Write("help\r"));
  EXPECT_EQ(Gather(sap, 50ms), "");
}

TEST_F(DebugPortTtys, ArrivalDelayHoldsTheRowBackOnce) {
  EXPECT_EQ(module.DelayArrival("debug-adb", 150ms), "");
  EXPECT_EQ(module.DelayArrival("debug-none", 150ms), "unknown debug port debug-none");
  Switch(8);
  EXPECT_FALSE(table.Has("debug-adb"));
  RunFor(250ms);
  EXPECT_TRUE(table.Has("debug-adb"));
  Switch(0);
  // The delay was used up by the first arrival: this time the row is there at once, without
  // running the loop.
  Switch(8);
  EXPECT_TRUE(table.Has("debug-adb"));
}

}  // namespace
