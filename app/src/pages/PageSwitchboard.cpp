#include "orvessa/PageSwitchboard.h"

#include <cwchar>

#include "duilib/UIlib.h"
#include "orvessa/CFwSwitchMain.h"
#include "gnss/CGNSSConfig.h"
#include "orvessa/CommonInfo.h"
#include "gnss/GNSSInfor.h"
#include "gnss/GNSSMap.h"
#include "orvessa/PageInterfaces.h"
#include "module_info/moduleInfoAuxiliary.h"
#include "orvessa/moduleInfoBodySAR.h"
#include "module_info/moduleInfoConfig.h"
#include "orvessa/moduleInfoCustomizer.h"
#include "module_info/moduleInfoDataCall.h"
#include "module_info/moduleInfoDevice.h"
#include "orvessa/moduleInfoMetaRf.h"
#include "orvessa/moduleInfoOTA.h"
#include "orvessa/moduleInfoPCIOT_ESIM.h"
#include "module_info/moduleInfoRAT.h"
#include "module_info/moduleInfoSIM.h"
#include "orvessa/moduleInfoTASAR.h"
#include "orvessa/moduleInfoThermal.h"
#include "orvessa/moduleInfoThermal2.h"
#include "orvessa/moduleInfoTunable.h"

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

namespace {

// The network page's timers that its enter sequence resets.
constexpr UINT kRatTimers[] = {20100, 20101, 20102};
constexpr UINT kRatPollTimer = 20101;
constexpr UINT kRatPollPeriod = 3000;

bool IsClickOn(const TNotifyUI* msg, const wchar_t* name) {
  return msg && msg->sType == DUI_MSGTYPE_CLICK && msg->pSender && msg->pSender->GetName() == name;
}

void SetOptionChecked(CControlUI* control, bool checked) {
  if (!control) return;
  if (auto* option = static_cast<DuiLib::COptionUI*>(control->GetInterface(DUI_CTR_OPTION)))
    option->Selected(checked, false);
}

void SelectComboEntry(CControlUI* control, int index) {
  if (!control) return;
  if (auto* combo = static_cast<DuiLib::CComboUI*>(control->GetInterface(DUI_CTR_COMBO))) combo->SelectItem(index);
}

// Shows every changed field of the snapshot in its control, then frees it.
template <int N>
void ApplyTextFields(CPageObject& page, PageTextFields<N>* snapshot, const wchar_t* const (&controls)[N]) {
  if (!snapshot) return;
  for (int i = 0; i < N; ++i) {
    if (snapshot->fields[i].changed != 1) continue;
    if (CControlUI* c = page.FindControl(controls[i])) c->SetText(snapshot->fields[i].text.GetString());
  }
  delete snapshot;
}

void ShowDataCallFields(DataCallPageFields* snapshot) {
  if (!snapshot) return;
  moduleInfoDataCall& page = *moduleInfoDataCall::GetInstance();
  static constexpr const wchar_t* kControls[8] = {
      L"1_3_ConnectPower_button", L"1_3_IPAddressShow_lable", L"1_3_DNSShow_lable",
      L"1_3_AuthModeShow_lable",  L"1_3_APNShow_lable",       L"1_3_CIDShow_lable",
      L"1_3_PacketStatiticsShow_lable", L"1_3_MSCShow_lable"};
  // The first entry is the connect state: a check box, checked unless 0.
  if (snapshot->fields[0].changed == 1)
    SetOptionChecked(page.FindControl(kControls[0]), std::wcstol(snapshot->fields[0].text.GetString(), nullptr, 10) != 0);
  snapshot->fields[0].changed = 0;
  ApplyTextFields(page, snapshot, kControls);
}

void RatEnterSequence() {
  moduleInfoRAT& page = *moduleInfoRAT::GetInstance();
  page.ResetTunerTable();
  DuiLib::CPaintManagerUI* pm = page.PaintManager();
  CControlUI* timerHost = page.Container();
  if (pm && timerHost)
    for (UINT id : kRatTimers) pm->KillTimer(timerHost, id);
  page.QueryAll();
  if (pm && timerHost) pm->SetTimer(timerHost, kRatPollTimer, kRatPollPeriod);
  SetOptionChecked(page.FindControl(L"1_2_Auto_Refresh_button"), false);
  if (CControlUI* interval = page.FindControl(L"1_2_Refresh_Interval_ED")) interval->SetEnabled(true);
}

void BodySarEnter() {
  moduleInfoBodySAR& page = *moduleInfoBodySAR::GetInstance();
  SelectComboEntry(page.FindControl(L"1_5_export_mutiple_start_CB"), 0);
  SelectComboEntry(page.FindControl(L"1_5_export_mutiple_end_CB"), 8);
  page.QueryDefaultTable();
  if (!page.HasModuleTableRows()) page.QueryAllStates();
}

void TaSarEnter() {
  moduleInfoTASAR& page = *moduleInfoTASAR::GetInstance();
  SelectComboEntry(page.FindControl(L"1_11_export_mutiple_start_CB"), 0);
  SelectComboEntry(page.FindControl(L"1_11_export_mutiple_end_CB"), 8);
  if (!page.HasModuleTableRows()) page.QueryAllStates();
}

void FwSwitchEnter() {
  CFwSwitchMain::GetInstance()->ResetOnEnter();
  CFwSwitchServiceFunction::SendCarrierModeCommand(101);
}

// The pages with the page interfaces.
Interface_UI* InterfacePage(int pageId) {
  switch (pageId) {
    case 110:
      return moduleInfoOTA::GetInstance();
    case 115:
      return moduleInfoPCIOT_ESIM::GetInstance();
    case 201:
      return CGNSSConfig::GetInstance();
    case 202:
      return GNSSMap::GetInstance();
    case 203:
      return GNSSInfor::GetInstance();
    case 401:
      return CCommonInfo::GetInstance();
    default:
      return nullptr;
  }
}

void DispatchToInterfacePage(Interface_UI& page, int kind, void* object) {
  switch (kind) {
    case kPageEventNotify:
      if (object) page.Notify(*static_cast<TNotifyUI*>(object));
      break;
    case kPageEventEnter:
      page.Refresh();
      break;
    case kPageEventLeave:
      page.Clear();
      break;
    case kPageEventPageShow:
      page.Show_On_UI(object);
      break;
    default:
      break;
  }
}

void DispatchNotify(int pageId, TNotifyUI* msg) {
  switch (pageId) {
    case 101: {
      moduleInfoConfig& p = *moduleInfoConfig::GetInstance();
      if (IsClickOn(msg, L"1_1_Import_Path_button")) p.OnSelectImportPath();
      else if (IsClickOn(msg, L"1_1_Export_Path_button")) p.OnSelectExportPath();
      else if (IsClickOn(msg, L"1_1_Save_button")) p.OnSavePaths();
      else if (IsClickOn(msg, L"1_1_ATSend_button")) p.OnSendATCommand();
      break;
    }
    case 102:
      if (msg) moduleInfoRAT::GetInstance()->Notify(*msg);
      break;
    case 103: {
      moduleInfoDataCall& p = *moduleInfoDataCall::GetInstance();
      if (IsClickOn(msg, L"1_3_Export_button")) p.ExportToIni();
      else if (IsClickOn(msg, L"1_3_Refresh_button")) p.Refresh();
      break;
    }
    case 104: {
      moduleInfoDevice& p = *moduleInfoDevice::GetInstance();
      if (IsClickOn(msg, L"1_4_Import_button")) p.ImportFromIni();
      else if (IsClickOn(msg, L"1_4_Export_button")) p.ExportToIni();
      else if (IsClickOn(msg, L"1_4_Refresh_button")) p.Refresh();
      else if (IsClickOn(msg, L"1_4_AllSet_button")) {
        p.SetCurrentTime();
        p.SetWorkingMode();
      } else if (IsClickOn(msg, L"1_4_CurrentTimeSet_button")) p.SetCurrentTime();
      else if (IsClickOn(msg, L"1_4_WorkingModeSet_button")) p.SetWorkingMode();
      break;
    }
    case 105:
      if (msg) moduleInfoBodySAR::GetInstance()->Notify(*msg);
      break;
    case 106:
      if (msg) moduleInfoTunable::GetInstance()->Notify(*msg);
      break;
    case 107:
      if (msg) moduleInfoThermal::GetInstance()->Notify(*msg);
      break;
    case 108:
      if (msg) moduleInfoSIM::GetInstance()->Notify(*msg);
      break;
    case 109:
      if (msg) moduleInfoAuxiliary::GetInstance()->Notify(*msg);
      break;
    case 111:
      if (msg) moduleInfoTASAR::GetInstance()->Notify(*msg);
      break;
    case 112:
      if (msg) moduleInfoCustomizer::GetInstance()->Notify(*msg);
      break;
    case 113:
      if (msg) moduleInfoThermal2::GetInstance()->Notify(*msg);
      break;
    case 114:
      if (msg) moduleInfoMetaRf::GetInstance()->Notify(*msg);
      break;
    case 301:
      if (msg) CFwSwitchMain::GetInstance()->Notify(*msg);
      break;
    default:
      break;
  }
}

void DispatchEnter(int pageId) {
  switch (pageId) {
    case 102:
      RatEnterSequence();
      break;
    case 103:
      moduleInfoDataCall::GetInstance()->Refresh();
      break;
    case 104:
      moduleInfoDevice::GetInstance()->Refresh();
      break;
    case 105:
      BodySarEnter();
      break;
    case 106:
      moduleInfoTunable::GetInstance()->Refresh();
      break;
    case 107:
      moduleInfoThermal::GetInstance()->Refresh();
      break;
    case 108:
      moduleInfoSIM::GetInstance()->Refresh();
      break;
    case 109:
      moduleInfoAuxiliary::GetInstance()->Refresh();
      break;
    case 111:
      TaSarEnter();
      break;
    case 112:
      moduleInfoCustomizer::GetInstance()->Refresh();
      break;
    case 113:
      moduleInfoThermal2::GetInstance()->Refresh();
      break;
    case 301:
      FwSwitchEnter();
      break;
    default:
      break;  // 101 and 114 do nothing
  }
}

void DispatchLeave(int pageId) {
  if (pageId == 102) moduleInfoRAT::GetInstance()->Clear();
  if (pageId == 113) moduleInfoThermal2::GetInstance()->Clear();
}

void DispatchPageShow(int pageId, void* payload) {
  switch (pageId) {
    case 101: {
      static constexpr const wchar_t* kControls[4] = {nullptr, nullptr, nullptr, L"1_1_ATResponse_edit"};
      auto* fields = static_cast<ConfigPageFields*>(payload);
      if (fields)
        for (int i = 0; i < 3; ++i) fields->fields[i].changed = 0;  // only the 4th is shown
      ApplyTextFields(*moduleInfoConfig::GetInstance(), fields, kControls);
      break;
    }
    case 102:
      FireAndFree(static_cast<moduleInfoRAT::Payload*>(payload));
      break;
    case 103:
      ShowDataCallFields(static_cast<DataCallPageFields*>(payload));
      break;
    case 104: {
      static constexpr const wchar_t* kControls[8] = {
          L"1_4_FW_versionShow_Lable",  L"1_4_HW_versionShow_Lable",  L"1_4_RFCardIDShow_Lable",
          L"1_4_RunTimeShow_Lable",     L"1_4_ManufactureShow_Lable", L"1_4_ModelIDShow_Lable",
          L"1_4_CurrentTimeShow_Lable", L"1_4_WorkingModeShow_Lable"};
      ApplyTextFields(*moduleInfoDevice::GetInstance(), static_cast<DevicePageFields*>(payload), kControls);
      break;
    }
    case 105:
      FireAndFree(static_cast<moduleInfoBodySAR::Payload*>(payload));
      break;
    case 106: {
      static constexpr const wchar_t* kControls[6] = {L"1_6_controlModeShow_Lable", L"1_6_TuneModeShow_Lable",
                                                      L"1_6_profileShow_Lable",     L"1_6_GPOShow_Lable",
                                                      L"1_6_tunerCfgShow_Lable",    L"1_6_MIPIcfgShow_Lable"};
      ApplyTextFields(*moduleInfoTunable::GetInstance(), static_cast<TunablePageFields*>(payload), kControls);
      break;
    }
    case 107:
      FireAndFree(static_cast<moduleInfoThermal::Payload*>(payload));
      break;
    case 108: {
      static constexpr const wchar_t* kControls[5] = {L"1_8_ModeShow_Lable", L"1_8_SIMTypeShow_Lable",
                                                      L"1_8_ICCIDShow_Lable", L"1_8_EIDShow_Lable",
                                                      L"1_8_ActiveSIMShow_Lable"};
      ApplyTextFields(*moduleInfoSIM::GetInstance(), static_cast<SimPageFields*>(payload), kControls);
      break;
    }
    case 109: {
      static constexpr const wchar_t* kControls[2] = {L"1_9_SIM_LOCKShow_Lable", L"1_9_IMEI_encryptShow_Lable"};
      ApplyTextFields(*moduleInfoAuxiliary::GetInstance(), static_cast<AuxiliaryPageFields*>(payload), kControls);
      break;
    }
    case 111:
      FireAndFree(static_cast<moduleInfoTASAR::Payload*>(payload));
      break;
    case 112:
      FireAndFree(static_cast<moduleInfoCustomizer::Payload*>(payload));
      break;
    case 113:
      FireAndFree(static_cast<moduleInfoThermal2::Payload*>(payload));
      break;
    default:
      break;  // 114 and 301 take no payload
  }
}

}  // namespace

CPageSwitchboard* CPageSwitchboard::GetInstance() {
  static CPageSwitchboard instance;
  return &instance;
}

void CPageSwitchboard::DispatchPageEvent(int pageId, int kind, void* object) {
  if (Interface_UI* page = InterfacePage(pageId)) {
    if (kind == kPageEventPageShowNmea) {
      if (pageId == 203) FireAndFree(static_cast<GNSSInforNmeaPayload*>(object));
      return;
    }
    DispatchToInterfacePage(*page, kind, object);
    return;
  }
  switch (kind) {
    case kPageEventNotify:
      DispatchNotify(pageId, static_cast<TNotifyUI*>(object));
      break;
    case kPageEventEnter:
      DispatchEnter(pageId);
      break;
    case kPageEventLeave:
      DispatchLeave(pageId);
      break;
    case kPageEventPageShow:
      DispatchPageShow(pageId, object);
      break;
    default:
      break;
  }
}
