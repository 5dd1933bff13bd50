// A day of the thermal monitor's recording: one row every 5 s, written
// through the recording file exactly as the page's row writer writes them,
// with a flush per row, into a fresh folder. The UI thread writes these rows,
// so the aim is a p99 under 1 ms and the whole day under 1 s.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <vector>

#include "bench_support.h"
#include "module_info/CErrorLogFile.h"
#include "module_info/moduleInfoThermal2.h"
#include "win32/host.h"

int main() {
  using Clock = std::chrono::steady_clock;
  const std::string root = bench::MakeHostRoot("csv-append");
  const std::filesystem::path program = std::filesystem::path(root) / "C" / "Orvessa";
  std::filesystem::create_directories(program / "Thermal");
  ::setenv(win32::host::kProgramDirVariable, program.c_str(), 1);

  constexpr int kRows = 24 * 3600 / 5;
  CErrorLogFile& file = ThermalRecordFile;
  file.SetFileName(L"log.csv");
  if (!file.Open(L"Thermal")) {
    std::fprintf(stderr, "csv_append: cannot open the file\n");
    return 1;
  }
  file.Stream() << std::fixed << std::setprecision(2) << std::showpoint;
  file.RefillBudget();
  moduleInfoThermal2& page = *moduleInfoThermal2::GetInstance();
  std::vector<long long> us;
  us.reserve(kRows);
  SYSTEMTIME t{2024, 1, 2, 2, 0, 0, 0, 0};
  const auto dayStart = Clock::now();
  for (int i = 0; i < kRows; ++i) {
    const int seconds = i * 5;
    t.wHour = static_cast<WORD>(seconds / 3600);
    t.wMinute = static_cast<WORD>(seconds / 60 % 60);
    t.wSecond = static_cast<WORD>(seconds % 60);
    const auto start = Clock::now();
    page.WriteRecordRow(t);
    us.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
  }
  const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - dayStart).count();
  const std::filesystem::path written = win32::host::ToNative(std::wstring_view(file.CurrentPath().str()));
  file.Close();
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(written, ec);
  std::filesystem::remove_all(root, ec);
  std::printf("csv_append rows=%d p50_us=%lld p99_us=%lld total_ms=%.0f bytes=%llu\n", kRows,
              bench::Percentile(us, 0.5), bench::Percentile(us, 0.99), totalMs,
              static_cast<unsigned long long>(bytes));
  return 0;
}
