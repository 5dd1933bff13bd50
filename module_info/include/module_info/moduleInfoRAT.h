// moduleInfoRAT: the network page (page 102), drawn in "ModuleInfo_RAT". It
// polls the module's registration, signal, operator, cell and carrier
// aggregation state through the main AT queue, parses the replies on a result
// pump's thread into its result slots and records the carrier-aggregation
// reports to a dated file while auto refresh has been switched on. A ping test
// checks the host's internet access on a thread of its own.
//
// Threads: Init, Notify, the timers, the queries and the slot updaters run on
// the UI thread; OnATResponse and the parsers run on a result pump. Every
// value they share (the slots, the page's texts, the antenna table, the record
// path, the ping thread handle) is guarded by the one page lock, m_slotLock.
#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <string>

#include "app/AtRequestItem.h"
#include "mfc/cstring.h"
#include "mfc/cstring_array.h"
#include "orvessa/SlotPage.h"
#include "win32/types.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

// The antenna tuners' MIPI values of one visit of the page.
struct AntennaTunerTable {
  static constexpr int kProfiles = 8;
  static constexpr int kRows = 34;
  static constexpr int kSlots = 16;  // 4 tuners x 4 values
  std::atomic<int> storedCount{0};
  std::atomic<int> pccBandCode{0};
  CStringW values[kProfiles][kRows][kSlots];
};

class moduleInfoRAT : public CSlotPage<38> {
 public:
  // Timers on the page's container.
  static constexpr UINT kAutoRefreshTimer = 20100;
  static constexpr UINT kRegistrationTimer = 20101;
  static constexpr UINT kTunerViewTimer = 20102;  // never armed
  static constexpr UINT kClearCheckTimer = 20103;
  static constexpr UINT kRegistrationPeriod = 3000;

  // Slots without a control of their own that carry work to the UI thread.
  static constexpr int kPingResultSlot = 36;  // the ping test's message
  static constexpr int kButtonsSlot = 37;     // 1: Refresh and Ping come back

  static moduleInfoRAT* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  // Clicks, combo selections and timer ticks of the page. Returns 0.
  int Notify(DuiLib::TNotifyUI& msg);
  void Clear();
  void ResetTunerTable();
  void QueryAll();
  void QueryAutoRefresh();
  void QueryRegistration();
  void QueryConnectionState();
  // UI thread: enables or disables "1_2_Refresh_button" and "1_2_Ping_button";
  // Ping stays disabled while a ping test runs.
  void EnableRefreshButtons(bool enable);

  void OnATResponse(CAtRequestItem item);

  // Record file (auto refresh switched on, UI thread) and its appending
  // (result pump): 1 written, -1 not.
  void OpenRecordFile();
  int AppendRecord();

  // Ping test.
  static DWORD WINAPI PingThread(LPVOID page);
  void RunPingTest();
  // The test itself: the tries and the message they give.
  CStringW PingTestMessage();
  // The two hosts the test tries, primary first (tests replace them).
  void SetPingHosts(const CStringW& primary, const CStringW& secondary);

  // ---- views for tests and the benchmark (each takes the page lock) ----
  PageDataSlot SlotCopy(int index);
  CStringW RatMode();
  CStringW PsAttached();
  CStringW RecordPath();
  CStringW Addresses();
  CStringW RecordText(int which);  // 0 signal, 1 RAT, 2 CA, 3 RRC
  int NrPccBandwidth();
  int RevisionMinor();
  CStringW TunerValue(int profile, int row, int slot);
  int TunerStoredCount() const { return m_tuner.storedCount.load(); }
  int TunerPccBand() const { return m_tuner.pccBandCode.load(); }
  bool PingRunning();

