// The META RF page: its controls, Init, the event table, the combo cascades
// and the group choice. The actions are in MetaRfPageActions.cpp.
#include "module_info/meta_rf/moduleInfoMetaRf.h"

#include <algorithm>

#include "app/TextTools.h"
#include "module_info/meta_rf/MetaRfRequests.h"
#include "orvessa/ListItems.h"
#include "orvessa/MetaModeSwitch.h"

using DuiLib::CControlUI;
using DuiLib::TNotifyUI;

// While nonzero, the next selection in the LTE route or bandwidth combo only clears this flag
// instead of starting ReadLteApt. One setting covers one selection.
int g_bLteAptSelectPending = 0;
// The same one-time rule for the NR combos, kept separate so that a pending LTE selection cannot
// swallow an NR one.
int g_bNrAptSelectPending = 0;

namespace {

// The notification that carries the worker's results to the UI thread.
constexpr const wchar_t* kResultsNotification = L"metarf_results";

// Every button and combo of the page: disabled while an action runs.
constexpr const wchar_t* kActionControls[] = {
    L"1_14_RAT_CHOOSE_CB", L"1_14_FUNCTION_CHOOSE_CB", L"1_14_ON_Continuous_RX_BT", L"1_14_OFF_Continuous_RX_BT",
    L"1_14_PowerMode_CB", L"1_14_BAND_CB", L"1_14_BW_CB", L"1_14_RouteType_CB", L"1_14_CompRoute_CB",
    L"1_14_CAlType_CB", L"1_14_ForceTxPower_ON_BT", L"1_14_ForceTxPower_OFF_BT", L"1_14_ForceTxPower_Band_CB",
    L"1_14_ForceTxPower_CRoute_CB", L"1_14_ForceTxPower_Duplex_CB", L"1_14_ForceTxPower_TDD_Config_CB",
    L"1_14_ForceTxPower_TDD_SF_CB", L"1_14_ForceTxPower_PCelll_ID_CB", L"1_14_ForceTxPower_BW_CB",
    L"1_14_ForceTxPower_VRB_Start_CB", L"1_14_ForceTxPower_VRB_Length_CB", L"1_14_MCS_ForceTxPower_RAT_CB",
    L"1_14_ForceTxPower_Network_CB", L"1_14_LTE_APT_Profile_Band_CB", L"1_14_LTE_APT_Profile_CRoute_CB",
    L"1_14_LTE_APTProfile_BW_CB", L"1_14_LTE_APT_Profile_READ_BT", L"1_14_LTE_APT_Profile_SET_BT",
    L"1_15_NR_APT_Profile_Band_CB", L"1_15_NR_APT_Profile_CRoute_CB", L"1_15_NR_APTProfile_BW_CB",
    L"1_15_NR_APT_Profile_READ_BT", L"1_15_NR_APT_Profile_SET_BT"};

// The order matters: the first three stand in the order of the LTE function combo, whose index
// OnFunctionSelected uses here directly.
constexpr const wchar_t* kGroups[] = {L"1_14_Continuous_RX", L"1_14_Forced_PUSH_TX", L"1_14_APT_Profile",
                                      L"1_15_APT_Profile"};

// A table value as combo entries: cut at every ",".
CStringArray SplitValue(const CStringW& value) {
  CStringArray parts;
  // The added comma closes the last part, so "1.4M,3M" gives two entries. An empty value gives one
  // blank entry and not an empty array, which callers have to rule out themselves where it
  // matters.
  CStringW rest = value + L",";
  for (int at = rest.Find(L','); at >= 0; at = rest.Find(L',')) {
    parts.Add(rest.Left(at));
    rest = rest.Mid(at + 1);
  }
  return parts;
}

// Both ends are included, and a negative step counts down: 3, 0, -1 gives 3, 2, 1, 0. The step
// must not be 0, as the loop would not advance.
CStringArray Numbers(int from, int to, int step = 1) {
  CStringArray texts;
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
    CStringW t;
    t.Format(L"%d", i);
    texts.Add(t);
  }
  return texts;
}

