// Reading the module's TX power tables on the over-the-air RF page: the 55
// default-power reads sent one after another, the current maxima of
// "AT+EFMAXPWR?" joined into the list's row text, and the replies of the
// table writes.
#include <climits>

#include "app/AppLog.h"
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "controls/QV_EditList_EX.h"
#include "module_info/FieldRequests.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/ota/OtaCodeTables.h"
#include "module_info/ota/OtaReply.h"
#include "module_info/ota/moduleInfoOTA.h"

namespace {

constexpr int kMaxDefaultValueChars = 11;

const wchar_t* const kTipUmts = L"@Value: 0-200. Example: 200 = 200/8 = 25dBm";
const wchar_t* const kTipOthers = L"@Value: 0-232. Example: 232 = 232/8 = 29dBm";

// One block of default-power reads: the item number in the command and how many entries, counted
// from 0, are read from it.
struct SlotGroup {
  int item;
  int count;
};
// UMTS, LTE and NR in the order of g_MaxPwrBandBySlot: 5 + 31 + 19 = 55 reads. The position in
// this sequence is the slot number, so neither order nor counts can change on one side alone.
constexpr SlotGroup kDefaultGroups[] = {{100050, 5}, {100048, 31}, {100049, 19}};

// The hexadecimal value of a text from its start up to the first blank;
// other non-digits are skipped. Saturates at the int range.
int ReadHexValue(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (c == ' ') break;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else continue;
    value = value * 16 + digit;
    // Checking after every digit keeps value within int before the next multiplication, so the
    // long long cannot overflow however long the text is. "C8" gives 12 * 16 + 8 = 200.
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

// The leading blank belongs to the key. OnMaxPowerTableReply builds its keys from reply text that
// has the same blank, and both must agree for BuildTxPowerRowsText to join them, as in " 4_BAND
// 3".
const char* RatCodeOfSlot(int slot) {
  if (slot <= kMaxPwrLastUmtsSlot) return " 1_";
  if (slot <= kMaxPwrLastLteSlot) return " 4_";
  return " 7_";
}

const std::map<std::string, std::string>* BandNamesOfRat(const std::string& code) {
  if (code == " 1") return &g_TxPwrUmtsBandName;
  if (code == " 4") return &g_TxPwrLteBandName;
  if (code == " 7") return &g_TxPwrNrBandName;
  return nullptr;
}

}  // namespace

// Prepares all the reads but sends only the first; OnDefaultPowerReply sends each following one
// when the reply before it has arrived. The records and maxima of an earlier read are dropped
// first.
void moduleInfoOTA::StartTxPowerDefaultsRead() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_nDefaultPosition = -1;
  m_defaultsBatch.clear();
  m_maxPowerMap.clear();
  m_defaultRecords.clear();
  const int generation = StartChain(kChainRead);
  for (const SlotGroup& group : kDefaultGroups) {
    for (int n = 0; n < group.count; ++n) {
      CAtRequestItem item;
      item.m_nPageId = kPageId;
      item.m_nCmdIndex = kCmdDefaultPower;
      // The generation travels with each request, so a late reply from an earlier run can be told
      // apart by IsCurrent.
      item.m_nTrailingValue = generation;
      item.m_strCommand.Format(L"AT+EMCFC=10,1,1,1,%d,\"%d\",%ls,", group.item, n, L"");
      m_defaultsBatch.push_back(item);
    }
  }
  m_nDefaultPosition = 0;
  CAtRequestItem first = m_defaultsBatch.front();
  m_defaultsBatch.pop_front();
  PushDefaultRequest(first);
}

// Both callers hold m_slotLock, so this must not lock it again. The chain is armed before the
// push, so it is ready before a reply can come in.
void moduleInfoOTA::PushDefaultRequest(CAtRequestItem item) {
  ArmChain(kChainRead);
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 2);
}

// Called with m_slotLock held, like PushDefaultRequest. It ends the chain, has the read button
// enabled again and, if asked, goes on to the current maxima.
void moduleInfoOTA::FinishDefaultRead(bool queueMaxPower) {
  EndChain(kChainRead);
  AskUiWork(kEnableReadButton);
  if (queueMaxPower) QueueOtaRequest(kCmdMaxPower, L"AT+EFMAXPWR?");
}

