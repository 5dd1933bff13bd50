// Time of reading the simulated module's default LTE APT profile (every
// round) and of writing the same records back, through the META library and
// the META port, 20 runs each. Prints one line with the medians:
//   apt_transfer upload_ms=N download_ms=N rounds=N blocks=N
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench_support.h"
#include "module_info/meta_rf/MetaRfLog.h"
#include "module_info/meta_rf/MultiRatAptProfile.h"
#include "orvessa/ModuleTransports.h"
#include "sim/sim_process.h"
#include "win32/display.h"
#include "win32/host.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 20;

// Cuts off fractions: 12.9 ms counts as 12.
long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

}  // namespace

int main() {
  win32::display::UseHeadless();
  const std::string root = bench::MakeHostRoot("apt-transfer");
  const std::filesystem::path folder = std::filesystem::path(root) / "C" / "Orvessa";
  std::filesystem::create_directories(folder);
  // The library is linked under its own file name into the folder that the next line names as the
  // program folder.
  std::filesystem::create_symlink(METACORE_LIBRARY, folder / std::filesystem::path(METACORE_LIBRARY).filename());
  ::setenv(win32::host::kProgramDirVariable, folder.c_str(), 1);
  sim::SimProcess::Options options;
  options.hostRoot = root;
  options.executable = KT590_SIM_PATH;
  sim::SimProcess module(options);
  if (!SwitchToMeTaMode(module.port("META").comNumber)) {
    std::fprintf(stderr, "apt_transfer: META mode could not be entered\n");
    return 1;
  }
  // Each round announces its blocks in one log line.
  std::mutex lock;
  int rounds = 0, blocks = 0;
  // Runs for each log line and counts only those with "start upload", so rounds logged without
  // that text add nothing. The counters are shared with the loop below, hence the lock.
  SetMetaRfLogSink([&](const std::string& line) {
    int n = 0;
    if (line.find("start upload") == std::string::npos) return;
    // The block count is accepted in two wordings. sscanf matches from the start of the line, and
    // a space in the format matches any run of blanks, even none.
    if (std::sscanf(line.c_str(), "total blk num:  %d", &n) == 1 ||
        std::sscanf(line.c_str(), "-----> total blk num: %d", &n) == 1) {
      std::lock_guard<std::mutex> guard(lock);
      ++rounds;
      blocks += n;
    }
  });
  std::vector<long long> up, down;
  int runRounds = 0, runBlocks = 0;
  // One object serves all runs, so each download writes back the records that the upload just
  // before it read.
  CMultiRatAptProfileV7 lte(0);
  for (int i = 0; i < kRuns; ++i) {
    {
      std::lock_guard<std::mutex> guard(lock);
      // Reset for each run, so the counts printed at the end are those of the last run and not the
      // sum of all 20.
      rounds = blocks = 0;
    }
    auto t0 = Clock::now();
    if (lte.UploadFromFlash() != kAptSuccess) {
      std::fprintf(stderr, "apt_transfer: upload failed\n");
      return 1;
    }
    auto t1 = Clock::now();
    if (lte.DownloadToFlash() != kAptSuccess) {
      std::fprintf(stderr, "apt_transfer: download failed\n");
      return 1;
    }
    auto t2 = Clock::now();
    up.push_back(Ms(t1 - t0));
    down.push_back(Ms(t2 - t1));
    std::lock_guard<std::mutex> guard(lock);
    runRounds = rounds;
    runBlocks = blocks;
  }
  // The sink holds references to the lock and counters of this function, so it is removed before
  // they go out of scope.
  SetMetaRfLogSink(nullptr);
  SwitchToNormalMode();
  // With 20 samples the median index is 0.5 * 19 + 0.5 = 10, the eleventh smallest time.
  std::printf("apt_transfer upload_ms=%lld download_ms=%lld rounds=%d blocks=%d\n", bench::Percentile(up, 0.5),
              bench::Percentile(down, 0.5), runRounds, runBlocks);
  return 0;
}
