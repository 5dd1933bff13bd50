// The thermal settings page's XML export: the values the page shows, as typed
// or as last read, with a block of tips, into a timestamped file.
#include <tinyxml2.h>

#include <memory>

#include "app/TextTools.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/ExportFileWriter.h"
#include "module_info/moduleInfoThermal.h"

using DuiLib::CControlUI;
using tinyxml2::XMLElement;

namespace {

constexpr const char* kComment = "Display information , it will not Change NV";

std::string Ansi(const CStringW& text) { return CTextTools::GetInstance()->WideToAnsi(text).GetString(); }

// A missing control reads as empty text, so the checks in ExportXml treat it like an edit left
// blank.
CStringW TextOf(CControlUI* control) { return control ? CStringW(control->GetText().GetData()) : CStringW(); }

void AddTipElement(XMLElement* parent, const char* name, const char* attribute, const char* value) {
  // tinyxml2 elements are created by their document and owned by it, so nothing here is deleted by
  // hand.
  XMLElement* e = parent->GetDocument()->NewElement(name);
  e->SetAttribute(attribute, value);
  parent->InsertEndChild(e);
}

// Unlike AddTipElement it returns the new element, so that the caller can hang children or further
// attributes on it.
XMLElement* AddDataElement(XMLElement* parent, const char* name, const char* attribute, const std::string& value) {
  XMLElement* e = parent->GetDocument()->NewElement(name);
  e->SetAttribute(attribute, value.c_str());
  parent->InsertEndChild(e);
  return e;
}

// "0" for "OFF", "1" for "ON", empty for anything else.
std::string SwitchValue(CControlUI* combo) {
  // The text must match exactly; the empty result for anything else makes ExportXml stop.
  const CStringW text = TextOf(combo);
  return text == L"OFF" ? "0" : text == L"ON" ? "1" : "";
}

}  // namespace

