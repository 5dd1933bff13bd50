// The META RF page's actions: the continuous RX and push TX starts and
// stops, and the APT band selection, read and write of both groups. The
// checks run on the UI thread; the library calls on the page's worker; the
// boxes, button states and mode edits are applied on the UI thread after.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mfc/cwinapp.h"
#include "module_info/meta_rf/MetaRfLog.h"
#include "module_info/meta_rf/MetaRfRequests.h"
#include "module_info/meta_rf/MetaTestCalls.h"
#include "module_info/meta_rf/moduleInfoMetaRf.h"
#include "orvessa/ModuleTransports.h"
#include "win32/message_box.h"

using DuiLib::CControlUI;

namespace {

constexpr const wchar_t* kNotConnected = L"META port is not connected, please check META port connection!";

// MessageBoxA returns only once the user has closed the box, so whatever follows a call, such as a
// change of button states, waits for that.
void WarningBox(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "warning", MB_OK); }

// Called when RunAction returns false. The user sees no box, and the request is not kept for
// later.
void ActionRefused() { MetaRfLog("META RF page: an action is still running; the request is dropped"); }

// The route combo's text as a route id: its integer value in 16 bits.
std::uint16_t RouteIdOf(const CStringW& text) {
  // Only the low 16 bits count: 65537 becomes 1 and -1 becomes 65535.
  return static_cast<std::uint16_t>(static_cast<unsigned>(MetaIntegerValue(text)) & 0xFFFFu);
}

// The bandwidth combo's text as an index: the value of its last character.
int BandwidthIndexOf(const CStringW& text) {
  if (text.IsEmpty()) return 0;
  // "BW1" gives 1. A single digit is read, so "BW10" would give 0; the labels in the bandwidth
  // tables run from BW0 to BW2.
  return MetaIntegerValue(text.Right(1));
}

CStringW ModeText(double value) {
  CStringW text;
  // %f prints six decimals and a step of 1/32 needs five, so a target such as 2.03125 appears in
  // full as 2.031250.
  text.Format(L"%f", value);
  return text;
}

}  // namespace

// ---- Continuous RX and push TX ----------------------------------------------------

void moduleInfoMetaRf::StartContinuousRx() {
  if (g_bMetaConnected.load() == 0) {
    AfxMessageBox(kNotConnected);
    return;
  }
  // The texts are matched to the fields by position, so their order here must follow the order in
  // ContinuousRxInputs.
  const ContinuousRxInputs in{TextOf(L"1_14_PowerMode_CB"), TextOf(L"1_14_BW_CB"),       TextOf(L"1_14_BAND_CB"),
                              TextOf(L"1_14_CompRoute_CB"), TextOf(L"1_14_CAlType_CB"),
                              TextOf(L"1_14_Continuous_RX_Frequency_ED")};
  std::array<std::uint8_t, 40> request{};
  if (const MetaRequestCheck check = BuildContinuousRxRequest(in, request); !check.ok) {
    AfxMessageBox(check.message.GetString());
    return;
  }
  // The request is captured by value because the local array ends with this function, while the
  // worker may still need it. The outer lambda makes the library call and returns the inner one,
  // which touches the controls.
  if (!RunAction([this, request]() -> MetaRfWorker::Apply {
        const MetaCallOutcome out = MetaContinuousRxOn(request);
        return [this, out] {
          WarningBox(out.boxText);
          // The buttons swap only on success. After a failure the ON button keeps its state and
          // the user can try again.
          if (out.result != 0) return;
          SetEnabled(L"1_14_ON_Continuous_RX_BT", false);
          SetEnabled(L"1_14_OFF_Continuous_RX_BT", true);
        };
      }))
    ActionRefused();
}

// Needs no input from the page, so it goes straight to the worker; the buttons swap back only when
// the call returns 0.
void moduleInfoMetaRf::StopContinuousRx() {
  if (!RunAction([this]() -> MetaRfWorker::Apply {
        const MetaCallOutcome out = MetaContinuousRxOff();
        return [this, out] {
          WarningBox(out.boxText);
          if (out.result != 0) return;
          SetEnabled(L"1_14_OFF_Continuous_RX_BT", false);
          SetEnabled(L"1_14_ON_Continuous_RX_BT", true);
        };
      }))
    ActionRefused();
}

