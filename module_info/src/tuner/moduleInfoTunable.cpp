/*
 * Drives a page of antenna tuner settings, from button clicks to queued AT requests and from
 * replies back to the fields. Each entry k of kTunerItems owns two request indexes, 2k + 1 for its
 * query and 2k + 2 for its set command, and OnATResponse relies on that numbering to tell which
 * entry a reply belongs to. A set that was not refused queues the query, so the field shows what
 * the module reports and not what was typed.
 */
#include "module_info/tuner/moduleInfoTunable.h"

#include "app/ToolConfigFile.h"
#include "duilib/UIlib.h"
#include "module_info/FieldRequests.h"

namespace {

constexpr const wchar_t* kSection = L"Tunable";

struct TunerItem {
  const wchar_t* query;
  const wchar_t* button;
  const wchar_t* edit;
  const wchar_t* importKey;
  const wchar_t* exportKey;
};

// An entry's position is its number for fields and request indexes. Refresh lists the positions
// one by one, so a new entry needs a line there too.
const TunerItem kTunerItems[moduleInfoTunable::kItems] = {
    {L"AT+GTANTCTRLMODE?", L"1_6_controlModeSet_button", L"1_6_controlModeSet_edit", L"ControlModeSet",
     L"ControlModeStatus"},
    {L"AT+GTANTTUNEMODE?", L"1_6_TuneModeSet_button", L"1_6_TuneModeSet_edit", L"TuneModeSet", L"TuneModeStatus"},
    {L"AT+GTANTPROFILE?", L"1_6_profileSet_button", L"1_6_profileSet_edit", L"ProfileSet", L"ProfileStatus"},
    {L"AT+GTANTGPOCFG?", L"1_6_GPOSet_button", L"1_6_GPOSet_edit", L"GPOSet", L"GPOStatus"},
    {L"AT+GTANTTUNERCFG?", L"1_6_tunerCfgSet_button", L"1_6_tunerCfgSet_edit", L"TunerCfgSet", L"TunerCfgStatus"},
    {L"AT+GTANTMIPICFG?", L"1_6_MIPIcfgSet_button", L"1_6_MIPIcfgSet_edit", L"MIPICfgSet", L"MIPICfgStatus"},
};

}  // namespace

moduleInfoTunable* moduleInfoTunable::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoTunable* const instance = new moduleInfoTunable();
  return instance;
}

void moduleInfoTunable::Notify(DuiLib::TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
  const CStringW name = msg.pSender->GetName().GetData();
  if (name == L"1_6_Import_button") return ImportSettings();
  if (name == L"1_6_Export_button") return ExportSettings();
  if (name == L"1_6_Refresh_button") return Refresh();
  if (name == L"1_6_AllSet_button") {
    for (int k = 0; k < kItems; ++k) SendItem(k);
    return;
  }
  if (name == L"1_6_AntennaTuningPower_button") {
    // The page sends the state the box shows after the click.
    auto* box = dynamic_cast<DuiLib::CCheckBoxUI*>(msg.pSender);
    // A sender that is no check box counts as unticked and sends 0.
    QueueFieldRequest(kPageId, 0, box && box->GetCheck() ? L"AT+GTANTTUNINGEN=1" : L"AT+GTANTTUNINGEN=0");
    return;
  }
  if (name == L"1_6_ClearPower_button") return QueueFieldRequest(kPageId, 0, L"AT+");
  for (int k = 0; k < kItems; ++k)
    if (name == kTunerItems[k].button) return SendItem(k);
}

void moduleInfoTunable::Refresh() {
  QueueFieldBatch(kPageId, {{1, kTunerItems[0].query},
                            {3, kTunerItems[1].query},
                            {5, kTunerItems[2].query},
                            {7, kTunerItems[3].query},
                            {9, kTunerItems[4].query},
                            {11, kTunerItems[5].query}});
}

void moduleInfoTunable::SendItem(int item) {
  if (item < 0 || item >= kItems) return;
  DuiLib::CControlUI* edit = FindControl(kTunerItems[item].edit);
  // The edit's text goes out as the request itself, under the even index: entry 2 uses 6.
  QueueFieldRequest(kPageId, 2 * item + 2, edit ? CStringW(edit->GetText().GetData()) : CStringW());
}

void moduleInfoTunable::OnATResponse(CAtRequestItem item) {
  const int index = item.m_nCmdIndex;
  if (index < 1 || index > 2 * kItems) return;  // 0: tuning power and clear power
  // Indexes 5 and 6 both give k = 2; the odd one is the query's reply, the even one the set's.
  const int k = (index - 1) / 2;
  if (index % 2 == 1) {
    SetField(k, item.m_strResponse);
    return;
  }
  // A final "ERROR" or "+CME ERROR: n" line is a refusal; a lower-case
  // "error" is none and still brings the re-query.
  if (!SetWasRefused(item)) QueueFieldRequest(kPageId, 2 * k + 1, kTunerItems[k].query);
}

void moduleInfoTunable::ImportSettings() {
  // Only the edits are filled; nothing is sent until a set button is clicked.
  for (const TunerItem& it : kTunerItems)
    if (DuiLib::CControlUI* edit = FindControl(it.edit)) edit->SetText(ReadPageSetting(kSection, it.importKey).GetString());
}

void moduleInfoTunable::ExportSettings() {
  const Fields fields = CopyFields();
  // The values come from the stored fields, not from the edits. Separate export keys keep them
  // from overwriting the settings that ImportSettings reads.
  for (int k = 0; k < kItems; ++k) WritePageSetting(kSection, kTunerItems[k].exportKey, fields.fields[k].text);
}
