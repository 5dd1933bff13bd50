/*
 * Exports SAR table rows to an Excel workbook by driving Excel through late-bound COM calls.
 * ExportSarTableExcel starts Excel, opens a workbook based on a template, writes two heading cells
 * and then one or two sheet rows for each table row, and saves only if every row validates.
 * ExcelWorkbook holds the chain of COM objects from the workbook collection down to the cells, so
 * Open must succeed before cells are written. COM failures travel as COleException pointers, which
 * the catching code must delete.
 */
#include "module_info/sar/SarTableExcel.h"

#include <memory>

#include "app/ProgramFolder.h"
#include "com/com.h"
#include "mfc/cwinapp.h"
#include "module_info/CDailyLogWriter.h"
#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarTableXml.h"
#include "module_info/WideToAnsiString.h"
#include "win32/message_box.h"

namespace {

// The wide form of a narrow row text.
CStringW WideText(const std::string& text) {
  std::unique_ptr<wchar_t[]> wide(AnsiToWideAlloc(text.c_str()));
  return CStringW(wide ? wide.get() : L"");
}

// The returned pointer carries a reference that the caller has to take over, as Open does with
// AttachDispatch.
IDispatch* GetDispatch(COleDispatchDriver& driver, const wchar_t* member) {
  IDispatch* out = nullptr;
  driver.InvokeHelper(ExcelMemberId(driver, member), DISPATCH_PROPERTYGET, VT_DISPATCH, &out, nullptr);
  return out;
}

CStringW AntennaText(const std::string& value) {
  CStringW text;
  // The stored number counts steps of 0.125: "184" becomes 23.0, and "185" is 23.125, shown as
  // 23.1.
  text.Format(L"%0.1f", SarTextToInt(value) * 0.125);
  return text;
}

// One sheet row: column 1 the RAT text, 2 the band, 3 to 6 the antennas.
void WriteBandRow(ExcelWorkbook& book, int sheetRow, const CStringW& rat, const std::string& band,
                  const std::string (&ants)[4]) {
  book.SetCellText(sheetRow, 1, rat);
  book.SetCellText(sheetRow, 2, WideText(band));
  // An antenna without a value leaves its cell as the template has it, but the later antennas keep
  // their columns.
  for (int k = 0; k < 4; ++k)
    if (ants[k] != kSarNA) book.SetCellText(sheetRow, 3 + k, AntennaText(ants[k]));
}

// Keeps the calling thread in an apartment for the export; a thread already
// in one keeps it.
class ApartmentScope {
 public:
  // Joining a thread that already has the same apartment type also succeeds and must be balanced
  // by CoUninitialize. If the thread is in another type the call fails, and nothing may be undone
  // later.
  ApartmentScope() : joined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ApartmentScope() {
    if (joined_) CoUninitialize();
  }

 private:
  bool joined_;
};

}  // namespace

// Looks the member id up by name at run time, so no Excel type library is needed. It throws
// instead of returning an invalid id, so callers can pass the result straight on.
DISPID ExcelMemberId(COleDispatchDriver& driver, const wchar_t* name) {
  if (!driver.m_lpDispatch) throw new COleException(E_POINTER);
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  const HRESULT hr = driver.m_lpDispatch->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id);
  if (FAILED(hr)) throw new COleException(hr);
  return id;
}

void ExcelWorkbook::Open(IDispatch* application, const CStringW& templatePath) {
  // FALSE leaves the application reference with the caller, so this local driver does not release
  // it.
  COleDispatchDriver app(application, FALSE);
  m_workbooks.AttachDispatch(GetDispatch(app, L"Workbooks"));
  IDispatch* book = nullptr;
  // Add with a path makes a new workbook based on the template, so the template file itself is not
  // edited.
  m_workbooks.InvokeHelper(ExcelMemberId(m_workbooks, L"Add"), DISPATCH_METHOD, VT_DISPATCH, &book, VTS_BSTR,
                           templatePath.GetString());
  m_workbook.AttachDispatch(book);
  m_templatePath = templatePath;
  m_worksheets.AttachDispatch(GetDispatch(m_workbook, L"Worksheets"));
  const CStringW name = GetFirstSheetName();
  IDispatch* sheet = nullptr;
  m_worksheets.InvokeHelper(ExcelMemberId(m_worksheets, L"Item"), DISPATCH_PROPERTYGET, VT_DISPATCH, &sheet,
                            VTS_BSTR, name.GetString());
  m_worksheet.AttachDispatch(sheet);
  m_cells.AttachDispatch(GetDispatch(m_worksheet, L"Cells"));
}

CStringW ExcelWorkbook::GetFirstSheetName() {
  IDispatch* first = nullptr;
  // Excel collections count from 1. The local driver below releases the sheet when the function
  // returns.
  m_worksheets.InvokeHelper(ExcelMemberId(m_worksheets, L"Item"), DISPATCH_PROPERTYGET, VT_DISPATCH, &first, VTS_I4,
                            1L);
  COleDispatchDriver sheet(first);
  CStringW name;
  sheet.GetProperty(ExcelMemberId(sheet, L"Name"), VT_BSTR, &name);
  return name;
}

void ExcelWorkbook::SetCellText(int row, int column, const CStringW& text) {
  IDispatch* a1 = nullptr;
  m_worksheet.InvokeHelper(ExcelMemberId(m_worksheet, L"Range"), DISPATCH_PROPERTYGET, VT_DISPATCH, &a1, VTS_BSTR,
                           L"A1");
  COleDispatchDriver origin(a1);
  IDispatch* cell = nullptr;
  // Offset counts from A1, hence the minus one: row 4, column 3 moves 3 down and 2 right to C4.
  origin.InvokeHelper(ExcelMemberId(origin, L"Offset"), DISPATCH_PROPERTYGET, VT_DISPATCH, &cell, VTS_I4 VTS_I4,
                      static_cast<long>(row - 1), static_cast<long>(column - 1));
  COleDispatchDriver target(cell);
  target.SetProperty(ExcelMemberId(target, L"Value2"), VT_BSTR, text.GetString());
}

