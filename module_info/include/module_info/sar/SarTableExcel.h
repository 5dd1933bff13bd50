// The SAR table as a workbook for reading and printing: made from
// "Template.xlsx" in the program folder through the spreadsheet
// application's automation objects, one sheet row per band from row 4, every
// cell a text.
#pragma once

#include <vector>

#include "mfc/afxdisp.h"
#include "mfc/cstring.h"
#include "module_info/sar/SarTableRow.h"

// The open workbook an export works through.
class ExcelWorkbook {
 public:
  ~ExcelWorkbook() { Close(); }
  // Adds a workbook from the template and takes its first sheet and cells.
  // Throws the driver's exceptions.
  void Open(IDispatch* application, const CStringW& templatePath);
  CStringW GetFirstSheetName();
  // Writes the text into the cell row - 1 rows below and column - 1 columns
  // right of A1.
  void SetCellText(int row, int column, const CStringW& text);
  void SaveAs(const CStringW& path);
  // Closes the workbook without saving and the workbook collection, then
  // releases every driver. Never throws.
  void Close();

 private:
  COleDispatchDriver m_workbooks, m_workbook, m_worksheets, m_worksheet, m_cells;
  CStringW m_templatePath;
};

// The dispatch id of a member, by name; throws COleException when the object
// has none.
DISPID ExcelMemberId(COleDispatchDriver& driver, const wchar_t* name);

// Writes the rows to the path. False with the "Error" box when the
// application cannot be started, with "Open excel file error!" on an
// automation failure (a missing template, a target that cannot be written),
// and silently when a row fails its check (`failedRow` then gives its
// 1-based number, else 0). UI thread.
bool ExportSarTableExcel(const std::vector<SarTableRow>& rows, const CStringW& path, int* failedRow = nullptr);
