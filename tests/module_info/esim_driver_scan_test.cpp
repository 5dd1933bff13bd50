// The eSIM page's driver scan: the module's devices by their id fragments,
// the version text, and which device gives the version for a module type.
#include <gtest/gtest.h>

#include "module_info/EsimDriverScan.h"

namespace {

std::wstring S(const CStringW& s) { return s.GetString(); }

TEST(EsimDriverScan, VersionTextAndDeviceIds) {
  EXPECT_EQ(S(FormatDriverVersion(0x0002000300040005ULL)), L"2.3.4.5");
  EXPECT_EQ(S(FormatDriverVersion(0xFFFF000000000001ULL)), L"65535.0.0.1");
  EXPECT_TRUE(IsEsimModuleDevice(L"USB\\VID_5C9A&PID_0590&MI_02\\7&1A2B3C4D&0&0002"));
  EXPECT_TRUE(IsEsimModuleDevice(L"PCI\\VEN_14C3&DEV_4D75&SUBSYS_00000000&REV_00\\4&1"));
  EXPECT_FALSE(IsEsimModuleDevice(L"USB\\vid_5c9a&pid_0590\\1"));  // compared as they are
  EXPECT_FALSE(IsEsimModuleDevice(L"USB\\VID_046D&PID_C52B\\1"));
}

TEST(EsimDriverScan, TheModuleTypeChoosesTheDevice) {
  const std::vector<EsimDevice> devices = {{L"KT590 Full RAM Dump Port", L"1.0.0.1"},
                                           {L"KT590 at Port", L"2.0.0.2"},
                                           {L"KT590 AT Debug Port", L"3.0.0.3"},
                                           {L"KT590 NMEA Port", L"4.0.0.4"}};
  EXPECT_EQ(S(FindEsimDriverVersion(devices, 2)), L"2.0.0.2");  // "AT" before "Full RAM Dump", first device wins
  EXPECT_EQ(S(FindEsimDriverVersion({devices[0], devices[3]}, 2)), L"1.0.0.1");
  EXPECT_EQ(S(FindEsimDriverVersion({devices[3]}, 0)), L"4.0.0.4");
  EXPECT_EQ(S(FindEsimDriverVersion(devices, -1)), L"");
  EXPECT_EQ(S(FindEsimDriverVersion({}, 2)), L"");
}

}  // namespace
