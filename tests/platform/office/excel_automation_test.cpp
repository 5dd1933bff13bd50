// The spreadsheet application's automation objects, driven as the workbench
// drives them: a workbook from the template, cells written as texts, saved
// as a new package that our own reader and openpyxl both read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "com/class_table.h"
#include "mfc/afxdisp.h"
#include "office/excel.h"
#include "support/host_root.h"
#include "win32/registry.h"
#include "workbook_reader.h"

namespace {

namespace fs = std::filesystem;

// Drives the spreadsheet objects by late binding: a ProgID in the registry leads to a class, and
// every member is then looked up by name and invoked through COleDispatchDriver. The fixture walks
// from application to workbooks, workbook, sheets and sheet; Open fills the last three, and Put
// and SaveAs depend on them. Saved packages are checked part by part with ReadParts and ReadSheet,
// and again with openpyxl. Failures arrive as thrown exceptions, which Thrown turns into HRESULTs
// that can be compared.
void WriteProgId(const std::wstring& progId, const std::wstring& clsidText) {
  HKEY key = nullptr;
  const std::wstring path = progId + L"\\CLSID";
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText.c_str()),
                           static_cast<DWORD>((clsidText.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

DISPID Id(COleDispatchDriver& d, const wchar_t* name) {
  DISPID id = DISPID_UNKNOWN;
  // GetIDsOfNames takes non-const strings, hence the cast.
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  EXPECT_EQ(d.m_lpDispatch->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), S_OK) << std::wstring(name).size();
  return id;
}

IDispatch* Get(COleDispatchDriver& d, const wchar_t* name) {
  IDispatch* out = nullptr;
  // The returned pointer carries a reference that the caller must hand to a driver, as SetUp and
  // Open do with AttachDispatch.
  d.InvokeHelper(Id(d, name), DISPATCH_PROPERTYGET, VT_DISPATCH, &out, nullptr);
  return out;
}

// The HRESULT a call throws, S_OK when it throws nothing.
template <typename Call>
HRESULT Thrown(Call call, std::wstring* description = nullptr) {
  // MFC throws these exceptions by pointer, so the handlers must call Delete, and the code is
  // copied out first because e is gone afterwards. Only a COleDispatchException carries a
  // description; on the other paths the caller's string keeps its former value.
  try {
    call();
  } catch (COleDispatchException* e) {
    if (description) *description = e->m_strDescription.GetString();
    const HRESULT sc = e->m_sc;
    e->Delete();
    return sc;
  } catch (COleException* e) {
    const HRESULT sc = e->m_sc;
    e->Delete();
    return sc;
  }
  return S_OK;
}

class ExcelAutomation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before CreateDispatch, which finds the class through this key; the host root
    // starts without it.
    WriteProgId(L"Excel.Application", kOfficeExcelClsidText);
    ASSERT_TRUE(AfxOleInit());
    // Spelled in lower case on purpose: the key was written as "Excel.Application", and the lookup
    // must ignore case.
    ASSERT_TRUE(app.CreateDispatch(L"excel.application"));
    app.SetProperty(Id(app, L"DisplayAlerts"), VT_BOOL, FALSE);
    books.AttachDispatch(Get(app, L"Workbooks"));
  }
  void TearDown() override {
    books.ReleaseDispatch();
    app.ReleaseDispatch();
    CoUninitialize();
  }
  // A workbook from the template with its first sheet.
  void Open(const std::string& templ = ORVESSA_TEMPLATE_XLSX) {
    IDispatch* b = nullptr;
    books.InvokeHelper(Id(books, L"Add"), DISPATCH_METHOD, VT_DISPATCH, &b, VTS_BSTR,
                       fs::path(templ).wstring().c_str());
    book.AttachDispatch(b);
    sheets.AttachDispatch(Get(book, L"Worksheets"));
    IDispatch* s = nullptr;
    // The index counts from 1, so 1L is the first sheet.
    sheets.InvokeHelper(Id(sheets, L"Item"), DISPATCH_PROPERTYGET, VT_DISPATCH, &s, VTS_I4, 1L);
    sheet.AttachDispatch(s);
  }
  void Put(const wchar_t* ref, int down, int right, const std::wstring& text) {
    IDispatch* a = nullptr;
    // Goes from the reference to its Range, then to the cell Offset gives, and sets the text
    // there. Put(L"A1", 3, 2, ...) moves three rows down and two columns right, to C4. The drivers
    // origin and cell release their objects when the method ends.
    sheet.InvokeHelper(Id(sheet, L"Range"), DISPATCH_PROPERTYGET, VT_DISPATCH, &a, VTS_BSTR, ref);
    COleDispatchDriver origin(a);
    IDispatch* c = nullptr;
    origin.InvokeHelper(Id(origin, L"Offset"), DISPATCH_PROPERTYGET, VT_DISPATCH, &c, VTS_I4 VTS_I4,
                        static_cast<long>(down), static_cast<long>(right));
    COleDispatchDriver cell(c);
    // "value2" here and "Value2" in the read-back test name the same member, so both spellings
    // must resolve.
    cell.SetProperty(Id(cell, L"value2"), VT_BSTR, text.c_str());
  }
  HRESULT SaveAs(const fs::path& path, std::wstring* description = nullptr) {
    return Thrown(
        [&] {
          // InvokeHelper reads its variable arguments by the VTS string, so their number, order
          // and types must match it: the path, five omitted variants, then one long. The variants
          // are passed by address, so omitted has to live until the call returns.
          const COleVariant omitted = COleVariant::Omitted();
          book.InvokeHelper(Id(book, L"SaveAs"), DISPATCH_METHOD, VT_EMPTY, nullptr,
                            VTS_BSTR VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_VARIANT VTS_I4,
                            path.wstring().c_str(), &omitted, &omitted, &omitted, &omitted, &omitted, 0L);
        },
        description);
  }

