// The function customizer's XML export: the switch and mode selections, the
// current RAT mode with its preferred technologies and every band of the
// band panel, with a block of tips, into a timestamped file.
#include <tinyxml2.h>

#include "app/TextTools.h"
#include "controls/CCst_ComboUI.h"
#include "controls/QV_SelectPanel.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/CustomizerTables.h"
#include "module_info/ExportFileWriter.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/moduleInfoCustomizer.h"

using tinyxml2::XMLElement;

namespace {

constexpr const char* kComment = "Display information , it will not Change NV";

std::string Ansi(const CStringW& text) { return CTextTools::GetInstance()->WideToAnsi(text).GetString(); }

// The document behind parent creates and owns the new element, so this also works for a parent
// that is not in the tree yet, as Function_Data is while ExportToXml fills it. The returned
// element lets the caller nest children or set more attributes.
XMLElement* Add(XMLElement* parent, const char* name, const char* attribute, const std::string& value) {
  XMLElement* e = parent->GetDocument()->NewElement(name);
  e->SetAttribute(attribute, value.c_str());
  parent->InsertEndChild(e);
  return e;
}

// Fixed help text; nothing here is derived from the code tables. The RAT and Prefer numbers repeat
// the codes of RatModeCodeTable and AccessTechCodeTable, so a code added there has to be added
// here by hand.
void BuildFunctionTypeTips(XMLElement* tips) {
  Add(tips, "BodySAR_Enable", "tips", "Value=1;0");
  Add(tips, "BodySAR_Mode", "tips", "Value=1;0");
  Add(tips, "TAS_Enable", "tips", "Value=0;1;2;");
  Add(tips, "TAS_Mode", "tips", "Value=1;0");
  Add(tips, "Thermal_Enable", "tips", "Value=1;0");
  Add(tips, "RAT_Prefer", "tips", "RAT Value=1;2;4;10;14;16;17;20 Prefer_1=2;3;6 Prefer_2=2;3;6");
  Add(tips, "Band_Customization", "tips", "Bands Enable");
}

// "Sta" and "name" of a band panel item by its bar's title.
std::pair<std::string, std::string> BandAttributes(const CStringW& title, CStringW item) {
  item.Trim();
  CStringW upper = title;
  upper.MakeUpper();
  CStringW asBand = item;
  // LTE names are spelled out for the file: B41 becomes BAND41.
  asBand.Replace(L"B", L"BAND");
  // UMTS items are read as plain band numbers, so 5 becomes WCDMA_V_850.
  if (upper == L"UMTS") return {"WCDMA", Ansi(WcdmaBandNameTable::Name(TextToInt(item)))};
  if (upper == L"LTE") return {Ansi(title), Ansi(asBand)};
  if (upper == L"NR-RAN") return {"NR", Ansi(item)};
  // HPUE mixes LTE and NR bands under one title, so the item's first letter decides the spelling.
  if (upper == L"HPUE") {
    if (item.Find(L'B') == 0) return {Ansi(title), Ansi(asBand)};
    if (item.Find(L'N') == 0) return {Ansi(title), Ansi(item)};
    return {Ansi(title), ""};
  }
  return {Ansi(title), ""};
}

}  // namespace

