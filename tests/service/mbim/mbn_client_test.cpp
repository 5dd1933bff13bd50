// The client frame against the simulated module: enumeration, connecting
// once, the state reads before and after an indicated change, and command
// sessions recorded, reopened after a reconnect and closed.
#include <cstring>
#include <string>

#include "service_fixture.h"
#include "mbn/mbim_endpoint_class.h"
#include "win32/device_table.h"

namespace {

using namespace service_test;

class MbnClient : public ServiceFixture {};

TEST_F(MbnClient, WithoutAnInterfaceEnumerationIsEmptyAndConnectingFails) {
  StartSimulator();
  ASSERT_EQ(simulator->Order("mbim close"), "ok");
  ASSERT_EQ(InitRegisterMBIMInterface(), S_OK);
  uint32_t count = 99;
  _MBIMIDS ids[MBIM_MAX_INTERFACE_IDS];
  EXPECT_EQ(EnumInterface(&count, ids), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(ConnectMBIMInterfaceOnce(), 0);
  EXPECT_TRUE(Logged("DetectMbInterface: Interface INVALID\n"));
  EXPECT_TRUE(Logged("ConnectMBIMInterface: ConnectMBIMInterface FAILED with 0x80004005\n"));
  EXPECT_TRUE(Logged("DisconnectInterface()\n"));
  // The commands find no device-services context.
  EXPECT_EQ(OpenCommandSession(L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}"), kMbnNotSupported);
  EXPECT_EQ(CloseCommandSession(L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}"), 0);
  uint32_t length = 0;
  EXPECT_EQ(SetCommand(kSimInterfaceId, L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}", 1, 0, nullptr, &length, nullptr, 100),
            kMbnNotSupported);
  EXPECT_EQ(QueryCommand(kSimInterfaceId, L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}", 1, 0, nullptr, &length, nullptr,
                         100),
            kMbnNotSupported);
}

TEST_F(MbnClient, ConnectsOnceAndReadsTheStatesBeforeAndAfterAnIndicatedChange) {
  StartSimulator();
  // A firmware text longer than the record's 63 characters.
  const std::string firmware = "KT590.FW." + std::string(61, 'x') + ".tail";
  ASSERT_EQ(simulator->Order("set firmware " + firmware), "ok");
  ASSERT_EQ(InitRegisterMBIMInterface(), S_OK);
  EXPECT_EQ(InitRegisterMBIMInterface(), S_OK);
  EXPECT_TRUE(Logged("InitRegisterMBIMInterface bInitialied is already TRUE\n"));

  MBN_READY_STATE ready = static_cast<MBN_READY_STATE>(77);
  EXPECT_EQ(GetReadyState(kSimInterfaceId, &ready), S_OK);  // not connected: left as it was
  EXPECT_EQ(ready, 77);

  ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
  EXPECT_EQ(CurrentInterfaceId(), kSimInterfaceId);
  EXPECT_TRUE(Logged("DetectMbInterface: Succeeded Found 1 interfaces\n"));
  EXPECT_EQ(ConnectInterface(kSimInterfaceId), S_OK);
  EXPECT_TRUE(Logged("ConnectInterface: bInterfaceConnected is already TRUE\n"));
  EXPECT_EQ(ConnectMBIMInterfaceOnce(), 1);

  EXPECT_EQ(GetReadyState(kSimInterfaceId, &ready), S_OK);
  EXPECT_EQ(ready, MBN_READY_STATE_INITIALIZED);
  MBN_RADIO sw{}, hw{};
  EXPECT_EQ(GetRadioState(kSimInterfaceId, &sw, &hw), S_OK);
  EXPECT_EQ(sw, MBN_RADIO_ON);
  EXPECT_EQ(hw, MBN_RADIO_ON);
  MBN_REGISTER_STATE reg{};
  EXPECT_EQ(GetRegisterState(kSimInterfaceId, &reg), S_OK);
  EXPECT_EQ(reg, MBN_REGISTER_STATE_HOME);
  MBN_ACTIVATION_STATE active{};
  EXPECT_EQ(GetConnectionState(kSimInterfaceId, &active), S_OK);
  EXPECT_EQ(active, MBN_ACTIVATION_STATE_ACTIVATED);
  // Every text of the record is written, an empty one as a lone zero, a
  // long one cut to 63 characters and its zero.
  MBIM_INTERFACE_CAPS caps;
  std::memset(&caps, 0xA5, sizeof caps);
  ASSERT_EQ(GetInterfaceCapability(kSimInterfaceId, &caps), S_OK);
  EXPECT_EQ(caps.manufacturer[0], 'Q');
  EXPECT_EQ(caps.customBandClass[0], 0);
  // The module names its custom data class.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(caps.customDataClass)), u"5G NR");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(caps.firmwareInfo)),
            std::u16string(firmware.begin(), firmware.begin() + 63));

  // An id that names no interface: the manager's failure, outputs untouched.
  sw = hw = static_cast<MBN_RADIO>(5);
  EXPECT_LT(GetRadioState(L"{00000000-0000-0000-0000-000000000009}", &sw, &hw), 0);
  EXPECT_EQ(sw, 5);
  EXPECT_TRUE(Logged("GetRadioState GetInterface FAILED\n"));
  EXPECT_LT(GetConnectionState(L"{00000000-0000-0000-0000-000000000009}", &active), 0);
  EXPECT_TRUE(Logged("GetConnectionState GetConnection FAILED: 0x80070057\n"));

  ASSERT_EQ(simulator->Order("mbim ready 2"), "ok");
  ASSERT_EQ(simulator->Order("mbim register 1"), "ok");
  ASSERT_EQ(simulator->Order("mbim radio 0 1"), "ok");
  EXPECT_TRUE(Eventually([&] { return GetReadyState(kSimInterfaceId, &ready) == S_OK && ready == 2; }));
  EXPECT_TRUE(Eventually([&] { return GetRegisterState(kSimInterfaceId, &reg) == S_OK && reg == 1; }));
  EXPECT_TRUE(Eventually([&] { return GetRadioState(kSimInterfaceId, &sw, &hw) == S_OK && sw == 0 && hw == 1; }));
}

TEST_F(MbnClient, SessionsAreRecordedReopenedAfterAReconnectAndClosed) {
  StartSimulator();
  Connect();
  const wchar_t* tunnel = L"{DA138C64-6515-4893-92B2-A1E1CA7C81CA}";
  const wchar_t* tools = L"{4ADA4962-B988-46C3-87A7-97F20F994ABB}";
  ASSERT_EQ(OpenCommandSession(tunnel), S_OK);
  ASSERT_EQ(OpenCommandSession(tools), S_OK);
  EXPECT_EQ(OpenCommandSession(tunnel), S_OK);  // already open: nothing recorded
  EXPECT_STREQ(g_CommandSessions[0].deviceServiceID, tunnel);
  EXPECT_STREQ(g_CommandSessions[1].deviceServiceID, tools);
  EXPECT_EQ(g_CommandSessions[2].inUse, 0u);

  // The interface goes and comes back while the module stays: the platform
  // still reports the sessions open, so the rows stay free, marked open.
  DisconnectInterface();
  EXPECT_EQ(g_CommandSessions[0].inUse, 0u);
  EXPECT_EQ(g_CommandSessions[0].isOpen, 1);
  ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
  EXPECT_EQ(g_CommandSessions[0].inUse, 0u);

  // After the module's MBIM function restarted, its sessions are closed:
  // reconnecting opens each again in its own row. The host sees the device
  // go before it comes back (it may come back on the very same node).
  DisconnectInterface();
  ASSERT_EQ(simulator->Order("mbim close"), "ok");
  ASSERT_TRUE(Eventually([&] { return Logged(" lost: "); }));
  ASSERT_EQ(simulator->Order("mbim open"), "ok");
  ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
  EXPECT_EQ(g_CommandSessions[0].inUse, 1u);
  EXPECT_EQ(g_CommandSessions[0].isOpen, 1);
  EXPECT_STREQ(g_CommandSessions[0].deviceServiceID, tunnel);
  EXPECT_EQ(g_CommandSessions[1].inUse, 1u);
  EXPECT_STREQ(g_CommandSessions[1].deviceServiceID, tools);
  uint32_t length = 0;
  BYTE answer[4096];
  BYTE payload[1024] = {'A', 'T', '\r'};
  EXPECT_EQ(SetCommand(kSimInterfaceId, tunnel, 1, sizeof payload, payload, &length, answer, 3000), S_OK);

  // A close clears the open mark; the row stays taken, so a new open takes
  // a further row.
  EXPECT_EQ(CloseCommandSession(tunnel), 1);
  EXPECT_EQ(g_CommandSessions[0].isOpen, 0);
  EXPECT_EQ(g_CommandSessions[0].inUse, 1u);
  EXPECT_EQ(CloseCommandSession(tunnel), 1);  // not open: nothing changes
  ASSERT_EQ(OpenCommandSession(tunnel), S_OK);
  EXPECT_STREQ(g_CommandSessions[2].deviceServiceID, tunnel);
  EXPECT_EQ(g_CommandSessions[2].isOpen, 1);

  DeInitRegisterMBIMInterface();
  EXPECT_TRUE(Logged("DeInitRegisterMBIMInterface: Closing Open Sessions\n"));
  EXPECT_EQ(g_CommandSessions[1].isOpen, 0);  // cleared once the close completed
  EXPECT_EQ(bInitialied.load(), 0);
  EXPECT_EQ(g_CMbnSinks, nullptr);

  // The platform closed both sessions: connected again (the function did not
  // restart), it reports neither open, so a close has nothing to do.
  Connect();
  const std::size_t mark = Log().size();
  EXPECT_EQ(CloseCommandSession(tunnel), 1);
  EXPECT_EQ(CloseCommandSession(tools), 1);
  EXPECT_EQ(Log().find("CloseCommandSession: calling CloseCommandSession", mark), std::string::npos);
}

TEST_F(MbnClient, TheFirstOfTwoInterfacesIsTakenAndAnIdThatIsNoGuidIsLeftOut) {
  StartSimulator();
  // Two more functions ahead of the module's in the host's list: one whose
  // id is no GUID, then one with a GUID.
  win32::devices::DeviceTable table = win32::devices::Load();
  auto function = [](const std::string& instance, const std::string& id) {
    win32::devices::DeviceRow row;
    row.instanceId = instance;
    row.className = "Net";
    row.interfaces.push_back({mbim::kEndpointInterfaceClass, "\\\\?\\" + instance, "/dev/null"});
    row.properties[mbim::kInterfaceIdProperty] = id;
    return row;
  };
  const std::string other = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";
  table.devices.insert(table.devices.begin(),
                       {function("PCI\\OTHER\\1", "not-a-guid"), function("PCI\\OTHER\\2", other)});
  ASSERT_TRUE(win32::devices::Save(table));

  ASSERT_EQ(InitRegisterMBIMInterface(), S_OK);
  uint32_t count = 0;
  _MBIMIDS ids[MBIM_MAX_INTERFACE_IDS];
  ASSERT_EQ(EnumInterface(&count, ids), S_OK);
  ASSERT_EQ(count, 2u);
  auto text = [](const _MBIMIDS& row) { return std::u16string(reinterpret_cast<const char16_t*>(row.id)); };
  EXPECT_EQ(text(ids[0]), std::u16string(other.begin(), other.end()));
  const std::wstring sim = kSimInterfaceId;
  EXPECT_EQ(text(ids[1]), std::u16string(sim.begin(), sim.end()));
  ASSERT_EQ(DetectMbInterface(), S_OK);
  EXPECT_EQ(CurrentInterfaceId(), std::wstring(other.begin(), other.end()));
  EXPECT_TRUE(Logged("DetectMbInterface: Succeeded Found 2 interfaces\n"));
}

TEST_F(MbnClient, AFailedConnectionLeavesNoAdviceBehindTheFreedSink) {
  StartSimulator();
  ASSERT_EQ(InitRegisterMBIMInterface(), S_OK);
  // A direct connect to an id the device services do not know fails after
  // the first advices were made.
  EXPECT_LT(ConnectInterface(L"{00000000-0000-0000-0000-00000000000A}"), 0);
  EXPECT_TRUE(Logged("ConnectInterface: g_MbnDeviceServicesManager->GetDeviceServicesContext FAILED: 0x80070057\n"));
  EXPECT_EQ(bInterfaceConnected.load(), 0);
  DeInitRegisterMBIMInterface();
  // With the sink gone, an indication must reach nobody's freed object.
  ASSERT_EQ(InitRegisterMBIMInterface(), S_OK);
  ASSERT_EQ(ConnectMBIMInterfaceOnce(), 1);
  ASSERT_EQ(simulator->Order("mbim register 2"), "ok");
  MBN_REGISTER_STATE reg{};
  EXPECT_TRUE(Eventually([&] { return GetRegisterState(kSimInterfaceId, &reg) == S_OK && reg == 2; }));
}

}  // namespace
