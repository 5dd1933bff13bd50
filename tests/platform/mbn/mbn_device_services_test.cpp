// Device services against the simulated module: command sessions, set and
// query commands completing with their own request ids, failure statuses,
// completions out of order or split into fragments, and a device that goes
// away under a pending command.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "mbn/mbim_message.h"
#include "mbn_fixture.h"

namespace {

using namespace mbn_test;

// Adds to the shared fixture a registered event sink and the service object of the AT tunnel. No
// session is opened here; a test that sends commands opens its own, so the closed state can be
// tested as well.
class DeviceServices : public MbnFixture {
 protected:
  void SetUp() override {
    MbnFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below would use members that were not set.
    if (HasFatalFailure()) return;
    // Registered before a test sends anything, so that no completion is missed.
    Advise(services_.get(), {&IID_IMbnDeviceServicesEvents});
    tunnel_ = Service(kAtTunnel);
    ASSERT_TRUE(tunnel_);
  }
  ComPtr<IMbnDeviceService> tunnel_;
};

TEST_F(DeviceServices, ASessionOpensForAListedServiceOnlyAndCommandsNeedIt) {
  // Starts at the opposite of the expected value, so a call that succeeds without writing its
  // result is caught.
  BOOL open = TRUE;
  ASSERT_EQ(tunnel_->get_IsCommandSessionOpen(&open), S_OK);
  EXPECT_FALSE(open);
  SAFEARRAY* a = ByteArray(TunnelPayload("AT\r"));
  ULONG rid = 0;
  // Refused by the call itself, so there is no completion to wait for.
  EXPECT_EQ(tunnel_->SetCommand(1, a, &rid), E_MBN_SESSION_NOT_OPEN);
  SafeArrayDestroy(a);

  EXPECT_EQ(OpenSession(tunnel_.get()), S_OK);
  ASSERT_EQ(tunnel_->get_IsCommandSessionOpen(&open), S_OK);
  EXPECT_TRUE(open);

  // An object can be had for a service the device does not list; the refusal comes when its
  // session is opened.
  auto unknown = Service(L"{11111111-2222-3333-4444-555555555555}");
  EXPECT_EQ(OpenSession(unknown.get()), E_MBN_SERVICE_NOT_FOUND);
  ASSERT_EQ(unknown->get_IsCommandSessionOpen(&open), S_OK);
  EXPECT_FALSE(open);

  ComPtr<IMbnDeviceServicesContext> context;
  ASSERT_EQ(services_->GetDeviceServicesContext(kInterfaceId, context.Put()), S_OK);
  ComPtr<IMbnDeviceService> bad;
  EXPECT_EQ(context->GetDeviceService(L"not-a-uuid", bad.Put()), E_INVALIDARG);

  // S_OK says only that the request was accepted. The outcome comes as an event with the same
  // request id, and the state is read after that.
  ASSERT_EQ(tunnel_->CloseCommandSession(&rid), S_OK);
  EXPECT_EQ(sink_.WaitFor("CloseCommandSession", rid).status, S_OK);
  ASSERT_EQ(tunnel_->get_IsCommandSessionOpen(&open), S_OK);
  EXPECT_FALSE(open);
}

TEST_F(DeviceServices, TheAtTunnelAnswersFromTheModulesAtEngine) {
  ASSERT_EQ(OpenSession(tunnel_.get()), S_OK);
  // Turns the echo off for this session, which the next answer then shows.
  Event e = Set(tunnel_.get(), 1, TunnelPayload("ATE0\r"));
  ASSERT_EQ(e.status, S_OK);
  EXPECT_EQ(e.responseId, 1u);
  e = Set(tunnel_.get(), 1, TunnelPayload("AT+CGMI\r"));
  ASSERT_EQ(e.status, S_OK);
  EXPECT_NE(Text(e.data).find("OK\r\n"), std::string::npos) << Text(e.data);
  EXPECT_EQ(Text(e.data).find("AT+CGMI"), std::string::npos);  // echo is off in the tunnel's session

  // The module checks the layout: a payload other than 1024 bytes is refused.
  e = Set(tunnel_.get(), 1, {'A', 'T', '\r', 0});
  // 21 is 0x15, so the expected value is 0x80548215.
  EXPECT_EQ(static_cast<std::uint32_t>(e.status), 0x80548200u + 21);  // INVALID_PARAMETERS
}

TEST_F(DeviceServices, CompletionsKeepToTheirRequestsWhateverTheirOrder) {
  ASSERT_EQ(OpenSession(tunnel_.get()), S_OK);
  ASSERT_EQ(sim_->Order("mbim delay attunnel 300"), "ok");
  // In the module's record of the last command this text appears as the hex 415449390d, which the
  // loop below looks for.
  SAFEARRAY* first = ByteArray(TunnelPayload("ATI9\r"));
  ULONG slow = 0;
  ASSERT_EQ(tunnel_->SetCommand(1, first, &slow), S_OK);
  SafeArrayDestroy(first);
  // The delay ends once the slow command has reached the module.
  for (int i = 0; i < 200 && sim_->Order("mbim last").find(" 1 set 415449390d") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Lifted earlier, the slow command would be answered at once; left on, the second would be held
  // back too.
  ASSERT_EQ(sim_->Order("mbim delay attunnel 0"), "ok");
  ULONG fast = 0;
  const Event quick = Set(tunnel_.get(), 1, TunnelPayload("AT+CGMI\r"), &fast);
  ASSERT_EQ(quick.status, S_OK);
  EXPECT_NE(slow, fast);
  const Event late = sink_.WaitFor("SetCommand", slow);
  ASSERT_EQ(late.status, S_OK);
  // The two commands have different answers, so completions with swapped data would be caught.
  EXPECT_NE(Text(late.data), Text(quick.data));
  // The quick answer came first.
  const auto all = sink_.events();
  // The sink keeps events in order of arrival, so the request ids of the SetCommand events give
  // the order of completion.
  std::vector<ULONG> order;
  for (const auto& ev : all)
    if (ev.name == "SetCommand") order.push_back(ev.requestId);
  EXPECT_EQ(order, (std::vector<ULONG>{fast, slow}));
}

TEST_F(DeviceServices, FailureStatusesAndFragmentedAnswersArriveWhole) {
  ASSERT_EQ(OpenSession(tunnel_.get()), S_OK);
  ASSERT_EQ(sim_->Order("mbim fail attunnel 18 1"), "ok");
  // Status 18 is 0x12, which gives 0x80548212. The failure is ordered for one command only, and
  // the next one succeeds.
  EXPECT_EQ(static_cast<std::uint32_t>(Set(tunnel_.get(), 1, TunnelPayload("AT\r")).status), 0x80548212u);

  // Taken before fragments are ordered, as the reference for the same command's answer in pieces.
  const Event whole = Set(tunnel_.get(), 1, TunnelPayload("AT+CGMR\r"));
  ASSERT_EQ(whole.status, S_OK);
  ASSERT_EQ(sim_->Order("mbim fragment 64"), "ok");
  const Event split = Set(tunnel_.get(), 1, TunnelPayload("AT+CGMR\r"));
  ASSERT_EQ(split.status, S_OK);
  EXPECT_EQ(split.data, whole.data);
  // Guards the test itself: a fragment of 64 bytes carries 16 of data after 48 fixed ones, so a
  // shorter answer would never have been split.
  EXPECT_GT(whole.data.size(), 64 - mbim::kCommandDoneFixedSize);
}

TEST_F(DeviceServices, ALostDeviceFailsThePendingCommandAndComesBackWithSessionsClosed) {
  ASSERT_EQ(OpenSession(tunnel_.get()), S_OK);
  ASSERT_EQ(sim_->Order("mbim drop attunnel 1"), "ok");
  SAFEARRAY* a = ByteArray(TunnelPayload("AT\r"));
  ULONG rid = 0;
  ASSERT_EQ(tunnel_->SetCommand(1, a, &rid), S_OK);
  // Silence for 200 ms shows that the command is still pending when the device goes away.
  EXPECT_EQ(sink_.WaitFor("SetCommand", rid, std::chrono::milliseconds(200)).name, "timeout");
  ASSERT_EQ(sim_->Order("mbim close"), "ok");
  // The pending command must complete with an error instead of leaving its caller waiting.
  EXPECT_EQ(sink_.WaitFor("SetCommand", rid).status, E_MBN_NOT_CONNECTED);
  EXPECT_EQ(tunnel_->SetCommand(1, a, &rid), E_INVALIDARG);  // the function is not listed now

  ASSERT_EQ(sim_->Order("mbim open"), "ok");
  BOOL open = TRUE;
  ASSERT_EQ(tunnel_->get_IsCommandSessionOpen(&open), S_OK);
  EXPECT_FALSE(open);
  // The service object outlives the device's absence, but its old session does not, so commands
  // are refused until a new one is opened.
  EXPECT_EQ(tunnel_->SetCommand(1, a, &rid), E_MBN_SESSION_NOT_OPEN);
  ASSERT_EQ(OpenSession(tunnel_.get()), S_OK);
  EXPECT_EQ(Set(tunnel_.get(), 1, TunnelPayload("AT\r")).status, S_OK);
  // The same array served all the direct calls above, so it is released only here.
  SafeArrayDestroy(a);
}

}  // namespace
