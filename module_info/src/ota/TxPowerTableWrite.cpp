// Writing the TX power table back to the module: a row's Set and ReSet, and
// the set-all and reset-all batches that send one row after each reply.
#include "app/ComThread_Process.h"
#include "app/TextTools.h"
#include "controls/QV_EditListExRow.h"
#include "controls/QV_EditList_EX.h"
#include "duilib/UIlib.h"
#include "mfc/cwinapp.h"
#include "module_info/NetworkCodeTables.h"
#include "module_info/ota/OtaCodeTables.h"
#include "module_info/ota/moduleInfoOTA.h"

namespace {

// The four texts of a row that the commands use.
struct TxPowerRow {
  CStringW rat, band, power, defaultPower;
  explicit TxPowerRow(const QV_EditListExRow& row)
      : rat(row.texts[QV_EditListExRow::kRat1]),
        band(row.texts[QV_EditListExRow::kBand1]),
        power(row.texts[QV_EditListExRow::kV0_1]),
        defaultPower(row.texts[QV_EditListExRow::kS0]) {}
};

CStringW RatCodeOf(const CStringW& rat) {
  const CTextTools& tools = *CTextTools::GetInstance();
  return CStringW(TableFind(g_TxPwrRatCode, tools.WideToAnsi(rat).str()).c_str());
}

// Both codes of the row, or the "Error: RAT=..., Band=..." box and false.
bool RowCodes(const TxPowerRow& row, CStringW& ratCode, CStringW& bandNumber) {
  ratCode = RatCodeOf(row.rat);
  bandNumber = TxPowerBandNumber(row.band, row.rat);
  if (!ratCode.IsEmpty() && !bandNumber.IsEmpty()) return true;
  CStringW text;
  text.Format(L"Error: RAT=%ls, Band=%ls", row.rat.GetString(), row.band.GetString());
  AfxMessageBox(text.GetString(), MB_OK);
  return false;
}

// Takes ownership of the row that the message carries as a raw pointer, which must come from new
// because the unique_ptr deletes it. Clearing wParam keeps later handlers of the message from
// using or freeing it again.
std::unique_ptr<QV_EditListExRow> TakeRow(DuiLib::TNotifyUI& msg) {
  auto* row = reinterpret_cast<QV_EditListExRow*>(msg.wParam);
  msg.wParam = 0;
  return std::unique_ptr<QV_EditListExRow>(row);
}

}  // namespace

// Goes from RAT name to code and from the code to that RAT's band table, so "BAND 3" with "LTE"
// gives "3". An unknown RAT gives an empty text, which RowCodes reports as an error.
CStringW TxPowerBandNumber(const CStringW& band, const CStringW& rat) {
  const CTextTools& tools = *CTextTools::GetInstance();
  const std::string code = TableFind(g_TxPwrRatCode, tools.WideToAnsi(rat).str());
  const std::string name = tools.WideToAnsi(band).str();
  const std::map<std::string, std::string>* table = nullptr;
  if (code == g_TxPwrRatCodeUmts) table = &g_TxPwrUmtsBandNumber;
  else if (code == g_TxPwrRatCodeLte) table = &g_TxPwrLteBandNumber;
  else if (code == g_TxPwrRatCodeNr) table = &g_TxPwrNrBandNumber;
  return table ? CStringW(TableFind(*table, name).c_str()) : CStringW();
}

bool CheckTxPowerValue(const CStringW& rat, const CStringW& band, const CStringW& power) {
  // The conversion to unsigned turns a negative input into a huge number, so the upper limit also
  // catches values below 0: -1 becomes 4294967295.
  const auto value = static_cast<unsigned int>(TextToInt(power));
  CStringW text;
  if (rat == L"UMTS" || rat == L"WCDMA") {
    if (value > 200) text.Format(L"The value of %ls %ls should be between 0 and 200!", rat.GetString(), band.GetString());
  } else if (value > 232) {
    text.Format(L"The value of %ls %ls should be between 0 and 232!", rat.GetString(), band.GetString());
  }
  // Values count eighths of a dBm, so LTE accepts whole dBm steps: 184 / 8 = 23 passes, 185 leaves
  // 1 and is refused. Testing that text is still empty keeps the range message from being
  // replaced.
  if (text.IsEmpty() && value % 8 != 0 && rat == L"LTE") text = L"The value of TxPower should be a multiple of eight!";
  if (text.IsEmpty()) return true;
  AfxMessageBox(text.GetString(), MB_OK);
  return false;
}