  testing_support::ScopedHostRoot host;
  COleDispatchDriver app, books, book, sheets, sheet;
};

TEST_F(ExcelAutomation, CellsGoInAsTextsInOrderAndTheRestOfThePackageStaysAsItWas) {
  Open();
  CStringW name;
  sheet.GetProperty(Id(sheet, L"Name"), VT_BSTR, &name);
  EXPECT_EQ(std::wstring(name.GetString()), L"BodySAR");
  // The same sheet by its name, whatever its letter case.
  IDispatch* byName = nullptr;
  sheets.InvokeHelper(Id(sheets, L"Item"), DISPATCH_PROPERTYGET, VT_DISPATCH, &byName, VTS_BSTR, L"bodysar");
  COleDispatchDriver named(byName);
  ASSERT_NE(byName, nullptr);

  // Covers what XML makes hard: outer spaces, markup characters, and the control character 0x01,
  // which XML 1.0 cannot hold even as a character reference.
  const std::wstring special = L" a&b<c>\x01 ";
  Put(L"A1", 3, 2, L"C4 text");       // C4 through Offset
  Put(L"A1", 5, 0, L"A6");            // a later row first
  Put(L"A1", 4, 5, L"F5");
  Put(L"A1", 4, 0, L"A5");            // then an earlier cell of that row
  Put(L"B3", 0, 0, L"Band header");   // over a template cell
  Put(L"a2", 0, 0, special);
  const fs::path out = host.path() / "out.xlsx";
  ASSERT_EQ(SaveAs(out), S_OK);

  const auto parts = office_test::ReadParts(out.string());
  const auto templ = office_test::ReadParts(ORVESSA_TEMPLATE_XLSX);
  ASSERT_FALSE(parts.empty());
  // Equal counts together with the lookup of each template part below mean that no part was added
  // or lost.
  ASSERT_EQ(parts.size(), templ.size());
  for (const auto& [part, bytes] : templ) {
    ASSERT_TRUE(parts.count(part)) << part;
    if (part != "xl/worksheets/sheet1.xml") {
      EXPECT_EQ(parts.at(part), bytes) << part;
    }
  }
  const office_test::SheetCells cells = office_test::ReadSheet(parts.at("xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(cells.ordered);
  // Spans the used cells: the top row is 2 and the bottom row is 6, from A6, while column F comes
  // from F5.
  EXPECT_EQ(cells.dimension, "A2:F6");
  EXPECT_EQ(cells.cells.at("C4").text, "C4 text");
  EXPECT_EQ(cells.cells.at("B3").text, "Band header");
  EXPECT_EQ(cells.cells.at("B3").style, "1");  // the header's bold style stays
  EXPECT_EQ(cells.cells.at("A3").text, "RAT");
  // The 0x01 is stored as the escape _x0001_, while the ampersand and angle brackets come back
  // through ordinary XML escaping.
  EXPECT_EQ(cells.cells.at("A2").text, " a&b<c>_x0001_ ");
  // B3 replaced a template cell, so the six writes add at most five cells to the count.
  EXPECT_EQ(cells.cells.size(), 11u);

  // The saved file opens again, and its texts come back as written.
  book.ReleaseDispatch();
  // The drivers let go of the first workbook before Open attaches the objects of the saved one.
  sheets.ReleaseDispatch();
  sheet.ReleaseDispatch();
  Open(out.string());
  IDispatch* a2 = nullptr;
  sheet.InvokeHelper(Id(sheet, L"Range"), DISPATCH_PROPERTYGET, VT_DISPATCH, &a2, VTS_BSTR, L"A2");
  COleDispatchDriver cell(a2);
  CStringW back;
  cell.GetProperty(Id(cell, L"Value2"), VT_BSTR, &back);
  // Reading turns _x0001_ back into the single character 0x01, so the text makes the round trip
  // unchanged.
  EXPECT_EQ(std::wstring(back.GetString()), special);

  const std::string seen = office_test::OpenpyxlCells(out.string());
  EXPECT_NE(seen.find("C4=C4 text\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("B3=Band header\n"), std::string::npos) << seen;
  // Compares only up to the ">", leaving open how openpyxl presents the escaped control character.
  EXPECT_NE(seen.find("A2= a&b<c>"), std::string::npos) << seen;
}

TEST_F(ExcelAutomation, SavingReplacesAFileOrFailsLeavingNothing) {
  Open();
  const fs::path out = host.path() / "twice.xlsx";
  Put(L"A1", 0, 0, L"first");
  ASSERT_EQ(SaveAs(out), S_OK);
  // The workbook stays open and writable after a save, and the second save goes onto the existing
  // file.
  Put(L"A1", 0, 0, L"second");
  ASSERT_EQ(SaveAs(out), S_OK);
  EXPECT_EQ(office_test::ReadSheet(office_test::ReadParts(out.string()).at("xl/worksheets/sheet1.xml")).cells.at("A1").text,
            "second");
  EXPECT_NE(office_test::OpenpyxlCells(out.string()).find("A1=second\n"), std::string::npos);

  const fs::path missing = host.path() / "no" / "such" / "folder" / "x.xlsx";
  std::wstring description;
  // Three folders of this path do not exist. The save has to fail, name the path in its
  // description, and create none of them.
  EXPECT_EQ(SaveAs(missing, &description), DISP_E_EXCEPTION);
  EXPECT_NE(description.find(missing.wstring()), std::wstring::npos);
  EXPECT_FALSE(fs::exists(missing.parent_path()));
  // Nothing but the saved file was left beside it.
  int files = 0;
  // Counts finished workbooks and ".new" files directly in the host root. The file OpenpyxlCells
  // wrote ends in ".cells" and is not counted, so the one match is twice.xlsx.
  for (const auto& e : fs::directory_iterator(host.path())) files += e.path().extension() == ".xlsx" || e.path().extension() == ".new";
  EXPECT_EQ(files, 1);
}

TEST_F(ExcelAutomation, ErrorsOfTheObjectModel) {
  const fs::path none = host.path() / "none.xlsx";
  std::wstring description;
  // The exception leaves Open at the Add call, before anything is attached to book, sheets or
  // sheet.
  EXPECT_EQ(Thrown([&] { Open(none.string()); }, &description), DISP_E_EXCEPTION);
  EXPECT_NE(description.find(none.wstring()), std::wstring::npos);
  // A file that is no package.
  const fs::path junk = host.path() / "junk.xlsx";
  { std::ofstream(junk) << "not a zip"; }
  EXPECT_EQ(Thrown([&] { Open(junk.string()); }), DISP_E_EXCEPTION);

  Open();
  DISPID id = 0;
  LPOLESTR unknown[1] = {const_cast<LPOLESTR>(L"NoSuchMember")};
  EXPECT_EQ(sheet.m_lpDispatch->GetIDsOfNames(IID_IDispatch, unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  IDispatch* s = nullptr;
  // The template has a single sheet, so index 2 is just past the end; an unknown name gives the
  // same code.
  EXPECT_EQ(Thrown([&] { sheets.InvokeHelper(Id(sheets, L"Item"), DISPATCH_PROPERTYGET, VT_DISPATCH, &s, VTS_I4, 2L); }),
            DISP_E_BADINDEX);
  EXPECT_EQ(Thrown([&] { sheets.InvokeHelper(Id(sheets, L"Item"), DISPATCH_PROPERTYGET, VT_DISPATCH, &s, VTS_BSTR, L"Other"); }),
            DISP_E_BADINDEX);
  // One row above A1 lies off the grid, and the description must name the reference the offset
  // started from.
  EXPECT_EQ(Thrown([&] { Put(L"A1", -1, 0, L"x"); }, &description), DISP_E_EXCEPTION);
  EXPECT_NE(description.find(L"A1"), std::wstring::npos);

  // The drivers still hold their objects after Quit, but writes and saves through them must now
  // fail, and the failed save must leave no file.
  app.InvokeHelper(Id(app, L"Quit"), DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
  EXPECT_EQ(Thrown([&] { Put(L"A1", 0, 0, L"x"); }), DISP_E_EXCEPTION);
  EXPECT_EQ(SaveAs(host.path() / "after.xlsx"), DISP_E_EXCEPTION);
  EXPECT_FALSE(fs::exists(host.path() / "after.xlsx"));
}

TEST(ExcelInstalled, OnlyARegisteredKnownClassStarts) {
  testing_support::ScopedHostRoot host;
  ASSERT_TRUE(AfxOleInit());
  COleDispatchDriver app;
  // CreateDispatch reports its failure in this object. It starts as S_OK, so the
  // REGDB_E_CLASSNOTREG seen below must have been stored by a call.
  COleException error(S_OK);
  EXPECT_FALSE(app.CreateDispatch(L"Excel.Application", &error));  // a fresh host has none
  // A well-formed class id that no class answers to: the ProgID resolves, but creation fails one
  // step later.
  WriteProgId(L"Excel.Application", L"{6E0C7A52-3B1D-4F6A-9C2E-5D8B4A170000}");
  EXPECT_FALSE(app.CreateDispatch(L"Excel.Application", &error));
  EXPECT_EQ(error.m_sc, REGDB_E_CLASSNOTREG);
  WriteProgId(L"Excel.Application", kOfficeExcelClsidText);
  EXPECT_TRUE(app.CreateDispatch(L"Excel.Application", &error));
  app.ReleaseDispatch();
  CoUninitialize();
}

}  // namespace
