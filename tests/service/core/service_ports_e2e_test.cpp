// The port requests against kt590-sim over MBIM: a filter file reaches the MD
// logging port byte for byte, a debug-port switch sends its two commands and
// the rows follow, and an AT command goes over the AT debug port.
#include <algorithm>
#include <fstream>
#include <thread>
#include <random>

#include "mbim/sha256.h"
#include "module_ids/ModuleUsbIds.h"
#include "logs/MdLoggingPort.h"
#include "logs/ModemTraceComponent.h"
#include "logs/SapTrace.h"
#include "service/RequestChannel.h"
#include "service/AtCommandRequests.h"
#include "service/DeviceMonitor.h"
#include "service/ExtensionCommands.h"
#include "service/MbimResponseLog.h"
#include "service/PortConfigRequests.h"
#include "service/ServiceSettings.h"
#include "service/mbim/service_fixture.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/threads.h"

namespace service_test {
namespace {

using namespace std::chrono_literals;

// Drives the service's port requests against the simulated module. The fixture starts the
// simulator and connects to it; a test then switches a port on by an MBIM command, waits for its
// interface path and, where the code under test works from a device row, fills that row by hand.
// Results are read from the simulator's answers to text orders or from files under the host root.
// g_settings and g_monitoredDevices are shared by the process, so what a test sets there can reach
// the next one.
class ServicePortsE2e : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    StartSimulator();
    Connect();
  }
  // The row's interface path once the port is there.
  static std::wstring PortPath(int function, const char* mi) {
    const std::wstring hwId = win32::Utf8ToWide(std::string(module_ids::kBuiltInUsbIds[function]) + mi);
    std::wstring found;
    // The port may appear some time after the switch command returns, so the lookup is repeated.
    // If it does not come within Eventually's default 20 seconds, the result is an empty string,
    // which the callers check for.
    Eventually([&] {
      wchar_t path[260] = {};
      if (DeviceMonitor::SetDeviceInterfaceId(path, kModulePortInterfaceClass, hwId.c_str(), 0) != 1) return false;
      found = path;
      return true;
    });
    return found;
  }
};

TEST_F(ServicePortsE2e, FilterFileOfOneMebibyteReachesTheMdLoggingPort) {
  ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(2, 1), S_OK);
  ASSERT_FALSE(PortPath(module_ids::kMdLoggingPort, "&MI_11").empty());
  g_settings.SetText(&SettingsTexts::m_MdLoggingPort,
                     win32::Utf8ToWide(std::string(module_ids::kBuiltInUsbIds[module_ids::kMdLoggingPort]) + "&MI_11"));
  // 1 << 20 is 1048576 bytes, the count expected in the simulator's answer below.
  std::string bytes(1 << 20, '\0');
  // The fixed seed gives the same bytes on every run. Random bytes include line ends, zeros and
  // control characters, which a port not in raw mode could change.
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  std::filesystem::create_directories(root.path() / "C" / "filters");
  // The host root's C folder stands for drive C:, so the handler finds this file as
  // C:\filters\f.bin. The temporary stream closes at the end of the statement, before the file is
  // sent.
  std::ofstream(root.path() / "C" / "filters" / "f.bin", std::ios::binary) << bytes;
  ASSERT_EQ(simulator->Order("md clear"), "ok");
  EXPECT_EQ(HandleSendModemFilterBin("C:\\filters\\f.bin"), 1);
  sim::Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  const std::string expected = "ok 1048576 " + sha.Hex();
  // The last bytes may still be on their way when the handler returns, so the count and hash are
  // polled. Only the start of the answer is compared.
  EXPECT_TRUE(Eventually([&] { return simulator->Order("md received").rfind(expected, 0) == 0; }))
      << simulator->Order("md received");
}

TEST_F(ServicePortsE2e, DebugPortSwitchSendsOffThenOn) {
  // Emptied first, so that commands sent while connecting do not show up in the exact comparison
  // of the history.
  ASSERT_EQ(simulator->Order("mbim clear"), "ok");
  g_settings.PortSwitch = 1;
  g_settings.PortSwitchResult = 0;
  g_settings.SwitchType = 0;
  // 258 is 0x0102, which the second command carries in little-endian order as 02010000, followed
  // by a 1 as 01000000.
  g_settings.SwitchPortNumber = 258;
  EXPECT_EQ(HandleDebugPortConfiguration(), 2);
  const std::string trace = "59a7f323-fe5a-4301-b185-b8ea9e6167b7 1 set ";
  EXPECT_EQ(simulator->Order("mbim history"), "ok " + trace + "fd00000000000000 | " + trace + "0201000001000000");
  EXPECT_FALSE(PortPath(module_ids::kMdLoggingPort, "&MI_11").empty());
  // The space after 258 is part of the match, so a longer number such as 2580 would not pass.
  EXPECT_EQ(simulator->Order("mbim state").rfind("ok debug=258 ", 0), 0u);
}