// A plain function, so that Init can register the wait for the page's worker as a callback.
void WaitForPageAction() { moduleInfoMetaRf::GetInstance()->WaitForAction(); }

}  // namespace

moduleInfoMetaRf* moduleInfoMetaRf::GetInstance() {
  // Lives until the process ends: its worker may still post results.
  static moduleInfoMetaRf* const instance = new moduleInfoMetaRf();
  return instance;
}

// Each group ties together the control names, band tables, pending flag and profile of one RAT.
// The values are given by position, so their order has to match the group's declaration. The
// function handed to m_worker is called on the worker thread, which is why it leads to PostToUi
// and not straight to the controls.
moduleInfoMetaRf::moduleInfoMetaRf()
    : CPageObject(114, L"ModuleInfo_LTE_RF"),
      m_lteGroup{L"1_14_LTE_APT_Profile_Band_CB",
                 L"1_14_LTE_APT_Profile_CRoute_CB",
                 L"1_14_LTE_APTProfile_BW_CB",
                 {L"1_14_LTE_APT_Profile_Mode0_ED", L"1_14_LTE_APT_Profile_Mode1_ED", L"1_14_LTE_APT_Profile_Mode2_ED"},
                 &g_APTProfile_LTE_BAND_INDEX_MAP_TO_BAND,
                 &LteAptBandRouteMap,
                 &LteAptBandBwMap,
                 &g_bLteAptSelectPending,
                 &m_lteProfile},
      m_nrGroup{L"1_15_NR_APT_Profile_Band_CB",
                L"1_15_NR_APT_Profile_CRoute_CB",
                L"1_15_NR_APTProfile_BW_CB",
                {L"1_15_NR_APT_Profile_Mode0_ED", L"1_15_NR_APT_Profile_Mode1_ED", L"1_15_NR_APT_Profile_Mode2_ED"},
                &g_APTProfile_NR_BAND_INDEX_MAP_TO_BAND,
                &NrAptBandRouteMap,
                &NrAptBandBwMap,
                &g_bNrAptSelectPending,
                &m_nrProfile},
      m_worker([this](MetaRfWorker::Apply apply) { PostToUi(std::move(apply)); }) {
  m_sink.page = this;
}

// ---- Controls ------------------------------------------------------------

CCst_ComboUI* moduleInfoMetaRf::Combo(const wchar_t* name) const {
  CControlUI* c = FindControl(name);
  // Null both for a missing control and for one of another class, so callers check the result
  // before using it.
  return c ? static_cast<CCst_ComboUI*>(c->GetInterface(L"CCst_ComboUI")) : nullptr;
}

CStringW moduleInfoMetaRf::TextOf(const wchar_t* name) const {
  CControlUI* c = FindControl(name);
  return c ? CStringW(c->GetText().GetData()) : CStringW();
}

// -1 stands for a missing combo as well as for one with no selection.
int moduleInfoMetaRf::SelectedIndex(const wchar_t* name) const {
  CCst_ComboUI* c = Combo(name);
  return c ? c->GetCurSel() : -1;
}

void moduleInfoMetaRf::FillCombo(const wchar_t* name, const CStringArray& texts) {
  if (CControlUI* c = FindControl(name)) UpdateListItems(c, &texts);
}

void moduleInfoMetaRf::FillCombo(const wchar_t* name, const CStringW& value) { FillCombo(name, SplitValue(value)); }

// Unlike SelectItemQuiet, this selection is meant to be seen by Notify, so that the combos
// depending on it follow. An empty or missing combo is left alone.
void moduleInfoMetaRf::SelectFirst(const wchar_t* name) {
  CCst_ComboUI* c = Combo(name);
  if (c && c->GetCount() > 0) c->SelectItem(0);
}

