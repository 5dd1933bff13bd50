#include "module_info/sar/SarTableXml.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "module_info/WideToAnsiString.h"
#include "module_info/sar/SarBandTables.h"
#include "module_info/sar/SarTableLines.h"
#include "orvessa/ProductVersion.h"
#include "win32/host.h"

std::string g_strSarExportFwLine;
int g_nSarExportRowNo = 0;

namespace {

constexpr const char* kDisplayComment = "Display information , it will not Change NV";
// A table file is a few hundred rows; anything far beyond is not one.
constexpr std::uintmax_t kMaxTableFileBytes = 4u << 20;

bool IsSet(const std::string& text) { return text != kSarNA && !text.empty(); }

CStringW Wide(const std::string& text) { return CStringW(text.c_str()); }

bool SetAntennaAttributes(TiXmlElement& element, const char* name, const std::string& value, const char* name2,
                          const std::string& value2) {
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
    tips->InsertEndChild(child);
  }
  return tips;
}

// The "Data" element of one row, or null (with `message` set when a default
// value is missing).
std::unique_ptr<TiXmlElement> BuildSarDataElement(const SarTableRow& row, CStringW& message) {
  ++g_nSarExportRowNo;
  auto data = std::make_unique<TiXmlElement>("Data");
  const bool pair = row.band1Name != kSarNA && row.band2Name != kSarNA;
  data->SetAttribute("Band_Cnt", pair ? "2" : row.band1Name == kSarNA ? "0" : "1");
  const std::string* code = SarFind(RAT_Name2ValueMap(), row.rat);
  if (!code) return nullptr;
  data->SetAttribute("RAT", *code);
  static const char* kAnt[4] = {"ANT_0", "ANT_1", "ANT_2", "ANT_3"};
  static const char* kAntW[4] = {"ANT_0_W", "ANT_1_W", "ANT_2_W", "ANT_3_W"};
  TiXmlElement band1("Band");
  band1.SetAttribute("Sta", row.band1Sta);
  band1.SetAttribute("name", row.band1Name);
  band1.SetAttribute("value", row.band1Value);
  for (int k = 0; k < 4; ++k) {
    const std::string& value = row.Band1Ant(k);
    if (value == kSarNA) continue;
    const std::string complement = GetComplementaryValue(value, k, row);
    if (complement == kSarNA) {
      message = BandExportError(row.band1Name, row.band1Sta, pair, false);
      return nullptr;
    }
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

std::filesystem::path NativePath(const CStringW& path) { return win32::host::ToNative(std::wstring_view(path.GetString())); }

// Reads the file whole, refusing what is not a bounded regular file (a FIFO
// or device would block the thread).
bool ReadBoundedFile(const std::filesystem::path& path, std::string& content) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxTableFileBytes) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  content.resize(static_cast<size_t>(size));
  const size_t got = size ? std::fread(content.data(), 1, content.size(), file) : 0;
  std::fclose(file);
  content.resize(got);
  return true;
}

bool ReadBand(const TiXmlElement& band, std::string& name, std::string& value, std::string& sta,
              std::string* ants[4]) {
  const char* n = band.Attribute("name");
  const char* v = band.Attribute("value");
  const char* s = band.Attribute("Sta");
  if (!n || !v || !s) return false;
  name = n;
  value = v;
  sta = s;
  static const char* kAnt[4] = {"ANT_0", "ANT_1", "ANT_2", "ANT_3"};
  for (int k = 0; k < 4; ++k)
    if (const char* a = band.Attribute(kAnt[k])) *ants[k] = a;
  return true;
}

bool ReadSarBandElements(const TiXmlElement& first, SarTableRow& row) {
  std::string* ants1[4] = {&row.band1Ant0, &row.band1Ant1, &row.band1Ant2, &row.band1Ant3};
  if (!ReadBand(first, row.band1Name, row.band1Value, row.band1Sta, ants1)) return false;
  if (const TiXmlElement* second = first.NextSiblingElement()) {
    std::string* ants2[4] = {&row.band2Ant0, &row.band2Ant1, &row.band2Ant2, &row.band2Ant3};
    if (!ReadBand(*second, row.band2Name, row.band2Value, row.band2Sta, ants2)) return false;
  }
  return true;
}

