// The RF test mode: the start and stop sequences of each RAT, their checks,
// and the NR TX antenna switch that may reboot the module first.
#include <list>

#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "mfc/cwinapp.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/ota/OtaBandTables.h"
#include "module_info/ota/OtaCodeTables.h"
#include "module_info/ota/moduleInfoOTA.h"
#include "win32/message_box.h"

namespace {

// In the start sequences the preparing steps carry index -1, and the last command carries a real
// index, under which its result comes back.
void Add(std::list<CAtRequestItem>& items, int index, const CStringW& command) {
  CAtRequestItem item;
  item.m_nPageId = moduleInfoOTA::kPageId;
  item.m_nCmdIndex = index;
  item.m_strCommand = command;
  items.push_back(item);
}

void Push(std::list<CAtRequestItem>& items) { ComThread_Process::GetInstance()->MainAtQueue().PushList(items, 0); }

bool StartsWith(const CStringW& text, const wchar_t* prefix) { return text.Find(prefix) == 0; }

// These bands must be the keys of g_NrAntStateBand, since SwitchTxAntState looks up the band there
// when it builds its command.
bool HasAntennaState(int band) { return band == 41 || band == 77 || band == 78 || band == 79; }

constexpr const wchar_t* kSelectAll = L"Please select all options!";

}  // namespace

// Reads the controls into m_rfTest, checks them and queues the AT sequence of the chosen RAT. True
// means that the sequence was queued. False means that a check failed, the user declined, or an
// antenna switch with a reboot was queued in its place, after which the test has to be started
// again.
bool moduleInfoOTA::RunRfTestMode(bool start) {
  const CTextTools& tools = *CTextTools::GetInstance();
  const CStringW rat = ControlText(L"1_10_ForceTxPower_RAT_CB");
  const CStringW channelText = ControlText(L"1_10_ForceTxPower_Channel_ED");
  const std::string antennaName = tools.WideToAnsi(ControlText(L"1_10_ForceTxPower_ANT_CB")).str();
  m_rfTest.power = TextToInt(ControlText(L"1_10_ForceTxPower_Power_ED"));
  CStringW bandNumber;
  BandNumberOfCombo(bandNumber);
  const int band = TextToInt(bandNumber);
  const int channel = TextToInt(channelText);

  if (ComboSelection(L"1_10_ForceTxPower_ANT_CB") < 0 || !TableHas(g_TxAntCodeText, antennaName)) {
    AskUser(kSelectAll, MB_OK);
    return false;
  }
  if (start) {
    // The key joins RAT and band number, for example "LTE_3". A band without a listed range passes
    // unchecked, and a stop skips the check.
    const auto range = g_BandChannelRange.find(rat + L"_" + bandNumber);
    if (range != g_BandChannelRange.end() && !InsideChannelRange(range->second, channel)) {
      AskUser(L"The input channel or frequency value is not in the " + range->second +
                  L" range,and the boundary value is invalid, please refer to the 3GPP protocol to re-enter!",
              MB_OK);
      return false;
    }
  }
  // This is the code for UMTS, LTE and the NR bands without an antenna state; the NR start
  // replaces it for the other bands.
  m_rfTest.antenna = TextToInt(TableFind(g_TxAntCodeText, antennaName).c_str());

  const std::string bandwidth = tools.WideToAnsi(ControlText(L"1_10_RB_BW_CB")).str();
  const std::string modulation = tools.WideToAnsi(ControlText(L"1_10_MCS_RAT_CB")).str();
  std::list<CAtRequestItem> items;

  if (StartsWith(rat, L"UMTS")) {
    m_rfTest.band = band;
    m_rfTest.channel = channel;
    // The word must be set before building, because BuildUmtsCommand returns an empty text for a
    // RAT word it does not know.
    m_rfTest.ratWord = L"WCDMA";
    if (!start) {
      Add(items, kCmdForceTxOff, m_rfTest.BuildUmtsCommand(false));
      Push(items);
      return true;
    }
    Add(items, -1, L"AT+EWMPOLICY=0");
    Add(items, -1, L"AT+ECSRA=2,1,0,1,1,0");
    Add(items, -1, L"AT+EFUN=0");
    Add(items, -1, m_rfTest.BuildTxAntCommand());
    Add(items, kCmdAntPathSet, m_rfTest.BuildUmtsCommand(true));
    Push(items);
    return true;
  }

  if (StartsWith(rat, L"LTE")) {
    m_rfTest.band = band;
    m_rfTest.frequency = channel;
    m_rfTest.ratWord = L"LTE";
    m_rfTest.bandwidth = TableFind(g_LteBandwidthCode, bandwidth, -1);
    m_rfTest.modulation = TableFind(g_LteModulationCode, modulation, -1);
    m_rfTest.firstRb = TextToInt(ControlText(L"1_10_1stRB_RAT_CB"));
    m_rfTest.rbCount = TextToInt(ControlText(L"1_10_RB_RAT_CB"));
    // The stop command is a fixed text that uses none of the fields above, so it is sent before
    // they are validated.
    if (!start) {
      Add(items, kCmdForceTxOff, m_rfTest.BuildLteCommand(false));
      Push(items);
      return true;
    }
    // No "not found" code and no undefined antenna number reaches the module.
    if (m_rfTest.bandwidth < 0 || m_rfTest.modulation < 0 || !m_rfTest.LteAntennaDefined()) {
      AskUser(kSelectAll, MB_OK);
      return false;
    }
    Add(items, -1, L"AT+ERAT=6,4");
    Add(items, -1, L"AT+EFUN=0");
    Add(items, kCmdAntPathSet, m_rfTest.BuildLteCommand(true));
    Push(items);
    return true;
  }

  if (!StartsWith(rat, L"NR-RAN")) return false;
  m_rfTest.band = band;
  m_rfTest.frequency = channel;
  // The typed NR frequency is in kHz. Up to 3000000 it must lie on a 5 kHz grid.
  if (channel <= 3000000 && channel % 5 != 0) {
    AskUser(L"The input frequency value is not an integer multiple of 5KHz,please re-enter.", MB_OK);
    return false;
  }
  // Above 3000000 and below 24250000 the grid is 15 kHz: 3500000 leaves a remainder of 5 and is
  // refused, 3500010 passes. From 24250000 on there is no grid check.
  if (channel > 3000000 && channel < 24250000 && channel % 15 != 0) {
    AskUser(L"The input frequency value is not an integer multiple of 15KHz,please re-enter.", MB_OK);
    return false;
  }
  m_rfTest.ratWord = L"NR";
  m_rfTest.bandwidth = TableFind(g_BandwidthKhz, bandwidth, -1);
  m_rfTest.modulation = TableFind(g_NrModulationCode, modulation, kNotApplicable);
  m_rfTest.scs = TableFind(g_ScsCode, tools.WideToAnsi(ControlText(L"1_10_SCS_ANT_CB")).str(), kNotApplicable);
  m_rfTest.firstRb = TextToInt(ControlText(L"1_10_1stRB_RAT_CB"));
  m_rfTest.rbCount = TextToInt(ControlText(L"1_10_RB_RAT_CB"));
  m_rfTest.nrFlag = 1;
  if (!start) {
    Add(items, kCmdAntPathSet, m_rfTest.BuildNrCommand(false));
    Push(items);
    return true;
  }
  // The antenna state of these bands is numbered as in g_TxAntCode, so "M" changes from 0 to 2
  // here. It has to happen before the checks and before SwitchTxAntState compares the code with
  // the module's state.
  if (HasAntennaState(band)) m_rfTest.antenna = TableFind(g_TxAntCode, antennaName, -1);
  if (m_rfTest.bandwidth < 0 || m_rfTest.modulation == kNotApplicable || m_rfTest.scs == kNotApplicable ||
      m_rfTest.antenna < 0 || !m_rfTest.NrAntennaDefined()) {
    AskUser(kSelectAll, MB_OK);
    return false;
  }
  if (HasAntennaState(band)) {
    // Result 0 goes straight on to the test. After 1 the reboot is already queued, so no test
    // commands may follow it. After 2 the user kept the old state, and forcing TX power would have
    // no effect. With -1 the state is unknown and the user decides.
    switch (SwitchTxAntState(band, m_rfTest.antenna)) {
      case 1:
        return false;
      case 2:
        AskUser(L"The Tx_ANT_State takes effect only after you modify the NV. If you do not perform this operation, "
                L"delivering ForceTxpower does not take effect!",
                MB_OK);
        return false;
      case -1:
        if (AskUser(L"The Tx_ANT_State corresponding to the current band is not found, and the AT may be unavailable.  "
                    L"Do you want to continue to deliver forceTxpower AT?",
                    MB_YESNO) != IDYES)
          return false;
        break;
      default:
        break;
    }
  }
  // CFUN=4 switches the radio off, so the antenna choice and the forced transmission that follow
  // do not compete with normal network activity.
  Add(items, -1, L"AT+CFUN=4");
  Add(items, -1, m_rfTest.BuildNrAntCommand());
  Add(items, kCmdAntPathSet, m_rfTest.BuildNrCommand(true));
  Push(items);
  return true;
}

