/*
 * Writes SAR rows to an XML table and reads such tables back through SarTableFile. SaveSarTableXml
 * builds the whole document in memory, turning each row into a "Data" element, and touches the
 * target file only at the end. Beside an antenna value it writes a display figure derived from the
 * default values, so those must be loaded before an export. The row counter and the firmware line
 * are plain globals: the line has to be set beforehand, and two exports must not run at once.
 */
#include "module_info/sar/SarTableXml.h"

#include <tinyxml.h>

#include <memory>

#include "module_info/WideToAnsiString.h"
#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarFileText.h"
#include "module_info/sar/SarTableFile.h"
#include "module_info/sar/SarTableLines.h"
#include "orvessa/ProductVersion.h"
#include "win32/host.h"

std::string g_strSarExportFwLine;
int g_nSarExportRowNo = 0;

namespace {

constexpr const char* kDisplayComment = "Display information , it will not Change NV";

bool IsSet(const std::string& text) { return text != kSarNA && !text.empty(); }

CStringW Wide(const std::string& text) { return CStringW(text.c_str()); }

bool SetAntennaAttributes(TiXmlElement& element, const char* name, const std::string& value, const char* name2,
                          const std::string& value2) {
  // An unset or empty value writes neither attribute.
  if (!IsSet(value)) return false;
  element.SetAttribute(name, value);
  element.SetAttribute(name2, value2);
  return true;
}

CStringW BandExportError(const std::string& band, const std::string& sta, bool pair, bool second) {
  CStringW text;
  const CStringW b = Wide(band), s = Wide(sta);
  if (second)
    text.Format(L"Export Failed!\r\n Please check the %s in ENDC-%s, parameters may be out of range. The NO. is %d.",
                b.GetString(), s.GetString(), g_nSarExportRowNo);
  else if (pair)
    text.Format(L"Export Failed!\r\n Please check the %s in ENDC-%s,parameters may be out of range. The NO. is %d.",
                b.GetString(), s.GetString(), g_nSarExportRowNo);
  else
    text.Format(L"Export Failed!\r\n Please check the %s in %s,parameters may be out of range. The NO. is %d.",
                b.GetString(), s.GetString(), g_nSarExportRowNo);
  // Cleared only after the number has gone into the text.
  g_nSarExportRowNo = 0;
  return text;
}

std::unique_ptr<TiXmlElement> BuildSarTipsElement() {
  auto tips = std::make_unique<TiXmlElement>("BodysarType");
  const char* items[4][2] = {{"Band_Cnt", "Number of Band: 1.Single band;  2.Double band;"},
                             {"RAT", "RAT: WCDMA,LTE,NR,ENDC;"},
                             {"Band", "Frequency band"},
                             {"SAR_Val", "Sar value"}};
  for (const auto& item : items) {
    TiXmlElement child(item[0]);
    child.SetAttribute("tips", item[1]);
    // InsertEndChild stores a copy, so the local element may go out of scope. The same holds for
    // the bands and rows added below.
    tips->InsertEndChild(child);
  }
  return tips;
}

// The "Data" element of one row, or null (with `message` set when a default
// value is missing).
std::unique_ptr<TiXmlElement> BuildSarDataElement(const SarTableRow& row, CStringW& message) {
  // Counted before any check, so a failure on the third row reports NO. 3.
  ++g_nSarExportRowNo;
  auto data = std::make_unique<TiXmlElement>("Data");
  const bool pair = row.band1Name != kSarNA && row.band2Name != kSarNA;
  data->SetAttribute("Band_Cnt", pair ? "2" : row.band1Name == kSarNA ? "0" : "1");
  const std::string* code = SarFind(RAT_Name2ValueMap(), row.rat);
  // An unknown RAT returns null and leaves message as it was.
  if (!code) return nullptr;
  // The code is written, not the name, because ReadDataRow maps the code back to the name.
  data->SetAttribute("RAT", *code);
  static const char* kAnt[4] = {"ANT_0", "ANT_1", "ANT_2", "ANT_3"};
  static const char* kAntW[4] = {"ANT_0_W", "ANT_1_W", "ANT_2_W", "ANT_3_W"};
  TiXmlElement band1("Band");
  // These three attributes are written in any case, since ReadBand refuses a band without them.
  band1.SetAttribute("Sta", row.band1Sta);
  band1.SetAttribute("name", row.band1Name);
  band1.SetAttribute("value", row.band1Value);
  for (int k = 0; k < 4; ++k) {
    const std::string& value = row.Band1Ant(k);
    if (value == kSarNA) continue;
    const std::string complement = GetComplementaryValue(value, k, row);
    // A missing default or a value above it leaves no complement to write, and that stops the
    // export.
    if (complement == kSarNA) {
      message = BandExportError(row.band1Name, row.band1Sta, pair, false);
      return nullptr;
    }
    // With a default of 240, a value of 200 on Band30 alone gives ANT_0 200 and ANT_0_W 48, that
    // is 40 plus 8. ReadBand takes the ANT_ values and ignores the _W ones.
    SetAntennaAttributes(band1, kAnt[k], value, kAntW[k], AdjustComplementaryValue(complement, row));
  }
  data->InsertEndChild(band1);
  if (pair) {
    TiXmlElement band2("Band");
    if (IsSet(row.band2Sta)) band2.SetAttribute("Sta", row.band2Sta);
    if (IsSet(row.band2Name)) band2.SetAttribute("name", row.band2Name);
    if (IsSet(row.band2Value)) band2.SetAttribute("value", row.band2Value);
    for (int k = 0; k < 4; ++k) {
      const std::string& value = row.Band2Ant(k);
      if (value == kSarNA) continue;
      // Indexes 4 to 7 select the second band's defaults. A paired row gets no further adjustment.
      const std::string complement = GetComplementaryValue(value, 4 + k, row);
      if (complement == kSarNA) {
        message = BandExportError(row.band2Name, row.band2Sta, pair, true);
        return nullptr;
      }
      SetAntennaAttributes(band2, kAnt[k], value, kAntW[k], complement);
    }
    data->InsertEndChild(band2);
  }
  return data;
}

}  // namespace

