/*
 * Turns TA-SAR table rows into an XML file and into "AT+GTTASCFG=" commands, and reads such files
 * back. Write has DocumentText build the whole text, with ValidateRow run on each row, before the
 * file is replaced. Reading is left to SarTableFile, which gets ValidateRow and RowToCommand
 * through Binding. RowToCommand returns an error text in place of a command when it fails, so
 * ReadCommands passes the list through CheckedCommands before handing it on. ShowListText is a
 * separate path that fills an edit list from delimited text.
 */
#include "module_info/TaSarTableFile.h"

#include <tinyxml.h>

#include <charconv>

#include "app/TextTools.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarFileText.h"
#include "module_info/sar/SarTextTools.h"
#include "orvessa/ProductVersion.h"
#include "win32/host.h"

// DocumentText writes the value it finds here at that moment as a comment of the file.
CStringA g_strTaSarFwComment;

namespace {

constexpr const char* kDisplayComment = "Display information , it will not Change NV";

bool Usable(const CStringA& text) { return !text.IsEmpty() && text != kSarNA; }

// Null for a name the map does not have, so callers test the result before they use it.
const std::string* RatCode(const CStringA& rat) { return SarFind(RAT_Name2ValueMap(), rat.str()); }

// Field k of the row as a narrow text.
CStringA Field(const SarTableRow& row, int k) { return CStringA(row.At(k).c_str()); }

// A comment's text cannot hold "--" (nor end in "-"): such a text, which may
// come from the module, would end the comment early and could add elements.
std::string CommentText(std::string text) {
  // The replacement has the same length and the search resumes at the same place, so runs of
  // hyphens are broken up too: "----" becomes "- - ".
  for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) text.replace(at, 2, "- ");
  // A final "-" would join the closing "-->" and make "--" again.
  if (!text.empty() && text.back() == '-') text += ' ';
  return text;
}

void AddComment(TiXmlElement& root, const std::string& text) {
  TiXmlComment comment(CommentText(text).c_str());
  // TinyXML inserts a copy of the node, so the local comment may go out of scope.
  root.InsertEndChild(comment);
}

TiXmlElement Tip(const char* name, const char* tip) {
  TiXmlElement e(name);
  e.SetAttribute("tips", tip);
  return e;
}

// Antenna values in range, for the four fields from `first`.
bool AntennasInRange(const SarTableRow& row, int first) {
  for (int i = first; i < first + 4; ++i) {
    // "NA" marks an unused antenna and passes; a text that ReadAntennaValue cannot read fails the
    // row.
    if (Field(row, i) == kSarNA) continue;
    int v = 0;
    if (!TaSarTableFile::ReadAntennaValue(Field(row, i), v) || v > TaSarTableFile::kMaxAntennaValue) return false;
  }
  return true;
}

bool CheckBandByCode(const std::string& code, const CStringA& name, const CStringA& mask) {
  if (code == "0") return SarTableFile::CheckWcdmaBand(name, mask);
  if (code == "1") return SarTableFile::CheckLteBand(name, mask);
  if (code == "2") return SarTableFile::CheckNrBand(name, mask);
  return true;  // "3" makes no band check
}

CStringA ErrorText(const char* reason, int code) {
  CStringA text;
  // The text must not begin with "AT+GTTASCFG=", because CheckedCommands tells errors from
  // commands by that prefix.
  text.Format("%s Error Code =%d", reason, code);
  return text;
}

// "," and the antenna mask, then "," and each used antenna's value; false
// when a used value is not a whole number.
bool AppendAntennas(const SarTableRow& row, int first, CStringA& command) {
  // The mask comes before the values in the command but is known only after the loop, so the
  // values are gathered apart. Antennas 0 and 2 with 160 and 148 set bits 1 and 4, which gives
  // ",5,160,148".
  unsigned mask = 0;
  CStringA values;
  for (int i = 0; i < 4; ++i) {
    const CStringA text = Field(row, first + i);
    if (text.Find("NA") >= 0) continue;
    int v = 0;
    // The command is extended only after the loop, so a failure here leaves it as it was.
    if (!TaSarTableFile::ReadAntennaValue(text, v)) return false;
    mask |= 1u << i;
    values.AppendFormat(",%d", v);
  }
  command.AppendFormat(",%u", mask);
  command += values;
  return true;
}