TEST_F(ServicePortsE2e, AtCommandOverTheAtDebugPort) {
  ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(1, 1), S_OK);
  const std::wstring path = PortPath(module_ids::kAtDebugPort, "&MI_10");
  ASSERT_FALSE(path.empty());
  // Row 2 gets the path just found and state 1 before the send, in place of a running device
  // monitor.
  SetRowTexts(2, nullptr, path.c_str(), nullptr, nullptr);
  g_monitoredDevices[2].DeviceState = 1;
  // The length of 8 counts the closing carriage return.
  EXPECT_EQ(SendAtOverUsbDbg("AT+CGMR\r", 8), 0);
  const std::string answer = ReadFile(MbimResponseLogPath());
  EXPECT_EQ(answer.rfind("AT+CGMR\r\r\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\r\n\r\r\nOK")) << answer;
  // The port's fault orders: a silent port, a dropped one, then back.
  ASSERT_EQ(simulator->Order("silent debug-at on"), "ok");
  // A silent port and one that cannot be opened both give 2; only the text in the response log
  // tells them apart. The whole file is compared, so the earlier answer must be gone from it.
  EXPECT_EQ(SendAtOverUsbDbg("ATI\r", 4), 2);
  EXPECT_EQ(ReadFile(MbimResponseLogPath()), "Tool: read response TIMEOUT");
  ASSERT_EQ(simulator->Order("silent debug-at off"), "ok");
  ASSERT_EQ(simulator->Order("drop debug-at"), "ok");
  EXPECT_EQ(SendAtOverUsbDbg("ATI\r", 4), 2);
  EXPECT_EQ(ReadFile(MbimResponseLogPath()), "Tool: Open Comport FAILED");
  ASSERT_EQ(simulator->Order("restore debug-at"), "ok");
  // The row was not changed after the drop, so the restored port must work again under the same
  // path.
  EXPECT_EQ(SendAtOverUsbDbg("ATE0\r", 5), 0);
  g_monitoredDevices[2].DeviceState = 0;
}

TEST_F(ServicePortsE2e, SapReaderWritesTheStoredLogThenFollows) {
  ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(4, 1), S_OK);
  const std::wstring path = PortPath(module_ids::kSapLoggingPort, "&MI_12");
  ASSERT_FALSE(path.empty());
  SetRowTexts(4, nullptr, path.c_str(), nullptr, nullptr);
  g_monitoredDevices[4].DeviceState = 1;
  ASSERT_EQ(simulator->Order("sap lines 5"), "ok");
  ASSERT_EQ(simulator->Order("sap rate 20"), "ok");
  const std::filesystem::path logRoot = root.path() / "C" / "Telephonylogs";
  std::filesystem::create_directories(logRoot);
  SetLogRoot(L"c:\\Telephonylogs");
  g_settings.AutoCompress = 0;
  // The flag has to be set before the thread starts, and setting it again later is what ends the
  // reader.
  g_bSapStop = true;  // no reader runs
  HANDLE reader = CreateThread(nullptr, 0, ReadSapTraceThread, nullptr, 0, nullptr);
  ASSERT_NE(reader, nullptr);
  // The stored log, two seconds of quiet, then the followed lines.
  auto fileText = [&] {
    // Empty until the reader has made its file, so the polling below simply goes on until there is
    // something to find.
    std::string text;
    for (const auto& e : std::filesystem::directory_iterator(logRoot))
      if (e.path().filename().string().rfind("sAP_log_", 0) == 0) text = ReadFile(e.path().string());
    return text;
  };
  EXPECT_TRUE(Eventually([&] { return fileText().find(" sapd: log line ") != std::string::npos; }, 15s));
  g_bSapStop = true;
  // The row keeps its state until the thread has ended, so the reader stops because of the flag
  // and not because its device went away.
  EXPECT_EQ(WaitForSingleObject(reader, 5000), WAIT_OBJECT_0);
  CloseHandle(reader);
  g_monitoredDevices[4].DeviceState = 0;
  const std::string text = fileText();
  const auto start = text.find("=== early sap log start ===");
  const auto end = text.find("=== early sap log end ===");
  ASSERT_NE(start, std::string::npos) << text;
  ASSERT_NE(end, std::string::npos) << text;
  // Runs from the start marker up to the end marker, so line ends after the end marker are not
  // counted: 1 + 5 = 6.
  const std::string stored = text.substr(start, end - start);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 6);  // the start line and five log lines
  EXPECT_EQ(stored.find("\n\n"), std::string::npos);
  EXPECT_EQ(stored.find(" kernel: log line ") != std::string::npos && stored.find("\r\n") != std::string::npos, true);
  const std::string followed = text.substr(end);
  EXPECT_NE(followed.find(" sapd: log line "), std::string::npos) << followed;
  EXPECT_NE(followed.find("\t"), std::string::npos);  // the local-time prefix of each chunk
  EXPECT_TRUE(g_bSapStop);
}

