/*
 * Keeps the five SIM fields of a settings page current. Clicks arrive in Notify, which starts an
 * import, an export, a refresh or an AT request. Replies return through OnATResponse, where the
 * command index picks the field to fill. After construction the fields are shared with the result
 * thread, so they are written through the setters and read as a copy.
 */
#include "module_info/moduleInfoSIM.h"

#include "app/ToolConfigFile.h"
#include "duilib/UIlib.h"
#include "module_info/FieldRequests.h"

namespace {

constexpr const wchar_t* kSection = L"SIM";
constexpr const wchar_t* kActiveSimEdit = L"1_8_ActiveSIMSet_edit";

bool IsClickOn(const DuiLib::TNotifyUI& msg, const wchar_t* name) {
  return msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == name;
}

}  // namespace

moduleInfoSIM* moduleInfoSIM::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoSIM* const instance = new moduleInfoSIM();
  return instance;
}

// Field 4 keeps this text until a reply to the active-SIM command replaces it in OnATResponse.
moduleInfoSIM::moduleInfoSIM() : CFieldPage<5>(108, L"ModuleInfo_SIM") { m_fields.fields[4].text = L"no support"; }

void moduleInfoSIM::Notify(DuiLib::TNotifyUI& msg) {
  if (IsClickOn(msg, L"1_8_Import_button")) ImportFromIni();
  else if (IsClickOn(msg, L"1_8_Export_button")) ExportToIni();
  else if (IsClickOn(msg, L"1_8_Refresh_button")) Refresh();
  else if (IsClickOn(msg, L"1_8_ActiveSIMSet_button")) SetActiveSim();
}

void moduleInfoSIM::Refresh() {
  const bool dualSim = CToolConfigFile::GetInstance()->m_nSimVariant == 2;
  const wchar_t* mode = dualSim ? L"双卡单待" : L"单卡单待";
  if (DuiLib::CControlUI* c = FindControl(L"1_8_ModeShow_Lable")) c->SetText(mode);
  // Not marked: the label is already set. The result thread copies the
  // fields for its snapshots, so the write goes under the field lock.
  SetFieldUnmarked(0, mode);
  // With variant 2 no ICCID query is queued here, so field 2 keeps its value.
  if (!dualSim) QueueFieldBatch(m_nPageId, {{kCmdIccid, L"AT+CCID?"}});
}

void moduleInfoSIM::SetActiveSim() {
  DuiLib::CControlUI* edit = FindControl(kActiveSimEdit);
  QueueFieldRequest(m_nPageId, kCmdSetActiveSim, edit ? CStringW(edit->GetText().GetData()) : CStringW());
}

void moduleInfoSIM::OnATResponse(CAtRequestItem item) {
  if (item.m_nCmdIndex == kCmdIccid) SetField(2, item.m_strResponse);
  else if (item.m_nCmdIndex == kCmdSetActiveSim) SetField(4, item.m_strResponse);
}

void moduleInfoSIM::ImportFromIni() {
  if (DuiLib::CControlUI* c = FindControl(kActiveSimEdit)) c->SetText(ReadPageSetting(kSection, L"ActiveSet").GetString());
}

void moduleInfoSIM::ExportToIni() {
  // One copy taken up front keeps a reply that arrives during the loop from mixing old and new
  // values. kKeys follows the field order.
  const SimPageFields fields = CopyFields();
  static constexpr const wchar_t* kKeys[5] = {L"SIMMode", L"SIMType", L"ICCID", L"EID", L"ActiveStatus"};
  for (int i = 0; i < 5; ++i) WritePageSetting(kSection, kKeys[i], fields.fields[i].text);
}