// Takes the row before any check, so that it is freed on every way out. A valid row for LTE band 3
// with 184 sends "AT+GTTXPWR=4,3,184".
bool moduleInfoOTA::OnTxPowerRowSet(DuiLib::TNotifyUI& msg) {
  const std::unique_ptr<QV_EditListExRow> copy = TakeRow(msg);
  if (!copy) return false;
  const TxPowerRow row(*copy);
  if (!CheckTxPowerValue(row.rat, row.band, row.power)) return false;
  if (row.power.IsEmpty()) {
    AfxMessageBox(L"The parameters is empty. Please reenter.", MB_OK);
    return false;
  }
  CStringW ratCode, bandNumber;
  if (!RowCodes(row, ratCode, bandNumber)) return false;
  CStringW command;
  command.Format(L"AT+GTTXPWR=%ls,%ls,%ls", ratCode.GetString(), bandNumber.GetString(), row.power.GetString());
  QueueOtaRequest(kCmdRowSet, command);
  return true;
}

// Writes the row's default power back as its maximum, for example "AT+EFMAXPWR=4,1,3,184,0" for
// LTE band 3. The success reply then triggers a new read of the table.
bool moduleInfoOTA::OnTxPowerRowReset(DuiLib::TNotifyUI& msg) {
  const std::unique_ptr<QV_EditListExRow> copy = TakeRow(msg);
  if (!copy) return false;
  const TxPowerRow row(*copy);
  CStringW ratCode, bandNumber;
  if (!RowCodes(row, ratCode, bandNumber)) return false;
  CStringW command;
  command.Format(L"AT+EFMAXPWR=%ls,%d,%ls,%ls,%d", ratCode.GetString(), 1, bandNumber.GetString(),
                 row.defaultPower.GetString(), 0);
  QueueOtaRequest(kCmdRowReset, command);
  return true;
}

bool moduleInfoOTA::SetAllTxPower() { return StartWriteBatch(false); }
bool moduleInfoOTA::ResetAllTxPower() { return StartWriteBatch(true); }

// Starts a batch with one command per shown row; ContinueWriteBatch sends the rest. Returns false
// if there are no rows or one is refused.
bool moduleInfoOTA::StartWriteBatch(bool reset) {
  auto* list = dynamic_cast<QV_EditList_EX*>(FindControl(L"1_10_TxPower_EditList_read"));
  std::vector<QV_EditListExRow> shown;
  if (list) list->GetRows(shown);
  if (shown.empty()) return false;
  if (!reset)
    for (const QV_EditListExRow& r : shown) {
      const TxPowerRow row(r);
      if (!CheckTxPowerValue(row.rat, row.band, row.power)) return false;
    }
  // All commands are built before anything is sent, so a bad row in the middle cannot leave the
  // table half written.
  std::vector<CAtRequestItem> items;
  for (const QV_EditListExRow& r : shown) {
    const TxPowerRow row(r);
    CStringW ratCode, bandNumber;
    if (!RowCodes(row, ratCode, bandNumber)) return false;
    CAtRequestItem item;
    item.m_nPageId = kPageId;
    if (reset) {
      item.m_nCmdIndex = kCmdResetAll;
      item.m_strCommand.Format(L"AT+EFMAXPWR=%ls,%d,%ls,%ls,%d", ratCode.GetString(), 1, bandNumber.GetString(),
                               row.power.IsEmpty() ? L"0" : row.power.GetString(), 0);
    } else {
      item.m_nCmdIndex = kCmdSetAll;
      item.m_strCommand.Format(L"AT+GTTXPWR=%ls,%ls,%ls", ratCode.GetString(), bandNumber.GetString(),
                               (row.power.IsEmpty() ? row.defaultPower : row.power).GetString());
    }
    items.push_back(item);
  }
  // The controls are locked only now, since the returns above would otherwise leave them disabled.
  // ContinueWriteBatch has them enabled again when the batch ends.
  EnableTxPowerControls(false);
  std::lock_guard<std::mutex> guard(m_slotLock);
  m_txPowerBatchQueue.Clear();
  const int generation = StartChain(kChainWrite);
  m_chains[kChainWrite].resetBatch = reset;
  for (CAtRequestItem& item : items) {
    // The generation exists only once StartChain has run, so it is stamped on in this second pass;
    // ContinueWriteBatch compares it through IsCurrent.
    item.m_nTrailingValue = generation;
    m_txPowerBatchQueue.Push(item, 0);
  }
  CAtRequestItem first;
  // There is always a first item here, because the shown rows are not empty and each has produced
  // one.
  m_txPowerBatchQueue.PopFront(first);
  first.m_strCommand = first.m_strCommand.Left(first.m_strCommand.GetLength() - 2);  // the batch's line end
  // The chain remembers the command with its line end, in the same form that ContinueWriteBatch
  // stores for the later rows.
  m_chains[kChainWrite].outstanding = first.m_strCommand + L"\r\n";
  ArmChain(kChainWrite);
  ComThread_Process::GetInstance()->MainAtQueue().Push(first, 2);
  return true;
}
