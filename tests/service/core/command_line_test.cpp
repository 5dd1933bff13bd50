// The command line in this process: the network-adapter requirement, the
// port lists of "debugport", the wrong forms and the usage text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "service/CommandLine.h"
#include "service/ServiceLog.h"
#include "support/captured_output.h"
#include "support/host_root.h"
#include "win32/device_table.h"
#include "win32/host.h"

namespace {

using testing_support::ReadFile;
using testing_support::CaptureStdout;

// What one run of wmain gave: its return value and the text it wrote to stdout.
struct Outcome {
  int code;
  std::string out;
};

// Runs wmain inside the test process. The closing null pointer is not counted in argc:
// Main({L"debugport"}) passes argc 2 and an argv of three entries.
Outcome Main(std::vector<std::wstring> args) {
  // The program name goes in before the pointers are taken, because inserting moves the strings
  // and would leave earlier pointers dangling.
  args.insert(args.begin(), L"PalvenorService");
  std::vector<wchar_t*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Outcome r{};
  r.out = CaptureStdout([&] { r.code = wmain(static_cast<int>(args.size()), argv.data()); });
  return r;
}

// Saves a table with the network adapter as its one device, which takes a test past the adapter
// requirement. It returns void because ASSERT_TRUE needs that; a failed assertion leaves this
// function but not the calling test.
void AddNetAdapter() {
  win32::devices::DeviceTable table;
  win32::devices::DeviceRow row;
  row.instanceId = "PCI\\VEN_14C3&DEV_4D75&SUBSYS_4D7514C3&REV_00\\4&1";
  row.interfaces.push_back({"{CAC88484-7515-4C03-82E6-71A87ABAC361}",
                            "\\\\?\\PCI#VEN_14C3&DEV_4D75&SUBSYS_4D7514C3&REV_00#4&1#{cac88484-7515-4c03-82e6-71a87abac361}",
                            ""});
  table.devices.push_back(row);
  ASSERT_TRUE(win32::devices::Save(table));
}

// Gives each test its own host root and points the program directory into it. A table saved by
// AddNetAdapter therefore does not reach the test that needs the adapter to be missing.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv(win32::host::kProgramDirVariable, (root_.path() / "program").c_str(), 1);
    g_debugLevel = 1;
  }
  void TearDown() override {
    g_debugLevel = 2;
    ::unsetenv(win32::host::kProgramDirVariable);
  }
  testing_support::ScopedHostRoot root_;
};

TEST(DebugPortList, NamesGiveTheirBits) {
  struct Case {
    const wchar_t* list;
    bool ok;
    DWORD mask;
  };
  // Names are combined as bits, so "AT,AT" is still 1 and "AT,Empty,MD" is 1 + 2 = 3. Eight names
  // are taken: a ninth adds no bit, as with GNSSTEST, and isn't checked, as with "bogus". All
  // gives 447, which is 511 without 64. An empty item, a space or a name in the wrong case fails
  // the whole list, though "all" is accepted beside "All".
  const Case cases[] = {
      {L"GNSSTEST", true, 256},
      {L"All", true, 447},
      {L"all", true, 447},
      {L"AT,AT", true, 1},
      {L"AT,Empty,MD", true, 3},
      {L"Empty", true, 0},
      {L"AT,MD,SAP,ADB,NPT,META,FULLRAM,GNSS,GNSSTEST", true, 255},
      {L"AT,MD,SAP,ADB,NPT,META,FULLRAM,GNSS,bogus", true, 255},
      {L"gnss", false, 0},
      {L"AT,", false, 0},
      {L"AT,,MD", false, 0},
      {L"", false, 0},
      {L"AT ,MD", false, 0},
      {L"empty", false, 0},
  };
  for (const auto& c : cases) {
    // A start value that no case expects, so a successful call that leaves the mask unwritten is
    // noticed. After a refused list the mask is not looked at.
    DWORD mask = 0xDEAD;
    EXPECT_EQ(ParseDebugPortList(c.list, &mask), c.ok) << std::wstring(c.list).size();
    if (c.ok) {
      EXPECT_EQ(mask, c.mask) << "list of " << std::wstring(c.list).size() << " characters";
    }
  }
}