CStringW GetToolVersionText() { return ProductVersionText(); }

bool SaveSarTableXml(const CStringW& path, const std::vector<SarTableRow>& rows, CStringW* message) {
  TiXmlDocument doc;
  doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement root("Bodysar");
  root.InsertEndChild(TiXmlComment(("Orvessa_V_" + WideToAnsiString(GetToolVersionText())).c_str()));
  root.InsertEndChild(TiXmlComment(g_strSarExportFwLine.c_str()));
  root.InsertEndChild(TiXmlComment(kDisplayComment));
  root.InsertEndChild(*BuildSarTipsElement());
  root.InsertEndChild(TiXmlComment(kDisplayComment));
  TiXmlElement holder("BodysarData");
  g_nSarExportRowNo = 0;
  for (const SarTableRow& row : rows) {
    // A row that fails validation ends the export without touching message.
    if (!row.Validate()) return false;
    CStringW failure;
    std::unique_ptr<TiXmlElement> data = BuildSarDataElement(row, failure);
    if (!data) {
      if (message) *message = failure;
      return false;
    }
    holder.InsertEndChild(*data);
  }
  root.InsertEndChild(holder);
  doc.InsertEndChild(root);
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  doc.Accept(&printer);
  // All rows have been accepted by now; a failure in an earlier step leaves an existing file as it
  // was.
  if (!sar_file::ReplaceFile(win32::host::ToNative(std::wstring_view(path.GetString())), printer.Str())) {
    if (message) message->Format(L"Export Failed!\r\n Can not write %s", path.GetString());
    return false;
  }
  return true;
}

bool LoadSarTableRows(const CStringW& path, std::vector<SarTableRow>& rows, const SarTableBinding& binding) {
  return SarTableFile::ReadRows(CStringA(WideToAnsiString(path).c_str()), rows, binding);
}

bool LoadSarTableCommands(const CStringW& path, std::vector<std::string>& commands, CStringW& error,
                          const SarTableBinding& binding) {
  std::vector<CStringA> read;
  CStringA narrowError;
  const bool ok = SarTableFile::ReadCommands(CStringA(WideToAnsiString(path).c_str()), read, narrowError, binding);
  if (!ok) error = CStringW(narrowError.GetString());
  // The reader clears the list only once the first row is accepted.
  if (ok || !read.empty()) {
    // A failure on a later row still hands over the commands built before it, together with false
    // and the error text, so callers must check the result before using the list.
    commands.clear();
    for (const CStringA& command : read) commands.emplace_back(command.GetString());
  }
  return ok;
}