// A file past its size limit is closed and the next begins again with the
// stored log; with AutoCompress each closed file is packed beside itself and
// kept.
TEST_F(ServicePortsE2e, SapReaderStartsANewFileAtItsSizeLimitAndPacksEachClosedOne) {
  // The packing needs the archiver in the install folder of this test's host root.
  std::filesystem::copy_file(std::filesystem::path(PROGRAM_FOLDER) / "7z.exe", InstallPath(L"\\7z.exe"));
  ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(4, 1), S_OK);
  const std::wstring path = PortPath(module_ids::kSapLoggingPort, "&MI_12");
  ASSERT_FALSE(path.empty());
  SetRowTexts(4, nullptr, path.c_str(), nullptr, nullptr);
  g_monitoredDevices[4].DeviceState = 1;
  ASSERT_EQ(simulator->Order("sap lines 3"), "ok");
  ASSERT_EQ(simulator->Order("sap rate 5"), "ok");
  const std::filesystem::path logRoot = root.path() / "C" / "Telephonylogs";
  std::filesystem::create_directories(logRoot);
  SetLogRoot(L"c:\\Telephonylogs");
  g_settings.AutoCompress = 1;
  g_settings.EtlSize = 1;
  // The limit is EtlSize times this unit, 1 * 2048 = 2048 bytes, so files fill within seconds.
  // Both must be set before the reader starts, and the unit is put back to 1048576 at the end.
  g_sapEtlUnitBytes = 2048;
  g_bSapStop = true;
  HANDLE reader = CreateThread(nullptr, 0, ReadSapTraceThread, nullptr, 0, nullptr);
  ASSERT_NE(reader, nullptr);
  // Lists the reader's files of one extension, leaving out names with .tmp. in them, which belong
  // to archives still being written. Directory order is unspecified, so the list is sorted to put
  // the first file at the front.
  auto files = [&](const char* extension) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(logRoot))
      if (const std::string name = e.path().filename().string();
          name.rfind("sAP_log_", 0) == 0 && e.path().extension() == extension && name.find(".tmp.") == std::string::npos)
        out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_TRUE(Eventually([&] { return files(".zip").size() >= 2; }, 30s)) << Log();
  g_bSapStop = true;
  EXPECT_EQ(WaitForSingleObject(reader, 5000), WAIT_OBJECT_0);
  CloseHandle(reader);
  g_monitoredDevices[4].DeviceState = 0;
  // The last file's pack may still run.
  EXPECT_TRUE(Eventually([&] { return files(".zip").size() == files(".txt").size(); }, 15s)) << Log();
  g_sapEtlUnitBytes = 1048576;
  g_settings.AutoCompress = 0;
  const auto texts = files(".txt");
  ASSERT_GE(texts.size(), 2u);
  for (const auto& text : texts) {
    const std::string body = ReadFile(text.string());
    // The marker must stand at position 0, so a new file begins with the stored log and not with
    // followed lines.
    EXPECT_EQ(body.rfind("============================= early sap log start", 0), 0u) << text;
  }
  // The first file ended just past its limit: 2048 bytes of followed lines.
  const std::string first = ReadFile(texts[0].string());
  // The stored log is cut off because the limit applies to the followed lines. A size between 2048
  // and 4096 shows that the file passed its limit but was closed before reaching twice that.
  const std::string followed = first.substr(first.find("early sap log end"));
  EXPECT_GT(followed.size(), 2048u);
  EXPECT_LT(followed.size(), 4096u);
  for (const auto& archive : files(".zip")) {
    // replace_extension changes the path it is called on, so it works on a copy of the archive's
    // path.
    std::filesystem::path text = archive;
    EXPECT_TRUE(std::filesystem::exists(text.replace_extension(".txt"))) << archive;
  }
}

TEST_F(ServicePortsE2e, ModemTimeAndTraceLevelCommands) {
  ASSERT_EQ(simulator->Order("mbim clear"), "ok");
  g_settings.SyncSystemTime = 1;
  EXPECT_TRUE(ModemTraceComponent::SetModemTraceTime());
  g_settings.ModemTrcSendType = 0;
  // Level 3 and location 1 appear in the history as little-endian pairs: 1 and 3 give
  // 0100000003000000, 2 and 1 give 0200000001000000.
  g_settings.ModemTrcLevel = 3;
  g_settings.ModemLocation = 1;
  ModemTraceComponent::SetModemTraceLevel();
  BYTE answer[4096] = {};
  EXPECT_EQ(ModemTraceComponent::QueryModemTraceConfig(1, answer), 0u);
  const std::string history = simulator->Order("mbim history");
  const std::string tools = "4ada4962-b988-46c3-87a7-97f20f994abb ";
  // Each command is searched for on its own, so their order in the history is not checked.
  for (const std::string& part : {tools + "1 set ", tools + "1 query -", tools + "8 set 0100000003000000",
                                  tools + "8 set 0200000001000000", tools + "8 query 01000000"})
    EXPECT_NE(history.find(part), std::string::npos) << part << " in " << history;
  // A filter file chosen: no trace level, no location.
  ASSERT_EQ(simulator->Order("mbim clear"), "ok");
  g_settings.ModemTrcSendType = 1;
  ModemTraceComponent::SetModemTraceLevel();
  // A bare ok is an empty history: no command was sent at all.
  EXPECT_EQ(simulator->Order("mbim history"), "ok");
}

}  // namespace
}  // namespace service_test