// Works like StartContinuousRx: check the connection, collect the inputs, build the request, then
// call the library on the worker. A refused request shows its message and never reaches the
// worker.
void moduleInfoMetaRf::StartPushTx() {
  if (g_bMetaConnected.load() == 0) {
    AfxMessageBox(kNotConnected);
    return;
  }
  PushTxInputs in;
  in.band = TextOf(L"1_14_ForceTxPower_Band_CB");
  in.frequency = TextOf(L"1_14_ForceTxPower_Frequency_ED");
  in.power = TextOf(L"1_14_ForceTxPower_Power_ED");
  in.route = TextOf(L"1_14_ForceTxPower_CRoute_CB");
  in.duplex = TextOf(L"1_14_ForceTxPower_Duplex_CB");
  in.tddConfig = TextOf(L"1_14_ForceTxPower_TDD_Config_CB");
  in.tddSubframe = TextOf(L"1_14_ForceTxPower_TDD_SF_CB");
  in.pcell = TextOf(L"1_14_ForceTxPower_PCelll_ID_CB");
  in.bandwidth = TextOf(L"1_14_ForceTxPower_BW_CB");
  in.vrbStart = TextOf(L"1_14_ForceTxPower_VRB_Start_CB");
  in.vrbLength = TextOf(L"1_14_ForceTxPower_VRB_Length_CB");
  // These two go in as positions in their combos, not as texts, so reordering the items of either
  // combo changes what is sent.
  in.modulationIndex = SelectedIndex(L"1_14_MCS_ForceTxPower_RAT_CB");
  in.nsIndex = SelectedIndex(L"1_14_ForceTxPower_Network_CB");
  std::array<std::uint8_t, 84> request{};
  if (const MetaRequestCheck check = BuildPushTxRequest(in, request); !check.ok) {
    AfxMessageBox(check.message.GetString());
    return;
  }
  if (!RunAction([this, request]() -> MetaRfWorker::Apply {
        const MetaCallOutcome out = MetaPushTxOn(request);
        return [this, out] {
          WarningBox(out.boxText);
          if (out.result != 0) return;
          SetEnabled(L"1_14_ForceTxPower_ON_BT", false);
          SetEnabled(L"1_14_ForceTxPower_OFF_BT", true);
        };
      }))
    ActionRefused();
}

// The counterpart of StartPushTx, with the same rule that the buttons change only after a
// successful call.
void moduleInfoMetaRf::StopPushTx() {
  if (!RunAction([this]() -> MetaRfWorker::Apply {
        const MetaCallOutcome out = MetaPushTxOff();
        return [this, out] {
          WarningBox(out.boxText);
          if (out.result != 0) return;
          SetEnabled(L"1_14_ForceTxPower_OFF_BT", false);
          SetEnabled(L"1_14_ForceTxPower_ON_BT", true);
        };
      }))
    ActionRefused();
}

// ---- APT groups ----------------------------------------------------------------------

void moduleInfoMetaRf::OnLteAptBandSelected() { OnAptBandSelected(m_lteGroup); }
void moduleInfoMetaRf::OnNrAptBandSelected() { OnAptBandSelected(m_nrGroup); }
void moduleInfoMetaRf::ReadLteApt() { ReadApt(m_lteGroup); }
void moduleInfoMetaRf::ReadNrApt() { ReadApt(m_nrGroup); }
void moduleInfoMetaRf::OnLteAptReadClicked() { OnAptReadClicked(m_lteGroup); }
void moduleInfoMetaRf::OnNrAptReadClicked() { OnAptReadClicked(m_nrGroup); }
void moduleInfoMetaRf::WriteLteApt() { WriteApt(m_lteGroup); }
void moduleInfoMetaRf::WriteNrApt() { WriteApt(m_nrGroup); }

