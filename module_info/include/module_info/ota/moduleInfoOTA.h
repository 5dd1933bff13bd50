// moduleInfoOTA: the over-the-air RF page (page 110), drawn in
// "ModuleInfo_OTA". Four tools that talk to the module through the main AT
// queue: the RX path, the antenna path of a RAT, the module's TX power tables
// (read, set per row, set or reset as a whole) and the forced-TX panel with
// the RF test mode and the NR TX antenna switch.
//
// Threads: Init, Notify, every button and selection handler, Refresh and the
// slot updaters run on the UI thread; OnATResponse and the reply handlers run
// on a result pump. The one page lock (m_slotLock) guards the 38 slots, the
// default-power read (batch, position, records, MaxPowerMap) and the chain
// generations and deadlines. The antenna state and the switch-pending flag
// are atomics. A reply handler never touches a control: what it wants done
// on screen travels with the next "pageshow" payload (slot kUiWorkSlot), and
// its message boxes go as "Modal_Mes_Box_T", so the pump never waits for a
// box.
//
// Chains that send one request after each reply (the default-power read, the
// set-all and reset-all batches, the forced-TX switch) carry a generation in
// each request's trailing value; a reply of an older run is dropped. Each has
// a watchdog: when the outstanding request gets no reply within the bound,
// the chain ends as its failure reply would.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "app/AtRequestItem.h"
#include "app/AtRequestQueue.h"
#include "mfc/cstring.h"
#include "mfc/cstring_array.h"
#include "module_info/SplitAtSignPair.h"
#include "module_info/ota/ChainWatchdog.h"
#include "module_info/ota/RfTestParams.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

// One default maximum power read from the module's calibration items.
struct TxPowerDefaultRecord {
  std::string key;      // " <rat code>_<band name>", e.g. " 4_BAND 3"
  CStringW current;     // always empty
  CStringW defaultPower;
};

class moduleInfoOTA : public CSlotPage<38>, public Interface_UI, public Interface_TH, public Interface_Share {
 public:
  static constexpr int kPageId = 110;

  // Command indices.
  static constexpr int kCmdRxPathReply = 7;
  static constexpr int kCmdRxPathSet = 8;
  static constexpr int kCmdAntPathSet = 9;
  static constexpr int kCmdAntPathRead = 10;
  static constexpr int kCmdSetAll = 11;
  static constexpr int kCmdMaxPower = 12;
  static constexpr int kCmdRowSet = 14;
  static constexpr int kCmdResetAll = 15;
  static constexpr int kCmdDefaultPower = 16;
  static constexpr int kCmdRowReset = 18;
  static constexpr int kCmdForceTxQuery = 31;
  static constexpr int kCmdSetResult = 32;
  static constexpr int kCmdForceTxSwitch = 33;
  static constexpr int kCmdForceTxOff = 34;
  static constexpr int kCmdNrAntState = 35;
  static constexpr int kCmdAntPortNv = 36;
  static constexpr int kCmdReboot = 37;

  static constexpr int kTxPowerRowsSlot = 13;
  // Unbound by the controls: the UI work a reply handler asks for (bits of
  // UiWork), done where the payload fires.
  static constexpr int kUiWorkSlot = 37;
  enum UiWork {
    kEnableReadButton = 1,
    kEnableTxPowerControls = 2,
    kEnableForceTxInputs = 4,
  };

  // How long a chain waits for the reply of its outstanding request.
  static constexpr int kDefaultChainBoundMs = 10000;
  static void SetChainBoundMs(int ms);
  static int ChainBoundMs();

  static moduleInfoOTA* GetInstance();

  // Interface_UI.
  void Init(DuiLib::CPaintManagerUI* pm) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void Refresh() override;
  void Clear() override {}
  void Show_On_UI(void* payload) override;  // a PageDataSlots38
  // Interface_TH.
  void OnATResponse(CAtRequestItem item) override;
  void PostPageShow() override;
  // Interface_Share.
  void GetATResponseStruct(void* payload) override;

  void QueueOtaRequest(int cmdIndex, const CStringW& command);

  // Control groups (UI thread).
  void EnableTxPowerControls(bool enable);
  void EnableForceTxInputs(bool enable);
  void EnableForceTxOptions(bool enable);
  void ShowForceTxDetailRows(bool show, bool showScs);

  // RX path and antenna path.
  void OnRxPathSet();
  void OnAntPathSet();
  void OnAntPathRead();
  void OnRxPathReply(const CAtRequestItem& item);
  void OnAntPathSetReply(const CAtRequestItem& item);
  void OnAntPathReply(const CAtRequestItem& item);

  // TX power table reading.
  void StartTxPowerDefaultsRead();
  void OnTxPowerRead();
  void OnDefaultPowerReply(const CAtRequestItem& item);
  void OnMaxPowerTableReply(const CAtRequestItem& item);
  void OnRowSetReply(const CAtRequestItem& item);
  void OnRowResetReply(const CAtRequestItem& item);
  void OnSetAllReply(const CAtRequestItem& item);
  void OnResetAllReply(const CAtRequestItem& item);

  // TX power table writing (UI thread); true when something was queued.
  bool OnTxPowerRowSet(DuiLib::TNotifyUI& msg);
  bool OnTxPowerRowReset(DuiLib::TNotifyUI& msg);
  bool SetAllTxPower();
  bool ResetAllTxPower();