bool AppendBand(const SarTextMap& table, const CStringA& name, CStringA& command) {
  const std::string* mask = SarFind(table, name.str());
  // An unknown band name leaves the command untouched; RowToCommand turns the false into its error
  // text.
  if (!mask) return false;
  command.AppendFormat(",\"%s\"", mask->c_str());
  return true;
}

}  // namespace

// Reads a whole number with an optional sign. The output is written only on success, so a caller's
// value survives a failed read.
bool TaSarTableFile::ReadAntennaValue(const CStringA& text, int& value) {
  const std::string& s = text.str();
  std::size_t digits = s.size();
  const char* begin = s.data();
  // The sign is stepped over by hand because from_chars does not accept a leading "+".
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    ++begin;
    --digits;
  }
  // Six characters at most after the sign keep the number far inside the range of int; a sign
  // alone is refused.
  if (digits == 0 || digits > 6) return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
  // The number must reach the end of the text, so "20.5" or "160 " fails instead of being read in
  // part.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  value = s[0] == '-' ? -v : v;
  return true;
}

bool TaSarTableFile::ValidateRow(const SarTableRow& row) {
  const std::string* code = RatCode(Field(row, SarTableRow::kRat));
  if (!code) return false;
  // Code "3" is the two-band case: its first band must be LTE (code "1") and its second NR (code
  // "2"), each with a name and mask that pass the band check.
  if (*code == "3") {
    const std::string* sta1 = RatCode(Field(row, SarTableRow::kBand1Sta));
    const std::string* sta2 = RatCode(Field(row, SarTableRow::kBand2Sta));
    if (!sta1 || !sta2) return false;
    if (*sta1 != "1" || !SarTableFile::CheckLteBand(Field(row, SarTableRow::kBand1Name), Field(row, SarTableRow::kBand1Value)))
      return false;
    if (*sta2 != "2" || !SarTableFile::CheckNrBand(Field(row, SarTableRow::kBand2Name), Field(row, SarTableRow::kBand2Value)))
      return false;
    // EN-DC rows get the same value checks as the others.
    return AntennasInRange(row, SarTableRow::kBand1Ant0) && AntennasInRange(row, SarTableRow::kBand2Ant0);
  }
  // In the other cases each band is checked by its own Sta field, which picks the band check to
  // use.
  const std::string* sta1 = RatCode(Field(row, SarTableRow::kBand1Sta));
  if (!sta1 || !CheckBandByCode(*sta1, Field(row, SarTableRow::kBand1Name), Field(row, SarTableRow::kBand1Value)))
    return false;
  if (!AntennasInRange(row, SarTableRow::kBand1Ant0)) return false;
  // "NA" here means that there is no second band, so the row is complete once the first has
  // passed.
  if (Field(row, SarTableRow::kBand2Sta) == kSarNA) return true;
  const std::string* sta2 = RatCode(Field(row, SarTableRow::kBand2Sta));
  if (!sta2 || !CheckBandByCode(*sta2, Field(row, SarTableRow::kBand2Name), Field(row, SarTableRow::kBand2Value)))
    return false;
  return AntennasInRange(row, SarTableRow::kBand2Ant0);
}

// Gives either a full command or an error text, with no separate flag, so a result must be checked
// by its prefix before it is sent. The parts follow in a fixed order: RAT code, quoted band mask,
// antenna mask, antenna values.
CStringA TaSarTableFile::RowToCommand(const SarTableRow& row) {
  CStringA command = "AT+GTTASCFG=";
  const CStringA rat = Field(row, SarTableRow::kRat);
  const std::string* code = rat == kSarNA ? nullptr : RatCode(rat);
  if (!code) return ErrorText("RAT error.", 1);
  command += code->c_str();
  // A code with its own band table is a one-band row and ends here; a code without one goes on as
  // LTE plus NR.
  if (const SarTextMap* table = SarBandTableOfCode(*code)) {
    if (Field(row, SarTableRow::kBand1Name) == kSarNA ||
        !AppendBand(*table, Field(row, SarTableRow::kBand1Name), command) ||
        !AppendAntennas(row, SarTableRow::kBand1Ant0, command))
      return ErrorText("Band1 error.", 11);
    return command;
  }
  if (!AppendBand(LTE_Band2ValueMap(), Field(row, SarTableRow::kBand1Name), command) ||
      !AppendAntennas(row, SarTableRow::kBand1Ant0, command))
    return ErrorText("Band1 error.", 22);
  // The second band is appended to the same command, so one row still gives one command. Only the
  // wording tells this error from the one above, as both carry code 22.
  if (!AppendBand(NR_Band2ValueMap(), Field(row, SarTableRow::kBand2Name), command) ||
      !AppendAntennas(row, SarTableRow::kBand2Ant0, command))
    return ErrorText("Band2 error.", 22);
  return command;
}

