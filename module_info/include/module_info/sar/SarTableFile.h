// SarTableFile: the readers of the SAR pages' table files, bound by the page
// that calls them to its data element, its row validation and its command
// builder, and the band checks the validations use.
//
// A file: the first element (any name) holds a data element whose "Data"
// children are the rows, in order; a row has "RAT" (its code) and a first
// "Band" child with "name", "value" and "Sta" (and "ANT_0" to "ANT_3" when
// used); the element after band 1, whatever its name, is band 2.
#pragma once

#include <string>
#include <vector>

#include "mfc/cstring.h"
#include "module_info/sar/SarTableRow.h"

class TiXmlElement;

// What a page hands the readers.
struct SarTableBinding {
  const char* dataElement;                        // e.g. "TA_SAR_Data"
  bool (*validateRow)(const SarTableRow& row);    // a row read must pass it
  CStringA (*rowToCommand)(const SarTableRow& row);
};

class SarTableFile {
 public:
  // Rows beyond this many make a file unreadable.
  static constexpr int kMaxRows = 1024;
  // Elements nested deeper than this make a file unreadable.
  static constexpr int kMaxDepth = 32;

  // The file's rows as commands. A load or parse failure: "Error: XML Format
  // Error!"; a failing first row: the error text naming it, the vector
  // untouched; a later failing row: its error text, the commands before it
  // kept.
  static bool ReadCommands(const CStringA& fileName, std::vector<CStringA>& commands, CStringA& error,
                           const SarTableBinding& binding);
  // The same from the file's text.
  static bool ReadCommandsFromText(const std::string& text, std::vector<CStringA>& commands, CStringA& error,
                                   const SarTableBinding& binding);
  // The file's rows: false on a load failure or a failing first row (vector
  // untouched), or at the first later row that fails (the rows before it
  // kept).
  static bool ReadRows(const CStringA& fileName, std::vector<SarTableRow>& rows, const SarTableBinding& binding);
  static bool ReadRowsFromText(const std::string& text, std::vector<SarTableRow>& rows, const SarTableBinding& binding);

  static bool ReadDataRow(SarTableRow& row, const TiXmlElement* data, const SarTableBinding& binding);
  static bool ReadBands(SarTableRow& row, const TiXmlElement* band1);

  // The band's mask when the RAT is "WCDMA", "LTE" or "NR" and its table
  // holds the band, else "NA".
  static CStringA BandMaskFor(const CStringA& rat, const CStringA& band);
  // Whether the RAT's table holds the band with exactly this mask text.
  static bool CheckWcdmaBand(const CStringA& band, const CStringA& mask);
  static bool CheckLteBand(const CStringA& band, const CStringA& mask);
  static bool CheckNrBand(const CStringA& band, const CStringA& mask);

  // The body SAR page's binding: "BodysarData", the row's own check and its
  // AT+BODYSARCFG= command.
  static bool ValidateRow(const SarTableRow& row);
  static CStringA RowToCommand(const SarTableRow& row);
  static const SarTableBinding& BodySarBinding();

  // Whether elements nest no deeper than kMaxDepth (comments, declarations
  // and quoted attribute values are skipped).
  static bool NestingWithinBound(const std::string& text);
};
