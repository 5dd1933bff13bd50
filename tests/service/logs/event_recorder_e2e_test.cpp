// The event recorder of one host-logging run, with the installed service
// against the simulated module in a fresh host root: Event_Recorder.txt in
// the store folder begins with the initial-state block in its order, takes
// the module's radio, registration and SIM changes as they are indicated, a
// port that drops and a suspend of the host, and ends with the close banner
// when the run stops.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "host_logging_service.h"
#include "sim/sim_process.h"

namespace {

using namespace service_test;

// The recorder's lines without their time prefix; a line without one is
// kept whole and marked, so that the test sees it.
std::vector<std::string> EventTexts(const fs::path& file) {
  static const std::regex prefix(R"(^\d{4}-\d{1,2}-\d{1,2}\t\d\d:\d\d:\d\d\.\d{3}\t)");
  std::vector<std::string> out;
  std::istringstream in(ReadText(file));
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    out.push_back(std::regex_search(line, m, prefix) ? m.suffix().str() : "<no time prefix> " + line);
  }
  return out;
}

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The index of the first line from `from` on that matches, or -1.
int Find(const std::vector<std::string>& lines, const std::string& pattern, int from) {
  const std::regex re(pattern);
  for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
    if (std::regex_match(lines[i], re)) return i;
  return -1;
}

std::string Dump(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST_F(HostLoggingService, TheRunsEventRecorderHoldsTheInitialStateTheModemsChangesAndTheCloseBanner) {
  sim::SimProcess module;
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));
  // The service has the module's MBIM interface before logging starts.
  ASSERT_TRUE(Eventually([&] { return !Value(L"Systeminfo", L"MODEMVERSION").empty(); }, std::chrono::seconds(30)))
      << Logs();

  Request(L"1");
  ASSERT_TRUE(
      Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == 1; }, std::chrono::seconds(40)))
      << Logs();
  const auto folders = StoreFolders(TraceBase());
  ASSERT_EQ(folders.size(), 1u);
  const fs::path recorder = folders[0] / "Event_Recorder.txt";

  // The initial-state block, in its order: banner, time zone, the drivers of
  // the device family, then the modem's state as the service reads it.
  std::vector<std::string> lines = EventTexts(recorder);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "************************** Initial state *******************************") << Dump(lines);
  int at = 1;
  const char* const block[] = {
      R"(TIME ZONE: -?\d+)",
      R"(<ARVEN_WWAN_Q7Z_NETADAPTER>: DEVICE_EXIST, version: .+)",
      R"(   FirmwareInfo: .+)",
      R"(   Software radio state : RADIO_ON)",
      R"(   Hardware radio state : RADIO_ON)",
      R"(   SIM card state : READY)",
      R"(   IMSI: \d{4,})",
      R"(   Signal Strength : \d+)",
      R"(   Register state : On HOME provider)",
      R"(   DATA connection state -> [A-Z]+ )",
      R"(\*{72})",
  };
  for (const char* pattern : block) {
    const int found = Find(lines, pattern, at);
    ASSERT_GE(found, at) << pattern << "\n" << Dump(lines);
    at = found + 1;
  }
  // After the time zone and before the modem's state, one line per row of
  // the device table in row order: the driver's version of a present
  // device, else its problem code.
  const char* const rows[] = {"FLASH_PORT_DEVICE", "ARVEN_WWAN_Q7Z_NETADAPTER", "AT_DEBUG_PORT", "MD_LOGGING_PORT",
                              "SAP_PORT_DEVICE", "ADB_PORT", "NPT_PORT", "META_PORT", "FULL_RAM_DUMP_PORT",
                              "GNSS_PORT", "GNSS_PORT"};
  const int firmware = Find(lines, R"(   FirmwareInfo: .+)", 0);
  int row = Find(lines, R"(TIME ZONE: -?\d+)", 0);
  for (const char* name : rows) {
    row = Find(lines, "<" + std::string(name) + ">: (DEVICE_EXIST, version: .+|DEVICE_NOT_EXIST, ProblemCode: \\d+)",
               row + 1);
    EXPECT_GT(row, 1) << name << "\n" << Dump(lines);
    EXPECT_LT(row, firmware) << name << "\n" << Dump(lines);
  }

  // The module's changes arrive as they are indicated.
  const std::pair<const char*, const char*> changes[] = {
      {"mbim radio 0 1", "   OnRadioStateChange: Software radio state -> RADIO_OFF"},
      {"mbim register 1", "   Register state -> Deregistered"},
      {"mbim ready 2", "   SIM card state -> SIM_NOT_INSERTED"},
      {"drop gnss", "   DeviceState changed: ***** GNSS_PORT ---> REMOVAL"},
  };
  for (const auto& [order, text] : changes) {
    ASSERT_EQ(module.Order(order), "ok") << order;
    EXPECT_TRUE(Eventually([&] { return Holds(EventTexts(recorder), text); })) << text << "\n"
                                                                               << Dump(EventTexts(recorder));
  }

  // A suspend of the host reaches the running service.
  ASSERT_EQ(RunProgram(KT590_HOST_TOOL, {"event", "power", "suspend"}).code, 0);
  EXPECT_TRUE(Eventually([&] { return Holds(EventTexts(recorder), "   PowerState changed: **** PBT_APMSUSPEND!"); }))
      << Dump(EventTexts(recorder));

  Request(L"0");
  ASSERT_TRUE(
      Eventually([&] { return Count(Logs(), "VyxTraceStop -- with status: OK") == 1; }, std::chrono::seconds(40)))
      << Logs();
  lines = EventTexts(recorder);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "*************************** CLOSE History Event ***************************") << Dump(lines);
  EXPECT_EQ(lines[0], "************************** Initial state *******************************");
}

}  // namespace
