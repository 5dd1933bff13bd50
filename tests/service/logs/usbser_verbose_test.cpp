// The usbser driver's VerboseOn value: deleted at the stop only when the
// service's own start set it, a fact kept in the registry under the
// service's key.
#include "log_capture.h"
#include "logs/SapTrace.h"
#include "logs/UsbserVerbose.h"
#include "logs_fixture.h"
#include "service/Registry.h"

namespace logs_test {
namespace {

class UsbserVerboseTest : public LogsTest {
 protected:
  static void SetUpTestSuite() { LogCapture::Open(); }
  void SetUp() override {
    LogsTest::SetUp();
    g_debugLevel = 3;
    log_.Begin();
  }
  void TearDown() override {
    LogsTest::TearDown();
    g_debugLevel = 3;
  }
  LogCapture log_;
};

TEST_F(UsbserVerboseTest, ValueTheServiceSetIsDeletedAtTheStop) {
  UsbserVerboseOn();
  EXPECT_EQ(CommandsWith("reg add").size(), 1u);
  // The service restarts: only the registry remembers.
  DeleteUsbserVerboseValue();
  ASSERT_EQ(CommandsWith("reg delete").size(), 1u);
  EXPECT_EQ(CommandsWith("reg delete")[0],
            "reg delete \"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\usbser\\parameters\" /v "
            "\"VerboseOn\" /f");
  UsbserVerboseOff("test");  // forgotten once deleted
  EXPECT_EQ(CommandsWith("reg delete").size(), 1u);
}

TEST_F(UsbserVerboseTest, ValueSomeoneElseSetStays) {
  Registry::WriteRegistry(HKEY_LOCAL_MACHINE, kUsbserParametersKey, L"VerboseOn", 1, nullptr);
  UsbserVerboseOn();
  UsbserVerboseOff("test");
  EXPECT_TRUE(CommandsWith("reg delete").empty());
  EXPECT_TRUE(log_.Has("test: usbser VerboseOn was not set by this service, kept"));
}

}  // namespace
}  // namespace logs_test
