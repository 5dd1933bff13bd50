// The network adapter's reset requests: refused without an adapter, sent and
// completed at once through the adapter's control interface when the module
// is there.
#include "service/NetAdapterIoControl.h"
#include "service_fixture.h"

namespace {

using namespace service_test;

class NetAdapterIoControl : public ServiceFixture {};

TEST_F(NetAdapterIoControl, WithoutAnAdapterTheResetIsNotSent) {
  EXPECT_FALSE(CNetAdapterIoControl::GetInstance().TriggerFLDR());
  EXPECT_TRUE(Logged("Error - No active device interfaces found\n"));
  EXPECT_TRUE(Logged("CNetAdapterIoControl::TriggerFLDR--: OpenNetAdapterDevice Failed\n"));
  EXPECT_FALSE(Logged("DeviceIoControl OK\n"));
}

TEST_F(NetAdapterIoControl, TheModulesAdapterTakesBothResets) {
  StartSimulator();
  auto& adapter = CNetAdapterIoControl::GetInstance();
  EXPECT_TRUE(adapter.TriggerFLDR());
  EXPECT_TRUE(Logged("Only one device interface instance found.\n"));
  EXPECT_TRUE(Logged("CNetAdapterIoControl::TriggerFLDR: Trigger IOCTL_MFFD_WARM_RESET.\n"));
  EXPECT_TRUE(Logged("DeviceIoControl OK\n"));
  EXPECT_TRUE(Logged("RetrieveRequest-- GetOverlappedResult: OK, bytes transferred: 4 \n"));
  EXPECT_TRUE(adapter.TriggerPLDR());
  EXPECT_TRUE(Logged("CNetAdapterIoControl::TriggerPLDR: Trigger IOCTL_MFFD_COLD_RESET.\n"));

  // The completion flag tells that the request completed within the wait.
  ASSERT_TRUE(adapter.OpenNetAdapterDevice());
  DWORD in = 0, out = 0;
  BOOL completed = FALSE;
  EXPECT_TRUE(adapter.SendSyncDeviceRequest(IOCTL_MFFD_WARM_RESET, &in, 4, &out, 4, &completed));
  EXPECT_TRUE(completed);
  // An output without a completion flag is refused.
  EXPECT_FALSE(adapter.SendSyncDeviceRequest(IOCTL_MFFD_WARM_RESET, &in, 4, &out, 4, nullptr));
  EXPECT_TRUE(Logged("pBytesReturned is required for read operation!\n"));
  // A code the adapter does not know fails at the request.
  EXPECT_FALSE(adapter.SendSyncDeviceRequest(0x221810, &in, 4, &out, 4, &completed));
  EXPECT_TRUE(Logged("SendSyncDeviceRequest--: DeviceIoControl failed: 1\n"));
  adapter.CloseNetAdapterDevice();
}

}  // namespace