std::string TaSarTableFile::DocumentText(const std::vector<SarTableRow>& rows, const std::vector<CStringW>& controls,
                                         bool& ok) {
  // Cleared first and set only at the end, so each early return reports failure and its empty text
  // is not taken for a document.
  ok = false;
  CTextTools* tools = CTextTools::GetInstance();
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  // InsertEndChild returns the copy inside the document; later children must go to that copy, not
  // to the temporary.
  TiXmlElement* root = doc.InsertEndChild(TiXmlElement("TA_sar"))->ToElement();

  TiXmlElement tips("TA_sarType");
  tips.InsertEndChild(Tip("Band_Cnt", "Number of Band: 1.Single band;  2.Double band;"));
  tips.InsertEndChild(Tip("RAT", "RAT: WCDMA,LTE,NR,ENDC;"));
  tips.InsertEndChild(Tip("Band", "Frequency band"));
  tips.InsertEndChild(Tip("SAR_Val", "Sar value"));

  CStringW version = ProductVersionText();
  if (version.IsEmpty()) version = L"0.0.0.0";
  AddComment(*root, "Orvessa_V_" + tools->WideToAnsi(version).str());
  AddComment(*root, g_strTaSarFwComment.str());
  AddComment(*root, kDisplayComment);
  root->InsertEndChild(tips);
  AddComment(*root, kDisplayComment);

  // The four values go by position: Off_Offset, On_Offset, Check_Period, Roll_Period.
  if (controls.size() != 4) return {};
  // Insertion copies an element as it stands, so each one below gets its attributes and children
  // before it goes into its parent. Anything added to the local afterwards would not reach the
  // document.
  TiXmlElement control("TA_SAR_Control");
  TiXmlElement values("Data");
  const char* const kControlNames[4] = {"Off_Offset", "On_Offset", "Check_Period", "Roll_Period"};
  for (int i = 0; i < 4; ++i) values.SetAttribute(kControlNames[i], tools->WideToAnsi(controls[static_cast<std::size_t>(i)]).GetString());
  control.InsertEndChild(values);
  root->InsertEndChild(control);

  TiXmlElement table("TA_SAR_Data");
  static const char* const kAnt[] = {"ANT_0", "ANT_1", "ANT_2", "ANT_3"};
  for (const SarTableRow& row : rows) {
    // One row that fails drops the whole document, so a partial table is not written.
    if (!ValidateRow(row)) return {};
    const std::string* code = RatCode(Field(row, SarTableRow::kRat));
    if (!code) return {};
    TiXmlElement data("Data");
    // Counts the bands by their names: "1" when the second name is "NA", "2" when both are given.
    const char* count = Field(row, SarTableRow::kBand1Name) == kSarNA   ? "0"
                        : Field(row, SarTableRow::kBand2Name) == kSarNA ? "1"
                                                                                  : "2";
    data.SetAttribute("Band_Cnt", count);
    data.SetAttribute("RAT", code->c_str());
    TiXmlElement band1("Band");
    band1.SetAttribute("Sta", Field(row, SarTableRow::kBand1Sta).GetString());
    band1.SetAttribute("name", Field(row, SarTableRow::kBand1Name).GetString());
    band1.SetAttribute("value", Field(row, SarTableRow::kBand1Value).GetString());
    // Unused antennas get no attribute at all, instead of one that holds "NA".
    for (int i = 0; i < 4; ++i)
      if (Usable(Field(row, SarTableRow::kBand1Ant0 + i)))
        band1.SetAttribute(kAnt[i], Field(row, SarTableRow::kBand1Ant0 + i).GetString());
    data.InsertEndChild(band1);
    // The second Band element is written only when both names are present; its empty or "NA"
    // fields are left out one by one.
    if (Field(row, SarTableRow::kBand1Name) != kSarNA && Field(row, SarTableRow::kBand2Name) != kSarNA) {
      TiXmlElement band2("Band");
      const struct {
        const char* name;
        int field;
      } attrs[] = {{"Sta", SarTableRow::kBand2Sta}, {"name", SarTableRow::kBand2Name}, {"value", SarTableRow::kBand2Value}};
      for (const auto& a : attrs)
        if (Usable(Field(row, a.field))) band2.SetAttribute(a.name, Field(row, a.field).GetString());
      for (int i = 0; i < 4; ++i)
        if (Usable(Field(row, SarTableRow::kBand2Ant0 + i)))
          band2.SetAttribute(kAnt[i], Field(row, SarTableRow::kBand2Ant0 + i).GetString());
      data.InsertEndChild(band2);
    }
    table.InsertEndChild(data);
  }
  root->InsertEndChild(table);
  TiXmlPrinter printer;
  doc.Accept(&printer);
  ok = true;
  return printer.Str();
}

