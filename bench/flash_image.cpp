// One flash of a 100 MB FW image into the simulated module, through the
// flash service and the download tool, beside plain references in the same
// run: the service's start (mostly its copy of the image into the work
// folder) against a plain copy of the file, and the tool's transfer (from
// its first data frame to the module's verification, read from its log)
// against the same bytes written through a pty and read on the other side.
// Three runs of each, interleaved; the medians. Prints one line:
//   flash_image start_ms=N copy_ms=N transfer_ms=N raw_ms=N ratio=R
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "flash/SamplePackage.h"
#include "fwswitch/CFwSwitchServiceFunction.h"
#include "sim/sim_process.h"
#include "win32/host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;
constexpr std::uint64_t kImageBytes = 100ull << 20;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Milliseconds of the day of a tool log line's "YYYY-MM-DD HH:MM:SS.mmm"
// stamp; -1 when the line has none.
long long StampMs(const std::string& line) {
  int h = 0, m = 0, s = 0, ms = 0;
  if (line.size() < 23 || std::sscanf(line.c_str() + 11, "%2d:%2d:%2d.%3d", &h, &m, &s, &ms) != 4) return -1;
  return ((h * 60LL + m) * 60 + s) * 1000 + ms;
}

// The time between the tool's "sending images" and "images verified" lines
// of its last flash; -1 when they are missing.
long long TransferMs(const fs::path& log) {
  std::ifstream in(log);
  long long start = -1, end = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" sending images") != std::string::npos) start = StampMs(line), end = -1;
    if (line.find(" images verified") != std::string::npos) end = StampMs(line);
  }
  if (start < 0 || end < 0) return -1;
  return end >= start ? end - start : end + 86400000 - start;  // over midnight
}

// The bytes written through a fresh pty with plain write, read on the other
// side by a thread of its own.
long long RawPtyMs() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) return -1;
  termios t{};
  ::tcgetattr(slave, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave, TCSANOW, &t);
  const auto start = Clock::now();
  std::thread reader([master] {
    std::vector<char> buffer(1 << 16);
    std::uint64_t got = 0;
    while (got < kImageBytes) {
      const ssize_t n = ::read(master, buffer.data(), buffer.size());
      if (n <= 0) break;
      got += static_cast<std::uint64_t>(n);
    }
  });
  std::vector<char> chunk(16384, 'x');
  std::uint64_t sent = 0;
  while (sent < kImageBytes) {
    const ssize_t n = ::write(slave, chunk.data(), chunk.size());
    if (n <= 0) break;
    sent += static_cast<std::uint64_t>(n);
  }
  reader.join();
  const long long ms = MsSince(start);
  ::close(slave);
  ::close(master);
  return ms;
}

}  // namespace

int main() {
  const fs::path root = bench::MakeHostRoot("flash-image");
  const fs::path program = root / "C" / "Orvessa";
  fs::create_directories(program);
  ::setenv(win32::host::kProgramDirVariable, program.c_str(), 1);
  for (const char* name : {"Tarnwick.exe", "Ebrolan.dll", "Quillarde.dll", "EbrolanConfig.ini"})
    fs::copy_file(fs::path(FLASH_TOOL_DIR) / name, program / name);

  flash::PackageCarrier big;
  big.id = 20001;
  big.fwFile = "big.fwx";
  big.fwVersion = "89590.1000.09.00.99.00";
  big.fwSize = kImageBytes;
  if (!flash::WritePackage((root / "D" / "large").string(), {big})) {
    std::fprintf(stderr, "flash_image: cannot write the image\n");
    return 1;
  }

  int rc = 0;
  {
    sim::SimProcess::Options options;
    options.hostRoot = root;
    options.executable = KT590_SIM_PATH;
    options.args = {"--no-at-service"};
    sim::SimProcess module(options);

    std::vector<long long> start, copy, transfer, raw;
    CFwSwitchServiceFunction service;
    for (int run = 0; run < kRuns && rc == 0; ++run) {
      auto t = Clock::now();
      fs::copy_file(root / "D" / "large" / "big.fwx", root / "D" / "copy.fwx", fs::copy_options::overwrite_existing);
      copy.push_back(MsSince(t));

      FwSwitchRequest request;
      request.Status = 1;
      request.modeIndex = 103;
      request.modeFile = L"D:\\large\\big.fwx";
      CStringW error;
      t = Clock::now();
      if (!service.StartFwSwitch(1, request, error)) {
        std::fprintf(stderr, "flash_image: the start was refused: %ls\n", error.GetString());
        rc = 1;
        break;
      }
      start.push_back(MsSince(t));
      while (!service.WorkerEnded()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (service.LastResult() != 0) {
        std::fprintf(stderr, "flash_image: the tool ended with %ld\n", service.LastResult());
        rc = 1;
        break;
      }
      transfer.push_back(TransferMs(root / "C" / "Windows" / "Firmware" / "FwTool" / "Tarnwick.log"));
      raw.push_back(RawPtyMs());
    }
    if (rc == 0) {
      const long long s = bench::Percentile(start, 0.5), c = bench::Percentile(copy, 0.5);
      const long long x = bench::Percentile(transfer, 0.5), r = bench::Percentile(raw, 0.5);
      std::printf("flash_image start_ms=%lld copy_ms=%lld transfer_ms=%lld raw_ms=%lld ratio=%.2f\n", s, c, x, r,
                  r > 0 ? static_cast<double>(x) / static_cast<double>(r) : 0.0);
    }
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return rc;
}
