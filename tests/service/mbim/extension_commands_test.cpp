// The maker's extension commands against the simulated module, which checks
// every payload's layout (a wrong one is refused) and reports the bytes it
// got: the port switches with their device-table ports, boot mode, dual
// IPC, system time and trace level, and the AT tunnel with log.txt.
#include <algorithm>
#include <chrono>
#include <thread>

#include "service/ExtensionCommands.h"
#include "service_fixture.h"
#include "win32/device_table.h"

namespace {

using namespace service_test;

// Calls the client's extension commands and then asks the simulator which one it received last.
// Its answer gives the service id, command number, set or query, and the payload in lower-case
// hexadecimal, the form Hex produces for the expected values. HasRow checks the other effect, the
// ports listed in the device table. The fixture connects before each test, so a test that restarts
// the module has to disconnect and connect again before it sends more.
std::string Hex(const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out;
}

// The table is loaded afresh on each call, so a polling loop sees ports come and go.
bool HasRow(const std::string& friendlyName) {
  const auto rows = win32::devices::Load().devices;
  return std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.friendlyName == friendlyName; });
}

// The item starts zeroed and the copy stops one byte short, so the name is always terminated and
// the bytes after it are zero. That matters because whole items are compared byte by byte.
DipcItem Item(const char* name, std::uint32_t value) {
  DipcItem item{};
  std::strncpy(item.name, name, sizeof item.name - 1);
  item.value = value;
  return item;
}

// The order in SetUp counts: the base fixture first, then the simulator, and only then the
// connection, which needs the module to be there.
class ExtensionCommands : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartSimulator();
    Connect();
  }
  std::string Last() { return simulator->Order("mbim last"); }
};

