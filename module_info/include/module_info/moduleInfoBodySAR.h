// moduleInfoBodySAR: the body SAR page (page 105), drawn in
// "ModuleInfo_BodySAR". It switches the module's body SAR function and its
// modes, reads a SAR table into the editable read table, writes rows and
// whole tables (also into a chosen set of tables), imports table files and
// exports tables.
//
// Threads: Init, Notify, the timers, the actions and the slot updaters run on
// the UI thread; OnATResponse runs on a result pump's thread. The read and
// write sequences, the default values, the set-pending flags and the chosen
// tables are shared between the two and kept under the page's state lock.
// Every control change and message box a reply asks for travels to the UI
// thread with the page's next "pageshow" payload, so they keep reply order
// with the slot values and the pump never waits for a box.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/AtRequestItem.h"
#include "app/AtRequestQueue.h"
#include "controls/QV_EditListExRow.h"
#include "module_info/sar/SarMultiTableBox.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

// What the page's "pageshow" carries: a copy of its slots and the control
// changes and boxes its replies asked for since the last payload.
struct BodySarPayload {
  PageDataSlots22 slots;
  std::vector<std::function<void()>> uiSteps;
};

class moduleInfoBodySAR : public CSlotPage<22> {
 public:
  static constexpr int kPageId = 105;
  // Timers: the multiple export's steps, the write-table import's tick, and
  // the page's own bound on sequences that wait for the module.
  static constexpr unsigned kExportTimer = 10504;
  static constexpr unsigned kImportTimer = 10502;
  static constexpr unsigned kBoundTimer = 10505;
  // Time allowed per queued command, and the margin on top.
  static constexpr std::chrono::milliseconds kPerItemBound{3000};
  static constexpr std::chrono::milliseconds kBoundMargin{2000};

  static moduleInfoBodySAR* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void OnATResponse(CAtRequestItem item);

  // The payload: slots and UI steps, sent and shown.
  void SendSlotPayload();
  static void ShowPayload(void* payload);

  // Page enter and refresh.
  void QueryDefaultTable();
  void QueryAllStates();
  bool IsWriteRunning();

  // Settings.
  bool SetEnable();
  bool SetSarOn();
  bool SetActivateOn();
  bool SetActivateOff();
  bool SetMode();
  bool SetTriggerIndex();
  bool SetProfile();
  bool ClearTable();
  void ClearAllTables();
  bool SetVersion();

  // Read table, writes and files.
  void ReadTableFromModule();
  void ImportTableFromFile();
  void AutoOffset();
  bool SetRow(QV_EditListExRow* row);
  bool WriteTablesToModule();
  bool SetTablesByFile(const CStringW& path);
  void ExportReadTableXml(bool ask);
  // The read table into BodysarFile_Table_n.xlsx through the spreadsheet application.
  void ExportReadTableExcel();
  void ExportWriteTable();
  void StartMultipleExport();

  void EnableControls(bool enabled);

  // Slot updaters.
  static void UpdateReadTable(void* list, const void* text);
  static void UpdateResultLabel(void* label, const void* text);
  static void UpdatePageEnabled(void* page, const void* value);
  static void UpdateEditedTable(void* combo, const void* index);
  static void UpdateOnCombo(void* combo, const void* state);

  // What the tests look at.
  int ExportState() const { return m_exportState.load(); }
  std::list<int> ChosenTables();
  CStringW SarFolder() const { return m_sarFolder; }

 private:
  // Switches body SAR on (1) or off (0) and reads the state back.
  bool SetActivate(int on);

  moduleInfoBodySAR() : CSlotPage<22>(kPageId, L"ModuleInfo_BodySAR") {}

  enum class AfterRead { kNothing, kExportXml, kExportExcel, kMultipleExport };
  using Clock = std::chrono::steady_clock;

  DuiLib::CControlUI* Control(const wchar_t* name) const;
  void SetEnabledOf(const wchar_t* name, bool enabled);
  void ClearCombo(const wchar_t* name);
  CStringW ComboText(const wchar_t* name) const;
  int ComboIndex(const wchar_t* name) const;
  void PushBatch(std::list<CAtRequestItem>& batch, int front);
  static CAtRequestItem Item(int index, const wchar_t* command, const char* tag = "OK");
  Clock::time_point BoundFromNow() const;
  void OnTimer(unsigned id);
  void CheckBounds();

  // Runs on the UI thread with the next payload (or at once when called on
  // the UI thread by the UI thread's own actions).
  void Later(std::function<void()> step);
  void Box(const CStringW& text);

  // Reply handling (result pump thread).
  void TrackWriteResult(const CAtRequestItem& item);
  void OnStatusReply(int index, bool failed, int value);
  void OnReadStepReply(const CAtRequestItem& item, bool ok);
  void ParseReadTableReply(const CAtRequestItem& item, const std::vector<CStringW>& lines);
  void OnWriteCommandReply(const CAtRequestItem& item, bool ok, bool error);
  void ParseDefaultTable(const std::vector<CStringW>& lines);
  void SendNextPendingReadLocked();
  void EndReadLocked(bool failed);
  void EndWriteLocked();

  void StartRead(AfterRead after);
  void OnReadShown();
  void StepMultipleExport();
  void StopMultipleExport(const CStringW& failures);
  std::vector<QV_EditListExRow> ReadTableRowsShown() const;

  SarMultiTableBox m_tableBox;  // its chosen list is guarded by the page lock; its controls are the UI thread's
  bool m_bMultiTableShown = false;  // UI thread
  CStringW m_sarFolder;

  // Under m_lock.
  std::mutex m_lock;
  int m_nReadStep = -1;
  unsigned m_readNumber = 0;
  std::list<CAtRequestItem> m_pendingReads;
  CStringW m_strReadText;
  bool m_readFailed = false;
  AfterRead m_afterRead = AfterRead::kNothing;
  Clock::time_point m_readDeadline{};
  std::vector<std::string> m_writeCommands;
  int m_nNextCommand = -1;
  unsigned m_writeNumber = 0;
  CStringW m_strLastCommand;
  CStringW m_strFailText;
  Clock::time_point m_writeDeadline{};
  bool m_clearAllRunning = false;
  Clock::time_point m_clearDeadline{};
  std::map<CStringW, CStringW> m_defaultValues;
  // The value each set sent, while its query's reply is awaited (-2: none;
  // -1: the set sent no value).
  int m_enablePending = -2;
  int m_modePending = -2;
  int m_onPending = -2;
  std::vector<std::function<void()>> m_uiSteps;

  // The multiple export (UI thread, but its state is read by the replies).
  std::atomic<int> m_exportState{0};
  CAtRequestQueue m_exportJobs;
  int m_exportTable = -1;
  Clock::time_point m_exportDeadline{};
  CStringW m_exportFailures;
  bool m_exportRunning = false;
};
