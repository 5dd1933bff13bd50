// The forced-TX panel's Set and OFF buttons around the RF test mode, the NR
// antenna-state query when an antenna is chosen, and the status replies of
// indices 32 to 37.
#include <list>

#include "app/AtRequestTagged.h"
#include "app/ComThread_Process.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/ota/OtaCodeTables.h"
#include "module_info/ota/OtaReply.h"
#include "module_info/ota/moduleInfoOTA.h"
#include "win32/message_box.h"

void moduleInfoOTA::OnForceTxSet() {
  const int rat = static_cast<signed char>(ComboSelection(L"1_10_ForceTxPower_RAT_CB"));
  const int band = static_cast<signed char>(ComboSelection(L"1_10_ForceTxPower_Band_CB"));
  const int ant = static_cast<signed char>(ComboSelection(L"1_10_ForceTxPower_ANT_CB"));
  const CStringW power = ControlText(L"1_10_ForceTxPower_Power_ED");
  if (rat < 0 || band < 0 || ant < 0 || power.IsEmpty()) {
    AskUser(L"Please select all options!", MB_OK);
    return;
  }
  // The unsigned cast turns a negative number into a huge one, so this single comparison rejects
  // both -1 and 27 and lets 0 to 26 through.
  if (static_cast<unsigned int>(TextToInt(power)) > 26) {
    AskUser(L"Exceed maximum limit(26dBm)!", MB_OK);
    return;
  }
  // The buttons change only after RunRfTestMode succeeds, so a failure leaves the panel as it was
  // and the user can try again.
  if (!RunRfTestMode(true)) return;
  EnableControl(L"1_10_ForceTxPower_Set_BT", false);
  EnableControl(L"1_10_ForceTxPower_OFF_BT", true);
  EnableForceTxOptions(false);
}

void moduleInfoOTA::OnForceTxOff() {
  if (ComboSelection(L"1_10_ForceTxPower_RAT_CB") < 0 || ComboSelection(L"1_10_ForceTxPower_Band_CB") < 0 ||
      ComboSelection(L"1_10_ForceTxPower_ANT_CB") < 0) {
    AskUser(L"Please select all options,Power is optional!", MB_OK);
    return;
  }
  if (!RunRfTestMode(false)) return;
  EnableControl(L"1_10_ForceTxPower_Set_BT", true);
  EnableControl(L"1_10_ForceTxPower_OFF_BT", false);
  EnableForceTxOptions(true);
}

void moduleInfoOTA::OnForceTxAntSelected() {
  CStringW band;
  if (!BandNumberOfCombo(band)) return;
  if (ControlText(L"1_10_ForceTxPower_RAT_CB") != L"NR-RAN") return;
  // Only these NR bands are queried; they are the same four for which OnForceTxBandSelected offers
  // M1 and D/G.
  if (band != L"41" && band != L"77" && band != L"78" && band != L"79") return;
  // The old state is wiped before the query goes out, so an error or a short reply leaves -1 and
  // not the value of the previous antenna.
  m_txAntState.store(-1);
  CStringW command;
  command.Format(L"AT+GTNRANTSTATE=0,%d", TableFind(g_NrAntStateBand, TextToInt(band)));
  std::list<CAtRequestItem> batch;
  AppendAtRequestTagged(batch, kPageId, kCmdNrAntState, command, "OK");
  ComThread_Process::GetInstance()->MainAtQueue().PushList(batch, 0);
}

namespace {

const wchar_t* Verdict(const OtaReply& reply, const wchar_t* success, const wchar_t* failure) {
  return reply.FirstIs(L"OK") ? success : failure;
}

}  // namespace

void moduleInfoOTA::OnSetResultReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  RaiseBox(Verdict(reply, L"Set succeeded!", L"Set failed!"));
  std::lock_guard<std::mutex> guard(m_slotLock);
  AskUiWork(kEnableForceTxInputs);
}

void moduleInfoOTA::OnForceTxSwitchReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  std::lock_guard<std::mutex> guard(m_slotLock);
  // SwitchForcedTx stamped the request with the value StartChain returned. A reply that IsCurrent
  // rejects stops here: it shows no box, ends no chain and leaves the inputs as they are.
  if (!IsCurrent(kChainSwitch, item, "forced TX switch")) return;
  EndChain(kChainSwitch);
  RaiseBox(Verdict(reply, L"Switch ANT and Set power succeeded!", L"Switch ANT and Set power failed!"));
  AskUiWork(kEnableForceTxInputs);
}

void moduleInfoOTA::OnForceTxOffReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  RaiseBox(Verdict(reply, L"OFF succeeded!", L"OFF failed!"));
  std::lock_guard<std::mutex> guard(m_slotLock);
  AskUiWork(kEnableForceTxInputs);
}

void moduleInfoOTA::OnNrAntStateReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  if (reply.FirstIs(L"ERROR")) {
    std::lock_guard<std::mutex> guard(m_slotLock);
    SetText(5, L"ERROR");
    SetText(6, L"ERROR");
    return;
  }
  // The data is taken from the line before the last. With the lines "a,3" and "OK", n is 2,
  // lines[0] splits into "a" and "3", and 3 is stored.
  const INT_PTR n = reply.lines.GetSize();
  if (n < 2) return;
  const CTextTools& tools = *CTextTools::GetInstance();
  CStringArray fields;
  tools.SplitTrimmed(tools.WideToAnsi(reply.lines[n - 2]), ',', fields);
  if (fields.GetSize() < 2) return;
  CStringW state = fields[1];
  state.Trim();
  m_txAntState.store(TextToInt(state));
}

void moduleInfoOTA::OnAntPortNvReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  if (!reply.FirstIs(L"OK")) {
    RaiseBox(L"NV Set the Antenna port switch failed!");
    return;
  }
  // The state written, read from the request itself (the page's test
  // parameters belong to the UI thread). On band 41 the request already
  // carries the wanted D/G and M1 exchanged, which is the state the module
  // reports afterwards.
  const CTextTools& tools = *CTextTools::GetInstance();
  CStringW command = item.m_strCommand;
  command.Trim();
  CStringArray fields;
  // Everything after the '=' is split, so "AT+X=1,2,3,4" gives fields[3] = "4". A command with
  // fewer than four values leaves m_txAntState unchanged.
  tools.SplitTrimmed(tools.WideToAnsi(command.Mid(command.Find(L'=') + 1)), ',', fields);
  if (fields.GetSize() >= 4) {
    m_txAntState.store(TextToInt(fields[3]));
  }
  // This tells OnRebootReply that a switch awaits its reboot; the success box is shown there and
  // not here.
  m_switchPending.store(1);
}

void moduleInfoOTA::OnRebootReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  // A failed reboot returns before the flag is touched, so a later reboot that works still reports
  // the switch.
  if (!reply.FirstIs(L"OK")) {
    RaiseBox(L"Failed to reboot the module!");
    return;
  }
  // Reading and clearing in one atomic step makes the box appear once per pending switch; a reboot
  // that follows no NV write says nothing.
  if (m_switchPending.exchange(0) == 1)
    RaiseBox(L"Tx_ANT_State switch succeeded! The module is rebooted and the Orvessa need to reconnect or reopen "
             L"when the module works properly.");
}