void moduleInfoMetaRf::Empty(const wchar_t* name) {
  // Removing the items keeps the kit's combo text: the quiet deselection
  // clears it, so an emptied combo reads as empty.
  if (CCst_ComboUI* c = Combo(name)) {
    c->RemoveAll();
    c->SelectItemQuiet(-1);
  }
}

void moduleInfoMetaRf::SetEnabled(const wchar_t* name, bool enabled) {
  if (CControlUI* c = FindControl(name)) c->SetEnabled(enabled);
}

void moduleInfoMetaRf::SetVisible(const wchar_t* name, bool visible) {
  if (CControlUI* c = FindControl(name)) c->SetVisible(visible);
}

// ---- Init and the event table ------------------------------------------------

void moduleInfoMetaRf::Init(DuiLib::CPaintManagerUI* pm) {
  BindToSkin(pm);
  // The sink listens for the results notification, on which DrainResults applies what the worker
  // has queued.
  if (pm) pm->AddNotifier(&m_sink);
  SetMetaLeaveWaiter(&WaitForPageAction);

  CStringArray rxBands, txBands, lteBands, nrBands;
  static const int kRx[] = {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20, 25, 26,
                            28, 29, 30, 32, 34, 38, 39, 40, 41, 42, 43, 46, 48, 66, 71};
  for (int b : kRx) {
    CStringW t;
    // The spelling is part of the lookup: OnTxBandSelected uses the whole text as its table key,
    // and RxBandNumber expects the number after a single space.
    t.Format(L"BAND %d", b);
    rxBands.Add(t);
    // Bands 29, 32 and 46 are offered for receiving only.
    if (b != 29 && b != 32 && b != 46) txBands.Add(t);
  }
  static const int kLte[] = {1, 2, 3, 4, 5, 7, 8, 12, 13, 14, 17, 18, 19, 20,
                             25, 26, 28, 30, 34, 38, 39, 40, 41, 42, 43, 48, 66, 71};
  for (int b : kLte) {
    CStringW t;
    t.Format(L"Band %d", b);
    lteBands.Add(t);
  }
  static const int kNr[] = {1, 2, 3, 5, 7, 8, 20, 25, 28, 30, 38, 40, 41, 48, 66, 71, 77, 78, 79};
  for (int b : kNr) {
    CStringW t;
    t.Format(L"N %d", b);
    nrBands.Add(t);
  }
  FillCombo(L"1_14_BAND_CB", rxBands);
  FillCombo(L"1_14_BW_CB", CStringW(L"1.4M,3M,5M,10M,15M,20M"));
  SetEnabled(L"1_14_ForceTxPower_Duplex_CB", true);
  SelectFirst(L"1_14_ForceTxPower_Duplex_CB");
  FillCombo(L"1_14_ForceTxPower_Band_CB", txBands);
  FillCombo(L"1_14_LTE_APT_Profile_Band_CB", lteBands);
  FillCombo(L"1_15_NR_APT_Profile_Band_CB", nrBands);
  // The second value is the last one offered. Numbers includes both ends, so the lists run from 0
  // to 503, 0 to 6 and 0 to 9.
  for (const auto& [name, last] : {std::pair{L"1_14_ForceTxPower_PCelll_ID_CB", 503},
                                   std::pair{L"1_14_ForceTxPower_TDD_Config_CB", 6},
                                   std::pair{L"1_14_ForceTxPower_TDD_SF_CB", 9}}) {
    SetEnabled(name, true);
    FillCombo(name, Numbers(0, last));
    SelectFirst(name);
  }
  SetEnabled(L"1_14_MCS_ForceTxPower_RAT_CB", true);
  FillCombo(L"1_14_MCS_ForceTxPower_RAT_CB", CStringW(L"QPSK,16QAM,64QAM,256QAM"));
  SelectFirst(L"1_14_MCS_ForceTxPower_RAT_CB");
  SetEnabled(L"1_14_ForceTxPower_Network_CB", true);
  CStringArray ns;
  for (int i = 1; i <= 39; ++i) {
    CStringW t;
    t.Format(L"NS %d", i);
    ns.Add(t);
  }
  FillCombo(L"1_14_ForceTxPower_Network_CB", ns);
  SelectFirst(L"1_14_ForceTxPower_Network_CB");
  // The page begins with both tests taken as off, so only their ON buttons can be clicked.
  SetEnabled(L"1_14_ON_Continuous_RX_BT", true);
  SetEnabled(L"1_14_ForceTxPower_ON_BT", true);
  SetEnabled(L"1_14_OFF_Continuous_RX_BT", false);
  SetEnabled(L"1_14_ForceTxPower_OFF_BT", false);
  // The skin's first RAT, function and power mode are shown as chosen, as
  // the visible group says; quietly, so no cascade runs.
  for (const wchar_t* name : {L"1_14_RAT_CHOOSE_CB", L"1_14_FUNCTION_CHOOSE_CB", L"1_14_PowerMode_CB"})
    if (CCst_ComboUI* c = Combo(name)) c->SelectItemQuiet(0);
}

