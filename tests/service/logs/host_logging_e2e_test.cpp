// The installed service against the simulated module in a fresh host root:
// a control program's request starts host logging (a store folder with the
// service log's copy, the answer), the next request stops it, a second run
// makes a new store folder, and removing the service while logging runs
// stops host logging once; the driver traces are made and packed in every
// run, not only the first.
#include <gtest/gtest.h>

#include "host_logging_service.h"
#include "sim/sim_process.h"
#include "win32/systime.h"

namespace {

using namespace service_test;

TEST_F(HostLoggingService, ARequestStartsAndStopsHostLogging) {
  sim::SimProcess module;
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));

  Request(L"1");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == 1; })) << Logs();
  EXPECT_TRUE(Eventually([&] { return Value(L"Modembroadbandlog", L"LogStartFinish") == L"1"; }));
  const fs::path base = root_.path() / "C" / "Telephonylogs" / "trace_folder";
  auto folders = StoreFolders(base);
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(Value(L"Modembroadbandlog", L"StorePath"),
            L"c:\\Telephonylogs\\trace_folder\\" + folders[0].filename().wstring());
  EXPECT_EQ(Value(L"AutoDetection", L"DetectedErrorCode"), L"0");
  // The service log's copy, made by the interpreter.
  bool copied = false;
  for (auto& e : fs::directory_iterator(folders[0])) copied |= e.path().extension() == ".txt";
  EXPECT_TRUE(copied);

  Request(L"0");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStop -- with status: OK") == 1; })) << Logs();
  EXPECT_TRUE(Eventually([&] { return Value(L"Modembroadbandlog", L"LogStartFinish") == L"1"; }));

  // A second run: a new store folder (a new second).
  Sleep(1100);
  Request(L"1");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == 2; })) << Logs();
  EXPECT_EQ(StoreFolders(base).size(), 2u);

  // Removing the service while logging runs stops it once.
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"remove"}).code, 0);
  const std::string logs = Logs();
  EXPECT_EQ(Count(logs, "VyxTraceStop ++"), 2u) << logs;
  EXPECT_EQ(Count(logs, "VyxTraceStop -- with status: OK"), 2u);
  EXPECT_LT(logs.rfind("VyxTraceStop -- with status: OK"), logs.rfind("VyxWorkClose --"));
}

}  // namespace

namespace {

using namespace service_test;

// A stopped event-trace session is gone, so the driver traces of every run
// (not only the first) are made and packed whole.
TEST_F(HostLoggingService, TheDriverTracesAreMadeAndPackedInEveryRun) {
  sim::SimProcess module;
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));
  Set(L"Modembroadbandlog", L"WdfTrace", L"1");
  Set(L"AutoDetection", L"AutoCompress", L"1");
  for (std::size_t run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    if (run > 1) Sleep(1100);  // a new store folder needs a new second
    Request(L"1");
    ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == run; })) << Logs();
    const auto folders = StoreFolders(TraceBase());
    ASSERT_EQ(folders.size(), run);
    const fs::path store = folders.back();
    for (const char* trace : {"drivers_serial.etl", "wdf01000.etl"})
      EXPECT_TRUE(Eventually([&] { return fs::exists(store / trace); }, std::chrono::seconds(5))) << trace;
    Request(L"0");
    ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStop -- with status: OK") == run; })) << Logs();
    for (const char* archive : {"driver_serial_wpp.zip", "wdf01000_wpp.zip"})
      EXPECT_TRUE(Eventually([&] { return fs::exists(store / archive); })) << archive;
    for (const char* temporary : {"drivers_serial.etl.tmp.zip", "wdf01000.etl.tmp.zip"})
      EXPECT_FALSE(fs::exists(store / temporary)) << temporary;
  }
}

}  // namespace