// Refills the route and bandwidth combos for the chosen band and then reads its record. The read
// comes last because it takes its choice from both combos.
void moduleInfoMetaRf::OnAptBandSelected(AptGroup& g) {
  Empty(g.route);
  const CStringW band = TextOf(g.band);
  CStringW routes;
  // The route combo has already been emptied, so a band without routes does not keep those of the
  // band before it. No read is started then.
  if (!FindMetaValue(g.routes(), band, routes)) return;
  FillCombo(g.route, routes);
  if (CCst_ComboUI* c = Combo(g.route); c && c->GetCount() > 0) {
    *g.pending = 1;
    c->SelectItem(0);
  }
  CStringW bandwidths;
  if (!FindMetaValue(g.bandwidths(), band, bandwidths)) return;
  FillCombo(g.bandwidth, bandwidths);
  if (CCst_ComboUI* c = Combo(g.bandwidth); c && c->GetCount() > 0) {
    *g.pending = 1;
    c->SelectItem(0);
  }
  ReadApt(g);
}

// Reads the flash and shows the three targets of the chosen record. A missing connection or an
// unknown band is only logged here, because a mere change of band also leads to this method;
// OnAptReadClicked shows boxes for these cases before it calls.
void moduleInfoMetaRf::ReadApt(AptGroup& g) {
  if (g_bMetaConnected.load() == 0) {
    MetaRfLog("META port is not connected, please check META port connection!");
    return;
  }
  if (!g.numbers().count(TextOf(g.band))) {
    MetaRfLog("g_APTProfile_LTE_BAND_INDEX_MAP_TO_BAND  cannot find the value.");
    return;
  }
  // The combos are read here on the UI thread, and the worker gets plain values.
  const std::uint16_t routeId = RouteIdOf(TextOf(g.route));
  const int bandwidthIndex = BandwidthIndexOf(TextOf(g.bandwidth));
  CMultiRatAptProfileV7* profile = g.profile;
  const AptGroup* group = &g;
  if (!RunAction([this, profile, group, routeId, bandwidthIndex]() -> MetaRfWorker::Apply {
        // The upload must come before HasRecord and GetTpcSetting, which look at what the profile
        // holds. WriteApt does no upload of its own and works on the profile as it stands.
        int result = profile->UploadFromFlash();
        TpcSettingV7 record;
        if (result == kAptSuccess) {
          MetaRfLog("GetAptCalibrationData: route %d bwIdx- %d", routeId, bandwidthIndex);
          // A choice that names no record is refused, not read outside the
          // records.
          if (!profile->HasRecord(routeId, bandwidthIndex)) result = kAptCapability;
          else record = profile->GetTpcSetting(routeId, bandwidthIndex);
        }
        // Taken on the worker whatever the result, so that the warnings of a failed upload are
        // shown too, ahead of the error message.
        const std::vector<std::string> warnings = profile->TakeWarnings();
        return [this, group, result, record, warnings] {
          for (const std::string& w : warnings) WarningBox(w);
          if (result != kAptSuccess) {
            WarningBox(MetaErrorMessage(result));
            return;
          }
          // The record keeps targets in 1/32: a raw 65 x 0.03125 is shown as 2.03125. A mode whose
          // edit is not found is skipped.
          for (int m = 0; m < 3; ++m)
            if (CControlUI* edit = FindControl(group->modes[m]))
              edit->SetText(ModeText(record.target(m) * 0.03125).GetString());
        };
      }))
    ActionRefused();
}

void moduleInfoMetaRf::OnAptReadClicked(AptGroup& g) {
  if (g_bMetaConnected.load() == 0) {
    AfxMessageBox(kNotConnected);
    return;
  }
  // The explicit tests for empty texts are needed because ReadApt would turn an empty route or
  // bandwidth into 0 and read that record.
  if (!g.numbers().count(TextOf(g.band)) || TextOf(g.band).IsEmpty() || TextOf(g.route).IsEmpty() ||
      TextOf(g.bandwidth).IsEmpty()) {
    AfxMessageBox(L"Please select parameters\uFF1ABand\u3001Compensation Route and BW Region!");
    return;
  }
  ReadApt(g);
}