// Sorts notifications by type and then by control name: clicks start the actions, selections drive
// the cascades and the APT reads. The name comes from the sender, so a message without one is
// dropped.
void moduleInfoMetaRf::Notify(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const CStringW name(msg.pSender->GetName().GetData());
  const bool click = msg.sType == DUI_MSGTYPE_CLICK;
  const bool select = msg.sType == DUI_MSGTYPE_ITEMSELECT;
  if (click) {
    if (name == L"1_14_OFF_Continuous_RX_BT") StopContinuousRx();
    else if (name == L"1_14_ON_Continuous_RX_BT") StartContinuousRx();
    else if (name == L"1_14_ForceTxPower_ON_BT") StartPushTx();
    else if (name == L"1_14_ForceTxPower_OFF_BT") StopPushTx();
    else if (name == L"1_14_LTE_APT_Profile_READ_BT") OnLteAptReadClicked();
    else if (name == L"1_14_LTE_APT_Profile_SET_BT") WriteLteApt();
    else if (name == L"1_15_NR_APT_Profile_READ_BT") OnNrAptReadClicked();
    else if (name == L"1_15_NR_APT_Profile_SET_BT") WriteNrApt();
    return;
  }
  if (!select) return;
  if (name == L"1_14_BAND_CB") OnRxBandSelected();
  else if (name == L"1_14_RouteType_CB") OnRouteTypeSelected();
  else if (name == L"1_14_ForceTxPower_Band_CB") OnTxBandSelected();
  else if (name == L"1_14_ForceTxPower_BW_CB") OnTxBandwidthSelected();
  else if (name == L"1_14_ForceTxPower_Duplex_CB") ApplyDuplexRule(TextOf(L"1_14_ForceTxPower_Duplex_CB"));
  else if (name == L"1_14_FUNCTION_CHOOSE_CB") OnFunctionSelected();
  else if (name == L"1_14_RAT_CHOOSE_CB") OnRatSelected();
  else if (name == L"1_14_LTE_APT_Profile_Band_CB") OnLteAptBandSelected();
  else if (name == L"1_14_LTE_APT_Profile_CRoute_CB" || name == L"1_14_LTE_APTProfile_BW_CB") {
    if (g_bLteAptSelectPending) g_bLteAptSelectPending = 0;
    else ReadLteApt();
  } else if (name == L"1_15_NR_APT_Profile_Band_CB") OnNrAptBandSelected();
  else if (name == L"1_15_NR_APT_Profile_CRoute_CB" || name == L"1_15_NR_APTProfile_BW_CB") {
    if (g_bNrAptSelectPending) g_bNrAptSelectPending = 0;
    else ReadNrApt();
  }
}

// ---- Continuous RX cascade ------------------------------------------------------

