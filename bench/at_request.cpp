// How long a control program waits for one AT answer through the installed
// service: a fresh host root, kt590-sim, the service installed there and the
// AT debug port switched on. 200 requests of "AT+CGMR" alternate the AT
// debug port (AtPortNum 1) and MBIM (AtPortNum 0); each is timed from
// PleaseRead = 1 until AtCommandConfirmed reads 0 again with the answer in
// log.txt. Then 100 requests with no request key are timed until PleaseRead
// reads 0: the request channel alone. The client watches config.ini through
// inotify, as a control program would, not by polling. Prints:
//   at_request usb_p50_ms=N mbim_p50_ms=N channel_p50_ms=N p99_ms=N
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "service_install.h"
#include "sim/sim_process.h"
#include "win32/ini.h"

namespace {

constexpr int kAtRequests = 200;
constexpr int kChannelRequests = 100;
constexpr const wchar_t* kConfig = L"C:\\Program Files\\Arven\\Palvenor\\Config\\config.ini";
using Clock = std::chrono::steady_clock;

std::wstring Value(const wchar_t* section, const wchar_t* key) {
  wchar_t buf[512] = {};
  GetPrivateProfileStringW(section, key, L"", buf, 512, kConfig);
  return buf;
}

void Set(const wchar_t* section, const wchar_t* key, const std::wstring& value) {
  WritePrivateProfileStringW(section, key, value.c_str(), kConfig);
}

// Changes of the files in the watched folders.
class FolderWatch {
 public:
  explicit FolderWatch(const std::vector<std::filesystem::path>& folders) : fd_(::inotify_init1(IN_CLOEXEC)) {
    for (const auto& f : folders) ::inotify_add_watch(fd_, f.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  }
  ~FolderWatch() { ::close(fd_); }
  // Waits for `done`, looking again at each change; false after `bound`.
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    const auto end = Clock::now() + bound;
    while (!done()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100))) > 0) {
        char events[4096];
        (void)!::read(fd_, events, sizeof events);
      }
    }
    return true;
  }

 private:
  int fd_;
};

long long Us(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }

double P(const std::vector<long long>& us, double p) { return static_cast<double>(bench::Percentile(us, p)) / 1000.0; }

}  // namespace

int main() {
  namespace fs = std::filesystem;
  const std::string root = bench::MakeHostRoot("at-request");
  const fs::path install = service_test::LayInstallFolder(root);
  bool ok = false;
  std::vector<long long> usb, mbim, all, channel;
  {
    sim::SimProcess::Options options;
    options.executable = KT590_SIM_PATH;
    options.hostRoot = root;
    sim::SimProcess simulator(options);
    FolderWatch watch({install / "Config", install});
    const auto logged = [&](const char* text) {
      return service_test::ServiceLogs(install).find(text) != std::string::npos;
    };
    if (service_test::RunProgram((install / "PalvenorService").string(), {"install"}).code == 0 &&
        watch.Until([&] { return logged("VyxWorkStart -- with status: OK"); }, std::chrono::seconds(30))) {
      Set(L"DebugPortControl", L"SwitchType", L"0");
      Set(L"DebugPortControl", L"SwitchPortNumber", L"1");
      Set(L"DebugPortControl", L"PortSwitchResult", L"0");
      Set(L"DebugPortControl", L"PortSwitch", L"1");
      Set(L"ServiceParameter", L"PleaseRead", L"1");
      ok = watch.Until([] { return Value(L"DebugPortControl", L"PortSwitchResult") == L"2"; }, std::chrono::seconds(10)) &&
           watch.Until([] { return (std::stoi(L"0" + Value(L"DebugPortControl", L"PortStatus")) & 1) == 1; },
                       std::chrono::seconds(10));
    }
    const fs::path answerFile = install / "log.txt";
    for (int i = 0; ok && i < kAtRequests; ++i) {
      const bool overUsb = i % 2 == 0;
      { std::ofstream(answerFile, std::ios::trunc); }
      Set(L"Sendatcommand", L"AtPortNum", overUsb ? L"1" : L"0");
      Set(L"Sendatcommand", L"AtCommand", L"AT+CGMR");
      Set(L"Sendatcommand", L"AtCommandConfirmed", L"1");
      const auto start = Clock::now();
      Set(L"ServiceParameter", L"PleaseRead", L"1");
      ok = watch.Until(
          [&] {
            return Value(L"Sendatcommand", L"AtCommandConfirmed") == L"0" &&
                   service_test::ReadText(answerFile).find("OK") != std::string::npos;
          },
          std::chrono::seconds(15));
      const long long took = Us(Clock::now() - start);
      (overUsb ? usb : mbim).push_back(took);
      all.push_back(took);
    }
    for (int i = 0; ok && i < kChannelRequests; ++i) {
      const auto start = Clock::now();
      Set(L"ServiceParameter", L"PleaseRead", L"1");
      ok = watch.Until([] { return Value(L"ServiceParameter", L"PleaseRead") == L"0"; }, std::chrono::seconds(10));
      channel.push_back(Us(Clock::now() - start));
    }
    service_test::StopAndDeleteService();
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  if (!ok) {
    std::printf("at_request failed\n");
    return 1;
  }
  std::printf("at_request usb_p50_ms=%.1f mbim_p50_ms=%.1f channel_p50_ms=%.1f p99_ms=%.1f\n", P(usb, 0.5),
              P(mbim, 0.5), P(channel, 0.5), P(all, 0.99));
  return 0;
}
