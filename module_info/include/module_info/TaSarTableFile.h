// TaSarTableFile: the TA-SAR page's table file: one table with the four
// TA-SAR control values, written and read with TinyXML; the TA-SAR row
// validation that guards both; a row's "AT+GTTASCFG=" command; and the slot
// updater that shows a table text in the page's list.
//
// Values are decimal integers in eighths of a dB; an antenna not used is
// "NA". All operations run on the UI thread.
#pragma once

#include <vector>

#include "mfc/cstring.h"
#include "module_info/sar/SarTableFile.h"
#include "module_info/sar/SarTableRow.h"

// "FW: " and the module's firmware version, set by the export before each
// write and written into the file as a comment.
extern CStringA g_strTaSarFwComment;

class TaSarTableFile {
 public:
  // The highest antenna value a row may hold (26 dB).
  static constexpr int kMaxAntennaValue = 208;

  // Writes the rows and the four control texts (off offset, on offset, check
  // period, roll period). False, with no file written or replaced, when the
  // control texts are not exactly four ("Control Value Error!" is shown),
  // when a row fails the validation, or when the file cannot be saved.
  static bool Write(const CStringA& fileName, const std::vector<SarTableRow>& rows,
                    const std::vector<CStringW>& controls);
  // The document text Write saves (empty when a row fails the validation).
  static std::string DocumentText(const std::vector<SarTableRow>& rows, const std::vector<CStringW>& controls,
                                  bool& ok);

  static bool ReadRows(const CStringA& fileName, std::vector<SarTableRow>& rows);
  static bool ReadCommands(const CStringA& fileName, std::vector<CStringA>& commands, CStringA& error);
  // The readers' result with every command checked: the first error text in
  // place of a command becomes the error, the commands before it kept.
  static bool CheckedCommands(bool read, std::vector<CStringA>& commands, CStringA& error);

  // The row's command, or an error text ("RAT error. Error Code =1", "Band1
  // error. Error Code =11" or "=22", "Band2 error. Error Code =22").
  static CStringA RowToCommand(const SarTableRow& row);
  static bool ValidateRow(const SarTableRow& row);

  // Slot updater: the list (a QV_EditList_EX) shows the table text's rows.
  static void ShowListText(void* list, const void* text);

  // The readers' binding to the TA-SAR file.
  static const SarTableBinding& Binding();

  // An antenna value of a file: "NA", or a whole decimal number with an
  // optional sign (into `value`).
  static bool ReadAntennaValue(const CStringA& text, int& value);
};
