/*
 * Builds an XML document from list rows and writes it to disk through a temporary file beside the
 * target. The document is complete in memory before writing starts, and the target is replaced
 * only after the temporary file has been written and closed.
 */
#include "module_info/bodysar/WriteTableFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "module_info/WideToAnsiString.h"
#include "win32/host.h"

namespace {

// The row texts go into element content: the three characters that would
// change the document are escaped, every other text keeps its bytes.
std::string Escaped(const CStringW& text) {
  std::string out;
  for (char c : WideToAnsiString(text)) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

}  // namespace

std::string WriteTableXmlBytes(const std::vector<QV_ListRow>& rows) {
  std::string bytes = "<?xml version='1.0' encoding='utf-8'?>\r\n<BODYSAR SID=\"_Default\">\r\n    <BodysarData>\r\n";
  int seq = 0;
  for (const QV_ListRow& row : rows) {
    bytes += "        <data seq_no=" + std::to_string(++seq) + ">\r\n";
    bytes += "            <tech>" + Escaped(row.first) + "</tech>\r\n";
    bytes += "            <power>" + Escaped(row.second) + "</power>\r\n";
    bytes += "            <band>" + Escaped(row.third) + "</band>\r\n";
    bytes += "        </data>\r\n";
  }
  bytes += "    </BodysarData>\r\n</BODYSAR>\r\n";
  return bytes;
}

bool WriteTableXmlFile(const CStringW& path, const std::vector<QV_ListRow>& rows, CStringW& error) {
  // With no rows nothing is written and the error text is left alone, so false does not imply a
  // new message.
  if (rows.empty()) return false;
  const std::filesystem::path target = win32::host::ToNative(std::wstring_view(path.GetString()));
  std::filesystem::path temp = target;
  temp += ".part";
  std::error_code ec;
  // A leftover temporary file has to go first, because the x mode makes fopen fail when the file
  // exists.
  std::filesystem::remove(temp, ec);
  std::FILE* file = std::fopen(temp.c_str(), "wbx");
  if (!file) {
    error = L"open file " + path + L" failed";
    return false;
  }
  const std::string bytes = WriteTableXmlBytes(rows);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show up only here; its result counts as
  // much as that of fwrite.
  const bool closed = std::fclose(file) == 0;
  if (written && closed) std::filesystem::rename(temp, target, ec);
  if (!written || !closed || ec) {
    std::filesystem::remove(temp, ec);
    error = L"open file " + path + L" failed";
    return false;
  }
  return true;
}
