// The port requests against kt590-sim over MBIM: a filter file reaches the MD
// logging port byte for byte, a debug-port switch sends its two commands and
// the rows follow, and an AT command goes over the AT debug port.
#include <fstream>
#include <random>

#include "mbim/sha256.h"
#include "module_ids/ModuleUsbIds.h"
#include "logs/MdLoggingPort.h"
#include "service/AtCommandRequests.h"
#include "service/DeviceMonitor.h"
#include "service/ExtensionCommands.h"
#include "service/MbimResponseLog.h"
#include "service/PortConfigRequests.h"
#include "service/ServiceSettings.h"
#include "service/mbim/service_fixture.h"
#include "win32/text.h"

namespace service_test {
namespace {

using namespace std::chrono_literals;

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
  std::string bytes(1 << 20, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  std::filesystem::create_directories(root.path() / "C" / "filters");
  std::ofstream(root.path() / "C" / "filters" / "f.bin", std::ios::binary) << bytes;
  ASSERT_EQ(simulator->Order("md clear"), "ok");
  EXPECT_EQ(HandleSendModemFilterBin("C:\\filters\\f.bin"), 1);
  sim::Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  const std::string expected = "ok 1048576 " + sha.Hex();
  EXPECT_TRUE(Eventually([&] { return simulator->Order("md received").rfind(expected, 0) == 0; }))
      << simulator->Order("md received");
}

TEST_F(ServicePortsE2e, DebugPortSwitchSendsOffThenOn) {
  ASSERT_EQ(simulator->Order("mbim clear"), "ok");
  g_settings.PortSwitch = 1;
  g_settings.PortSwitchResult = 0;
  g_settings.SwitchType = 0;
  g_settings.SwitchPortNumber = 258;
  EXPECT_EQ(HandleDebugPortConfiguration(), 2);
  const std::string trace = "59a7f323-fe5a-4301-b185-b8ea9e6167b7 1 set ";
  EXPECT_EQ(simulator->Order("mbim history"), "ok " + trace + "fd00000000000000 | " + trace + "0201000001000000");
  EXPECT_FALSE(PortPath(module_ids::kMdLoggingPort, "&MI_11").empty());
  EXPECT_EQ(simulator->Order("mbim state").rfind("ok debug=258 ", 0), 0u);
}

TEST_F(ServicePortsE2e, AtCommandOverTheAtDebugPort) {
  ASSERT_EQ(ARVEN_TRCSVC_MBIM_Extension(1, 1), S_OK);
  const std::wstring path = PortPath(module_ids::kAtDebugPort, "&MI_10");
  ASSERT_FALSE(path.empty());
  SetRowTexts(2, nullptr, path.c_str(), nullptr, nullptr);
  g_monitoredDevices[2].DeviceState = 1;
  EXPECT_EQ(SendAtOverUsbDbg("AT+CGMR\r", 8), 0);
  g_monitoredDevices[2].DeviceState = 0;
  const std::string answer = ReadFile(MbimResponseLogPath());
  EXPECT_EQ(answer.rfind("AT+CGMR\r\r\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\r\n\r\r\nOK")) << answer;
}

}  // namespace
}  // namespace service_test
