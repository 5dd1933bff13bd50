// Packs a 200 MB folder of realistic logs as a scenario package is packed
// (LogFiles::CompressFolderFiles type 1: the 7-Zip wrapper, then the rename
// and the deletion through the command interpreter), interleaved with plain
// 7zz runs on the same folder; prints the medians of five runs each. Each
// timed run gets a fresh copy of the folder, laid as links to the master's
// files: laying it writes no data, so no timed run waits for the disk to
// take in 200 MB just copied (deleting freshly written files waits for their
// write-back, which made the pack's deletion cost anything from 20 ms to a
// second on a loaded disk). The deletion still removes every entry of the
// tree through the interpreter. The two kinds take turns at going first, so
// that a drift of the machine's load weighs on both alike, and both tools'
// output goes to the same place (nowhere).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "logs/LogFiles.h"
#include "service/InstallDir.h"
#include "service/ServiceLog.h"
#include "win32/host.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kTotalBytes = 200ull << 20;
constexpr int kRuns = 5;

const char* const kGuids[] = {"{f10521c0-ffa9-4698-a49e-f00dadc2046e}", "{559A12EF-652B-4091-9DCF-10847B122342}",
                              "{7e2d35a6-a362-4c33-bb2e-67084d45264e}", "{DAB01D4D-2D48-477D-B1C3-DAAD0CE6F06B}",
                              "{8FBF685A-DCE5-44C2-B126-5E90176993A7}", "{544d4c9d-942c-46d5-bf50-df5cd9524a50}"};
const char* const kTexts[] = {"LogFiles::CompressFolderFiles: Compress <net-wwan-trace-all> consume : %ums",
                              "MonitorTraceThread: Start Trace button triggered...",
                              "QueryRegisterState: Register state -> On HOME provider, signal %u",
                              "NetshStart: Clean previous netsh command...",
                              "DeviceState changed: USB\\VID_2C7C&PID_%04X: ARRIVAL",
                              "   DATA connection state -> ACTIVATED ",
                              "wevtutil.exe epl system \"c:\\Telephonylogs\\Windows-System-Events.evtx\" -ow"};

void WriteText(const fs::path& file, std::uint64_t bytes, std::mt19937_64& rng) {
  std::ofstream out(file, std::ios::binary);
  std::string line;
  std::uint64_t written = 0;
  unsigned ms = 0;
  char buf[256];
  while (written < bytes) {
    ms += static_cast<unsigned>(rng() % 900);
    const char* text = kTexts[rng() % std::size(kTexts)];
    int n = std::snprintf(buf, sizeof buf, "2026-12-%u\t%02u:%02u:%02u.%03u\t", 1 + ms / 86400000 % 28,
                          ms / 3600000 % 24, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    n += std::snprintf(buf + n, sizeof buf - n, text, static_cast<unsigned>(rng() % 65536));
    buf[n++] = '\n';
    out.write(buf, n);
    written += static_cast<std::uint64_t>(n);
  }
}

void WriteEtl(const fs::path& file, std::uint64_t bytes, std::mt19937_64& rng) {
  std::ofstream out(file, std::ios::binary);
  std::vector<char> record;
  std::uint64_t written = 0, stamp = 133500000000000000ull;
  const std::string header = "ETLF session=" + file.stem().string() + " providers=" + kGuids[0] + "," + kGuids[1];
  out << header;
  written += header.size();
  while (written < bytes) {
    record.clear();
    const char* guid = kGuids[rng() % std::size(kGuids)];
    record.insert(record.end(), guid, guid + 38);
    stamp += rng() % 5000;
    for (int i = 0; i < 8; ++i) record.push_back(static_cast<char>(stamp >> (8 * i)));
    const std::size_t payload = 16 + rng() % 240;
    const std::uint64_t pattern = rng();
    for (std::size_t i = 0; i < payload; ++i)
      record.push_back(static_cast<char>(i % 4 == 0 ? rng() : pattern >> (8 * (i % 8))));
    out.write(record.data(), static_cast<std::streamsize>(record.size()));
    written += record.size();
  }
}

void BuildMaster(const fs::path& master) {
  std::mt19937_64 rng(590);
  const int files = 300;
  const std::uint64_t each = kTotalBytes / files;
  for (int i = 0; i < files; ++i) {
    const fs::path dir = master / ("part_" + std::to_string(i % 12)) / (i % 3 ? "etl" : "text");
    fs::create_directories(dir);
    const std::uint64_t size = each / 2 + rng() % each;
    if (i % 3)
      WriteEtl(dir / ("trace_" + std::to_string(i) + ".etl"), size, rng);
    else
      WriteText(dir / ("service_" + std::to_string(i) + ".txt"), size, rng);
  }
}

int Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  std::string tmpl = (fs::temp_directory_path() / "kt590-bench-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return 1;
  const fs::path root = tmpl;
  ::setenv(win32::host::kRootVariable, root.c_str(), 1);
  const fs::path c = root / "C";
  fs::create_directories(c / "Windows" / "System32");
  for (const auto& tool : fs::directory_iterator(KT590_TOOLS_DIR))
    fs::create_symlink(tool.path(), c / "Windows" / "System32" / tool.path().filename());
  fs::create_directories(c / "Palvenor");
  fs::copy_file(SEVEN_ZIP_WRAPPER, c / "Palvenor" / "7z.exe");
  std::wcscpy(g_installDir, L"C:\\Palvenor\\");
  g_debugLevel = 0;

  const fs::path master = c / "master" / "pkg";
  BuildMaster(master);
  const fs::path work = c / "logs" / "pkg";
  std::vector<double> packed, plain;
  // The previous run's folder is deleted and that deletion committed to the
  // disk before the copy is laid, so that it never lands in the next timed
  // run.
  auto freshCopy = [&] {
    fs::remove_all(c / "logs");
    if (const int dir = ::open(c.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    fs::create_directories(c / "logs");
    fs::copy(master, work, fs::copy_options::recursive | fs::copy_options::create_hard_links);
  };
  auto timed = [](auto&& body) {
    const auto begin = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  };
  auto packRun = [&] {
    freshCopy();
    bool ok = false;
    packed.push_back(
        timed([&] { ok = LogFiles::CompressFolderFiles(L"C:\\logs\\pkg", L"DETECTED_NO_SERVICE_bench", 600000, 1); }));
    return ok && !fs::exists(work) && fs::exists(c / "logs" / "DETECTED_NO_SERVICE_bench.zip");
  };
  auto plainRun = [&] {
    freshCopy();
    plain.push_back(
        timed([&] { Spawn({"7zz", "a", "-tzip", "-mx1", (c / "logs" / "plain.zip").string(), work.string()}); }));
  };
  // The tools' own output is not part of the measure.
  std::fflush(stdout);
  const int console = ::dup(1);
  const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(nothing, 1);
  ::close(nothing);
  bool ok = true;
  for (int run = 0; run < kRuns && ok; ++run) {
    if (run % 2 == 0) {
      ok = packRun();
      plainRun();
    } else {
      plainRun();
      ok = packRun();
    }
  }
  ::dup2(console, 1);
  ::close(console);
  if (!ok) {
    std::fprintf(stderr, "log_package: the pack failed\n");
    fs::remove_all(root);
    return 1;
  }
  fs::remove_all(root);
  const double a = Median(packed), b = Median(plain);
  std::printf("log_package ms=%.0f plain_7z_ms=%.0f ratio=%.2f\n", a, b, a / b);
  return 0;
}
