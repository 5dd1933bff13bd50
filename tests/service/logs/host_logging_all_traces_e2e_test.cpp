// The installed service against the simulated module in a fresh host root,
// with every host-logging switch on, packing on, a small sequence size and a
// fast session rate. After the start request: the answer, every trace file
// in the store folder and rollover archives appearing while logging runs;
// after the stop request: the answer, every archive of the stop as the real
// 7zz lists it, the netsh files in the store base's Netsh folder, every trace
// session stopped and no background process of the host root left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "host_logging_service.h"
#include "sim/sim_process.h"
#include "win32/errors.h"
#include "win32/registry.h"
#include "win32/systime.h"

namespace {

using namespace service_test;

// What `7zz l` of the archive prints, or "" when 7zz is missing or fails.
std::string SevenZipListing(const fs::path& archive) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    const fs::path tool = fs::path(folders.substr(at, end - at)) / "7zz";
    if (::access(tool.c_str(), X_OK) == 0) {
      const ProgramRun r = RunProgram(tool.string(), {"l", archive.string()});
      return r.code == 0 ? r.out : "";
    }
    at = end + 1;
  }
  return "";
}

// The file names a listing holds, with their sizes (the listing's rows end
// in "size compressed name"; folders carry "D" in their attributes).
std::map<std::string, unsigned long long> ListedFiles(const std::string& listing) {
  std::map<std::string, unsigned long long> files;
  std::istringstream in(listing);
  static const std::regex row(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ([.A-Z]{5}) +(\d+) +(\d*) +(.+)$)");
  bool table = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("-------------------", 0) == 0) {
      table = !table;
      continue;
    }
    std::smatch m;
    if (table && std::regex_match(line, m, row) && m[1].str()[0] != 'D') files[m[4].str()] = std::stoull(m[2].str());
  }
  return files;
}

bool AutologgerExists(const std::wstring& session) {
  HKEY key = nullptr;
  const std::wstring path = L"SYSTEM\\CurrentControlSet\\Control\\WMI\\Autologger\\" + session;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

class AllTraces : public HostLoggingService {
 protected:
  void TurnEverySwitchOn() {
    for (const wchar_t* key : {L"UsbTrace", L"UsbVerboseTrc", L"WindowsEvents", L"ACPI", L"UdeRilTrace",
                               L"HostBootTrace", L"WdfTrace", L"GeolocationTrace", L"SAPLOGGING", L"ModemTrace",
                               L"WmiTrace", L"NetshTrc", L"NetWwanTrace"})
      Set(L"Modembroadbandlog", key, L"1");
    Set(L"Modembroadbandlog", L"EtlSize", L"1");
    Set(L"AutoDetection", L"AutoCompress", L"1");
  }
  // Sessions write 256 KiB a second, so a 1 MB sequence file is closed
  // within seconds; netsh's stop takes a while, which the stop waits for.
  void FastHost() {
    std::ofstream(root_.path() / "facts.ini") << "[Tools]\nSessionBytesPerSecond=262144\nNetshStopDelayMs=1500\n";
  }
  // The sessions logman knows, by name, with whether a writer runs.
  std::map<std::string, bool> Sessions() const {
    std::map<std::string, bool> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_.path() / "Tools" / "logman", ec)) {
      if (e.path().extension() != ".session") continue;
      const std::string text = ReadText(e.path());
      const auto at = text.find("\nwriter ");
      out[e.path().stem().string()] = at != std::string::npos && text.compare(at, 10, "\nwriter 0 ") != 0;
    }
    return out;
  }
  std::vector<std::string> RecordedTasks() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root_.path() / "Tools" / "Tasks", ec))
      out.push_back(e.path().filename().string());
    return out;
  }
};