CStringW moduleInfoMetaRf::RxBandNumber() const {
  // "BAND 41" gives "41". A text that does not split into exactly two parts, such as that of an
  // empty combo, gives an empty string, which the callers take as no band.
  CStringArray parts;
  CTextTools::GetInstance()->SplitTrimmed(CTextTools::GetInstance()->WideToAnsi(TextOf(L"1_14_BAND_CB")), ' ', parts);
  return parts.GetSize() == 2 ? parts[1] : CStringW();
}

// Works down the cascade: the band number gives the route types, and the chosen type decides the
// two combos below it.
void moduleInfoMetaRf::OnRxBandSelected() {
  Empty(L"1_14_RouteType_CB");
  const CStringW number = RxBandNumber();
  CStringW types;
  if (number.IsEmpty() || !FindMetaValue(RxBandRouteTypeMap(), number, types)) return;
  FillCombo(L"1_14_RouteType_CB", types);
  SelectFirst(L"1_14_RouteType_CB");
  // This and the next call read the route type from the combo, so they must follow its selection
  // above.
  FillCompRoutes(number);
  FillCalTypes();
}

void moduleInfoMetaRf::FillCompRoutes(const CStringW& bandNumber) {
  Empty(L"1_14_CompRoute_CB");
  const CStringW type = TextOf(L"1_14_RouteType_CB");
  if (type.IsEmpty()) return;
  CStringW routes;
  // For band 41 and a type text T the key is "Band 41_T". The table spells the word "Band", while
  // the combo shows "BAND", which is why only the number is passed in.
  if (!FindMetaValue(RxCompRouteMap(), L"Band " + bandNumber + L"_" + type, routes)) return;
  FillCombo(L"1_14_CompRoute_CB", routes);
  SelectFirst(L"1_14_CompRoute_CB");
}

// Depends on the route type alone and not on the band. The combo is emptied first, so a type
// without a table entry leaves no choice from the previous type.
void moduleInfoMetaRf::FillCalTypes() {
  Empty(L"1_14_CAlType_CB");
  const CStringW type = TextOf(L"1_14_RouteType_CB");
  CStringW cal;
  if (type.IsEmpty() || !FindMetaValue(RouteTypeCalTypeMap(), type, cal)) return;
  FillCombo(L"1_14_CAlType_CB", cal);
  SelectFirst(L"1_14_CAlType_CB");
}

void moduleInfoMetaRf::OnRouteTypeSelected() {
  const CStringW number = RxBandNumber();
  // Only this combo needs the band number; the one filled next does without it, so it is refreshed
  // in either case.
  if (!number.IsEmpty()) FillCompRoutes(number);
  FillCalTypes();
}

// ---- Push TX cascade ------------------------------------------------------------

void moduleInfoMetaRf::OnTxBandSelected() {
  // Emptied before the lookup, so a band without a table entry shows no routes of the band chosen
  // before.
  Empty(L"1_14_ForceTxPower_CRoute_CB");
  const CStringW band = TextOf(L"1_14_ForceTxPower_Band_CB");
  CStringW routes;
  if (band.IsEmpty() || !FindMetaValue(TxBandRouteMap(), band, routes)) return;
  FillCombo(L"1_14_ForceTxPower_CRoute_CB", routes);
  SelectFirst(L"1_14_ForceTxPower_CRoute_CB");
  // The list is rebuilt with TDD first, so a band change puts the duplex mode back to TDD whatever
  // was chosen before.
  Empty(L"1_14_ForceTxPower_Duplex_CB");
  FillCombo(L"1_14_ForceTxPower_Duplex_CB", CStringW(L"TDD,FDD"));
  SelectFirst(L"1_14_ForceTxPower_Duplex_CB");
  // Applied directly as well, so the TDD controls match the new choice before the bandwidths are
  // filled.
  ApplyDuplexRule(TextOf(L"1_14_ForceTxPower_Duplex_CB"));
  FillTxBandwidths(band);
}

