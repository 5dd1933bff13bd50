// A workbook package held in memory: every part's bytes in archive order,
// read whole from a file and written as a new archive. Sheets edited through
// XlsxSheet replace their part's bytes on save; every other part is written
// back byte for byte.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace office {

class XlsxSheet;

class XlsxPackage {
 public:
  // Bounds of what a package may hold: a template is a few kilobytes.
  static constexpr std::size_t kMaxParts = 512;
  static constexpr std::size_t kMaxPartBytes = 16u << 20;
  static constexpr std::size_t kMaxTotalBytes = 64u << 20;

  // Reads the archive at the native path; false with `error` telling why.
  bool Load(const std::string& path, std::string& error);
  // Writes the package to a new file beside the path and renames it over the
  // path; false (nothing left behind, an old file untouched) on any failure.
  bool Save(const std::string& path, std::string& error);

  // The worksheets in workbook order, as (name, part name).
  const std::vector<std::pair<std::string, std::string>>& Sheets() const { return sheets_; }
  // The sheet of that part, parsed on first use; null when it cannot be.
  std::shared_ptr<XlsxSheet> Sheet(const std::string& part, std::string& error);

  const std::string* Part(const std::string& name) const;

 private:
  bool ReadSheetList(std::string& error);

  std::vector<std::pair<std::string, std::string>> parts_;  // name, bytes
  std::vector<std::pair<std::string, std::string>> sheets_;
  std::map<std::string, std::shared_ptr<XlsxSheet>> opened_;
};

// Cell references: column 1 is "A"; the sheet holds rows 1 to kMaxRow and
// columns 1 to kMaxColumn.
inline constexpr int kMaxRow = 1048576;
inline constexpr int kMaxColumn = 16384;
std::string CellReference(int row, int column);
// "C4" into row 4, column 3; false for anything else or outside the sheet.
bool ParseCellReference(const std::string& text, int& row, int& column);

// XML 1.0 cannot carry most control characters: they, and an underscore
// that would start such an escape, are written as _xHHHH_.
std::string EscapeCellText(const std::string& utf8);
std::string UnescapeCellText(const std::string& text);

}  // namespace office
