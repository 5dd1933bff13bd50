/*
 * Turns a SAR table in XML into checked rows or ready AT commands. The text first passes a UTF-8
 * and a nesting check, is then parsed, and its "Data" elements are walked in order. Each element
 * is read into one reused row, which the binding's validateRow must accept before the row is kept
 * or handed to rowToCommand. The binding also names the element that holds the data, so the reader
 * is not tied to one kind of table. Reading stops at the first bad row or once the row limit is
 * passed.
 */
#include "module_info/sar/SarTableFile.h"

#include <tinyxml.h>

#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarFileText.h"
#include "win32/host.h"

namespace {

constexpr const char* kFormatError = "Error: XML Format Error!";

// Whether the text is whole UTF-8 without NULs: the parser takes a lead
// byte's length on trust and would read past a sequence cut short.
bool ValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t n = 0;
    if (c == 0) return false;
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF4) n = 4;
    else return false;
    // A text ending in the bytes E2 82 is refused here: E2 announces three bytes, and i + 3 lies
    // beyond the end. Testing this first also keeps the loop below inside the string.
    if (i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The data element's first "Data", or null; false when the text is no
// document.
bool FirstData(TiXmlDocument& doc, const std::string& text, const SarTableBinding& binding,
               const TiXmlElement*& first) {
  first = nullptr;
  // Both checks have to run before Parse. TinyXML descends into nested elements recursively, so
  // very deep nesting would use up the stack.
  if (!ValidUtf8(text) || !SarTableFile::NestingWithinBound(text)) return false;
  doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) return false;
  const TiXmlElement* root = doc.FirstChildElement();
  const TiXmlElement* table = root ? root->FirstChildElement(binding.dataElement) : nullptr;
  // A document without a root, the data element or a "Data" still returns true, with a null
  // pointer. ReadDataRow refuses null, so an empty table ends as a failure and not as an empty
  // list.
  first = table ? table->FirstChildElement("Data") : nullptr;
  return true;
}

bool LoadText(const CStringA& fileName, std::string& text) {
  return sar_file::ReadRegularFile(win32::host::ToNative(std::string_view(fileName.str())), text);
}

bool Required(const TiXmlElement* e, const char* name, std::string& field) {
  const char* v = e->Attribute(name);
  if (!v) return false;
  field = v;
  return true;
}

void Optional(const TiXmlElement* e, const char* name, std::string& field) {
  // An absent attribute leaves the field as it was, which is the NA marker once ReadDataRow has
  // reset the row.
  if (const char* v = e->Attribute(name)) field = v;
}

bool ReadBand(const TiXmlElement* band, SarTableRow& row, int nameField, int staField, int valueField, int antField) {
  if (!Required(band, "name", row.At(nameField)) || !Required(band, "value", row.At(valueField)) ||
      !Required(band, "Sta", row.At(staField)))
    return false;
  static const char* const kAnt[] = {"ANT_0", "ANT_1", "ANT_2", "ANT_3"};
  // Relies on the four antenna field numbers following each other in the order SarTableRow::At
  // uses.
  for (int i = 0; i < 4; ++i) Optional(band, kAnt[i], row.At(antField + i));
  return true;
}

CStringA RowError(const char* format, const SarTableRow& row) {
  CStringA text;
  // The format must hold five %s: the RAT, then name and value of each band.
  text.Format(format, row.rat.c_str(), row.band1Name.c_str(), row.band1Value.c_str(), row.band2Name.c_str(),
              row.band2Value.c_str());
  return text;
}

bool CheckBand(const SarTextMap& table, const CStringA& band, const CStringA& mask) {
  const std::string* m = SarFind(table, band.str());
  return m && *m == mask.str();
}

}  // namespace

bool SarTableFile::NestingWithinBound(const std::string& text) {
  int depth = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skipPast = [&](const char* end) {
    const std::size_t at = text.find(end, i);
    // Without an end mark the scan jumps to the end of the text and the loop finishes.
    i = at == std::string::npos ? n : at + std::char_traits<char>::length(end);
  };
  while (i < n) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    // Comments and CDATA are tested before the general "<!" case because they may contain a '>'
    // that does not end them.
    if (text.compare(i, 4, "<!--") == 0) {
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skipPast("]]>");
    } else if (i + 1 < n && (text[i + 1] == '?' || text[i + 1] == '!')) {
      skipPast(">");
    } else if (i + 1 < n && text[i + 1] == '/') {
      --depth;
      skipPast(">");
    } else {
      // An element's start tag: to its '>', past quoted values.
      char quote = 0;
      char last = 0;
      ++i;
      for (; i < n; ++i) {
        const char c = text[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
          last = c;
        }
      }
      ++i;
      // A tag whose last unquoted, non-blank character is '/' closes itself and adds no depth:
      // "<a><b/></a>" goes to 1, stays at 1 and returns to 0.
      if (last != '/' && ++depth > kMaxDepth) return false;
    }
  }
  return true;
}

