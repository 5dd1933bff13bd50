#include "module_info/moduleInfoAuxiliary.h"

#include "app/ToolConfigFile.h"
#include "duilib/UIlib.h"
#include "module_info/FieldRequests.h"

namespace {

constexpr const wchar_t* kSection = L"Auxiliary";
constexpr const wchar_t* kBareCommand = L"AT+";

bool IsClickOn(const DuiLib::TNotifyUI& msg, const wchar_t* name) {
  return msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == name;
}

}  // namespace

moduleInfoAuxiliary* moduleInfoAuxiliary::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoAuxiliary* const instance = new moduleInfoAuxiliary();
  return instance;
}

void moduleInfoAuxiliary::Notify(DuiLib::TNotifyUI& msg) {
  if (IsClickOn(msg, L"1_9_Import_button")) ImportFromIni();
  else if (IsClickOn(msg, L"1_9_Export_button")) ExportToIni();
  else if (IsClickOn(msg, L"1_9_Refresh_button")) Refresh();
  else if (IsClickOn(msg, L"1_9_IMEI_encryptSet_button")) SetImeiEncrypt();
  else if (IsClickOn(msg, L"1_9_DiagPortPower_button")) OnDiagPortPower();
  else if (IsClickOn(msg, L"1_9_GPSPower_button")) OnGpsPower();
}

void moduleInfoAuxiliary::Refresh() {
  QueueFieldBatch(m_nPageId, {{kCmdLocks, L"AT+CLCK=?"}, {kCmdImei, L"AT+CGSN?"}});
}

void moduleInfoAuxiliary::SetImeiEncrypt() {
  DuiLib::CControlUI* edit = FindControl(L"1_9_IMEI_encryptSet_edit");
  QueueFieldRequest(m_nPageId, kCmdSetImei, edit ? CStringW(edit->GetText().GetData()) : CStringW());
}

void moduleInfoAuxiliary::OnDiagPortPower() {
  // The request is built as the GPS switch builds it, and not sent.
  CAtRequestItem item;
  item.m_nPageId = m_nPageId;
  item.m_nCmdIndex = kCmdSetImei;
  item.m_strCommand = kBareCommand;
}

void moduleInfoAuxiliary::OnGpsPower() { QueueFieldRequest(m_nPageId, kCmdSetImei, kBareCommand); }

void moduleInfoAuxiliary::OnATResponse(CAtRequestItem item) {
  switch (item.m_nCmdIndex) {
    case kCmdLocks:
      SetField(0, item.m_strResponse);
      break;
    case kCmdImei:
      SetField(1, item.m_strResponse);
      break;
    case kCmdSetImei:
      if (!SetWasRefused(item)) QueueFieldRequest(m_nPageId, kCmdImei, L"AT+CGSN?");
      break;
    default:
      break;
  }
}

void moduleInfoAuxiliary::ImportFromIni() {
  // The imported value shows in the IMEI label until the next IMEI reply.
  if (DuiLib::CControlUI* c = FindControl(L"1_9_IMEI_encryptShow_Lable"))
    c->SetText(ReadPageSetting(kSection, L"IEMISet").GetString());
}

void moduleInfoAuxiliary::ExportToIni() {
  const AuxiliaryPageFields fields = CopyFields();
  WritePageSetting(kSection, L"SIMLock", fields.fields[0].text);
  WritePageSetting(kSection, L"IEMI", fields.fields[1].text);
}
