// moduleInfoPCIOT_ESIM: the eSIM page (page 115, prefix "1_15"), drawn in
// "ModuleInfo_PCIOT_ESIM". It reads the module's identity, installer and
// eSIM values and saves them to the query report, writes the configuration
// URL and reboots the module, switches the SIM path and the profile, and
// keeps the store of the profile assistant's card-command replies (index 47).
//
// Threads: the UI thread runs Init, Notify, Refresh, Clear and Show_On_UI.
// OnATResponse (a result pump) only hands each item to the page's own reply
// thread, where the reply handling runs with its waits and boxes; whatever it
// shows or reads of the controls goes through the UI thread. The words and
// texts both threads use are kept under one lock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/AtRequestItem.h"
#include "mfc/cstring.h"
#include "module_info/EsimInstalledSoftware.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CControlUI;
}  // namespace DuiLib

class moduleInfoPCIOT_ESIM : public CSlotPage<46>, public Interface_UI, public Interface_TH, public Interface_Share {
 public:
  // Command indices of the page's requests.
  enum Cmd : int {
    kCmdCodeVerify = 0, kCmdConfigUrl = 1, kCmdQueryUrl = 2, kCmdNvmSync = 3, kCmdRebootStep1 = 4,
    kCmdRebootStep2 = 5, kCmdEcho = 9, kCmdModel = 11, kCmdFirmware = 12, kCmdHardware = 13,
    kCmdImeiKt610 = 14, kCmdImeiKt380 = 15, kCmdImeiKt590 = 16, kCmdEidKt610 = 21, kCmdEidKt380 = 22,
    kCmdEidKt590 = 23, kCmdIccidKt610 = 24, kCmdIccidKt380 = 25, kCmdIccidKt590 = 26, kCmdCloseChannel = 32,
    kCmdMethod2Capability = 27, kCmdMethod2Open = 28, kCmdMethod2Select = 29, kCmdMethod2List = 30,
    kCmdMethod2Response = 31, kCmdDeactivate = 37, kCmdActivate = 40, kCmdActivateResponse = 41,
    kCmdDeactivateResponse = 42, kCmdChainCapability = 43, kCmdChainOpen = 44, kCmdChainSelect = 45,
    kCmdCommercialProfile = 38, kCmdTestProfile = 39, kCmdLpa = 47, kCmdDualSimSwitch = 48, kCmdDualSimState = 49,
  };
  static constexpr unsigned kEntryTimer = 13000;  // 100 ms after entry: "ate1"
  static constexpr unsigned kModelTimer = 13002;  // 200 ms: the model query
  // The dual-SIM poll: no sooner than this after the last answer, and given
  // up as lost after the engine's reply limit and a margin.
  static constexpr std::chrono::milliseconds kDualSimPollPause{1000};
  static constexpr std::chrono::milliseconds kDualSimPollLost{5000};
  // A chain step without a reply within this ends the chain as failed.
  static constexpr std::chrono::milliseconds kChainStepLimit{10000};
  // GET RESPONSE rounds a chain follows at most.
  static constexpr int kMaxResponseRounds = 16;
  // Replies waiting for the reply thread; the oldest go beyond this.
  static constexpr std::size_t kMaxWaitingReplies = 4096;

  static moduleInfoPCIOT_ESIM* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void Refresh() override;
  void Clear() override;
  void Show_On_UI(void* payload) override;
  void OnATResponse(CAtRequestItem item) override;
  void PostPageShow() override;
  void GetATResponseStruct(void* payload) override;

  // One line in the log pane, time-stamped; lines under 25 characters are dropped.
  void AppendLog(const CStringW& text);
  // Writes "QueryInfo.txt" from the fields' texts (UI thread).
  void SaveQueryInfo();

  // The request functions: each queues its request or requests.
  void SendConfigUrl();
  void SendNvmSync();
  void SendRebootStep1();
  void SendRebootStep2();
  void QueryModuleModel();
  void QueryFirmwareVersion();
  void QueryHardwareVersion();
  void QueryImei();
  void QueryEid();
  void QueryIccid();
  void CloseLogicalChannels();
  // Starts the driver scan on a thread of its own; while one runs, a start
  // does nothing and the running scan's result is shown.
  void StartDriverScan();
  // Looks the module type's driver package up among the installed programs.
  void LookUpInstallerVersion();
  bool DriverScanRunning() const { return m_driverScanRunning.load(); }

  // The activation buttons: checks the chosen profile, then starts the chain
  // (1 activate, 0 deactivate). UI thread.
  void StartActivation(int mode);
  // The same for a chosen profile text.
  void StartActivationWith(int mode, const CStringW& chosen);
  // True while a chain uses the card.
  bool CardBusy() const;

