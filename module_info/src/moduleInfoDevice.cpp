/*
 * Keeps a module's identity, clock and working mode in eight text fields. Refresh queues the
 * queries, the two Set methods send what the page's edits hold, and OnATResponse files each reply
 * by its command index. Import fills only the two edits and sends nothing, while export writes a
 * copy of the fields and ignores the edits.
 */
#include "module_info/moduleInfoDevice.h"

#include "app/TextTools.h"
#include "app/ToolConfigFile.h"
#include "duilib/UIlib.h"
#include "module_info/FieldRequests.h"

namespace {

constexpr const wchar_t* kSection = L"DEVICE";
constexpr const wchar_t* kClockEdit = L"1_4_CurrentTimeSet_edit";
constexpr const wchar_t* kModeEdit = L"1_4_WorkingModeSet_edit";

}  // namespace

moduleInfoDevice* moduleInfoDevice::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoDevice* const instance = new moduleInfoDevice();
  return instance;
}

moduleInfoDevice::moduleInfoDevice() : CFieldPage<8>(104, L"ModuleInfo_Device") {
  // Hardware version, RF card id and run time: no query of the page fills them.
  for (int i : {1, 2, 3}) m_fields.fields[i].text = L"no support";
}

void moduleInfoDevice::Refresh() {
  QueueFieldBatch(m_nPageId, {{kCmdFirmware, L"AT+CGMR"},
                              {kCmdClock, L"AT+CCLK?"},
                              {kCmdWorkingMode, L"AT+CFUN?"},
                              {kCmdManufacturer, L"AT+CGMI"},
                              {kCmdModel, L"AT+CGMM"}});
}

void moduleInfoDevice::SetCurrentTime() {
  DuiLib::CControlUI* edit = FindControl(kClockEdit);
  // The edit's text is queued as the command itself, so it must hold the whole AT command and not
  // just the new time. Without the edit an empty command is queued.
  QueueFieldRequest(m_nPageId, kCmdSetClock, edit ? CStringW(edit->GetText().GetData()) : CStringW());
}

void moduleInfoDevice::SetWorkingMode() {
  DuiLib::CControlUI* edit = FindControl(kModeEdit);
  QueueFieldRequest(m_nPageId, kCmdSetWorkingMode, edit ? CStringW(edit->GetText().GetData()) : CStringW());
}

void moduleInfoDevice::OnATResponse(CAtRequestItem item) {
  const CStringW& reply = item.m_strResponse;
  switch (item.m_nCmdIndex) {
    case kCmdFirmware:
      SetField(0, reply);
      break;
    case kCmdManufacturer:
      SetField(4, reply);
      break;
    case kCmdModel:
      SetField(5, reply);
      break;
    case kCmdClock:
      SetField(6, reply);
      break;
    // From a sent AT+CCLK="24/01/02,03:04:05+00" the second part around "=" is the quoted time,
    // which goes to field 6. When SetWasRefused returns true, the field keeps its old text.
    case kCmdSetClock:
      // The clock shown is the value of the command as it was sent: this runs
      // on the result thread, which never reads the page's edits.
      if (!SetWasRefused(item)) SetField(6, CTextTools::GetInstance()->GetField(CommandAsSent(item), L"=", 2));
      break;
    case kCmdWorkingMode:
      SetField(7, reply);
      break;
    // Unlike the clock, the mode is asked for again instead of being taken from the sent command.
    // The answer comes back under kCmdWorkingMode and fills field 7.
    case kCmdSetWorkingMode:
      if (!SetWasRefused(item)) QueueFieldRequest(m_nPageId, kCmdWorkingMode, L"AT+CFUN?");
      break;
    default:
      break;
  }
}

void moduleInfoDevice::ImportFromIni() {
  if (DuiLib::CControlUI* c = FindControl(kClockEdit)) c->SetText(ReadPageSetting(kSection, L"CurrentTimeSet").GetString());
  if (DuiLib::CControlUI* c = FindControl(kModeEdit)) c->SetText(ReadPageSetting(kSection, L"WorkingModeSet").GetString());
}

void moduleInfoDevice::ExportToIni() {
  const DevicePageFields fields = CopyFields();
  static constexpr const wchar_t* kKeys[8] = {L"FWVersion",   L"HWVersion", L"RFCardID",    L"RunTime",
                                              L"Manufacture", L"ModeID",    L"CurrentTime", L"WorkingMode"};
  // Entry i of kKeys names field i, so the two orders must stay equal.
  for (int i = 0; i < 8; ++i) WritePageSetting(kSection, kKeys[i], fields.fields[i].text);
}
