// The SAR table XML file readers, fed files of any bytes: both readers end
// with a verdict, rows that come back pass the row check, and the commands
// are one per row.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "module_info/sar/SarTableXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/sar_table_file_" + std::to_string(getpid()) + ".xml";
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  const CStringW widePath(path.c_str());
  std::vector<SarTableRow> rows;
  LoadSarTableRows(widePath, rows);
  for (const SarTableRow& row : rows) FUZZ_CHECK(row.Validate());
  std::vector<std::string> commands;
  CStringW error;
  const bool ok = LoadSarTableCommands(widePath, commands, error);
  FUZZ_CHECK(ok == error.IsEmpty());
  if (ok) FUZZ_CHECK(commands.size() == rows.size());
  return 0;
}