  // The reply handling of one item, as the reply thread runs it.
  void HandleReply(const CAtRequestItem& item);
  // The wait after "AT+GTDUALSIM=1" (10 s; tests shorten it).
  void SetDualSimSwitchWait(std::chrono::milliseconds wait);
  // Waits until the reply thread has handled every item handed to it (tests).
  bool WaitUntilRepliesHandled(std::chrono::milliseconds timeout);

  // State the tests look at.
  int ModuleType() const;
  CStringW Field(const wchar_t* which) const;  // "model", "fw", "hw", "imei", "eid", "iccid"
  CStringW DualSimReply() const;
  CStringW QueryFolder() const;
  void SetQueryFolder(const CStringW& folder);
  // The page is shown (entered and not left); the dual-SIM poll runs only then.
  void SetShown(bool shown);

 private:
  moduleInfoPCIOT_ESIM();

  // --- UI thread access ---------------------------------------------------
  DuiLib::CControlUI* Control(const wchar_t* name) const;
  // Runs fn on the UI thread: at once when called there or when the page is
  // not on a window; else through the page's notification, waiting for it
  // when `wait` is set.
  void OnUi(std::function<void()> fn, bool wait);
  void UiSetText(const wchar_t* name, const CStringW& text);
  void UiSetEnabled(const wchar_t* name, bool enabled);
  void UiLog(const CStringW& text);
  void UiBox(const CStringW& text);
  CStringW UiText(const wchar_t* name);
  void SetTimerOnUi(unsigned id, unsigned ms);

  // --- Reply thread -------------------------------------------------------
  void ReplyLoop();
  void StartReplyThread();
  // The frame's dual-SIM poll: queues "AT+GTDUALSIM?" when it is due.
  void PollDualSimIfDue(std::chrono::steady_clock::time_point now);
  void HandleModel(const CAtRequestItem& item, bool ok, CStringW& status);
  void HandleIdentity(int index, const CAtRequestItem& item, bool ok, CStringW& status);
  void HandleChainStep(int index, bool ok, CStringW& status);
  void HandleProfileSwitch(int index, bool ok, CStringW& status);
  void HandleDualSim(int index, const CAtRequestItem& item);
  void RunQuerySequence();
  // --- Card chains ----------------------------------------------------------
  bool StartCardUse();
  // Ends the chain: the sweep of channels 0 to 5 (and the chain's own channel
  // above 5) when `sweep`, then the buttons come back.
  void EndCardUse(bool sweep, int channel);
  void ArmStep(int index);
  void CheckChainTimeout(std::chrono::steady_clock::time_point now);
  void StartMethod2();
  void HandleMethod2(int index, const CAtRequestItem& item, CStringW& status);
  void HandleActivation(int index, const CAtRequestItem& item, CStringW& status);
  void FinishMethod2(const std::string& hex);
  bool FinishActivation(bool activate, const std::string& hex);
  void SetCardButtons(bool enabled);
  void ShowIccidItems(const std::vector<CStringW>& iccids);
  void DisableRowButtons();
  void StartEntryQuery();

  DWORD m_uiThread = 0;
  std::vector<CStringW> m_missingLogged;

  mutable std::mutex m_stateLock;  // the words and texts below
  int m_nModuleType = -1;
  int m_bIsClick = 0;
  int m_nActivateMode = -1;
  int m_nIccidChannel = 0;
  int m_nActivateChannel = 0;
  CStringW m_strModuleInfo, m_strQueryFolder, m_strQueryFile, m_strInstallerVersion, m_strDriverVersion;
  CStringW m_strFwVersion, m_strHwVersion, m_strImei, m_strEid, m_strIccid, m_strIccidLength, m_strSelectedIccid;
  std::vector<CStringW> m_arrIccid;
  CStringW m_esimDualSimReply = L"0";
  bool m_shown = false;
  bool m_pollOutstanding = false;
  bool m_pollArmed = false;  // a page-115 reply came since the last poll was sent
  std::chrono::steady_clock::time_point m_pollSentAt{};
  std::chrono::steady_clock::time_point m_pollAnsweredAt{};
  std::chrono::milliseconds m_dualSimSwitchWait{10000};

  std::atomic<bool> m_driverScanRunning{false};
  EsimInstalledSoftware m_installed;  // read at the first lookup
  bool m_cardBusy = false;
  int m_chainStep = -1;  // the index whose reply the chain waits for
  std::chrono::steady_clock::time_point m_chainDeadline{};
  std::string m_chainData;  // response data gathered over GET RESPONSE rounds
  int m_chainRounds = 0;
  bool m_entryWaiting = false;  // the entry query waits for the chain's end

  std::mutex m_replyLock;  // the reply thread's queue
  std::condition_variable m_replyWake;
  std::condition_variable m_replyIdle;
  std::deque<CAtRequestItem> m_replies;
  bool m_replyBusy = false;
  bool m_replyThreadStarted = false;
};
