// The SAR table as a workbook: the sheet rows of single-band and EN-DC rows,
// the antenna values in dB, the failures, all read back from the saved file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/office/workbook_reader.h"
#include "module_info/sar/SarTableExcel.h"
#include "module_info/sar/SarTableXml.h"
#include "office/excel.h"
#include "support/host_root.h"
#include "win32/host.h"
#include "win32/message_box.h"
#include "win32/registry.h"

namespace {

namespace fs = std::filesystem;

// A single-band row uses only the band1 fields. The mask has one bit per band, bit band - 1, so
// Band1 is 0x1 and Band3 is 0x4. An antenna given as "NA" has no value and leaves no cell in the
// sheet.
SarTableRow Lte(const char* band, const char* mask, const char* a0, const char* a1, const char* a2, const char* a3) {
  SarTableRow r;
  r.rat = r.band1Sta = "LTE";
  r.band1Name = band;
  r.band1Value = mask;
  r.band1Ant0 = a0;
  r.band1Ant1 = a1;
  r.band1Ant2 = a2;
  r.band1Ant3 = a3;
  return r;
}

// An EN-DC row carries its LTE half in the band1 fields and its NR half in the band2 fields. The
// mask for N77 sets bit 76, so it doesn't fit in a 64-bit integer.
SarTableRow Endc() {
  SarTableRow r = Lte("Band2", "0x2", "184", "NA", "200", "NA");
  r.rat = "ENDC";
  r.band2Name = "N77";
  r.band2Sta = "NR";
  r.band2Value = "0x10000000000000000000";
  r.band2Ant0 = "208";
  r.band2Ant1 = "192";
  r.band2Ant2 = "185";
  r.band2Ant3 = "176";
  return r;
}

class SarTableExcel : public ::testing::Test {
 protected:
  // Sets up what an export needs: the template in the program folder, and a registered spreadsheet
  // application. The failure test takes these away again one by one.
  void SetUp() override {
    program = host.path() / "program";
    fs::create_directories(program);
    fs::copy_file(ORVESSA_TEMPLATE_XLSX, program / "Template.xlsx");
    setenv(win32::host::kProgramDirVariable, program.c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"Excel.Application\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    const std::wstring id = kOfficeExcelClsidText;
    // The size is in bytes and counts the closing null, as REG_SZ data requires.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(id.c_str()),
                   static_cast<DWORD>((id.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    // A global that the export writes to A2, so it has to be set before each export.
    g_strSarExportFwLine = "FW: KT590 R01";
  }
  // The variable belongs to the whole process, so it is cleared to keep later tests from looking
  // in this test's folder.
  void TearDown() override { unsetenv(win32::host::kProgramDirVariable); }

  // Reads the saved file back, so the checks see what was really written to disk. A missing sheet
  // part throws at this point.
  office_test::SheetCells Written(const fs::path& file) {
    return office_test::ReadSheet(office_test::ReadParts(file.string()).at("xl/worksheets/sheet1.xml"));
  }
  std::string Journal() {
    std::ifstream in(win32::msgbox::JournalPath());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  testing_support::ScopedHostRoot host;
  fs::path program;
};

TEST_F(SarTableExcel, RowsBecomeSheetRowsFromRowFour) {
  const fs::path out = host.path() / "BodysarFile_Table_0.xlsx";
  // Three table rows become four sheet rows, 4 to 7, since the EN-DC row is split into an ENDC_LTE
  // line and an ENDC_NR line.
  ASSERT_TRUE(ExportSarTableExcel({Lte("Band1", "0x1", "185", "NA", "200", "NA"), Endc(),
                                   Lte("Band3", "0x4", "NA", "NA", "192", "NA")},
                                  CStringW(out.wstring().c_str())));
  const office_test::SheetCells sheet = Written(out);
  EXPECT_TRUE(sheet.ordered);
  auto text = [&](const char* ref) { return sheet.cells.count(ref) ? sheet.cells.at(ref).text : "<none>"; };
  EXPECT_EQ(text("A1").rfind("Orvessa_V_", 0), 0u);
  EXPECT_EQ(text("A2"), "FW: KT590 R01");
  EXPECT_EQ(text("A3"), "RAT");  // the template's header stays
  const struct {
    const char* ref;
    const char* text;
  } cells[] = {
      {"A4", "LTE"},      {"B4", "Band1"}, {"C4", "23.1"},  {"D4", "<none>"}, {"E4", "25.0"},   {"F4", "<none>"},
      {"A5", "ENDC_LTE"}, {"B5", "Band2"}, {"C5", "23.0"},  {"E5", "25.0"},   {"A6", "ENDC_NR"}, {"B6", "N77"},
      {"C6", "26.0"},     {"D6", "24.0"},  {"E6", "23.1"},  {"F6", "22.0"},   {"A7", "LTE"},    {"C7", "<none>"},
      {"D7", "<none>"},   {"E7", "24.0"},  {"F7", "<none>"}, {"A8", "<none>"},
  };
  // Values are divided by eight and shown with one decimal: 185 / 8 = 23.125 becomes 23.1, and 184
  // / 8 becomes 23.0 with its zero kept.
  for (const auto& c : cells) EXPECT_EQ(text(c.ref), c.text) << c.ref;
  // A second, independent reader opens the same file. C5 is followed directly by E5, so "NA" left
  // no cell at D5.
  const std::string seen = office_test::OpenpyxlCells(out.string());
  EXPECT_NE(seen.find("A5=ENDC_LTE\nB5=Band2\nC5=23.0\nE5=25.0\n"), std::string::npos) << seen;
}

TEST_F(SarTableExcel, AnEmptyTableGivesTheTwoHeadLinesOnly) {
  const fs::path out = host.path() / "empty.xlsx";
  ASSERT_TRUE(ExportSarTableExcel({}, CStringW(out.wstring().c_str())));
  const office_test::SheetCells sheet = Written(out);
  EXPECT_EQ(sheet.cells.size(), 8u);  // A1, A2 and the template's six header cells
  EXPECT_TRUE(sheet.cells.count("A1") && sheet.cells.count("A2"));
  EXPECT_EQ(sheet.dimension, "A1:F3");
}

TEST_F(SarTableExcel, FailuresWriteNoFile) {
  const fs::path out = host.path() / "bad.xlsx";
  // Band3 needs the mask 0x4, so 0x1 makes this row invalid while the row before it is fine.
  SarTableRow wrong = Lte("Band3", "0x1", "184", "NA", "184", "NA");  // mask of another band
  int failed = 0;
  EXPECT_FALSE(ExportSarTableExcel({Lte("Band1", "0x1", "185", "NA", "200", "NA"), wrong},
                                   CStringW(out.wstring().c_str()), &failed));
  // The failing row is counted from 1. One bad row is enough to stop the export, and no file is
  // left for the good one.
  EXPECT_EQ(failed, 2);
  EXPECT_FALSE(fs::exists(out));

  // No template beside the program.
  fs::remove(program / "Template.xlsx");
  // The table is empty, so no row can be the reason for the failure; only the missing template
  // can.
  EXPECT_FALSE(ExportSarTableExcel({}, CStringW(out.wstring().c_str())));
  EXPECT_NE(Journal().find("Open excel file error!"), std::string::npos);
  EXPECT_FALSE(fs::exists(out));

  // No spreadsheet application on the host.
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Excel.Application"), ERROR_SUCCESS);
  // The template is still missing here, yet the journal has to name the application, so the
  // attempt to start it doesn't depend on the template being there.
  EXPECT_FALSE(ExportSarTableExcel({}, CStringW(out.wstring().c_str())));
  EXPECT_NE(Journal().find("Error\tCreate Excel Service Failed! You may not installed Excel, please check it!\tOK"),
            std::string::npos)
      << Journal();
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
