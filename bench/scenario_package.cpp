// The time from a fault of the simulated module to the confirmed scenario's
// package on disk: the installed service runs host logging against
// kt590-sim in a fresh host root (every trace switch 0, the no-service
// scenario at 1 s), with a seeded 4 MB set of trace-like files in the store
// folder. Each round orders "mbim register 1" and takes the time from the
// order's answer until DETECTED_NO_SERVICE_*.zip takes its final name in the
// store folder (watched through inotify), then orders "mbim register 3".
// Beside the rounds, the same files are packed with plain 7zz.
//
// Last line: scenario_package delay_ms=1000 p50_ms=N p99_ms=N
//            overhead_p50_ms=N plain_7z_ms=N
#include <poll.h>
#include <sys/inotify.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/service/core/service_install.h"
#include "bench_support.h"
#include "sim/sim_process.h"
#include "win32/ini.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRounds = 20;
constexpr long long kDelayMs = 1000;
constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";

void Set(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
  WritePrivateProfileStringW(section, key, value, kConfig);
}

// Seeded trace-like files whose names match the save's stems: text records
// with random fields, as a trace session writes them.
void LayTraceFiles(const fs::path& folder) {
  const char* const names[] = {"xhci_1.etl", "u_1.etl", "ihvril_1.etl", "gnss_1.etl",
                               "driver_1.etl", "net_1.etl", "Wwan_1.etl", "w_1.etl"};
  std::mt19937 random(590);
  for (const char* name : names) {
    std::ofstream out(folder / name, std::ios::binary);
    std::string block;
    while (block.size() < 512 * 1024) {
      char record[96];
      std::snprintf(record, sizeof record, "EVT %08x provider=%04x level=%u data=%016llx\n",
                    static_cast<unsigned>(random()), static_cast<unsigned>(random() & 0xFFFF),
                    static_cast<unsigned>(random() % 6), static_cast<unsigned long long>(random()) << 20 | random());
      block += record;
    }
    out << block;
  }
}

// Waits for `pattern` to take its name in the watched folder; ms, or -1.
long long WaitForPackage(int fd, const std::regex& pattern, Clock::time_point from) {
  const auto end = from + 60s;
  alignas(inotify_event) char buf[8192];
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->len > 0 && std::regex_match(e->name, pattern))
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
  return -1;
}

long long PlainPack(const fs::path& files, const fs::path& work) {
  std::vector<long long> runs;
  for (int i = 0; i < 5; ++i) {
    const fs::path archive = work / ("plain" + std::to_string(i) + ".zip");
    const auto begin = Clock::now();
    service_test::RunProgram("/usr/bin/7zz", {"a", "-tzip", "-mx1", archive.string(), (files / "*").string()});
    runs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
  }
  return bench::Percentile(runs, 0.5);
}

}  // namespace

int main() {
  const fs::path root = bench::MakeHostRoot("scenario-package");
  const fs::path install = service_test::LayInstallFolder(root);
  for (const wchar_t* key : {L"UsbTrace", L"UsbVerboseTrc", L"WindowsEvents", L"ACPI", L"UdeRilTrace", L"HostBootTrace",
                             L"WdfTrace", L"GeolocationTrace", L"SAPLOGGING", L"ModemTrace", L"WmiTrace", L"NetshTrc",
                             L"NetWwanTrace"})
    Set(L"Modembroadbandlog", key, L"0");
  for (const wchar_t* key : {L"AutoDetectFeature", L"NoServiceScenario", L"NormalUseCase", L"NoServiceTimer"})
    Set(L"AutoDetection", key, L"1");
  Set(L"AutoDetection", L"MaxSaveFailurePackage", L"100");

  long long plain = -1;
  std::vector<long long> times;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess module(options);
    const auto logs = [&] { return service_test::ServiceLogs(install); };
    service_test::RunProgram((install / "PalvenorService").string(), {"install"});
    if (!service_test::Eventually([&] { return logs().find("StartMonitorThread all create OK") != std::string::npos; },
                                  30s)) {
      std::fprintf(stderr, "the service did not start\n");
      return 1;
    }
    service_test::Eventually([&] {
      wchar_t v[64] = {};
      GetPrivateProfileStringW(L"Systeminfo", L"MODEMVERSION", L"", v, 64, kConfig);
      return v[0] != 0;
    }, 30s);
    Set(L"Modembroadbandlog", L"LogStartFinish", L"0");
    Set(L"Modembroadbandlog", L"isServiceLogging", L"1");
    Set(L"ServiceParameter", L"PleaseRead", L"1");
    if (!service_test::Eventually([&] { return logs().find("VyxTraceStart -- with status: OK") != std::string::npos; },
                                  60s)) {
      std::fprintf(stderr, "host logging did not start\n");
      service_test::StopAndDeleteService();
      return 1;
    }
    fs::path store;
    for (auto& e : fs::directory_iterator(root / "C" / "Telephonylogs" / "trace_folder")) store = e.path();
    LayTraceFiles(store);
    const fs::path plainFiles = root / "plain_files";
    fs::create_directories(plainFiles);
    LayTraceFiles(plainFiles);
    plain = PlainPack(plainFiles, root);

    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(fd, store.c_str(), IN_MOVED_TO | IN_CREATE);
    const std::regex pattern(R"(DETECTED_NO_SERVICE_\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d\.zip)");
    for (int round = 0; round < kRounds; ++round) {
      if (module.Order("mbim register 1") != "ok") break;
      const long long ms = WaitForPackage(fd, pattern, Clock::now());
      module.Order("mbim register 3");
      if (ms < 0) {
        std::fprintf(stderr, "round %d: no package\n", round);
        break;
      }
      times.push_back(ms);
      // Each package is named by its second.
      std::this_thread::sleep_for(1100ms);
    }
    ::close(fd);
    service_test::StopAndDeleteService();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  const long long p50 = bench::Percentile(times, 0.5);
  const long long p99 = bench::Percentile(times, 0.99);
  std::printf("scenario_package delay_ms=%lld p50_ms=%lld p99_ms=%lld overhead_p50_ms=%lld plain_7z_ms=%lld\n", kDelayMs,
              p50, p99, p50 < 0 ? -1 : p50 - kDelayMs, plain);
  return static_cast<int>(times.size()) == kRounds ? 0 : 1;
}