// Builds the whole document in memory and checks the values while adding them. The file is written
// only after the last check, so a failed check leaves no partial export behind.
bool moduleInfoThermal::ExportXml() {
  tinyxml2::XMLDocument doc;
  doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
  XMLElement* root = doc.NewElement("Thermal");
  doc.InsertEndChild(root);
  root->InsertEndChild(doc.NewComment(kComment));

  XMLElement* tips = doc.NewElement("Thermal_Type_Tips");
  root->InsertEndChild(tips);
  AddTipElement(tips, "Thermal_System_Enable", "tips", "Value=1;0");
  AddTipElement(tips, "Thermal_Trigger", "tips", "Value=1;0");
  AddTipElement(tips, "Temperature_Check_Interval", "tips", "Value=1000-3600000,Unit=ms");
  AddTipElement(tips, "Shutdown_Temperature", "tips", "5 zones, for example:95000=95 centigrade");
  AddTipElement(tips, "Threshold_Temperature", "tips",
                "5 zones, 8 Threshold in every zone. Temperature_L=Low Threshold, Temperature_H=High Threshold");
  AddTipElement(tips, "Strategy", "tips", "5 zones, for example:95000=95 centigrade");
  AddTipElement(tips, "Shutdown_Temperature", "tips", "5 zones, for example:95000=95 centigrade");
  AddTipElement(tips, "Sensor_Zone", "tips", "22 sensors assign to 5 zones");

  // The data, checked in order; the first failure shows its message.
  XMLElement* data = doc.NewElement("Thermal_Data");
  // Returns false itself, so one return statement both shows the message and ends the export.
  auto fail = [](const wchar_t* message) {
    AfxMessageBox(message, MB_OK);
    return false;
  };
  const std::string system = SwitchValue(m_pSystemEnable), trigger = SwitchValue(m_pTriggerEnable);
  if (system.empty() || trigger.empty()) return fail(L"Data is empty!");
  AddDataElement(data, "Data", "Thermal_System_Enable", system);
  AddDataElement(data, "Data", "Thermal_Trigger", trigger);
  const CStringW interval = TextOf(m_pCheckInterval);
  if (interval.IsEmpty()) return fail(L"Data is empty!");
  AddDataElement(data, "Data", "Temperature_Check_Interval", Ansi(interval));

  XMLElement* shutdown = AddDataElement(data, "Data", "Shutdown_Temperature", "");
  for (int z = 1; z <= kZones; ++z) {
    // Zones count from 1 and the array from 0. When the array is too short the null control gives
    // an empty text, and the export stops instead of reading past the end.
    const CStringW t = TextOf(m_Shutdown_TEMP_ED_ARR.size() >= static_cast<std::size_t>(z) ? m_Shutdown_TEMP_ED_ARR[z - 1]
                                                                                          : nullptr);
    if (t.IsEmpty()) return fail(L"Data is empty!");
    AddDataElement(shutdown, ("Zone_" + std::to_string(z)).c_str(), "Temperature", Ansi(t));
  }

  XMLElement* thresholds = AddDataElement(data, "Data", "Threshold_Temperature", "");
  for (int z = 1; z <= kZones; ++z) {
    // Bit t - 1 stands for threshold t: with thresholds 1 and 3 filled the mask is 1 + 4 = 5.
    int mask = 0;
    // The pairs are gathered first because the zone element takes the finished mask when it is
    // created, before its threshold children are added.
    std::vector<std::pair<std::string, std::string>> pairs(8);
    // The indexing inside has no size check of its own and relies on this test. A zone without
    // edits is still written, with mask 0 and no thresholds.
    if (ZoneHasEdits(z)) {
      for (int t = 1; t <= 8; ++t) {
        // Each zone takes kZoneEdits places, with low and high edits alternating: threshold 3 of
        // zone 1 is at 4 and 5, and threshold 1 of zone 2 starts at kZoneEdits.
        const std::size_t low = static_cast<std::size_t>((z - 1) * kZoneEdits + 2 * (t - 1));
        const CStringW lowText = TextOf(m_Threshold_Zone_ED_ARR[low]);
        const CStringW highText = TextOf(m_Threshold_Zone_ED_ARR[low + 1]);
        // A pair left fully empty is an unused threshold and is skipped; a pair with only one side
        // filled stops the export.
        if (lowText.IsEmpty() && highText.IsEmpty()) continue;
        if (lowText.IsEmpty() || highText.IsEmpty()) return fail(L"Threshold data is empty!");
        mask |= 1 << (t - 1);
        pairs[t - 1] = {Ansi(lowText), Ansi(highText)};
      }
    }
    XMLElement* zone = AddDataElement(thresholds, ("Zone_" + std::to_string(z)).c_str(), "Threshold_map",
                                      std::to_string(mask));
    for (int t = 1; t <= 8; ++t) {
      // Only thresholds whose bit is set are written, so the children match the Threshold_map
      // value.
      if (!(mask & (1 << (t - 1)))) continue;
      XMLElement* e = AddDataElement(zone, ("Threshold_" + std::to_string(t)).c_str(), "Temperature_L",
                                     pairs[t - 1].first);
      e->SetAttribute("Temperature_H", pairs[t - 1].second.c_str());
    }
  }

  XMLElement* strategies = AddDataElement(data, "Data", "Strategy", "");
  for (int s = 1; s <= kStrategies; ++s) {
    XMLElement* row = doc.NewElement(("Strategy_" + std::to_string(s)).c_str());
    for (int a = 1; a <= kActs; ++a) {
      // The edits lie strategy by strategy: act 1 of strategy 1 is at 0, and act 1 of strategy 2
      // is at kActs.
      const std::size_t at = static_cast<std::size_t>((s - 1) * kActs + a - 1);
      const CStringW act = TextOf(at < m_Strategy_ED_ARR.size() ? m_Strategy_ED_ARR[at] : nullptr);
      if (act.IsEmpty()) return fail(L"Data is empty!");
      row->SetAttribute(("Act_" + std::to_string(a)).c_str(), Ansi(act).c_str());
    }
    strategies->InsertEndChild(row);
  }

  XMLElement* sensors = AddDataElement(data, "Data", "Sensor_Zone", "");
  CTextTools* tools = CTextTools::GetInstance();
  for (int z = 1; z <= kZones; ++z) {
    const CStringW text =
        TextOf(m_Sensor_Zoning_ED_ARR.size() >= static_cast<std::size_t>(z) ? m_Sensor_Zoning_ED_ARR[z - 1] : nullptr);
    // Unlike the other values, an empty sensor text is allowed: the zone is written with a count
    // of 0 and an empty id list.
    std::string count = "0", ids;
    if (!text.IsEmpty()) {
      for (wchar_t c : text.str())
        if (c != L',' && (c < L'0' || c > L'9')) return fail(L"Sensor data is error!");
      CStringArray parts;
      tools->SplitTrimmed(tools->WideToAnsi(text), ',', parts);
      if (parts.IsEmpty()) return fail(L"Sensor is empty!");
      for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        if (parts[i].IsEmpty()) return fail(L"Sensor Error!");
        // The list is joined again from the split parts, so the ids and the count agree: "1,2,5"
        // gives the same text and a count of 3.
        if (i > 0) ids += ",";
        ids += Ansi(parts[i]);
      }
      count = std::to_string(parts.GetSize());
    }
    XMLElement* zone = AddDataElement(sensors, ("Zone_" + std::to_string(z)).c_str(), "Sensor_NUM", count);
    zone->SetAttribute("Sensor_ID", ids.c_str());
  }

  root->InsertEndChild(data);
  const CStringW path = TimestampedExportName(TextOf(m_pExportPath), L"Thermal_File");
  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  // CStrSize counts the closing null character, which must not go into the file, hence the minus
  // 1.
  const bool saved = WriteExportFile(path, std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1)));
  // From here on the outcome depends on the write alone, and the user is told either way.
  AfxMessageBox(saved ? L"Export succeed!" : L"Export fail!", MB_OK);
  return saved;
}
