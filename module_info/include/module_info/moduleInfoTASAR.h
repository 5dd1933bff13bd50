// moduleInfoTASAR: the TA-SAR page (page 111), drawn in "ModuleInfo_TA_SAR".
// It switches the module's TA-SAR function on under a regulation (FCC and CE,
// or ISED) or off, sets its mode, run-time switch, trigger table and edited
// profile, its version and control values, and reads, edits, imports,
// exports, writes and clears the module's 120 SAR tables.
//
// Threads: Init, Notify, the set operations, the timers and every control
// change run on the UI thread. OnATResponse and its reply steps run on a
// result pump: they write the slots and the page's members and hand every
// control change and message box to the UI thread as steps of the page's
// "pageshow" payload, applied there in the order the replies made them. The
// one page lock, m_slotLock, guards every member both threads use.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "app/AtRequestItem.h"
#include "app/AtRequestQueue.h"
#include "controls/QV_EditListExRow.h"
#include "mfc/cstring.h"
#include "mfc/cstring_array.h"
#include "module_info/sar/SarMultiTableBox.h"
#include "module_info/sar/SarTableRow.h"
#include "orvessa/SlotPage.h"
#include "win32/types.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

// The four set buttons whose next matching reply shows its result once.
extern std::atomic<bool> g_bTasEnableSetPending;
extern std::atomic<bool> g_bTasModeSetPending;
extern std::atomic<bool> g_bTasOnActivatePending;
extern std::atomic<bool> g_bTasOffActivatePending;

// The "pageshow" payload: the 30 slots and the control changes the replies
// made since the last one, in order.
struct TaSarPayload {
  PageDataSlots30 slots;
  std::vector<std::function<void()>> steps;
};

class moduleInfoTASAR : public CSlotPage<30> {
 public:
  static constexpr int kPageId = 111;
  static constexpr int kBodySarPageId = 105;
  static constexpr int kTables = 120;
  static constexpr UINT kMultiExportTimer = 11104;
  static constexpr UINT kMultiExportPeriod = 600;
  // Watches the waits that hold a control disabled.
  static constexpr UINT kWaitTimer = 11105;
  static constexpr UINT kWaitPeriod = 1000;

  // The waits the page bounds.
  enum Wait { kWaitRead, kWaitWrite, kWaitClearAll, kWaitExport, kWaitCount };

  struct FirmwareVersion {
    CStringW text;
    int nPatch = 0;
    int nMinor = 0;
    int nMajor = 0;
  };

  using Payload = TaSarPayload;

  static moduleInfoTASAR* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  // Page entered or module connected: the export range, then the states
  // unless a table write runs.
  void Enter();
  bool IsTableWriteRunning();

  // ---- the payload (result pump sends, UI thread shows) ----
  void SendSlotPayload();
  static void ShowPayload(void* payload);

  // ---- set operations (UI thread); the choice is the combo's text ----
  void SetEnable(const CStringW& choice);
  void SetOn(const CStringW& choice);
  void SetMode(const CStringW& choice);
  void SetTriggerTable(const CStringW& comboText);
  void SetProfile(int selectedIndex);
  void SetVersion(const CStringW& editText);
  void QueryAllStates();
  void QueryControlValues();
  void SetControlsEnabled(bool enable);

  // ---- rules and multi-table selection (both threads) ----
  void AlignRuleWithLabel();
  void ActivateTable(const CStringW& enableChoice);
  void DeactivateTable();
  bool SetTablesByFile(const CStringW& path);

  // ---- tables (UI thread) ----
  void ReadTableFromModule(int profile);
  void ImportTableFromFile();
  bool ImportRows(const CStringW& path);
  CStringW SelectTableFile();
  // Exports the list; false when nothing was written. Without ask no
  // question and no result are shown.
  bool ExportTable(bool ask);
  void OnTimer(UINT id);
  void StartMultiExport(int first, int last);
  bool SetRowToModule(QV_EditListExRow* row);
  bool SetTableToModule();
  bool ClearTable(const CStringW& comboText);
  void ClearAllTables();
  // Ends each wait whose bound has passed at `now` (GetTickCount64 time).
  void CheckWaits(ULONGLONG now);

  // ---- rows (UI thread) ----
  bool BuildTableRows(const std::vector<QV_EditListExRow>& listRows, std::vector<SarTableRow>& rows);
  void DeriveEndcRows(std::vector<QV_EditListExRow>& rows, const CStringW& offset);
  // The single-row command of a list row.
  CStringW RowCommand(const QV_EditListExRow& row);

  // ---- reply side (result pump) ----
  void OnATResponse(CAtRequestItem item);
  void ParseFirmwareVersion(const CStringArray& lines);
  // One table line rendered into the list text ("" when it gives no row).
  CStringW RenderTableLine(const CStringW& line);
  void ParseConfigCommand(const CStringW& command, QV_EditListExRow& row);

  // ---- views for tests (each takes the page lock) ----
  PageDataSlot SlotCopy(int index);
  CStringW Regulation();
  void SetRegulationForTest(const CStringW& regulation);
  void SetLabelRegulationForTest(const CStringW& label);
  int EnableState();
  FirmwareVersion Firmware();
  std::vector<CStringA> PendingCfgCommands();
  std::list<int> ChosenTables();
  void SetChosenTablesForTest(std::list<int> tables);
  int MultiExportState() const { return m_nMultiExportState.load(); }
  void SetMultiExportStateForTest(int state) { m_nMultiExportState.store(state); }
  // Runs the control changes the replies handed over so far (UI thread).
  void RunStepsForTest();
  ULONGLONG WaitDeadline(Wait wait);
  // The bound of a wait that starts now with `queuedAhead` requests ahead.
  static ULONGLONG WaitBound(int queuedAhead);

