// Time from a client setting [ServiceParameter] PleaseRead to 1 in config.ini
// (through the profile functions, as a control program does) until the
// service's request channel has reset it and reloaded the settings, over 200
// requests in a fresh host root. The channel waits its 200 ms settle time
// before it takes a request, so that the client can finish writing. Before
// that, the reload alone (UpdateAllConfigFile of the installed config.ini,
// one read and parse) is timed over the same count. Prints:
//   config_reload p50_ms=N p99_ms=N
//   request_channel p50_ms=N p99_ms=N
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "service/RequestChannel.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "service/WorkSequence.h"
#include "win32/host.h"
#include "win32/ini.h"

namespace {

constexpr int kRequests = 200;
using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())));
  return v[i];
}

}  // namespace

int main() {
  const std::filesystem::path root = bench::MakeHostRoot("request-channel");
  g_debugLevel = 0;
  const std::string config = win32::host::ToNative(ConfigIniPath());
  std::filesystem::create_directories(std::filesystem::path(config).parent_path());
  std::filesystem::copy_file(CONFIG_TEMPLATE, config);
  std::filesystem::copy_file(config, win32::host::ToNative(ConfigBackupPath()));
  std::vector<double> reloads;
  for (int i = 0; i < kRequests; ++i) {
    const auto start = Clock::now();
    UpdateAllConfigFile();
    reloads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::printf("config_reload p50_ms=%.3f p99_ms=%.3f\n", Percentile(reloads, 0.5), Percentile(reloads, 0.99));
  g_bServiceRunning = true;
  StartMonitorThread();

  const std::wstring file = ConfigIniPath();
  std::vector<double> ms;
  for (int i = 1; i <= kRequests; ++i) {
    const std::wstring value = std::to_wstring(1000 + i);
    WritePrivateProfileStringW(L"Modembroadbandlog", L"EtlSize", value.c_str(), file.c_str());
    const auto start = Clock::now();
    WritePrivateProfileStringW(L"ServiceParameter", L"PleaseRead", L"1", file.c_str());
    const auto bound = start + std::chrono::seconds(5);
    while ((g_settings.EtlSize != 1000 + i || ReadPleaseRead(file.c_str()) != 0) && Clock::now() < bound)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  StopMonitorThreads(10000);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  std::printf("request_channel p50_ms=%.1f p99_ms=%.1f\n", Percentile(ms, 0.5), Percentile(ms, 0.99));
  return 0;
}