void moduleInfoOTA::OnDefaultPowerReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  std::lock_guard<std::mutex> guard(m_slotLock);
  if (!IsCurrent(kChainRead, item, "default power")) return;
  // A final OK line; "ok" or an error ends the read with what it has.
  if (!(reply.HasCode() && reply.codes[0] == L"OK")) {
    m_defaultsBatch.clear();
    // After a failure the maxima are read only if the failing reply belonged to the last slot. An
    // earlier failure keeps the records gathered so far and stops there.
    FinishDefaultRead(m_nDefaultPosition == kMaxPwrSlotCount - 1);
    return;
  }
  if (reply.lines.GetSize() == 0) {
    RaiseBox(L"No valid data.");
  } else {
    const CTextTools& tools = *CTextTools::GetInstance();
    CStringArray fields;
    tools.SplitTrimmed(tools.WideToAnsi(reply.lines[0]), ',', fields);
    // A reply with another number of fields yields no record, but the sequence still moves on to
    // the next slot.
    if (fields.GetSize() == 6) {
      const int n = TextToInt(fields[4]);
      CStringW trimmed = fields[5];
      trimmed.Trim();
      std::string value = tools.WideToAnsi(trimmed).str();
      if (n >= 0 && static_cast<std::size_t>(n) <= value.size())
        value = value.size() > 1 ? value.substr(1, static_cast<std::size_t>(n)) : std::string();
      if (value.size() > kMaxDefaultValueChars) value.resize(kMaxDefaultValueChars);
      // The reply is assigned to a band by the position of its request alone. Slots 22, 24 and 32
      // have no band, so their replies produce no row.
      const auto band = g_MaxPwrBandBySlot.find(m_nDefaultPosition);
      if (band != g_MaxPwrBandBySlot.end()) {
        TxPowerDefaultRecord record;
        record.key = std::string(RatCodeOfSlot(m_nDefaultPosition)) + band->second;
        record.defaultPower.Format(L"%d", ReadHexValue(value));
        m_defaultRecords.push_back(record);
      }
    }
  }
  if (!m_defaultsBatch.empty()) {
    // The position advances before the request goes out and under the lock, so the next reply is
    // filed under its own slot.
    ++m_nDefaultPosition;
    CAtRequestItem next = m_defaultsBatch.front();
    m_defaultsBatch.pop_front();
    PushDefaultRequest(next);
    return;
  }
  // The last reply is in: the current maxima are read once, now.
  FinishDefaultRead(true);
}

// Empties the shown list and asks for the maxima again. The default records are kept, because the
// new reply is joined to them; if the list control is not found, the request is still sent.
void moduleInfoOTA::OnTxPowerRead() {
  if (auto* list = dynamic_cast<QV_EditList_EX*>(FindControl(L"1_10_TxPower_EditList_read"))) {
    std::vector<QV_EditListExRow> none;
    list->SetTableType(3);
    list->SetRows(none);
  }
  QueueOtaRequest(kCmdMaxPower, L"AT+EFMAXPWR?");
}

// Parses one line per RAT into m_maxPowerMap and rebuilds the row text. The line "
// 4,(1,3),(184,176)" becomes " 4_BAND 1" with 184 and " 4_BAND 3" with 176. On ERROR the map is
// left empty and the row text stays as it was.
void moduleInfoOTA::OnMaxPowerTableReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  const CTextTools& tools = *CTextTools::GetInstance();
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_maxPowerMap.clear();
  if (reply.FirstIs(L"ERROR")) return;
  if (reply.lines.GetSize() == 0) RaiseBox(L"No valid data.");
  // The last line is the final result code, so the loop stops before it.
  for (INT_PTR i = 0; i + 1 < reply.lines.GetSize(); ++i) {
    const std::string line = tools.WideToAnsi(reply.lines[i]).str();
    const std::size_t comma = line.find(',');
    const std::string a = comma == std::string::npos ? line : line.substr(0, comma);
    const std::string r = comma == std::string::npos ? line : line.substr(comma + 1);
    // "(<bands>),(<values>)": both lists, or the line is skipped.
    const std::size_t close = r.find(')');
    // These tests also protect the offsets used below. The shortest accepted text is "(),()" with
    // 5 characters, where the closing bracket is at 1 and the second list starts at 4.
    if (r.size() < 5 || r.front() != '(' || close == std::string::npos || close + 3 > r.size() - 1 ||
        r.compare(close + 1, 2, ",(") != 0 || r.back() != ')')
      continue;
    CStringA bands = r.substr(1, close - 1).c_str();
    CStringA values = r.substr(close + 3, r.size() - 1 - (close + 3)).c_str();
    bands.Trim();
    values.Trim();
    if (bands == "()") continue;
    CStringArray bandList, valueList;
    tools.SplitTrimmed(bands, ',', bandList);
    tools.SplitTrimmed(values, ',', valueList);
    if (bandList.GetSize() == 0) {
      m_maxPowerMap.emplace(a + "_", CStringW());
      continue;
    }
    const std::map<std::string, std::string>* names = BandNamesOfRat(a);
    for (INT_PTR k = 0; k < bandList.GetSize(); ++k) {
      std::string name;
      if (names) name = TableFind(*names, tools.WideToAnsi(bandList[k]).str());
      // A band without a value at its position gets an empty value.
      m_maxPowerMap.emplace(a + "_" + name, k < valueList.GetSize() ? valueList[k] : CStringW());
    }
  }
  SetText(kTxPowerRowsSlot, BuildTxPowerRowsText());
}