  // Forced-TX choice lists (UI thread).
  void OnForceTxRatSelected();
  void OnForceTxBandSelected();
  void OnScsSelected();
  void UpdateBandCombo(const CStringW& rat);
  void UpdateBandwidthCombo(const CStringW& rat, const CStringW& band);
  void UpdateModulationCombo(const CStringW& rat);
  void UpdateFirstRbCombo(const CStringW& rat);
  void UpdateRbCombo(const CStringW& rat);

  // Forced-TX buttons and status replies.
  void OnForceTxSet();
  void OnForceTxOff();
  void OnForceTxAntSelected();
  void OnSetResultReply(const CAtRequestItem& item);
  void OnForceTxSwitchReply(const CAtRequestItem& item);
  void OnForceTxOffReply(const CAtRequestItem& item);
  void OnNrAntStateReply(const CAtRequestItem& item);
  void OnAntPortNvReply(const CAtRequestItem& item);
  void OnRebootReply(const CAtRequestItem& item);

  // Forced TX switch (UI thread).
  void SwitchForcedTx();
  bool ReadForcedTxPanel(CStringW& ratCode, CStringW& band, CStringW& channel, CStringW& power, CStringW& antenna);
  void QueueForcedTxStopUmtsLte();
  void QueueForcedTxStopNr();

  // RF test mode and TX antenna switch (UI thread).
  bool RunRfTestMode(bool start);
  // -1 state unknown, 0 no switch needed, 1 switch queued, 2 declined.
  int SwitchTxAntState(int band, int wanted);

  // ---- views for tests (each takes the page lock where needed) ----
  PageDataSlot SlotCopy(int index);
  std::vector<TxPowerDefaultRecord> DefaultRecords();
  int DefaultReadPosition();
  bool DefaultReadRunning();
  int TxAntState() const { return m_txAntState.load(); }
  void SetTxAntState(int state) { m_txAntState.store(state); }
  int SwitchPending() const { return m_switchPending.load(); }
  const RfTestParams& TestParams() const { return m_rfTest; }

 private:
  moduleInfoOTA();

  enum Chain { kChainRead, kChainWrite, kChainSwitch, kChainCount };
  struct ChainState {
    int generation = 0;
    bool active = false;
    CStringW outstanding;  // the command waiting for its reply (write batch)
    bool resetBatch = false;  // write batch: reset all rather than set all
  };

  void BindSlots();
  void SetText(int slot, const CStringW& text);  // page lock held
  void AskUiWork(int work);                       // page lock held
  static void DoUiWork(void* page, const void* work);
  // Sends the reply handler's message box through the UI thread.
  void RaiseBox(const CStringW& text);
  // A box on the UI thread; returns the button chosen.
  static int AskUser(const CStringW& text, unsigned type);

  // Chains (page lock held): a new run, the arming of its watchdog for the
  // request about to go, and whether a reply belongs to the current run.
  int StartChain(Chain chain);
  void ArmChain(Chain chain);
  bool IsCurrent(Chain chain, const CAtRequestItem& item, const char* what);
  void EndChain(Chain chain);
  void OnChainTimeout(int chain, int generation);

  void FinishDefaultRead(bool queueMaxPower);  // page lock held
  void PushDefaultRequest(CAtRequestItem item);
  bool StartWriteBatch(bool reset);
  void ContinueWriteBatch(const CAtRequestItem& item, bool reset);
  CStringW BuildTxPowerRowsText();  // page lock held
  void ResetAllSlotsToPayload();

  DuiLib::CControlUI* Control(const wchar_t* name) const { return FindControl(name); }
  void EnableControl(const wchar_t* name, bool enable);
  void ShowControl(const wchar_t* name, bool show);
  CStringW ControlText(const wchar_t* name) const;
  int ComboSelection(const wchar_t* name) const;
  void FillCombo(const wchar_t* name, const CStringArray& items);
  void SelectFirst(const wchar_t* name);
  void EmptyCombo(const wchar_t* name);
  // The band number of the band combo ("3" from "BAND 3"); false unless it
  // has exactly two blank-separated words.
  bool BandNumberOfCombo(CStringW& number) const;

  RfTestParams m_rfTest;  // UI thread

  // ---- under m_slotLock ----
  std::list<CAtRequestItem> m_defaultsBatch;  // TxPowerDefaultsBatch
  std::map<std::string, CStringW> m_maxPowerMap;  // MaxPowerMap
  std::vector<TxPowerDefaultRecord> m_defaultRecords;
  int m_nDefaultPosition = -1;
  ChainState m_chains[kChainCount];

  std::atomic<int> m_txAntState{0};     // Tx_ANT_State
  std::atomic<int> m_switchPending{0};

  CAtRequestQueue m_txPowerBatchQueue;  // TxPowerBatchQueue
  ChainWatchdog m_watchdog;
};

// Slot 13's updater: the TX power list from the row text
// ("RAT@tip,band@tip,default@tip,power@tip;...").
void PageSlotSetTxPowerRows(void* list, const void* text);

// The band number text of a TX power band name for a RAT name ("3" for
// "BAND 3" and "LTE"); empty when either has no row.
CStringW TxPowerBandNumber(const CStringW& band, const CStringW& rat);
// The row's TxPower check; shows its message box and returns false when the
// value does not fit the RAT.
bool CheckTxPowerValue(const CStringW& rat, const CStringW& band, const CStringW& power);
