// The installed service with every host-logging switch on, with a symbolic
// link that a local program placed on the default log path (the log folder,
// the store base, the netsh folder and its transcript, a package folder
// planted in the running store folder, an archive's temporary name): after
// a whole logging run nothing outside the host root has changed, the
// service still takes a request within a second, and both the logging stop
// and the service stop complete.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

#include "host_logging_service.h"
#include "sim/sim_process.h"
#include "win32/service.h"

namespace {

using namespace service_test;

struct Placement {
  const char* name;
  const char* link;     // below C:\Telephonylogs; "<store>" is the running store folder
  bool toFolder;        // a link to the outside folder, else to the outside file
  bool beforeStart;     // placed before the start request, else while logging runs
  bool startSucceeds;
};

const Placement kPlacements[] = {
    {"LogFolderToAFolder", "", true, true, false},
    {"StoreBaseToAFolder", "trace_folder", true, true, false},
    {"StoreBaseToAFile", "trace_folder", false, true, false},
    {"NetshFolderToAFolder", "trace_folder/Netsh", true, true, true},
    {"NetshTranscriptToAFile", "trace_folder/Netsh/netsh_start.txt", false, true, true},
    {"PackageFolderInTheStoreToAFolder", "<store>/MBBLogGatherPackage", true, false, true},
    {"TemporaryArchiveInTheStoreToAFile", "<store>/acpi.etl.tmp.zip", false, false, true},
};

// Every entry below `folder` with its size and, for a file, its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), folder).string();
    out[rel] = it->is_regular_file() ? ReadText(it->path()) : "<folder>";
  }
  return out;
}

class LogPathLinks : public HostLoggingService, public ::testing::WithParamInterface<Placement> {
 protected:
  void SetUp() override {
    HostLoggingService::SetUp();
    outside_ = root_.path().string() + "_outside";
    fs::create_directories(outside_ / "inner");
    std::ofstream(outside_ / "victim.txt") << "not the service's";
    std::ofstream(outside_ / "inner" / "kept.txt") << "kept";
  }
  void TearDown() override {
    HostLoggingService::TearDown();
    std::error_code ec;
    fs::remove_all(outside_, ec);
  }
  void TurnEverySwitchOn() {
    for (const wchar_t* key : {L"UsbTrace", L"UsbVerboseTrc", L"WindowsEvents", L"ACPI", L"UdeRilTrace",
                               L"HostBootTrace", L"WdfTrace", L"GeolocationTrace", L"SAPLOGGING", L"ModemTrace",
                               L"WmiTrace", L"NetshTrc", L"NetWwanTrace"})
      Set(L"Modembroadbandlog", key, L"1");
    Set(L"AutoDetection", L"AutoCompress", L"1");
  }
  void Place(const Placement& p, const fs::path& store) {
    std::string rel = p.link;
    fs::path at = root_.path() / "C" / "Telephonylogs";
    if (rel.rfind("<store>", 0) == 0) {
      at = store;
      rel = rel.substr(7);
    }
    if (!rel.empty() && rel[0] == '/') rel = rel.substr(1);
    if (!rel.empty()) at /= rel;
    fs::create_directories(at.parent_path());
    if (p.toFolder)
      fs::create_directory_symlink(outside_, at);
    else
      fs::create_symlink(outside_ / "victim.txt", at);
  }
  // A request the service takes: it sets PleaseRead back to 0.
  bool TakesARequestWithinASecond() {
    Set(L"ServiceParameter", L"PleaseRead", L"1");
    return Eventually([&] { return Value(L"ServiceParameter", L"PleaseRead") == L"0"; }, std::chrono::seconds(1));
  }
  // Stops the installed service through the service manager; true when it
  // stopped within `bound`.
  bool ServiceStopsWithin(std::chrono::seconds bound) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager ? OpenServiceW(manager, L"PalvenorService", SERVICE_STOP | SERVICE_QUERY_STATUS) : nullptr;
    bool stopped = false;
    if (service) {
      SERVICE_STATUS status{};
      ControlService(service, SERVICE_CONTROL_STOP, &status);
      stopped = Eventually(
          [&] {
            SERVICE_STATUS s{};
            return QueryServiceStatus(service, &s) && s.dwCurrentState == SERVICE_STOPPED;
          },
          bound);
      CloseServiceHandle(service);
    }
    if (manager) CloseServiceHandle(manager);
    return stopped;
  }

  fs::path outside_;
};

TEST_P(LogPathLinks, NothingOutsideChangesAndTheServiceStaysResponsive) {
  const Placement& p = GetParam();
  sim::SimProcess module;
  const auto before = Snapshot(outside_);
  ASSERT_EQ(RunProgram((install_ / "PalvenorService").string(), {"install"}).code, 0);
  ASSERT_TRUE(Eventually([&] { return Logs().find("StartMonitorThread all create OK") != std::string::npos; }));

  TurnEverySwitchOn();
  if (p.beforeStart) Place(p, {});
  Request(L"1");
  ASSERT_TRUE(Eventually([&] { return Count(Logs(), "VyxTraceStart --") == 1; }, std::chrono::seconds(60))) << Logs();
  EXPECT_EQ(Value(L"Modembroadbandlog", L"LogStartFinish"), L"1");
  EXPECT_EQ(Count(Logs(), "VyxTraceStart -- with status: OK"), p.startSucceeds ? 1u : 0u) << Logs();
  if (!p.beforeStart) {
    const auto folders = StoreFolders(TraceBase());
    ASSERT_EQ(folders.size(), 1u);
    Place(p, folders[0]);
  }
  EXPECT_TRUE(TakesARequestWithinASecond());

  if (p.startSucceeds) {
    Request(L"0");
    EXPECT_TRUE(
        Eventually([&] { return Count(Logs(), "VyxTraceStop -- with status: OK") == 1; }, std::chrono::seconds(60)))
        << Logs();
    EXPECT_TRUE(TakesARequestWithinASecond());
  }
  EXPECT_TRUE(ServiceStopsWithin(std::chrono::seconds(30)));
  EXPECT_NE(Logs().find("(a part of it is a symbolic link)"), std::string::npos) << Logs();
  EXPECT_EQ(Snapshot(outside_), before);
}

INSTANTIATE_TEST_SUITE_P(Placements, LogPathLinks, ::testing::ValuesIn(kPlacements),
                         [](const ::testing::TestParamInfo<Placement>& info) { return std::string(info.param.name); });

}  // namespace
