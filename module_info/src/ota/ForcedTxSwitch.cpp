// The forced-TX switch: both stop sequences, then the RAT's mode and the
// module's forced-TX power command, mode 2 and then mode 1.
#include <list>

#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "mfc/cwinapp.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/ota/OtaCodeTables.h"
#include "module_info/ota/moduleInfoOTA.h"

namespace {

CAtRequestItem Request(int index, const CStringW& command) {
  CAtRequestItem item;
  item.m_nPageId = moduleInfoOTA::kPageId;
  // SwitchForcedTx gives its last request kCmdForceTxSwitch and uses -1 for the steps before it,
  // so the reply to that one request stands for the whole sequence.
  item.m_nCmdIndex = index;
  item.m_strCommand = command;
  return item;
}

void PushSequence(std::list<CAtRequestItem>& items) { ComThread_Process::GetInstance()->MainAtQueue().PushList(items, 0); }

}  // namespace

// Checks the panel and fills all five outputs. On false some of them may already be set, so the
// caller must not use them.
bool moduleInfoOTA::ReadForcedTxPanel(CStringW& ratCode, CStringW& band, CStringW& channel, CStringW& power,
                                      CStringW& antenna) {
  for (const wchar_t* name : {L"1_10_ForceTxPower_RAT_CB", L"1_10_ForceTxPower_Band_CB", L"1_10_ForceTxPower_Channel_CB",
                              L"1_10_ForceTxPower_ANT_CB"})
    if (ComboSelection(name) < 0) {
      AskUser(L"Please select all options!", MB_OK);
      return false;
    }
  power = ControlText(L"1_10_ForceTxPower_Power_ED");
  if (power.IsEmpty()) {
    AskUser(L"The parameters is empty. Please reenter.", MB_OK);
    return false;
  }
  // As an unsigned number -1 is far above 23, so this one test covers both ends of the range.
  if (static_cast<unsigned int>(TextToInt(power)) > 23) {
    AskUser(L"The value of TxPower should be between 0 and 23!", MB_OK);
    return false;
  }
  const CTextTools& tools = *CTextTools::GetInstance();
  const CStringW rat = ControlText(L"1_10_ForceTxPower_RAT_CB");
  const CStringW bandName = ControlText(L"1_10_ForceTxPower_Band_CB");
  ratCode = TableFind(g_TxPwrRatCode, tools.WideToAnsi(rat).str()).c_str();
  band = TxPowerBandNumber(bandName, rat);
  CStringArray parts;
  tools.SplitTrimmed(tools.WideToAnsi(ControlText(L"1_10_ForceTxPower_Channel_CB")), '_', parts);
  // The split only checks the shape of the combo's text, for example "Band_5_4182"; the channel
  // that is sent comes from the edit field on the next line.
  if (parts.GetSize() != 3) return false;
  channel = ControlText(L"1_10_ForceTxPower_Channel_ED");
  antenna = TableFind(g_TxAntCodeText, tools.WideToAnsi(ControlText(L"1_10_ForceTxPower_ANT_CB")).str()).c_str();
  // A field the tables cannot fill would leave the module's command short.
  if (ratCode.IsEmpty() || band.IsEmpty() || antenna.IsEmpty()) {
    AskUser(L"Please select all options!", MB_OK);
    return false;
  }
  return true;
}

void moduleInfoOTA::QueueForcedTxStopUmtsLte() {
  // The inputs are locked as soon as a stop is queued; the reply handlers ask for them to be
  // enabled again through kEnableForceTxInputs.
  EnableForceTxInputs(false);
  std::list<CAtRequestItem> items{Request(-1, L"AT+CFUN=0"), Request(-1, L"AT+GTTXRTPO=0,1"),
                                  Request(-1, L"AT+GTTXRTPO=0,4")};
  PushSequence(items);
}

void moduleInfoOTA::QueueForcedTxStopNr() {
  EnableForceTxInputs(false);
  std::list<CAtRequestItem> items{Request(-1, L"AT+CFUN=4"), Request(-1, L"AT+GTTXRTPO=1,7,2,18800,0,0"),
                                  Request(-1, L"AT+GTTXRTPO=0,7")};
  PushSequence(items);
}

void moduleInfoOTA::SwitchForcedTx() {
  CStringW ratCode, band, channel, power, antenna;
  // The panel is read before anything is queued, so a rejected input sends no command and leaves
  // the controls usable.
  if (!ReadForcedTxPanel(ratCode, band, channel, power, antenna)) return;
  QueueForcedTxStopUmtsLte();
  QueueForcedTxStopNr();
  const CStringW ratName = TableFind(g_ForceTxRatName, CTextTools::GetInstance()->WideToAnsi(ratCode).str());
  CStringW values;
  values.Format(L"%ls,%ls,%ls,%ls,%ls", ratCode.GetString(), band.GetString(), channel.GetString(), power.GetString(),
                antenna.GetString());
  std::list<CAtRequestItem> items;
  // The mode command depends on the RAT and must come before the power commands; a RAT name
  // outside these three adds none.
  if (ratName == L"UMTS" || ratName == L"LTE") items.push_back(Request(-1, L"AT+CFUN=0"));
  else if (ratName == L"NR-RAN") items.push_back(Request(-1, L"AT+CFUN=4"));
  items.push_back(Request(-1, L"AT+GTTXRTPO=2," + values));
  items.push_back(Request(kCmdForceTxSwitch, L"AT+GTTXRTPO=1," + values));
  // The lock is held until the sequence is queued. OnForceTxSwitchReply takes the same lock, so it
  // cannot judge a reply before the chain has been started, stamped on the last request and armed.
  std::lock_guard<std::mutex> guard(m_slotLock);
  items.back().m_nTrailingValue = StartChain(kChainSwitch);
  ArmChain(kChainSwitch);
  PushSequence(items);
}