// Only the exact text "FDD" hides the TDD configuration and subframe controls with their labels;
// an empty text counts as TDD and shows them.
void moduleInfoMetaRf::ApplyDuplexRule(const CStringW& text) {
  const bool tdd = text != L"FDD";
  for (const wchar_t* name : {L"1_14_ForceTxPower_TDD_Config_CB", L"1_14_ForceTxPower_TDD_Config_LB",
                              L"1_14_ForceTxPower_TDD_SF_CB", L"1_14_ForceTxPower_TDD_SF_LB"})
    SetVisible(name, tdd);
}

void moduleInfoMetaRf::FillTxBandwidths(const CStringW& band) {
  SetEnabled(L"1_14_ForceTxPower_BW_CB", true);
  const CStringW list = MetaValueOr(TxBandRbListMap(), band);
  // SplitValue would make one blank entry out of an empty value, so a band without a list gets an
  // empty array and the combo stays without entries.
  FillCombo(L"1_14_ForceTxPower_BW_CB", list.IsEmpty() ? CStringArray() : SplitValue(list));
  SelectFirst(L"1_14_ForceTxPower_BW_CB");
}

void moduleInfoMetaRf::OnTxBandwidthSelected() {
  Empty(L"1_14_ForceTxPower_VRB_Start_CB");
  Empty(L"1_14_ForceTxPower_VRB_Length_CB");
  const CStringW text = TextOf(L"1_14_ForceTxPower_BW_CB");
  if (text.IsEmpty()) return;
  // The number stands before " RB": "50 RB" is cut to "50". A text without that ending is
  // converted whole. The result is then held within 0 to 1000, which bounds the length of both
  // lists built from it.
  const int cut = text.Find(L" RB");
  const int n = std::max(0, std::min(MetaIntegerValue(cut < 0 ? text : text.Left(cut)), 1000));
  SetEnabled(L"1_14_ForceTxPower_VRB_Start_CB", true);
  FillCombo(L"1_14_ForceTxPower_VRB_Start_CB", Numbers(0, n));
  if (CCst_ComboUI* c = Combo(L"1_14_ForceTxPower_VRB_Start_CB"); c && c->GetCount() > 0) c->SelectItem(0);
  SetEnabled(L"1_14_ForceTxPower_VRB_Length_CB", true);
  // Counts down so that the first entry is the full length. With n = 50 the start list runs 0 to
  // 50 and the length list 50 to 0, and selecting the first of each gives start 0 with length 50.
  FillCombo(L"1_14_ForceTxPower_VRB_Length_CB", Numbers(n, 0, -1));
  if (CCst_ComboUI* c = Combo(L"1_14_ForceTxPower_VRB_Length_CB"); c && c->GetCount() > 0) c->SelectItem(0);
}

// ---- Group choice ------------------------------------------------------------------

void moduleInfoMetaRf::ShowGroup(const wchar_t* shown) {
  // Goes through all groups, so showing one hides the rest. The CStringW makes this a comparison
  // of texts; two bare pointers would be compared by address.
  for (const wchar_t* group : kGroups) SetVisible(group, CStringW(group) == shown);
}

void moduleInfoMetaRf::OnRatSelected() {
  const int rat = SelectedIndex(L"1_14_RAT_CHOOSE_CB");
  if (rat == 0) {
    Empty(L"1_14_FUNCTION_CHOOSE_CB");
    // These entries have to keep the order of the first three names in kGroups.
    FillCombo(L"1_14_FUNCTION_CHOOSE_CB", CStringW(L"Continuous RX,Forced PUSH TX,APT Profile"));
    SelectFirst(L"1_14_FUNCTION_CHOOSE_CB");
    ShowGroup(L"1_14_Continuous_RX");
  } else if (rat == 1) {
    Empty(L"1_14_FUNCTION_CHOOSE_CB");
    FillCombo(L"1_14_FUNCTION_CHOOSE_CB", CStringW(L"APT Profile"));
    // The single entry is shown chosen; quietly, the NR group is shown here.
    if (CCst_ComboUI* c = Combo(L"1_14_FUNCTION_CHOOSE_CB")) c->SelectItemQuiet(0);
    ShowGroup(L"1_15_APT_Profile");
  }
}

