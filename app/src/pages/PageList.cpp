/*
 * Ties each page id to the functions that run it. Every entry of kPages names an object getter and
 * a start function; after those, a page either offers the ui and th interfaces or supplies the
 * free handlers it needs for replies, notices, entering, leaving and showing. Small templates turn
 * member calls of a page class into plain function pointers, and named functions serve pages that
 * need more steps or fixed control names. Text snapshots go through ApplyTextFields, which writes
 * the changed fields and frees the snapshot. Pages and FindPage are the way in from outside.
 */
#include "orvessa/PageList.h"

#include <cwchar>
#include <iterator>

#include "duilib/UIlib.h"
#include "fwswitch/CFwSwitchMain.h"
#include "gnss/CGNSSConfig.h"
#include "gnss/GNSSInfor.h"
#include "gnss/GNSSMap.h"
#include "module_info/meta_rf/moduleInfoMetaRf.h"
#include "module_info/moduleInfoAuxiliary.h"
#include "module_info/moduleInfoBodySAR.h"
#include "module_info/moduleInfoConfig.h"
#include "module_info/moduleInfoCustomizer.h"
#include "module_info/moduleInfoDataCall.h"
#include "module_info/moduleInfoDevice.h"
#include "module_info/moduleInfoPCIOT_ESIM.h"
#include "module_info/moduleInfoRAT.h"
#include "module_info/moduleInfoSIM.h"
#include "module_info/moduleInfoTASAR.h"
#include "module_info/moduleInfoThermal.h"
#include "module_info/moduleInfoThermal2.h"
#include "module_info/ota/moduleInfoOTA.h"
#include "module_info/tuner/moduleInfoTunable.h"
#include "orvessa/CommonInfo.h"
#include "orvessa/PageInterfaces.h"

using DuiLib::CControlUI;
using DuiLib::CPaintManagerUI;
using DuiLib::TNotifyUI;

namespace {

// --- The pieces an entry is made of -----------------------------------------

template <class Page>
CPageObject* Object() {
  // The list stores this getter rather than the object, so building kPages calls no GetInstance;
  // the result converts to the shared base class, giving all entries one function type.
  return Page::GetInstance();
}
template <class Page>
void InitPage(CPaintManagerUI* pm) {
  Page::GetInstance()->Init(pm);
}
template <class Page>
void BindPage(CPaintManagerUI* pm) {
  Page::GetInstance()->BindToSkin(pm);
}
template <class Page>
Interface_UI* Ui() {
  return Page::GetInstance();
}
template <class Page>
Interface_TH* Th() {
  return Page::GetInstance();
}
template <class Page>
void Reply(const CAtRequestItem& item) {
  Page::GetInstance()->OnATResponse(item);
}
// The sender is a template argument, so each pair of page and member becomes its own function
// without stored state, and the list can hold it as a plain pointer.
template <class Page, auto Send>
void Post() {
  (Page::GetInstance()->*Send)();
}
template <class Page>
void NotifyPage(TNotifyUI* msg) {
  // Notify takes a reference, so a null message has to stop here.
  if (msg) Page::GetInstance()->Notify(*msg);
}
template <class Page>
void RefreshPage() {
  Page::GetInstance()->Refresh();
}
// Entries 102 and 113 use this to leave; the other handler pages have no leave step.
template <class Page>
void ClearPage() {
  Page::GetInstance()->Clear();
}
// The cast checks nothing: the pointer must be the very Payload type that the page's sender built.
// FireAndFree takes it over, so the caller must not use it again.
template <class Payload>
void ShowPayload(void* payload) {
  FireAndFree(static_cast<Payload*>(payload));
}

// A page with the page interfaces.
template <class Page>
constexpr PageEntry InterfacePage(int id) {
  // Reply, post and the other five handlers stay null because callers ask ui and th first. Page
  // 203 spells its entry out by hand, as it also needs showNmea.
  return {id, Object<Page>, InitPage<Page>, Ui<Page>, Th<Page>, nullptr, nullptr,
          nullptr, nullptr, nullptr, nullptr, nullptr};
}

// --- What the switchboard does for the pages without the interfaces ---------

bool IsClickOn(const TNotifyUI* msg, const wchar_t* name) {
  // A missing message or sender counts as no match, so the notify functions can pass their pointer
  // on unchecked.
  return msg && msg->sType == DUI_MSGTYPE_CLICK && msg->pSender && msg->pSender->GetName() == name;
}

// Does nothing for a control that is missing or isn't an option. The false asks Selected not to
// raise a change event, so a state set from code isn't taken for a click.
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
    // Fields not marked 1 leave the text in their control as it is.
    if (snapshot->fields[i].changed != 1) continue;
    // A null name, or one absent from the skin, finds no control; that field is skipped and the
    // rest go on.
    if (CControlUI* c = page.FindControl(controls[i])) c->SetText(snapshot->fields[i].text.GetString());
  }
  // Callers hand the snapshot over for good: it is gone after this, even if no field was shown.
  delete snapshot;
}