TEST_F(AllTraces, EveryTraceRunsRollsOverAndIsPackedAtTheStop) {
  sim::SimProcess module;
  FastHost();
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));

  TurnEverySwitchOn();
  Request(L"1");
  // The boot traces' autologgers are configured by the start; a boot of the
  // host then starts them, and their files join the run.
  ASSERT_TRUE(Eventually(
      [&] {
        for (const wchar_t* s : {L"WwanNet_PN5G", L"RilBootTrace_5G", L"UsbBootTrace_5G", L"NetWwanBootTrace_5G"})
          if (!AutologgerExists(s)) return false;
        return true;
      },
      std::chrono::seconds(60)))
      << Logs();
  ASSERT_EQ(RunProgram(KT590_HOST_TOOL, {"boot"}).code, 0);
  ASSERT_TRUE(
      Eventually([&] { return Count(Logs(), "VyxTraceStart -- with status: OK") == 1; }, std::chrono::seconds(60)))
      << Logs();
  EXPECT_EQ(Value(L"Modembroadbandlog", L"LogStartFinish"), L"1");
  const auto folders = StoreFolders(TraceBase());
  ASSERT_EQ(folders.size(), 1u);
  const fs::path store = folders[0];

  // Every trace of the run writes into the store folder.
  const char* const traceFiles[] = {
      "acpi.etl",         "ihvril_1.etl",           "WwanNetTrc_1.etl",
      "gnss_driver.etl",  "net_wwan_trace_1.etl",   "wwan_windows_1.etl",
      "drivers_serial.etl", "wdf01000.etl",         "Windows-WWAN_SVC-Events.evtx",
      "Windows-System-Events.evtx", "Windows-Application-Events.evtx", "Event_Recorder.txt",
      "boot_WwanNetTrc.etl", "boot_ril.etl"};
  for (const char* name : traceFiles)
    EXPECT_TRUE(Eventually([&] { return Exists(store / name); })) << name;
  const fs::path netsh = TraceBase() / "Netsh";
  EXPECT_NE(ReadText(netsh / "netsh_start.txt").find("Status:             Running"), std::string::npos)
      << ReadText(netsh / "netsh_start.txt");

  // The rollover packs file 1 of each sequence once file 2 exists (it looks
  // every 10 s).
  for (const char* archive : {"WwanNetTrc-1.zip", "ihvril-1.zip", "wwan_windows-1.zip", "net_wwan_trace-1.zip"})
    EXPECT_TRUE(Eventually([&] { return Exists(store / archive); }, std::chrono::seconds(40))) << archive;
  {
    const auto files = ListedFiles(SevenZipListing(store / "ihvril-1.zip"));
    ASSERT_EQ(files.count("ihvril_1.etl"), 1u);
    EXPECT_GE(files.at("ihvril_1.etl"), 1000000u);
  }
  // A crash dump that a scenario save brought into the run.
  fs::create_directories(store / "CrashDump");
  std::ofstream(store / "CrashDump" / "MEMORY.DMP") << "PAGEDU64 crash dump of the test";

  Request(L"0");
  ASSERT_TRUE(
      Eventually([&] { return Count(Logs(), "VyxTraceStop -- with status: OK") == 1; }, std::chrono::seconds(60)))
      << Logs();
  EXPECT_EQ(Value(L"Modembroadbandlog", L"LogStartFinish"), L"1");
  // The netsh stop had ended before the answer: its transcript is whole.
  const std::string stopTranscript = ReadText(netsh / "netsh_stop.txt");
  EXPECT_NE(stopTranscript.find("Tracing session was successfully stopped."), std::string::npos) << stopTranscript;
  EXPECT_TRUE(Exists(netsh / "netsh_mbn.etl"));
  EXPECT_GE(fs::file_size(netsh / "netsh_mbn.etl"), 64u * 1024);

  // Every archive of the stop, with what it must hold. The packs run on
  // after the answer; the stop joins them before it returns.
  const std::map<std::string, std::vector<std::string>> archives = {
      {"acpi.zip", {"acpi.etl"}},
      {"Arven-WWAN-NetAdapter-all.zip", {"WwanNetTrc_1.etl", "WwanNetTrc_2.etl", "WwanNetTrc-1.zip"}},
      {"ihv-ril-all.zip", {"ihvril_1.etl", "ihvril_2.etl", "ihvril-1.zip"}},
      {"gnss-driver-all.zip", {"gnss_driver.etl"}},
      {"net-wwan-trace-all.zip", {"net_wwan_trace_1.etl", "net_wwan_trace_2.etl", "net_wwan_trace-1.zip"}},
      {"wwan-windows-all.zip", {"wwan_windows_1.etl", "wwan_windows_2.etl", "wwan_windows-1.zip"}},
      {"driver_serial_wpp.zip", {"drivers_serial.etl"}},
      {"wdf01000_wpp.zip", {"wdf01000.etl"}},
      {"Geolocation.zip", {"Geolocation.etl"}},
      {"Windows-Events.zip",
       {"Windows-Application-Events.evtx", "Windows-System-Events.evtx", "Windows-WWAN_SVC-Events.evtx"}},
      {"MBBLog_GatherPackage.zip",
       {"MBBLogGatherPackage/MBBLogGather_Log.txt", "MBBLogGatherPackage/setupapi.dev.log"}},
      {"Crash_dump.zip", {"CrashDump/MEMORY.DMP"}},
  };
  for (const auto& [archive, _] : archives)
    EXPECT_TRUE(Eventually([&] { return Exists(store / archive); }, std::chrono::seconds(60))) << archive;
  EXPECT_TRUE(Eventually(
      [&] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(store, ec))
          if (e.path().filename().string().find(".tmp.zip") != std::string::npos) return false;
        return true;
      },
      std::chrono::seconds(60)));
  for (const auto& [archive, names] : archives) {
    const auto files = ListedFiles(SevenZipListing(store / archive));
    for (const auto& name : names) {
      ASSERT_EQ(files.count(name), 1u) << archive << " lacks " << name;
      EXPECT_GT(files.at(name), 0u) << archive << ": " << name;
    }
  }
  // Packed folders are gone, packed files stay; the WMI, WER and WDF copies
  // are in the log-gather package.
  EXPECT_FALSE(Exists(store / "MBBLogGatherPackage"));
  EXPECT_FALSE(Exists(store / "CrashDump"));
  EXPECT_TRUE(Exists(store / "acpi.etl"));
  {
    bool wmi = false, wer = false, wdf = false;
    for (const auto& [name, size] : ListedFiles(SevenZipListing(store / "MBBLog_GatherPackage.zip"))) {
      wmi |= name.rfind("MBBLogGatherPackage/WMI/", 0) == 0;
      wer |= name.rfind("MBBLogGatherPackage/WER/", 0) == 0;
      wdf |= name.rfind("MBBLogGatherPackage/WDF/", 0) == 0;
    }
    EXPECT_TRUE(wmi && wer && wdf);
  }
  // The boot traces' stop removed their autologgers and brought the file of
  // the boot's net-wwan session from the system folder.
  EXPECT_TRUE(Exists(store / "boot_net_wwan.etl"));
  for (const wchar_t* s : {L"WwanNet_PN5G", L"RilBootTrace_5G", L"UsbBootTrace_5G", L"NetWwanBootTrace_5G"})
    EXPECT_FALSE(AutologgerExists(s));

  // Every session is stopped and no background process of the host root is
  // left; the trace files no longer grow.
  EXPECT_TRUE(Eventually([&] { return RecordedTasks().empty(); }, std::chrono::seconds(10)));
  const auto sessions = Sessions();
  for (const auto& [name, running] : sessions) EXPECT_FALSE(running) << name;
  EXPECT_EQ(RunProgram(KT590_HOST_TOOL, {"stop-tools"}).out, "0 background process(es) ended\n");
  const auto acpiSize = fs::file_size(store / "acpi.etl");
  const auto ilrSize = fs::file_size(store / "ihvril_2.etl");
  Sleep(500);
  EXPECT_EQ(fs::file_size(store / "acpi.etl"), acpiSize);
  EXPECT_EQ(fs::file_size(store / "ihvril_2.etl"), ilrSize);
}

}  // namespace