bool moduleInfoCustomizer::ExportToXml() {
  tinyxml2::XMLDocument doc;
  doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" encoding=\"UTF-8\""));
  XMLElement* root = doc.NewElement("WwanFunctionConfigure");
  doc.InsertEndChild(root);
  root->InsertEndChild(doc.NewComment(kComment));
  XMLElement* tips = doc.NewElement("Function_Type_Tips");
  root->InsertEndChild(tips);
  BuildFunctionTypeTips(tips);
  root->InsertEndChild(doc.NewComment(kComment));

  // Function_Data is built detached and joins the root after the checks have passed. An early
  // return leaves it to the document, which frees the nodes it created.
  XMLElement* data = doc.NewElement("Function_Data");
  const struct {
    const wchar_t* combo;
    const char* attribute;
  } switches[] = {{L"1_12_BodySAR_Switch_CB", "BodySAR_Enable"},
                  {L"1_12_BodySAR_Mode_CB", "BodySAR_Mode"},
                  {L"1_12_TAS_Switch_CB", "TAS_Enable"},
                  {L"1_12_TAS_Mode_CB", "TAS_Mode"},
                  {L"1_12_Thermal_Switch_CB", "Thermal_Enable"}};
  int selections[5];
  for (int i = 0; i < 5; ++i) {
    CCst_ComboUI* c = Combo(switches[i].combo) ? static_cast<CCst_ComboUI*>(Combo(switches[i].combo)->GetInterface(
                                                     L"CCst_ComboUI"))
                                               : nullptr;
    // The exported value is the row index of the combo, not its text, so reordering a combo's rows
    // changes what the file says. A missing control and an empty selection both give a negative
    // index and stop the export.
    selections[i] = c ? c->GetCurSel() : -1;
    if (selections[i] < 0) {
      AfxMessageBox(L"Please select all options", MB_OK);
      return false;
    }
  }
  for (int i = 0; i < 5; ++i) Add(data, "Data", switches[i].attribute, std::to_string(selections[i]));
  int mode = 0, a1 = 0, a2 = 0;
  // The text must match a table entry exactly: NR-RAN/LTE gives 17, while a text outside the table
  // stops the export before a file is written.
  if (!RatModeCodeTable::Code(TextOf(L"1_12_RAT_et"), mode)) {
    AfxMessageBox(L"RAT not exist.", MB_OK);
    return false;
  }
  if (!AccessTechCodeTable::Code(TextOf(L"1_12_ACT1_et"), a1)) {
    AfxMessageBox(L"Prefer1 RAT not exist.", MB_OK);
    return false;
  }
  if (!AccessTechCodeTable::Code(TextOf(L"1_12_ACT2_et"), a2)) {
    AfxMessageBox(L"Prefer2 RAT not exist.", MB_OK);
    return false;
  }
  XMLElement* rat = Add(data, "Data", "RAT_Prefer", "");
  Add(rat, "RAT", "value", std::to_string(mode));
  Add(rat, "Prefer_1", "value", std::to_string(a1));
  Add(rat, "Prefer_2", "value", std::to_string(a2));

  XMLElement* bands = Add(data, "Data", "Band_Customization", "");
  DuiLib::CControlUI* control = FindControl(L"1_12_BAND_QV_SelectPanel");
  // Without the panel the Band_Customization element stays empty and the export still goes on.
  if (auto* panel = control ? static_cast<QV_SelectPanel*>(control->GetInterface(L"QV_SelectPanel")) : nullptr) {
    QV_SelectPanelData panelData;
    panel->GetData(panelData);
    for (int b = 0; b < panelData.count; ++b) {
      const QV_SelectBarData& bar = panelData.entries[b];
      // Within each bar the items that are off are written first, then those that are on.
      for (int on = 0; on <= 1; ++on)
        for (const CStringW& item : on ? bar.onItems : bar.offItems) {
          const auto [sta, name] = BandAttributes(bar.title, item);
          XMLElement* band = Add(bands, "Band", "Sta", sta);
          band->SetAttribute("name", name.c_str());
          band->SetAttribute("Enable", on ? "1" : "0");
        }
    }
  }
  root->InsertEndChild(data);

  tinyxml2::XMLPrinter printer;
  doc.Print(&printer);
  const CStringW path = TimestampedExportName(m_strExportFolder, L"WwanFunctionConfigureFile");
  // CStrSize counts the terminating null, which must not end up in the file.
  const bool saved =
      WriteExportFile(path, std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1)));
  AfxMessageBox(saved ? L"Export succeed!" : L"Export fail!", MB_OK);
  return saved;
}