void moduleInfoMetaRf::OnFunctionSelected() {
  const CStringW rat = TextOf(L"1_14_RAT_CHOOSE_CB");
  const int function = SelectedIndex(L"1_14_FUNCTION_CHOOSE_CB");
  if (rat == L"LTE") {
    // Function 0, 1 or 2 picks the group at the same place in kGroups. The bounds keep out -1, the
    // index without a selection, and the NR group at index 3.
    if (function >= 0 && function <= 2) ShowGroup(kGroups[function]);
  } else if (rat == L"NR-RAN" && function == 0) {
    ShowGroup(L"1_15_APT_Profile");
  }
}

// ---- The worker's results ------------------------------------------------------------

bool moduleInfoMetaRf::RunAction(MetaRfWorker::Work work) {
  // One action at a time, also until the last one's results are applied.
  if (m_worker.Busy() || !m_disabled.empty()) return false;
  m_disabled.clear();
  for (const wchar_t* name : kActionControls) {
    if (CControlUI* c = FindControl(name)) {
      // The state is noted before the control is disabled, so a button that was already off, such
      // as OFF with no test running, comes back off and not enabled.
      m_disabled.emplace_back(c, c->IsEnabled());
      c->SetEnabled(false);
    }
  }
  // The controls are given back in DrainResults, which runs only when something was posted, and
  // Loop posts nothing for an empty result. An action without a result therefore gets one that
  // does nothing; otherwise the page would stay disabled.
  MetaRfWorker::Work always = [work = std::move(work)]() -> MetaRfWorker::Apply {
    MetaRfWorker::Apply apply = work();
    return apply ? apply : [] {};
  };
  if (m_worker.Run(std::move(always))) return true;
  // The worker refused the job, so no result will arrive to restore the controls and it is done
  // here.
  for (auto& [c, enabled] : m_disabled) c->SetEnabled(enabled);
  m_disabled.clear();
  return false;
}

// Called on the worker thread. It touches no control's state: the result is queued under the lock,
// and the UI thread is told to fetch it.
void moduleInfoMetaRf::PostToUi(MetaRfWorker::Apply apply) {
  {
    std::lock_guard<std::mutex> guard(m_resultsLock);
    m_results.push_back(std::move(apply));
  }
  DuiLib::CPaintManagerUI* pm = PaintManager();
  CControlUI* container = Container();
  // The last argument makes the notification asynchronous, so the handler does not run on the
  // worker thread. Without a paint manager or container the result stays in the queue until a
  // later notification drains it.
  if (pm && container) pm->SendNotify(container, kResultsNotification, 0, 0, true);
}

void moduleInfoMetaRf::ResultSink::Notify(TNotifyUI& msg) {
  // The sender is compared too, so a notification of the same type from another control does not
  // drain this page's queue.
  if (msg.sType == kResultsNotification && msg.pSender == page->Container()) page->DrainResults();
}

// Empties the whole queue, so one notification may apply several results and a later one may find
// none left.
void moduleInfoMetaRf::DrainResults() {
  for (;;) {
    MetaRfWorker::Apply apply;
    {
      // Held only while a result is taken out. apply runs without the lock, so the worker can
      // queue another result meanwhile.
      std::lock_guard<std::mutex> guard(m_resultsLock);
      if (m_results.empty()) return;
      apply = std::move(m_results.front());
      m_results.pop_front();
    }
    // The controls come back first, then the action's own results (button
    // states among them) apply.
    for (auto& [c, enabled] : m_disabled) c->SetEnabled(enabled);
    // RunAction refuses work while this list has entries, so it is cleared before apply runs.
    // Clearing it also keeps a second queued result from restoring old states over those the first
    // one set.
    m_disabled.clear();
    apply();
  }
}
