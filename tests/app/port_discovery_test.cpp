// Finding the module's ports in the device table: by kind in the friendly
// name, only for accepted vendors, the PCIe module and GNSS port checks, and
// the GNSS debug-port switch through the service program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/ComThread_Process.h"
#include "app/PortDiscovery.h"
#include "app/UserMessage.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/errors.h"
#include "win32/host.h"

namespace {

// Leaving out the last value gives a device that is present, so only the absent-device case spells
// it out.
struct Row {
  std::string instanceId;
  std::string friendlyName;
  bool present = true;
};

const Row kPcie{"PCI\\VEN_14C3&DEV_4D75&SUBSYS_4D7514C3&REV_00\\4&2C8A91F3&0&00E0", "KT590 5G Mobile Broadband Device"};
const Row kAtPort{"USB\\VID_5C9A&PID_0590&MI_02\\7&1B6E0D42&0&0002", "KT590 AT Port (COM7)"};
const Row kGnssPort{"USB\\VID_5C9A&PID_0590&MI_04\\7&1B6E0D42&0&0004", "KT590 QUVE GNSS Port (COM8)"};

// Saves a whole new table, so no row of an earlier case is carried over. The ASSERT inside leaves
// only this helper when saving fails; the calling test runs on.
void WriteTable(const std::vector<Row>& rows) {
  win32::devices::DeviceTable table;
  for (const Row& r : rows) {
    win32::devices::DeviceRow row;
    row.instanceId = r.instanceId;
    row.friendlyName = r.friendlyName;
    row.className = "Ports";
    row.present = r.present;
    table.devices.push_back(row);
  }
  ASSERT_TRUE(win32::devices::Save(table));
}

class PortDiscoveryTest : public ::testing::Test {
 protected:
  testing_support::ScopedHostRoot root;
};

TEST_F(PortDiscoveryTest, SearchCommPortFindsTheKindInTheFriendlyName) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    const wchar_t* kind;
    int result;
    int port;
  };
  // A row needs the kind, an accepted vendor and a COM number together. In
  // "MatchWithoutComIsSkipped" the first row names the kind but has no "(COMn)", so the search
  // goes on to the second row and gives 9.
  const Case cases[] = {
      {"KindInLowerCase", {{"USB\\VID_0E8D&PID_0001\\1", "Modem AT Port (COM12)"}}, L"at", 1, 12},
      {"SimulatedModule", {kPcie, kAtPort, kGnssPort}, L"AT", 1, 7},
      {"GnssKind", {kPcie, kAtPort, kGnssPort}, L"GNSS", 1, 8},
      {"MatchWithoutComIsSkipped",
       {{"USB\\VID_5C9A&PID_0590&MI_02\\A", "KT590 AT Port"}, {"USB\\VID_5C9A&PID_0590&MI_03\\B", "KT590 AT Port (COM9)"}},
       L"AT", 1, 9},
      {"VendorNotAccepted", {{"USB\\VID_1234&PID_0001\\1", "Other AT Port (COM3)"}}, L"AT", 0, -1},
      {"ChipVendorPciId", {{"PCI\\VEN_14C3&DEV_0001\\1", "Debug AT Port (COM15)"}}, L"AT", 1, 15},
      {"AbsentDeviceIsNotListed", {{kAtPort.instanceId, kAtPort.friendlyName, false}}, L"AT", 0, -1},
      {"NoFriendlyName", {{kAtPort.instanceId, ""}}, L"AT", 0, -1},
      {"EmptyTable", {}, L"AT", 0, -1},
  };
  for (const Case& c : cases) {
    WriteTable(c.rows);
    // Set anew for each case, so a port found by the case before cannot pass for this one's; a
    // search that finds nothing must leave -1 here.
    int port = -1;
    EXPECT_EQ(SearchCommPort(c.kind, &port), c.result) << c.name;
    EXPECT_EQ(port, c.port) << c.name;
  }
}