TEST_F(ExtensionCommands, EachCommandSendsTheLayoutTheModuleExpects) {
  // Each prefix holds the service id and, where it is fixed, the command number. The tools prefix
  // stops after the id because its commands use several numbers.
  const std::string trace = "59a7f323-fe5a-4301-b185-b8ea9e6167b7 1 ";
  const std::string usb = "fa142322-166b-4fd9-89f0-99be90ae8e3d 1 ";
  const std::string fwu = "0ed374cb-f835-4474-bc11-3b3fd76f5641 1 set ";
  const std::string tools = "4ada4962-b988-46c3-87a7-97f20f994abb ";
  DipcConfig two{};
  two.count = 2;
  two.items[0] = Item("dual_ipc_mode", 1);
  two.items[1] = Item("md_at_interface", 0x0102);
  // An item travels as 32 bytes, which gives 64 hexadecimal digits in the expected text.
  const std::string item0 = Hex(std::string(reinterpret_cast<const char*>(&two.items[0]), 32));
  const std::string item1 = Hex(std::string(reinterpret_cast<const char*>(&two.items[1]), 32));
  DipcConfig none{};

  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    std::string last;
  };
  // Numbers travel as 32-bit little-endian words: 2 is 02000000, 90 is 5a000000 and the year 2024,
  // 0x07E8, is e8070000. A dual IPC record sends its count and just the items in use, so a count
  // of 0 leaves four bytes. A lone dash stands for an empty payload.
  const std::vector<Case> cases = {
      {"trace set", [] { return ARVEN_TRCSVC_MBIM_Extension(2, 1); }, trace + "set 0200000001000000"},
      {"trace query", [] { return ARVEN_TRCSVC_MBIM_Query(2, 1); }, trace + "query 0200000001000000"},
      {"usb set", [] { return ARVEN_USB_PROFILE_MBIM_Extension(8, 1); }, usb + "set 0800000001000000"},
      {"usb query", [] { return ARVEN_USB_PROFILE_MBIM_Query(8, 1); }, usb + "query 0800000001000000"},
      {"boot time-out", [] { return MbimRebootModemSetTimeout(90); }, fwu + "030000005a000000"},
      {"dual IPC of 2", [&] { return ARVEN_SET_ARVC_TOOLS_DUAL_IPC(two); }, tools + "2 set 02000000" + item0 + item1},
      {"dual IPC of 0", [&] { return SetDualIPC(none) == 1 ? S_OK : E_FAIL; }, tools + "2 set 00000000"},
      {"set time", [] { return SET_ARVEN_MBIM_CID_SYSTEM_TIME({2024, 5, 6, 7, 8, 9}); },
       tools + "1 set e80700000500000006000000070000000800000009000000"},
      {"query time", [] { return QUERY_ARVEN_MBIM_CID_SYSTEM_TIME(); }, tools + "1 query -"},
      {"set trace level", [] { return SET_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL({3, 7}); }, tools + "8 set 0300000007000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.call(), S_OK) << c.what;
    // Must be read straight after the call, since the simulator reports only the latest command.
    EXPECT_EQ(Last(), "ok " + c.last) << c.what;
  }
  EXPECT_TRUE(Logged("ARVEN_TRCSVC_MBIM_Extension ++: portNum: 2, portStatus: 1\n"));
  EXPECT_TRUE(Logged("ARVEN_TRCSVC_MBIM_Query: QueryCommand Response: port: 2, status: 1 \n"));
  // The expected text stops before the seconds, so the check does not depend on them.
  EXPECT_TRUE(Logged("QUERY_ARVEN_MBIM_CID_SYSTEM_TIME: QueryCommand system time: 2024.5.6 7:8:"));
  // The state reflects the last set of each kind: dipc is 0 because the empty record followed the
  // one with two items.
  EXPECT_EQ(simulator->Order("mbim state"), "ok debug=2 usb=8 boot=3,90 dipc=0");

  BYTE level[4096] = {};
  EXPECT_EQ(QUERY_ARVEN_MBIM_MARVOLTEK_TRACE_LEVEL(3, level), S_OK);
  EXPECT_EQ(Last(), "ok " + tools + "8 query 03000000");
  // The answer begins with the pair {3, 7} set above, as two 32-bit words; bytes 0 and 4 are their
  // low bytes.
  EXPECT_EQ(level[0], 3);
  EXPECT_EQ(level[4], 7);

  // A record beyond its six items is refused before anything is sent.
  DipcConfig seven{};
  seven.count = 7;
  EXPECT_EQ(ARVEN_SET_ARVC_TOOLS_DUAL_IPC(seven), E_INVALIDARG);
  EXPECT_EQ(Last(), "ok " + tools + "8 query 03000000");

  // The boot modes come last: the module acts on each once it has answered.
  // A normal boot restarts it; download mode puts its flash port in place of
  // its ports.
  EXPECT_EQ(MbimRebootModemNormalMode(), S_OK);
  // The payload is two zero words, mode and time-out; download mode below sends 1 and 60, which is
  // 0x3c.
  EXPECT_EQ(Last(), "ok " + fwu + "0000000000000000");
  // Gives the restart time to happen before the client drops its old connection and makes a new
  // one.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  DisconnectInterface();
  ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
  EXPECT_EQ(MbimRebootModemDownloadMode(60), S_OK);
  EXPECT_EQ(Last(), "ok " + fwu + "010000003c000000");
  EXPECT_TRUE(Logged("MbimRebootModemDownloadMode: ARVEN_FWUSVC_MBIM_Extension send OK\n"));
  // Polls for about two seconds at most. The loop ends silently either way, so the check after it
  // decides.
  for (int i = 0; i < 100 && !HasRow("KT590 Flash Port (COM28)"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(HasRow("KT590 Flash Port (COM28)"));
  EXPECT_FALSE(HasRow("KT590 AT Port (COM7)"));
}

TEST_F(ExtensionCommands, PortSwitchesBringTheirPortsUpNowOrAtTheNextStart) {
  const char* md = "KT590 MD Logging Port (COM21)";
  const char* adb = "KT590 ADB Port (COM23)";
  ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(2, 1), S_OK);
  EXPECT_TRUE(HasRow(md));
  ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(2, 0), S_OK);
  EXPECT_FALSE(HasRow(md));
  // Two switches go in one value, 264. The ADB row stays absent until the reboot, after which both
  // ports are listed.
  ASSERT_EQ(ARVEN_USB_PROFILE_MBIM_Extension(8 | 256, 1), S_OK);
  EXPECT_FALSE(HasRow(adb));
  ASSERT_EQ(simulator->Order("reboot"), "ok");
  EXPECT_TRUE(HasRow(adb));
  EXPECT_TRUE(HasRow("KT590 QUVE GNSS Test Port (COM27)"));
  // The module restarted: the client reconnects and goes on.
  DisconnectInterface();
  ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
  // The trace command removes at once a port that the profile command had brought up.
  EXPECT_EQ(ARVEN_TRCSVC_MBIM_Extension(8, 0), S_OK);
  EXPECT_FALSE(HasRow(adb));
}