// Page 101: the path buttons, Save and Send; only the AT answer is shown.
void ConfigNotify(TNotifyUI* msg) {
  moduleInfoConfig& p = *moduleInfoConfig::GetInstance();
  if (IsClickOn(msg, L"1_1_Import_Path_button")) p.OnSelectImportPath();
  else if (IsClickOn(msg, L"1_1_Export_Path_button")) p.OnSelectExportPath();
  else if (IsClickOn(msg, L"1_1_Save_button")) p.OnSavePaths();
  else if (IsClickOn(msg, L"1_1_ATSend_button")) p.OnSendATCommand();
}

void ConfigReply(const CAtRequestItem& item) { moduleInfoConfig::GetInstance()->StoreAtResponse(item); }
void ConfigPost() { moduleInfoConfig::GetInstance()->SendAtResponsePayload(); }

void ConfigShow(void* payload) {
  // The array needs an entry for each field, because N must be the same for the snapshot and the
  // names; null marks a field with no control.
  static constexpr const wchar_t* kControls[4] = {nullptr, nullptr, nullptr, L"1_1_ATResponse_edit"};
  auto* fields = static_cast<ConfigPageFields*>(payload);
  if (fields)
    for (int i = 0; i < 3; ++i) fields->fields[i].changed = 0;  // only the 4th is shown
  ApplyTextFields(*moduleInfoConfig::GetInstance(), fields, kControls);
}

// Page 102: the network page's timers that its enter sequence resets.
constexpr UINT kRatTimers[] = {20100, 20101, 20102};
// Also one of kRatTimers, so entering the page again stops the running poll before RatEnter starts
// a new one.
constexpr UINT kRatPollTimer = 20101;
constexpr UINT kRatPollPeriod = 3000;

// Timers belong to the page's container control. Without it or the paint manager they are left
// alone, while the table reset and QueryAll are still called.
void RatEnter() {
  moduleInfoRAT& page = *moduleInfoRAT::GetInstance();
  page.ResetTunerTable();
  CPaintManagerUI* pm = page.PaintManager();
  CControlUI* timerHost = page.Container();
  if (pm && timerHost)
    for (UINT id : kRatTimers) pm->KillTimer(timerHost, id);
  page.QueryAll();
  if (pm && timerHost) pm->SetTimer(timerHost, kRatPollTimer, kRatPollPeriod);
  // Each entry starts with the box unchecked and the interval open for editing, whatever the last
  // visit left.
  SetOptionChecked(page.FindControl(L"1_2_Auto_Refresh_button"), false);
  if (CControlUI* interval = page.FindControl(L"1_2_Refresh_Interval_ED")) interval->SetEnabled(true);
}

// Page 103.
void DataCallNotify(TNotifyUI* msg) {
  moduleInfoDataCall& p = *moduleInfoDataCall::GetInstance();
  if (IsClickOn(msg, L"1_3_Export_button")) p.ExportToIni();
  else if (IsClickOn(msg, L"1_3_Refresh_button")) p.Refresh();
}

// The first field steers a check box instead of showing text. It is read as a decimal number: "1"
// or "-1" checks the box, while "0" or letters give 0 and uncheck it.
void DataCallShow(void* payload) {
  auto* snapshot = static_cast<DataCallPageFields*>(payload);
  if (!snapshot) return;
  moduleInfoDataCall& page = *moduleInfoDataCall::GetInstance();
  static constexpr const wchar_t* kControls[8] = {
      L"1_3_ConnectPower_button", L"1_3_IPAddressShow_lable", L"1_3_DNSShow_lable",
      L"1_3_AuthModeShow_lable",  L"1_3_APNShow_lable",       L"1_3_CIDShow_lable",
      L"1_3_PacketStatiticsShow_lable", L"1_3_MSCShow_lable"};
  // The first entry is the connect state: a check box, checked unless 0.
  if (snapshot->fields[0].changed == 1)
    SetOptionChecked(page.FindControl(kControls[0]), std::wcstol(snapshot->fields[0].text.GetString(), nullptr, 10) != 0);
  // Cleared so that ApplyTextFields doesn't also write the raw number, such as "1", on the button
  // as its text.
  snapshot->fields[0].changed = 0;
  ApplyTextFields(page, snapshot, kControls);
}