TEST_F(CommandLine, WithoutTheNetworkAdapterEveryVerbEndsWithOne) {
  // The list includes no verb at all and "help", so the adapter is checked before the verb is.
  // Comparing the whole output also shows that no usage text follows.
  for (const auto& args : std::vector<std::vector<std::wstring>>{
           {}, {L"install"}, {L"remove"}, {L"debugport", L"on", L"0", L"AT"}, {L"help"}}) {
    const Outcome r = Main(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "NetAdapter Driver is not available, check device!\n");
  }
}

TEST_F(CommandLine, WrongFormsPrintTheirMessageAndTheUsage) {
  AddNetAdapter();
  struct Case {
    std::vector<std::wstring> args;
    int code;
    const char* message;
  };
  // The on/off word and the switch type are judged before the port list: "2" or "up" gives the
  // format message, while a missing or bad list gives the port name message. "OFF" passes in
  // capitals, and that case fails on the trailing comma. An unknown verb or none prints the usage
  // and returns 0.
  const Case cases[] = {
      {{L"debugport"}, 1, "Wrong command line format, check again!\n"},
      {{L"debugport", L"on", L"2", L"AT"}, 1, "Wrong command line format, check again!\n"},
      {{L"debugport", L"up", L"0", L"AT"}, 1, "Wrong command line format, check again!\n"},
      {{L"debugport", L"on", L"0"}, 1, "Incorrect port name included, check again!\n"},
      {{L"debugport", L"on", L"0", L"gnss"}, 1, "Incorrect port name included, check again!\n"},
      {{L"debugport", L"OFF", L"1", L"AT,"}, 1, "Incorrect port name included, check again!\n"},
      {{L"something"}, 0, ""},
      {{}, 0, ""},  // started from a console, not by the service manager
  };
  for (const auto& c : cases) {
    const Outcome r = Main(c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    // rfind with position 0 tests for a prefix. An empty message matches anything, so the last two
    // cases rest on the code and the usage text.
    EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Usage: PalvenorService.exe [options]\n"), std::string::npos);
  }
}

TEST_F(CommandLine, WithoutAModuleDebugPortReportsNoMbim) {
  AddNetAdapter();
  // "ON" and "all" are both valid, so the run gets past the form checks, prints its start line and
  // then ends with 1 because no MBIM device is there.
  const Outcome r = Main({L"debugport", L"ON", L"0", L"all"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("Debugport control -> Start!\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("MBIM not available, check device!\n"), std::string::npos) << r.out;
}

TEST(Usage, ListsEveryPort) {
  const std::string out = CaptureStdout(PrintUsage);
  const std::string stars(54, '*'), dashes(117, '-');
  // The whole text is compared, so tabs, the spaces before line ends and the rule widths of 54 and
  // 117 characters all count. PrintUsage is called directly and needs no adapter.
  const std::string expected =
      "\n" + stars + "\nPalvenorService EXE Version: Commandline 5.0.6\nUsage: PalvenorService.exe [options]\n" + stars +
      "\n\n" + dashes + "\nDebug port switch:[debugport] \n" + dashes +
      "\nOn: \tPalvenorService.exe debugport on $switch_type $port_name \n"
      "Off: \tPalvenorService.exe debugport off $switch_type $port_name \n"
      "$switch_type - 0: Take effect immediate; 1: Take effect after Reboot \n"
      "$port_name - All: for all of the existing port; [Individual port name collection, divide with comma, eg. "
      "AT,META] \n"
      "             AT: AT Port\n             MD: MD Logging Port\n             SAP: sAP Logging Port\n"
      "             ADB: ADB Logging Port\n             NPT: NPT Logging Port\n             META: Meta Port\n"
      "             FULLRAM: Full Ram Dump Port\n             GNSS: GNSS Port\n"
      "             GNSSTEST: GNSS Test Port\n" +
      dashes + "\n\n";
  EXPECT_EQ(out, expected);
}

}  // namespace