TEST_F(ExtensionCommands, TheAtTunnelAnswerReachesLogTxt) {
  BYTE out[4096];
  ASSERT_EQ(SendAtOverMBIM(L"ATI9\r", out), S_OK);
  const std::string answer = ReadFile(MbimResponseLogPath());
  EXPECT_NE(answer.find("OK\r\n"), std::string::npos) << answer;
  // The payload is always 1024 bytes: five for the command and 1019 zeros, each written as two
  // digits.
  EXPECT_EQ(Last(), "ok da138c64-6515-4893-92b2-a1e1ca7c81ca 1 set " + Hex("ATI9\r") + std::string(2 * 1019, '0'));
  const auto* wide = reinterpret_cast<const wchar_t*>(out);
  // The caller's buffer receives the same answer as the log, widened to one wchar_t per byte.
  EXPECT_EQ(std::wstring(wide, answer.size()), std::wstring(answer.begin(), answer.end()));

  // A command longer than 512 bytes goes out cut, without a terminator.
  ASSERT_EQ(SendAtOverMBIM(std::wstring(600, L'A').c_str(), out), S_OK);
  EXPECT_EQ(Last(), "ok da138c64-6515-4893-92b2-a1e1ca7c81ca 1 set " + Hex(std::string(512, 'A')) +
                        std::string(2 * 512, '0'));
  EXPECT_EQ(SendAtOverMBIM(nullptr, out), E_ABORT);
}

TEST_F(ExtensionCommands, AnUnsolicitedLineDoesNotOverwriteTheAnswerInLogTxt) {
  ASSERT_EQ(SendAtOverMBIM(L"AT+CGMI\r", nullptr), S_OK);
  const std::string answer = ReadFile(MbimResponseLogPath());
  ASSERT_EQ(simulator->Order("mbim urc +CREG: 1"), "ok");
  // Waits until the event is logged; comparing the file earlier could pass merely because the line
  // had not arrived.
  EXPECT_TRUE(Eventually([&] { return Logged("Received OnEventNotification Event: id 1, 12 bytes\n"); }));
  EXPECT_EQ(ReadFile(MbimResponseLogPath()), answer);
}

TEST_F(ExtensionCommands, WithoutTheInterfaceTheAtRequestFailsAndLogTxtStaysEmpty) {
  DisconnectInterface();
  // SendAtOverMBIM tries to connect by itself, so the module's side must be closed too for the
  // request to fail.
  ASSERT_EQ(simulator->Order("mbim close"), "ok");
  { std::ofstream(MbimResponseLogPath()) << "old answer"; }
  BYTE out[4096];
  // The fill pattern shows that a failed request leaves the caller's buffer alone, although the
  // old log content is cleared.
  std::memset(out, 0x5A, sizeof out);
  EXPECT_EQ(SendAtOverMBIM(L"AT\r", out), E_FAIL);
  EXPECT_TRUE(Logged("SendAtOverMBIM: ConnectMBIMInterface FAILED with 0x80004005\n"));
  EXPECT_EQ(ReadFile(MbimResponseLogPath()), "");
  EXPECT_EQ(out[0], 0x5A);
}

}  // namespace
