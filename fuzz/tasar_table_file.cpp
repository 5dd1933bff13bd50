// The TA-SAR table file's readers, fed any bytes as the file's text: the
// commands are read only from a file whose rows read, every row given passes
// the row validation, and every command given is a well-formed
// "AT+GTTASCFG=" command with no line end or other command in it.
#include <string>

#include "FuzzInput.h"
#include "module_info/TaSarTableFile.h"

namespace {

bool WellFormed(const CStringA& command) {
  const std::string& c = command.str();
  if (c.rfind("AT+GTTASCFG=", 0) != 0) return false;
  for (const char ch : c.substr(12))
    if (!(ch == ',' || ch == '"' || ch == '-' || ch == 'x' || (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f')))
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<SarTableRow> rows;
  const bool rowsOk = SarTableFile::ReadRowsFromText(text, rows, TaSarTableFile::Binding());
  std::vector<CStringA> commands;
  CStringA error;
  const bool commandsOk = TaSarTableFile::CheckedCommands(
      SarTableFile::ReadCommandsFromText(text, commands, error, TaSarTableFile::Binding()), commands, error);
  FUZZ_CHECK(rowsOk || !commandsOk);
  FUZZ_CHECK(rows.size() <= static_cast<std::size_t>(SarTableFile::kMaxRows));
  FUZZ_CHECK(commandsOk || !error.IsEmpty());
  for (const SarTableRow& row : rows) FUZZ_CHECK(TaSarTableFile::ValidateRow(row));
  for (const CStringA& command : commands) FUZZ_CHECK(WellFormed(command));
  return 0;
}