// Compares the module's antenna state with the wanted one and offers to change it. Returns 0 when
// they match, 1 when a change and reboot were queued, 2 when the user declined and -1 when the
// state is not known.
int moduleInfoOTA::SwitchTxAntState(int band, int wanted) {
  // The atomic is read once, so the comparison and the question below work on the same state even
  // if it changes meanwhile.
  const int state = m_txAntState.load();
  if (state == -1) return -1;
  bool match;
  // On band 41 the module numbers states 3 and 4 the other way round from g_TxAntCode, so module
  // state 3 matches a wanted 4, and 3 against 3 is a mismatch.
  if (band == 41) match = (state == 3 && wanted == 4) || (state == 4 && wanted == 3) ||
                          (state == wanted && state != 3 && state != 4);
  else match = state == wanted;
  // "M2" and "M" count as the same state on every band.
  if ((state == 0 || state == 2) && (wanted == 0 || wanted == 2)) match = true;
  if (match) return 0;

  int shown = state;
  // 7 - state swaps 3 and 4, so that the question names the antenna in the page's own terms: state
  // 3 on band 41 is shown as "D/G".
  if (band == 41 && (state == 3 || state == 4)) shown = 7 - state;
  CStringW question;
  question.Format(L"The current Tx_State is %ls,Do you need to switch to the %ls ?",
                  CStringW(TableFind(g_TxAntName, shown).c_str()).GetString(),
                  CStringW(TableFind(g_TxAntName, wanted).c_str()).GetString());
  if (AskUser(question, MB_YESNO) != IDYES) return 2;

  // The same swap in the writing direction. Wanting "M1" (3) on band 41 writes 4 and gives
  // "AT+GTNRANTSTATE=1,12,41,4,1"; once the module reports 4, the comparison above matches.
  const int written = band == 41 && (wanted == 3 || wanted == 4) ? 7 - wanted : wanted;
  CStringW nv;
  nv.Format(L"AT+GTNRANTSTATE=1,%d,%d,%d,1", TableFind(g_NrAntStateBand, band), band, written);
  std::list<CAtRequestItem> items;
  Add(items, kCmdAntPortNv, nv);
  // The reboot is listed after the write, because the new state takes effect with the restart.
  Add(items, kCmdReboot, L"AT+CFUN=15");
  Push(items);
  return 1;
}