// Page 104.
void DeviceNotify(TNotifyUI* msg) {
  moduleInfoDevice& p = *moduleInfoDevice::GetInstance();
  if (IsClickOn(msg, L"1_4_Import_button")) p.ImportFromIni();
  else if (IsClickOn(msg, L"1_4_Export_button")) p.ExportToIni();
  else if (IsClickOn(msg, L"1_4_Refresh_button")) p.Refresh();
  else if (IsClickOn(msg, L"1_4_AllSet_button")) {
    p.SetCurrentTime();
    p.SetWorkingMode();
  } else if (IsClickOn(msg, L"1_4_CurrentTimeSet_button")) p.SetCurrentTime();
  else if (IsClickOn(msg, L"1_4_WorkingModeSet_button")) p.SetWorkingMode();
}

void DeviceShow(void* payload) {
  // Order is the only link: fields[6] lands in the seventh name, the current time. Reordering one
  // side alone puts values under the wrong labels.
  static constexpr const wchar_t* kControls[8] = {
      L"1_4_FW_versionShow_Lable",  L"1_4_HW_versionShow_Lable",  L"1_4_RFCardIDShow_Lable",
      L"1_4_RunTimeShow_Lable",     L"1_4_ManufactureShow_Lable", L"1_4_ModelIDShow_Lable",
      L"1_4_CurrentTimeShow_Lable", L"1_4_WorkingModeShow_Lable"};
  ApplyTextFields(*moduleInfoDevice::GetInstance(), static_cast<DevicePageFields*>(payload), kControls);
}

// Page 105.
void BodySarEnter() {
  moduleInfoBodySAR& page = *moduleInfoBodySAR::GetInstance();
  // Positions count from 0, so the export range opens on the first and the ninth entry.
  SelectComboEntry(page.FindControl(L"1_5_export_mutiple_start_CB"), 0);
  SelectComboEntry(page.FindControl(L"1_5_export_mutiple_end_CB"), 8);
  page.QueryDefaultTable();
  if (!page.IsWriteRunning()) page.QueryAllStates();
}

// Page 106.
void TunableShow(void* payload) {
  static constexpr const wchar_t* kControls[6] = {L"1_6_controlModeShow_Lable", L"1_6_TuneModeShow_Lable",
                                                  L"1_6_profileShow_Lable",     L"1_6_GPOShow_Lable",
                                                  L"1_6_tunerCfgShow_Lable",    L"1_6_MIPIcfgShow_Lable"};
  ApplyTextFields(*moduleInfoTunable::GetInstance(), static_cast<TunablePageFields*>(payload), kControls);
}

// Page 108.
void SimShow(void* payload) {
  static constexpr const wchar_t* kControls[5] = {L"1_8_ModeShow_Lable", L"1_8_SIMTypeShow_Lable",
                                                  L"1_8_ICCIDShow_Lable", L"1_8_EIDShow_Lable",
                                                  L"1_8_ActiveSIMShow_Lable"};
  ApplyTextFields(*moduleInfoSIM::GetInstance(), static_cast<SimPageFields*>(payload), kControls);
}

// Page 109.
void AuxiliaryShow(void* payload) {
  static constexpr const wchar_t* kControls[2] = {L"1_9_SIM_LOCKShow_Lable", L"1_9_IMEI_encryptShow_Lable"};
  ApplyTextFields(*moduleInfoAuxiliary::GetInstance(), static_cast<AuxiliaryPageFields*>(payload), kControls);
}

// Page 111.
void TaSarEnter() { moduleInfoTASAR::GetInstance()->Enter(); }

// Page 301.
void FwSwitchEnter() {
  // The reset runs before the command, so it can't wipe what an answer to it brings.
  CFwSwitchMain::GetInstance()->ResetOnEnter();
  CFwSwitchServiceFunction::SendCarrierModeCommand(101);
}
// Unlike on the text pages, nothing is cast or freed here: ShowOnUi gets the pointer as it came.
void FwSwitchShow(void* task) { CFwSwitchMain::GetInstance()->ShowOnUi(task); }

// --- The list -----------------------------------------------------------------

using Rat = moduleInfoRAT;
using DataCall = moduleInfoDataCall;
using Device = moduleInfoDevice;
using BodySar = moduleInfoBodySAR;
using Tunable = moduleInfoTunable;
using Thermal = moduleInfoThermal;
using Sim = moduleInfoSIM;
using Auxiliary = moduleInfoAuxiliary;
using TaSar = moduleInfoTASAR;
using Customizer = moduleInfoCustomizer;
using Thermal2 = moduleInfoThermal2;
using MetaRf = moduleInfoMetaRf;
using FwSwitch = CFwSwitchMain;