// Joins each default record with the current maximum under the same key; the caller must hold
// m_slotLock, as both containers are read without locking here. Cells end with ',' and rows with
// ';', so the tip texts must contain neither. A record " 1_BAND 1" with default 200 and current
// 184 yields the cells UMTS, BAND 1, 200 and 184, each followed by its tip.
CStringW moduleInfoOTA::BuildTxPowerRowsText() {
  CStringW text;
  CStringW tip;
  for (const TxPowerDefaultRecord& record : m_defaultRecords) {
    const std::size_t underscore = record.key.find('_');
    // Cuts off the leading blank and the underscore, so " 1_BAND 1" gives "1", the form that
    // g_TxPwrRatName uses.
    const std::string code = underscore == std::string::npos || underscore < 1 ? std::string()
                                                                               : record.key.substr(1, underscore - 1);
    const std::string band = underscore == std::string::npos ? std::string() : record.key.substr(underscore + 1);
    const CStringW ratName = CStringW(TableFind(g_TxPwrRatName, code).c_str());
    const auto current = m_maxPowerMap.find(record.key);
    CStringW power = current == m_maxPowerMap.end() ? record.current : current->second;
    // A maximum of 0 is shown as an empty cell. When the whole table is set, an empty cell is
    // written as the row's default power.
    if (power == L"0") power.Empty();
    if (ratName == L"UMTS" || ratName == L"WCDMA") tip = kTipUmts;
    else if (ratName == L"LTE" || ratName == L"NR" || ratName == L"NR-RAN") tip = kTipOthers;
    text.AppendFormat(L"%ls%ls,%ls%ls,%ls%ls,%ls%ls;", ratName.GetString(), tip.GetString(),
                      CStringW(band.c_str()).GetString(), tip.GetString(), record.defaultPower.GetString(),
                      tip.GetString(), power.GetString(), tip.GetString());
  }
  return text;
}

void moduleInfoOTA::OnRowSetReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  if (!reply.HasCode()) return;
  RaiseBox(reply.FirstIs(L"OK") ? L"Set succeeded!" : L"Set failed!");
}

void moduleInfoOTA::OnRowResetReply(const CAtRequestItem& item) {
  const OtaReply reply(item);
  if (!reply.HasCode()) return;
  if (reply.FirstIs(L"OK")) {
    RaiseBox(L"Set succeeded!");
    // A reset changes the value in the module behind the shown table, so the maxima are read
    // again.
    QueueOtaRequest(kCmdMaxPower, L"AT+EFMAXPWR?");
  } else {
    RaiseBox(L"Set failed!");
  }
}

void moduleInfoOTA::OnSetAllReply(const CAtRequestItem& item) { ContinueWriteBatch(item, false); }
void moduleInfoOTA::OnResetAllReply(const CAtRequestItem& item) { ContinueWriteBatch(item, true); }

// Handles the reply to one row of a batch and sends the next, so that one write is outstanding at
// a time. Replies that do not belong to the current write chain are ignored.
void moduleInfoOTA::ContinueWriteBatch(const CAtRequestItem& item, bool reset) {
  const OtaReply reply(item);
  std::lock_guard<std::mutex> guard(m_slotLock);
  if (!IsCurrent(kChainWrite, item, reset ? "reset-all" : "set-all")) return;
  if (!reply.FirstIs(L"OK")) {
    // The first failure ends the batch: the remaining rows are dropped, while rows already written
    // stay written. The message names the command that failed.
    m_txPowerBatchQueue.Clear();
    CStringW text;
    text.Format(reset ? L"Reset failed ! CMD: %ls" : L"Set failed ! CMD: %ls",
                (CommandAsSent(item) + L"\r\n").GetString());
    RaiseBox(text);
    AskUiWork(kEnableTxPowerControls);
    EndChain(kChainWrite);
    return;
  }
  CAtRequestItem next;
  if (m_txPowerBatchQueue.PopFront(next)) {
    next.m_strCommand = CommandAsSent(next);
    // The outstanding text and the arming must describe this command before it is pushed, since
    // its reply may arrive at once.
    m_chains[kChainWrite].outstanding = next.m_strCommand + L"\r\n";
    ArmChain(kChainWrite);
    ComThread_Process::GetInstance()->MainAtQueue().Push(next, 2);
    return;
  }
  EndChain(kChainWrite);
  if (reset) {
    RaiseBox(L"All reset succeed!");
    QueueOtaRequest(kCmdMaxPower, L"AT+EFMAXPWR?");
  } else {
    QueueOtaRequest(kCmdMaxPower, L"AT+EFMAXPWR?");
    RaiseBox(L"All set succeed!");
  }
  AskUiWork(kEnableTxPowerControls);
}

// Returns a copy made under the lock, so the caller can walk through it while a new read clears
// the original.
std::vector<TxPowerDefaultRecord> moduleInfoOTA::DefaultRecords() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_defaultRecords;
}

// Gives the slot of the latest request, or -1 while a read is being prepared. It keeps its last
// value after the read has ended.
int moduleInfoOTA::DefaultReadPosition() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_nDefaultPosition;
}

bool moduleInfoOTA::DefaultReadRunning() {
  std::lock_guard<std::mutex> guard(m_slotLock);
  return m_chains[kChainRead].active;
}