bool SarTableFile::ReadCommands(const CStringA& fileName, std::vector<CStringA>& commands, CStringA& error,
                                const SarTableBinding& binding) {
  std::string text;
  if (!LoadText(fileName, text)) {
    error = kFormatError;
    return false;
  }
  return ReadCommandsFromText(text, commands, error, binding);
}

bool SarTableFile::ReadCommandsFromText(const std::string& text, std::vector<CStringA>& commands, CStringA& error,
                                        const SarTableBinding& binding) {
  // The element pointers used below belong to doc and are valid only while it lives.
  TiXmlDocument doc;
  const TiXmlElement* data = nullptr;
  if (!FirstData(doc, text, binding, data)) {
    error = kFormatError;
    return false;
  }
  SarTableRow row;
  // The first row is tried before the caller's list is cleared, so a bad start leaves that list
  // untouched. The loop then reads the same row again; a failure further on leaves the commands of
  // the rows before it in the list.
  if (!ReadDataRow(row, data, binding)) {
    error = RowError("Error: RAT=%s\r\nBand1_Name=%s, Band1_value=%s\r\nBand2_Name=%s, Band2_value=%s", row);
    return false;
  }
  commands.clear();
  int count = 0;
  for (; data; data = data->NextSiblingElement("Data")) {
    if (++count > kMaxRows) {
      error = kFormatError;
      return false;
    }
    if (!ReadDataRow(row, data, binding)) {
      error = RowError("Error in: \r\nRAT=%s\r\nBand1_Name=%s, Band1_value=%s...\r\nBand2_Name=%s, Band2_value=%s...",
                       row);
      return false;
    }
    commands.push_back(binding.rowToCommand(row));
  }
  return true;
}

bool SarTableFile::ReadRows(const CStringA& fileName, std::vector<SarTableRow>& rows, const SarTableBinding& binding) {
  std::string text;
  return LoadText(fileName, text) && ReadRowsFromText(text, rows, binding);
}

bool SarTableFile::ReadRowsFromText(const std::string& text, std::vector<SarTableRow>& rows,
                                    const SarTableBinding& binding) {
  TiXmlDocument doc;
  const TiXmlElement* data = nullptr;
  if (!FirstData(doc, text, binding, data)) return false;
  SarTableRow row;
  if (!ReadDataRow(row, data, binding)) return false;
  rows.clear();
  int count = 0;
  for (; data; data = data->NextSiblingElement("Data")) {
    if (++count > kMaxRows || !ReadDataRow(row, data, binding)) return false;
    rows.push_back(row);
  }
  return true;
}

bool SarTableFile::ReadDataRow(SarTableRow& row, const TiXmlElement* data, const SarTableBinding& binding) {
  if (!data) return false;
  row.Reset();
  const char* rat = data->Attribute("RAT");
  if (!rat) return false;
  const std::string* name = SarFind(RAT_Value2NameMap(), rat);
  // An unknown code does not fail here; the row carries the NA marker and the binding's validator
  // decides.
  row.rat = name ? *name : kSarNA;
  const TiXmlElement* band = data->FirstChildElement("Band");
  if (!band) return false;
  return ReadBands(row, band) && binding.validateRow(row);
}

bool SarTableFile::ReadBands(SarTableRow& row, const TiXmlElement* band1) {
  if (!band1) return false;
  if (!ReadBand(band1, row, SarTableRow::kBand1Name, SarTableRow::kBand1Sta, SarTableRow::kBand1Value,
                SarTableRow::kBand1Ant0))
    return false;
  // The next sibling element counts as the second band whatever its tag. Without one, the band 2
  // fields keep the NA marker.
  const TiXmlElement* band2 = band1->NextSiblingElement();
  if (!band2) return true;
  return ReadBand(band2, row, SarTableRow::kBand2Name, SarTableRow::kBand2Sta, SarTableRow::kBand2Value,
                  SarTableRow::kBand2Ant0);
}

CStringA SarTableFile::BandMaskFor(const CStringA& rat, const CStringA& band) {
  return CStringA(LookupBandMask(rat.str(), band.str()).c_str());
}

bool SarTableFile::CheckWcdmaBand(const CStringA& band, const CStringA& mask) {
  return CheckBand(WCDMA_Band2ValueMap(), band, mask);
}
bool SarTableFile::CheckLteBand(const CStringA& band, const CStringA& mask) {
  return CheckBand(LTE_Band2ValueMap(), band, mask);
}
bool SarTableFile::CheckNrBand(const CStringA& band, const CStringA& mask) {
  return CheckBand(NR_Band2ValueMap(), band, mask);
}

bool SarTableFile::ValidateRow(const SarTableRow& row) { return row.Validate(); }

CStringA SarTableFile::RowToCommand(const SarTableRow& row) { return CStringA(BuildSarCfgCommand(row).c_str()); }

const SarTableBinding& SarTableFile::BodySarBinding() {
  static const SarTableBinding binding{"BodysarData", &SarTableFile::ValidateRow, &SarTableFile::RowToCommand};
  return binding;
}