TEST_F(PortDiscoveryTest, PcieModuleAndGnssPortChecks) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    bool need, has, find;
  };
  // SearchCommPort accepts this vendor id (see "KindInLowerCase"), but the GNSS checks do not:
  // beside the PCIe module this row still counts as no GNSS port.
  const Row foreignGnss{"USB\\VID_0E8D&PID_0001\\1", "KT590 QUVE GNSS Port (COM5)"};
  // The module's PCI vendor with another device id: the vendor alone does not make it the module.
  const Row pcieOtherDevice{"PCI\\VEN_14C3&DEV_1234\\1", "Other PCI device"};
  // Row order matters to the first two checks. With the GNSS port listed ahead of the module,
  // neither "need" nor "has" holds, while "find", which does not depend on the module, is still
  // true.
  const Case cases[] = {
      {"ModuleWithGnssPort", {kPcie, kAtPort, kGnssPort}, false, true, true},
      {"ModuleWithoutGnssPort", {kPcie, kAtPort}, true, false, false},
      {"GnssPortWithoutModule", {kAtPort, kGnssPort}, false, false, true},
      {"GnssNameUnderAnotherVendor", {kPcie, foreignGnss}, true, false, false},
      {"OtherPciDevice", {pcieOtherDevice}, false, false, false},
      {"GnssPortListedBeforeTheModule", {kGnssPort, kPcie}, false, false, true},
  };
  // One engine serves all cases, so each answer has to come from the table as it stands at the
  // call.
  ComThread_Process engine;
  for (const Case& c : cases) {
    WriteTable(c.rows);
    EXPECT_EQ(engine.NeedGnssDebugPort(), c.need) << c.name;
    EXPECT_EQ(engine.HasPcieGnssPort(), c.has) << c.name;
    EXPECT_EQ(engine.FindGnssPort(), c.find) << c.name;
  }
}

// Global because the handler is a plain function without a context; it outlives a test, so the
// test clears it first.
std::vector<std::wstring> g_shown;
void RecordShown(const CStringW& text) { g_shown.push_back(text.str()); }

TEST_F(PortDiscoveryTest, ConnectingWithoutAnAtPortTellsTheUser) {
  SetUserMessageHandler(&RecordShown);
  g_shown.clear();
  ComThread_Process engine;
  WriteTable({kPcie, kGnssPort});
  EXPECT_FALSE(engine.ConnectCom(0));
  // A port listed without a tty behind it cannot be opened.
  WriteTable({kPcie, kAtPort});
  EXPECT_FALSE(engine.ConnectCom(0));
  EXPECT_FALSE(engine.ConnectCom(-3));
  // The checks above do not end the test early, so the handler is always taken out again.
  SetUserMessageHandler(nullptr);
  EXPECT_EQ(g_shown, (std::vector<std::wstring>{L"Get AT port failed!", L"Open COM port failed!",
                                                L"Open COM port failed!"}));
  // Failed connects must leave the COM worker idle.
  EXPECT_TRUE(engine.IsComIdle());
}

class GnssDebugPortTest : public PortDiscoveryTest {
 protected:
  void SetUp() override {
    programDir = root.path() / "C" / "Orvessa";
    std::filesystem::create_directories(programDir);
    ::setenv(win32::host::kProgramDirVariable, programDir.c_str(), 1);
  }
  // The variable belongs to the whole process and would otherwise point later tests at this test's
  // folder.
  void TearDown() override { ::unsetenv(win32::host::kProgramDirVariable); }

  // A service program that notes its arguments and ends.
  void InstallServiceProgram() {
    const auto path = programDir / "PalvenorService.exe";
    // A shell script despite its name. It appends one line per run beside itself, so the order of
    // the runs can be checked. The temporary stream closes at the end of this statement, before
    // the file is made executable.
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls.txt\"\nexit 0\n";
    ::chmod(path.c_str(), 0755);
  }
  // Gives an empty string when the program never ran.
  std::string Calls() const {
    std::ifstream in(programDir / "calls.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path programDir;
};

TEST_F(GnssDebugPortTest, AMissingServiceProgramFailsAtOnce) {
  WriteTable({kPcie, kAtPort});
  ComThread_Process engine;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(engine.SwitchGnssDebugPort(1));
  EXPECT_FALSE(engine.SwitchGnssDebugPort(0));
  // The bound covers both calls together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(GnssDebugPortTest, TheServiceProgramIsRunFromTheProgramFolder) {
  WriteTable({kPcie, kAtPort, kGnssPort});
  InstallServiceProgram();
  ComThread_Process engine;
  EXPECT_TRUE(engine.SwitchGnssDebugPort(1));
  EXPECT_TRUE(engine.SwitchGnssDebugPort(0));
  EXPECT_EQ(Calls(), "debugport on 0 GNSSTEST Port\ndebugport off 0 GNSSTEST Port\n");
}

TEST_F(GnssDebugPortTest, TheCloseWaitsForTheSwitchOffNoLongerThanForTheWorkers) {
  WriteTable({kPcie, kAtPort, kGnssPort});
  const auto path = programDir / "PalvenorService.exe";
  // Sleeps longer than the upper bound below, so a switch that waited for the program to end would
  // fail the test.
  std::ofstream(path) << "#!/bin/sh\nsleep 8\n";
  ::chmod(path.c_str(), 0755);
  ComThread_Process engine;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(engine.SwitchGnssDebugPort(0));
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the call does wait for a slow program, the upper one that it gives
  // up before the 8 seconds are over.
  EXPECT_GE(took, std::chrono::milliseconds(5500));
  EXPECT_LT(took, std::chrono::milliseconds(7000));
}

}  // namespace