 private:
  moduleInfoTASAR();

  // Control helpers (UI thread).
  DuiLib::CControlUI* Control(const wchar_t* name) const { return FindControl(name); }
  CStringW TextOf(const wchar_t* name) const;
  void SetTextOf(const wchar_t* name, const CStringW& text);
  void EnableControl(const wchar_t* name, bool enable);
  void ClearComboQuietly(const wchar_t* name);
  int ComboSelection(const wchar_t* name) const;
  void SetTimer(UINT id, UINT elapse);
  void KillTimer(UINT id);
  void BindSlots();
  void FillTableCombos();
  void OnClick(const CStringW& name);

  // Under the lock: slot values, marked to be shown.
  void SetSlotText(int slot, const CStringW& text);
  void SetSlotNumber(int slot, int value);
  // Under the lock: a control change or message for the UI thread.
  void Step(std::function<void()> step);
  void StepMessage(const CStringW& text);
  // Under the lock: the pending message of a flag.
  void PendingMessage(std::atomic<bool>& flag, const wchar_t* text);
  void SetLabelLocked(const wchar_t* text);
  void StartWaitLocked(Wait wait);

  // Reply steps (result pump, lock held).
  void OnEnableReply(const CStringArray& lines);
  void OnFollowUpReply(const CStringArray& lines);
  void OnOnReply(const CStringArray& lines);
  void OnModeReply(const CStringArray& lines);
  void OnRuleReply(const CStringArray& lines);
  void OnProfileReply(const CStringArray& lines, int slot);
  void RenderTableReply(const CAtRequestItem& item);
  void SendNextPendingRead();
  void ShowVersion(const CStringArray& quoted);
  void ShowClearResult(const CAtRequestItem& item, bool ok);
  void ShowControlValues(const CStringArray& lines);
  void ReportCommandResult(const CAtRequestItem& item, bool ok, bool error);
  void ContinueTableWrite(const CAtRequestItem& item, bool ok, bool error, bool finished);
  void EndTableWriteLocked(bool failed, const CStringW& command);
  void QueryStatesAfterEnableLocked();
  void AlignRuleLocked(std::list<CAtRequestItem>& batch);
  // A table read ended: the export waiting for it goes on or stops.
  void OnReadFinished(bool ok);  // lock held: hands it to the UI thread
  void ReadFinishedOnUi(bool ok);

  // Table writing (UI thread, lock taken inside).
  void StartTableWrite(std::vector<CStringA> commands, bool toChosenTables);
  void PushRuleCommand();

  // The export's checks and file (UI thread).
  bool ExportList(bool ask);
  void ApplySteps(std::vector<std::function<void()>> steps);

  // Multiple export (UI thread).
  void MultiExportTick();
  void EndMultiExport(const CStringW& message);

  // ---- shared with the result pump, under m_slotLock ----
  CStringW m_strRegulation;
  CStringW m_strLabelRegulation;  // what the replies last set the label to
  FirmwareVersion m_FwVersion;
  int m_nEnableState = -1;
  CStringW m_strCfgReply;
  std::list<CAtRequestItem> m_PendingReadItems;
  std::vector<CStringA> m_PendingCfgCommands;
  int m_nWriteIndex = -1;
  int m_nWriteSerial = 0;
  int m_nReadSerial = 0;
  SarMultiTableBox m_MultiTableBox;  // its chosen list is shared; its controls are the UI thread's
  std::vector<std::function<void()>> m_steps;
  ULONGLONG m_waitDeadline[kWaitCount] = {0, 0, 0, 0};
  CStringW m_strWriteCommand;  // the configuration command in flight

  // ---- multiple export ----
  std::atomic<int> m_nMultiExportState{0};
  CAtRequestQueue m_MultiExportQueue;

  // ---- UI thread only ----
  bool m_bMultiTableShown = false;
  CStringW m_strExportFolder;
  CStringW m_strIsedExportFolder;
  std::vector<std::function<void()>> m_uiQueue;  // steps being applied, in order
  bool m_bApplyingSteps = false;
  // The export button's export and the read it started: 0 none, 1 the read
  // runs, 2 it rendered, 3 it failed, 4 the export waits for its end.
  int m_nExportAfterRead = 0;
  int m_nMultiExportTable = -1;
  CStringW m_strFailedExports;
};

// The list row checks before a write; false after showing one message.
bool CheckTaSarListRow(const QV_EditListExRow& row);
// The band's mask in the table of the RAT name's code; empty when none.
CStringW TaSarBandNameToMask(const CStringW& band, const CStringW& rat);
// The band name of a mask text for the RAT text's tables; empty when none.
CStringW TaSarBandMaskToName(const CStringW& mask, const CStringW& rat);
// Adds the offset in dB to a value cell in dB: n = trunc((x + b) * 8); when
// 61 <= n <= 187 the cell becomes n / 8 ("%.1f"), else it is left.
bool ApplyEndcOffset(CStringW& value, const CStringW& offset);
// A list cell's value in eighths: trunc(x * 8), x read from the start of
// the text (0 when none).
int TaSarScaledValue(const CStringW& cell);
// A value in eighths shown in dB: raw / 8, or (raw + 12) / 8 under ISED.
CStringW TaSarShownValue(int raw, bool ised);