void ExcelWorkbook::SaveAs(const CStringW& path) {
  const COleVariant omitted = COleVariant::Omitted();
  // SaveAs(Filename, FileFormat, Password, WriteResPassword,
  // ReadOnlyRecommended, CreateBackup, AccessMode): the access mode 0, the
  // rest left out.
  m_workbook.InvokeHelper(ExcelMemberId(m_workbook, L"SaveAs"), DISPATCH_METHOD, VT_EMPTY, nullptr,
                          VTS_BSTR VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_I4,
                          path.GetString(), &omitted, &omitted, &omitted, &omitted, &omitted, 0L);
}

// Errors from Excel are swallowed, so the references below are released in any case, from the
// cells up to the collection. A non-empty template path marks a workbook that was opened; emptying
// it makes a second call harmless.
void ExcelWorkbook::Close() {
  try {
    if (!m_templatePath.IsEmpty() && m_workbook.m_lpDispatch) {
      m_workbook.InvokeHelper(ExcelMemberId(m_workbook, L"Close"), DISPATCH_METHOD, VT_EMPTY, nullptr,
                              VTS_BOOL VTS_BSTR, FALSE, m_templatePath.GetString());
    }
    if (!m_templatePath.IsEmpty() && m_workbooks.m_lpDispatch)
      m_workbooks.InvokeHelper(ExcelMemberId(m_workbooks, L"Close"), DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
  } catch (COleException* e) {
    e->Delete();
  }
  m_cells.ReleaseDispatch();
  m_worksheet.ReleaseDispatch();
  m_worksheets.ReleaseDispatch();
  m_workbook.ReleaseDispatch();
  m_workbooks.ReleaseDispatch();
  m_templatePath.Empty();
}

// Returns false when Excel cannot start, a COM call fails or a row is invalid. Only an invalid row
// sets failedRow, counted from 1, so 0 tells the caller that no row was to blame.
bool ExportSarTableExcel(const std::vector<SarTableRow>& rows, const CStringW& path, int* failedRow) {
  if (failedRow) *failedRow = 0;
  // Declared before app so that it is destroyed after it: COM must outlive the Excel reference.
  ApartmentScope apartment;
  COleDispatchDriver app;
  if (!app.CreateDispatch(L"Excel.Application")) {
    MessageBoxW(nullptr, L"Create Excel Service Failed! You may not installed Excel, please check it!", L"Error",
                MB_OK);
    return false;
  }
  auto quit = [&app] {
    try {
      app.InvokeHelper(ExcelMemberId(app, L"Quit"), DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
    } catch (COleException* e) {
      e->Delete();
    }
    app.ReleaseDispatch();
  };
  bool ok = true;
  {
    // The inner block ends the workbook's life before the normal quit below; the error path calls
    // Close itself, because there quit runs while book still exists.
    ExcelWorkbook book;
    try {
      // With alerts on, Excel could stop at a prompt, such as one about overwriting the file, and
      // hold up the export.
      app.SetProperty(ExcelMemberId(app, L"DisplayAlerts"), VT_BOOL, FALSE);
      book.Open(app.m_lpDispatch, CStringW(GetProgramFolderA().c_str()) + L"Template.xlsx");
      book.SetCellText(1, 1, L"Orvessa_V_" + GetToolVersionText());
      book.SetCellText(2, 1, WideText(g_strSarExportFwLine));
      // Kept apart from number, since one table row can fill two sheet rows: a single band
      // followed by a pair uses sheet rows 4, 5 and 6.
      int sheetRow = 4;
      int number = 0;
      for (const SarTableRow& row : rows) {
        ++number;
        if (!row.Validate()) {
          if (failedRow) *failedRow = number;
          ok = false;
          break;
        }
        const std::string ants1[4] = {row.band1Ant0, row.band1Ant1, row.band1Ant2, row.band1Ant3};
        // If either band name is missing, one row is written from the first band's data, and its
        // RAT text has no combined prefix.
        if (row.band1Name == kSarNA || row.band2Name == kSarNA) {
          WriteBandRow(book, sheetRow++, WideText(row.band1Sta), row.band1Name, ants1);
          continue;
        }
        const std::string ants2[4] = {row.band2Ant0, row.band2Ant1, row.band2Ant2, row.band2Ant3};
        CStringW rat1, rat2;
        // For a pair, the common RAT is put before each band's own text: "ENDC" and "LTE" give
        // "ENDC_LTE".
        rat1.Format(L"%s_%s", WideText(row.rat).GetString(), WideText(row.band1Sta).GetString());
        rat2.Format(L"%s_%s", WideText(row.rat).GetString(), WideText(row.band2Sta).GetString());
        WriteBandRow(book, sheetRow++, rat1, row.band1Name, ants1);
        WriteBandRow(book, sheetRow++, rat2, row.band2Name, ants2);
      }
      // An invalid row ends the loop with ok false, so a partly filled workbook is not saved.
      if (ok) book.SaveAs(path);
    } catch (COleException* e) {
      e->Delete();
      ok = false;
      book.Close();
      quit();
      AfxMessageBox(L"Open excel file error!");
      return false;
    }
  }
  quit();
  return ok;
}