bool ReadSarDataElement(const TiXmlElement& data, SarTableRow& row, const SarTableFileFormat& format) {
  row.Reset();
  const char* rat = data.Attribute("RAT");
  if (!rat) return false;
  const std::string* name = SarFind(RAT_Value2NameMap(), rat);
  row.rat = name ? *name : kSarNA;
  const TiXmlElement* band = data.FirstChildElement("Band");
  if (!band || !ReadSarBandElements(*band, row)) return false;
  return format.checkRow ? format.checkRow(row) : row.Validate();
}

// The walk both readers share: calls `accept` for each row in file order
// until a row is rejected. `loaded` tells whether the file parsed.
enum class WalkEnd { kBadFile, kFirstRejected, kLaterRejected, kAll };

template <typename Accept>
WalkEnd WalkRows(const CStringW& path, const SarTableFileFormat& format, SarTableRow& last, Accept accept) {
  std::string content;
  if (!ReadBoundedFile(NativePath(path), content)) return WalkEnd::kBadFile;
  TiXmlDocument doc;
  doc.Parse(content.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (doc.Error()) return WalkEnd::kBadFile;
  const TiXmlElement* root = doc.FirstChildElement();
  const TiXmlElement* holder = root ? root->FirstChildElement(format.dataElement.c_str()) : nullptr;
  const TiXmlElement* data = holder ? holder->FirstChildElement("Data") : nullptr;
  bool first = true;
  for (; data; data = data->NextSiblingElement("Data")) {
    if (!ReadSarDataElement(*data, last, format)) return first ? WalkEnd::kFirstRejected : WalkEnd::kLaterRejected;
    accept(last, first);
    first = false;
  }
  return first ? WalkEnd::kFirstRejected : WalkEnd::kAll;
}

bool WriteFileReplacing(const std::filesystem::path& target, const std::string& bytes) {
  std::filesystem::path temp = target;
  temp += ".part";
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  std::FILE* file = std::fopen(temp.c_str(), "wbx");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

CStringW GetToolVersionText() { return ProductVersionText(); }

const SarTableFileFormat& BodySarFileFormat() {
  static const SarTableFileFormat format{"BodysarData", [](const SarTableRow& row) { return row.Validate(); },
                                         BuildSarCfgCommand};
  return format;
}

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
  if (!WriteFileReplacing(NativePath(path), printer.Str())) {
    if (message) message->Format(L"Export Failed!\r\n Can not write %s", path.GetString());
    return false;
  }
  return true;
}

bool LoadSarTableRows(const CStringW& path, std::vector<SarTableRow>& rows, const SarTableFileFormat& format) {
  SarTableRow row;
  const WalkEnd end = WalkRows(path, format, row, [&rows](const SarTableRow& accepted, bool first) {
    if (first) rows.clear();
    rows.push_back(accepted);
  });
  return end == WalkEnd::kAll;
}

bool LoadSarTableCommands(const CStringW& path, std::vector<std::string>& commands, CStringW& error,
                          const SarTableFileFormat& format) {
  SarTableRow row;
  const WalkEnd end = WalkRows(path, format, row, [&](const SarTableRow& accepted, bool first) {
    if (first) commands.clear();
    commands.push_back(format.rowToCommand(accepted));
  });
  if (end == WalkEnd::kAll) return true;
  const CStringW rat = Wide(row.rat), n1 = Wide(row.band1Name), v1 = Wide(row.band1Value),
                 n2 = Wide(row.band2Name), v2 = Wide(row.band2Value);
  if (end == WalkEnd::kBadFile)
    error = L"Error: XML Format Error!";
  else if (end == WalkEnd::kFirstRejected)
    error.Format(L"Error: RAT=%s\r\nBand1_Name=%s, Band1_value=%s\r\nBand2_Name=%s, Band2_value=%s", rat.GetString(),
                 n1.GetString(), v1.GetString(), n2.GetString(), v2.GetString());
  else
    error.Format(L"Error in: \r\nRAT=%s\r\nBand1_Name=%s, Band1_value=%s...\r\nBand2_Name=%s, Band2_value=%s...",
                 rat.GetString(), n1.GetString(), v1.GetString(), n2.GetString(), v2.GetString());
  return false;
}