// id, object, start, ui, th, reply, post, notify, enter, leave, show, showNmea
const PageEntry kPages[] = {
    InterfacePage<CCommonInfo>(401),
    {101, Object<moduleInfoConfig>, InitPage<moduleInfoConfig>, nullptr, nullptr, ConfigReply, ConfigPost,
     ConfigNotify, nullptr, nullptr, ConfigShow, nullptr},
    {102, Object<Rat>, InitPage<Rat>, nullptr, nullptr, Reply<Rat>, Post<Rat, &Rat::SendSlotPayload>, NotifyPage<Rat>,
     RatEnter, ClearPage<Rat>, ShowPayload<Rat::Payload>, nullptr},
    {103, Object<DataCall>, BindPage<DataCall>, nullptr, nullptr, Reply<DataCall>,
     Post<DataCall, &DataCall::SendFieldPayload>, DataCallNotify, RefreshPage<DataCall>, nullptr, DataCallShow, nullptr},
    {104, Object<Device>, BindPage<Device>, nullptr, nullptr, Reply<Device>, Post<Device, &Device::SendFieldPayload>,
     DeviceNotify, RefreshPage<Device>, nullptr, DeviceShow, nullptr},
    {105, Object<BodySar>, InitPage<BodySar>, nullptr, nullptr, Reply<BodySar>, Post<BodySar, &BodySar::SendSlotPayload>,
     NotifyPage<BodySar>, BodySarEnter, nullptr, BodySar::ShowPayload, nullptr},
    {106, Object<Tunable>, BindPage<Tunable>, nullptr, nullptr, Reply<Tunable>,
     Post<Tunable, &Tunable::SendFieldPayload>, NotifyPage<Tunable>, RefreshPage<Tunable>, nullptr, TunableShow, nullptr},
    {107, Object<Thermal>, InitPage<Thermal>, nullptr, nullptr, Reply<Thermal>, Post<Thermal, &Thermal::SendSlotPayload>,
     NotifyPage<Thermal>, RefreshPage<Thermal>, nullptr, ShowPayload<Thermal::Payload>, nullptr},
    {108, Object<Sim>, BindPage<Sim>, nullptr, nullptr, Reply<Sim>, Post<Sim, &Sim::SendFieldPayload>, NotifyPage<Sim>,
     RefreshPage<Sim>, nullptr, SimShow, nullptr},
    {109, Object<Auxiliary>, BindPage<Auxiliary>, nullptr, nullptr, Reply<Auxiliary>,
     Post<Auxiliary, &Auxiliary::SendFieldPayload>, NotifyPage<Auxiliary>, RefreshPage<Auxiliary>, nullptr,
     AuxiliaryShow, nullptr},
    InterfacePage<moduleInfoOTA>(110),
    {111, Object<TaSar>, InitPage<TaSar>, nullptr, nullptr, Reply<TaSar>, Post<TaSar, &TaSar::SendSlotPayload>,
     NotifyPage<TaSar>, TaSarEnter, nullptr, &TaSar::ShowPayload, nullptr},
    {112, Object<Customizer>, InitPage<Customizer>, nullptr, nullptr, Reply<Customizer>,
     Post<Customizer, &Customizer::SendSlotPayload>, NotifyPage<Customizer>, RefreshPage<Customizer>, nullptr,
     ShowPayload<Customizer::Payload>, nullptr},
    {301, Object<FwSwitch>, InitPage<FwSwitch>, nullptr, nullptr, Reply<FwSwitch>, nullptr, NotifyPage<FwSwitch>,
     FwSwitchEnter, nullptr, FwSwitchShow, nullptr},
    {113, Object<Thermal2>, InitPage<Thermal2>, nullptr, nullptr, Reply<Thermal2>,
     Post<Thermal2, &Thermal2::SendSlotPayload>, NotifyPage<Thermal2>, RefreshPage<Thermal2>, ClearPage<Thermal2>,
     ShowPayload<Thermal2::Payload>, nullptr},
    // The META RF page talks to the target itself: no replies, no enter.
    {114, Object<MetaRf>, InitPage<MetaRf>, nullptr, nullptr, nullptr, nullptr, NotifyPage<MetaRf>, nullptr, nullptr,
     nullptr, nullptr},
    InterfacePage<moduleInfoPCIOT_ESIM>(115),
    InterfacePage<CGNSSConfig>(201),
    {203, Object<GNSSInfor>, InitPage<GNSSInfor>, Ui<GNSSInfor>, Th<GNSSInfor>, nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, ShowPayload<GNSSInforNmeaPayload>},
    InterfacePage<GNSSMap>(202),
};

}  // namespace

// The array is static, so the span and references to its entries stay valid for the whole run; the
// route objects keep such references.
std::span<const PageEntry> Pages() { return kPages; }

// The list isn't in id order (301 stands before 113, and 203 before 202), so the search has to go
// row by row. The first match wins: a repeated id would hide its later entry. An unknown id gives
// null.
const PageEntry* FindPage(int pageId) {
  for (const PageEntry& page : kPages)
    if (page.id == pageId) return &page;
  return nullptr;
}