  // The parsers (result pump, page lock held by OnATResponse).
  void ParseSignal(const CStringArray& fields);
  void ParseOperator(const CStringArray& fields);
  void ParsePdpContexts(const CStringArray& lines);
  void ParsePdpAddresses(const CStringArray& lines);
  void ParseImsRegistration(const CStringArray& lines);
  void ParseDynamicParams(const CStringArray& lines);
  void ParseCellInfo(const CStringArray& lines);
  void ParsePccBands(const CStringArray& lines);
  void ParseCaInfo(const CStringArray& lines);
  void ParsePccLine(const CStringW& line, CStringW& block, CStringW& bandCode, CStringW& dlLayers,
                    CStringW& ulLayers);
  void ParseFirmwareRevision(const CStringArray& lines);
  void ParseAntennaMipiConfig(const CStringArray& lines);
  void ParseRatSetting(const CStringArray& fields);
  void ParseRatCapabilities(const CStringArray& lines);
  void ParseRegistrationState(const CStringArray& lines, int domain);
  void ParseRrcState(const CStringArray& lines);

 private:
  moduleInfoRAT();

  void BindSlots();
  void SetText(int slot, const CStringW& text);
  void SetNumber(int slot, int value);
  void SetList(int slot, const CStringArray& list);
  void ResetSlot(int slot);

  void OnAutoRefreshClick();
  void OnAutoRefreshTick();
  void OnRegistrationTick();
  void OnPingClick();
  void OnRatSelected();
  void OnAct1Selected();
  void ShowIntervalError();
  // The interval of "1_2_Refresh_Interval_ED" in ms; 0 or less, or too large
  // for a timer, is an error (returned as 0).
  UINT ReadIntervalMs();
  void SetChecked(const wchar_t* name, bool checked);
  bool IsChecked(const wchar_t* name);
  void EnableControl(const wchar_t* name, bool enable);
  void SetTimer(UINT id, UINT elapse);
  void KillTimer(UINT id);

  // Whether the previous round of a poll still waits for its replies.
  bool RoundWaiting(int& pending, ULONGLONG& deadline);
  // The antenna batch: queued unless one is still out.
  void QueueAntennaBatch();
  // UI thread, from the ping result slot: the box, then Ping back.
  void FinishPingTest(const CStringW& message);

  static void UpdateButtons(void* page, const void* value);
  static void UpdatePingResult(void* page, const void* value);

  // ---- shared with the result pump, under m_slotLock ----
  CStringW m_strRecordSignal;
  CStringW m_strRecordRat;
  CStringW m_strRecordRrc;
  CStringW m_strRecordCa;
  CStringW m_strRecordPath;
  HANDLE m_hPingThread = nullptr;
  CStringW m_strOperator;
  CStringW m_strIpType;
  CStringW m_strRatMode;
  CStringW m_strFirmwareRevision;
  int m_nRevisionLast = 0;
  int m_nRevisionMinor = 0;
  int m_nRevisionThird = 0;
  CStringW m_strImsApn;
  CStringW m_strAddresses;
  AntennaTunerTable m_tuner;
  int m_nNrPccBandwidth = 0;
  CStringW m_strPsAttached;
  // The antenna batch still out: queries without a reply, and when it is
  // over regardless (time-outs bring no reply).
  int m_nMipiPending = 0;
  ULONGLONG m_ullMipiDeadline = 0;
  // The registration poll's and auto refresh's previous rounds.
  int m_nRegistrationPending = 0;
  ULONGLONG m_ullRegistrationDeadline = 0;
  int m_nAutoRefreshPending = 0;
  ULONGLONG m_ullAutoRefreshDeadline = 0;
  CStringW m_strPingPrimary;
  CStringW m_strPingSecondary;
};

// Slot 14's updater: the carrier-aggregation edit from a list of 0, 1 or 2
// texts (the second a tuner block merged into the shown report).
void UpdateCaInformationEdit(void* control, const void* texts);
// The merge of a tuner block into the report text: the report's lines with
// an earlier tuner block removed and the block put in as line 6.
CStringW MergeTunerBlock(const CStringW& report, const CStringW& block);

// The 32 antenna queries of one batch, 0,0,0 to 3,3,1.
void AppendAntennaMipiQueries(std::list<CAtRequestItem>& batch);

// Runs the command line ("ping <host>") and tells whether its output shows a
// reply ("TTL=", letter case kept).
bool PingHostOnce(const std::string& commandLine);
