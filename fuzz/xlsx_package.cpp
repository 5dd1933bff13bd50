// The workbook package reader, fed files of any bytes: a package either
// loads with at least one sheet or is refused; a loaded one takes a cell
// into its first sheet, reads it back and saves.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "xlsx_package.h"
#include "xlsx_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string base = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/xlsx_package_" + std::to_string(getpid());
  }();
  const std::string in = base + ".xlsx", out = base + ".out.xlsx";
  std::FILE* file = std::fopen(in.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  office::XlsxPackage package;
  std::string error;
  if (!package.Load(in, error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(package.Sheets().empty());
    return 0;
  }
  FUZZ_CHECK(!package.Sheets().empty());
  if (auto sheet = package.Sheet(package.Sheets()[0].second, error)) {
    sheet->SetText(4, 3, " a&b\x01 ");
    FUZZ_CHECK(sheet->Text(4, 3) == " a&b\x01 ");
    package.Save(out, error);
    std::remove(out.c_str());
  }
  return 0;
}