bool TaSarTableFile::Write(const CStringA& fileName, const std::vector<SarTableRow>& rows,
                           const std::vector<CStringW>& controls) {
  // Only this failure shows a message here; a row that fails validation gives just false.
  if (controls.size() != 4) {
    SarMessageBox(L"Control Value Error!");
    return false;
  }
  bool ok = false;
  const std::string text = DocumentText(rows, controls, ok);
  // The file is touched only when the complete text was built, so a failed validation leaves an
  // existing file as it is.
  return ok && sar_file::ReplaceFile(win32::host::ToNative(std::string_view(fileName.str())), text);
}

const SarTableBinding& TaSarTableFile::Binding() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const SarTableBinding binding{"TA_SAR_Data", &TaSarTableFile::ValidateRow, &TaSarTableFile::RowToCommand};
  return binding;
}

bool TaSarTableFile::ReadRows(const CStringA& fileName, std::vector<SarTableRow>& rows) {
  return SarTableFile::ReadRows(fileName, rows, Binding());
}

bool TaSarTableFile::ReadCommands(const CStringA& fileName, std::vector<CStringA>& commands, CStringA& error) {
  std::vector<CStringA> read;
  const bool ok = SarTableFile::ReadCommands(fileName, read, error, Binding());
  if (!ok && read.empty()) return false;  // unreadable, or its first row failed: the vector stays
  // This must run before the move, because it may shorten the list and replace the error. After a
  // failure in a later row the caller still gets the commands that came before it, together with
  // false.
  const bool checked = CheckedCommands(ok, read, error);
  commands = std::move(read);
  return checked;
}

bool TaSarTableFile::CheckedCommands(bool read, std::vector<CStringA>& commands, CStringA& error) {
  // A valid row whose RAT has no table for its band gives an error text in
  // place of its command: that text is the error (it comes before any later
  // failing row), and is never sent.
  for (std::size_t i = 0; i < commands.size(); ++i)
    if (commands[i].Find("AT+GTTASCFG=") != 0) {
      // The text is copied before the resize, which destroys it along with the entries after it.
      // If entry 2 of 5 is an error text, entries 0 and 1 remain.
      error = commands[i];
      commands.resize(i);
      return false;
    }
  // With no error text in the list the outcome of the read stands, so a failed read is still
  // reported as failed.
  return read;
}

// Both pointers are untyped: the list must be a QV_EditList_EX and the text a CStringW, or the
// casts below are undefined. Null for either does nothing.
void TaSarTableFile::ShowListText(void* list, const void* text) {
  if (!list || !text) return;
  auto* editList = static_cast<QV_EditList_EX*>(list);
  CTextTools* tools = CTextTools::GetInstance();
  CStringArray rowTexts;
  tools->SplitTrimmed(tools->WideToAnsi(*static_cast<const CStringW*>(text)), ';', rowTexts);
  std::vector<QV_EditListExRow> rows;
  for (const CStringW& rowText : rowTexts) {
    CStringArray cells;
    tools->SplitTrimmed(tools->WideToAnsi(rowText), ',', cells);
    // Shorter rows are skipped, and cells after the twelfth are ignored.
    if (cells.GetSize() < 12) continue;
    QV_EditListExRow row;
    for (int k = 0; k < 12; ++k) {
      // Each cell holds a pair, one part per band, and the pairs land six places apart. Cells 0 to
      // 5 fill texts 0 to 5 and 6 to 11; cells 6 to 11 fill 12 to 17 and 18 to 23. Cell 7, for
      // example, goes to 13 and 19.
      const int first = k < 6 ? k : k + 6;
      const int second = k < 6 ? k + 6 : k + 12;
      SplitAtSignPair(cells[k], row.texts[first], row.texts[second]);
    }
    rows.push_back(row);
  }
  editList->SetTableType(2);
  // The rows are set even when none was long enough, so the list is then given an empty set.
  editList->SetRows(rows);
}
