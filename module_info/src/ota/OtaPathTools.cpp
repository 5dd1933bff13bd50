// The RX path and antenna path tools of the over-the-air RF page.
#include <cwchar>

#include "app/TextTools.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/ota/OtaCodeTables.h"
#include "module_info/ota/OtaReply.h"
#include "module_info/ota/moduleInfoOTA.h"
#include "mfc/cwinapp.h"


// Packs the carrier index and a four-bit receiver mask into two hexadecimal digits. With carrier
// entry 1 and receivers 0 and 2 at entry 1, the mask is 1 + 4 = 5 and the command carries "15".
// OnRxPathReply unpacks the same layout.
void moduleInfoOTA::OnRxPathSet() {
  const int carrier = static_cast<signed char>(ComboSelection(L"1_10_PCC_SCC_Write_CB"));
  int chains[4];
  // A negative selection index means that nothing is chosen. All five boxes are looked at before
  // the user is asked once.
  bool missing = carrier < 0;
  for (int i = 0; i < 4; ++i) {
    CStringW name;
    name.Format(L"1_10_RX_%d_Write_CB", i);
    chains[i] = static_cast<signed char>(ComboSelection(name.GetString()));
    missing = missing || chains[i] < 0;
  }
  if (missing) {
    AskUser(L"Please select all options!", MB_OK);
    return;
  }
  int mask = 0;
  for (int i = 0; i < 4; ++i)
    if (chains[i] == 1) mask |= 1 << i;
  CStringW command;
  command.Format(L"at+gtlhor=1,0,\"%1x%1x\"", carrier, mask);
  QueueOtaRequest(kCmdRxPathSet, command);
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_slots[5].Reset();
  m_slots[6].Reset();
}

// The RAT and path are sent as codes from the two tables, so "LTE" with "ALL ANT" becomes
// "AT+GTRXPATHEN=3, 15". Every check comes before the slots are cleared, so a refused choice
// leaves the last shown result in place.
void moduleInfoOTA::OnAntPathSet() {
  if (ComboSelection(L"1_10_RAT_CB") < 0 || ComboSelection(L"1_10_ANT_Mode_CB") < 0) {
    AskUser(L"Please select all options!", MB_OK);
    return;
  }
  const CStringW rat = ControlText(L"1_10_RAT_CB");
  const CStringW path = ControlText(L"1_10_ANT_Mode_CB");
  if (!TableHas(g_RxPathRatCode, rat)) {
    AskUser(L"Can not find param 1!", MB_OK);
    return;
  }
  if (!TableHas(g_RxPathAntMask, path)) {
    AskUser(L"Can not find param 2!", MB_OK);
    return;
  }
  if (rat == L"UMTS" && (path == L"MIMO Main Only" || path == L"MIMO Aux Only")) {
    AskUser(L"UMTS do not support MIMO.", MB_OK);
    return;
  }
  {
    // The old RAT and path texts are cleared before the request is queued, so a quick reply cannot
    // be wiped afterwards. The inner block releases the lock before queueing.
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_slots[5].Reset();
    m_slots[6].Reset();
  }
  CStringW command;
  command.Format(L"AT+GTRXPATHEN=%d, %d", TableFind(g_RxPathRatCode, rat), TableFind(g_RxPathAntMask, path));
  QueueOtaRequest(kCmdAntPathSet, command);
}

void moduleInfoOTA::OnAntPathRead() {
  {
    std::lock_guard<std::mutex> guard(m_slotLock);
    m_slots[5].Reset();
    m_slots[6].Reset();
  }
  QueueOtaRequest(kCmdAntPathRead, L"AT+GTRXPATHEN?");
}

void moduleInfoOTA::OnAntPathSetReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  RaiseBox(reply.FirstIs(L"OK") ? L"Set succeeded!" : L"Set failed!");
}

void moduleInfoOTA::OnAntPathReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  std::lock_guard<std::mutex> guard(m_slotLock);
  if (reply.FirstIs(L"ERROR")) {
    SetText(5, L"ERROR");
    SetText(6, L"ERROR");
    return;
  }
  const INT_PTR n = reply.lines.GetSize();
  if (n < 2) return;
  const CTextTools& tools = *CTextTools::GetInstance();
  CStringArray fields;
  // The data line is the one before the final result line, hence n - 2. Fields "3" and "15" are
  // shown as LTE and ALL ANT.
  tools.SplitTrimmed(tools.WideToAnsi(reply.lines[n - 2]), ',', fields);
  if (fields.GetSize() < 2) return;
  const auto named = [](const std::map<int, CStringW>& names, CStringW field) {
    field.Trim();
    const auto it = names.find(TextToInt(field));
    // A code that is missing from the table is shown as the module sent it.
    return it == names.end() ? field : it->second;
  };
  SetText(5, named(g_RxPathRatName, fields[0]));
  SetText(6, named(g_RxPathAntName, fields[1]));
}

// Expects exactly two characters in the second line: the carrier, then the receiver mask. "15"
// gives SCC 1 with receivers 0 and 2 ON and 1 and 3 OFF. Any other length leaves the slots
// untouched.
void moduleInfoOTA::OnRxPathReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  CStringW value = reply.lines.GetSize() >= 2 ? reply.lines[1] : CStringW();
  value.Trim();
  if (value.GetLength() != 2) return;
  // A character that is not a hexadecimal digit counts as 0, which reads as PCC for the carrier or
  // as all receivers OFF for the mask.
  const auto hex = [](wchar_t c) { return std::iswxdigit(c) ? static_cast<int>(std::wcstol(CStringW(c), nullptr, 16)) : 0; };
  const int carrier = hex(value[0]);
  const int mask = hex(value[1]);
  std::lock_guard<std::mutex> guard(m_slotLock);
  if (carrier == 0) {
    // Slot 0 takes the carrier name and slots 1 to 4 the receivers. A carrier above 6 leaves slot
    // 0 as it was, while the receivers are still updated.
    SetText(0, L"PCC");
  } else if (carrier >= 1 && carrier <= 6) {
    CStringW text;
    text.Format(L"SCC %d", carrier);
    SetText(0, text);
  }
  for (int b = 0; b < 4; ++b) SetText(1 + b, (mask & (1 << b)) ? L"ON" : L"OFF");
}