// Changes the targets of one record and writes the profile to flash. The page's values are
// collected on the UI thread; the comparison with the present targets waits for the worker, where
// the record is fetched.
void moduleInfoMetaRf::WriteApt(AptGroup& g) {
  if (g_bMetaConnected.load() == 0) {
    AfxMessageBox(kNotConnected);
    return;
  }
  const CStringW band = TextOf(g.band);
  bool empty = band.IsEmpty() || TextOf(g.route).IsEmpty() || TextOf(g.bandwidth).IsEmpty();
  for (const wchar_t* mode : g.modes) empty = empty || TextOf(mode).IsEmpty();
  if (!g.numbers().count(band) || empty) {
    AfxMessageBox(L"Please select all parameters!");
    return;
  }
  const std::uint16_t routeId = RouteIdOf(TextOf(g.route));
  const int bandwidthIndex = BandwidthIndexOf(TextOf(g.bandwidth));
  // The band was found in the same table just above, so the 0 that MetaValueOr gives for an
  // unknown key cannot occur here.
  const int bandNumber = MetaValueOr(g.numbers(), band);
  std::array<double, 3> typed{};
  for (int m = 0; m < 3; ++m) typed[m] = MetaDecimalValue(TextOf(g.modes[m]));
  CMultiRatAptProfileV7* profile = g.profile;
  // Captures copies and the profile pointer but not the page, since the result is shown in boxes
  // alone and no control is changed.
  if (!RunAction([profile, routeId, bandwidthIndex, bandNumber, typed]() -> MetaRfWorker::Apply {
        // The record must exist before it is fetched. Without one the action ends here with the
        // capability message, and nothing is written.
        if (!profile->HasRecord(routeId, bandwidthIndex)) {
          const std::vector<std::string> warnings = profile->TakeWarnings();
          return [warnings] {
            for (const std::string& w : warnings) WarningBox(w);
            WarningBox(MetaErrorMessage(kAptCapability));
          };
        }
        TpcSettingV7 record = profile->GetTpcSetting(routeId, bandwidthIndex);
        float target[3], written[3];
        bool inRange = true;
        for (int m = 0; m < 3; ++m) {
          target[m] = static_cast<float>(record.target(m) * 0.03125);
          written[m] = static_cast<float>(typed[m]);
          if (std::fabs(std::fabs(written[m]) - std::fabs(target[m])) > 2.0) inRange = false;
          // The value must also fit the record's 16-bit field in 1/32.
          const double raw = typed[m] * 32.0;
          // The later cast cuts toward zero, so -32768.9 still becomes -32768, which is why the
          // lower limit is -32769. The isfinite test is needed because a NaN would pass both
          // comparisons.
          if (!std::isfinite(raw) || raw <= -32769.0 || raw >= 32768.0) inRange = false;
        }
        std::string box;
        if (!inRange) {
          char text[512];
          std::snprintf(text, sizeof text,
                        "Target value: Mode0 =%f,Mode1 =%f,Mode2 =%f,\nWrite value : Mode0 = %f,Mode1 =%f,Mode2 =%f,\n"
                        "The write value is not in the range of the target value plus or minus 2. Please reset the "
                        "value!",
                        target[0], target[1], target[2], written[0], written[1], written[2]);
          box = text;
        } else {
          record.setBand(static_cast<std::uint16_t>(bandNumber));
          // Typed values are cut to whole steps: 2.05 x 32 = 65.6 is stored as 65, which reads
          // back as 2.03125. The cast relies on the range check above.
          for (int m = 0; m < 3; ++m) record.setTarget(m, static_cast<std::int16_t>(typed[m] * 32.0));
          // The record goes into the profile before DownloadToFlash is called. A value out of
          // range skips both steps, so profile and flash stay as they were.
          profile->SetTpcSetting(routeId, bandwidthIndex, record);
          box = MetaErrorMessage(profile->DownloadToFlash());
        }
        const std::vector<std::string> warnings = profile->TakeWarnings();
        return [warnings, box] {
          for (const std::string& w : warnings) WarningBox(w);
          WarningBox(box);
        };
      }))
    ActionRefused();
}
