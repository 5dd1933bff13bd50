// CFwSwitchMain: the firmware switch page (page 301, prefix "3_1"), drawn in
// "FwSwitch_Main". It reads and sets the module's carrier mode, reads
// firmware packages and flashes their images once, a given number of times,
// as a whole list, or with a switch of the carrier mode, following the flash
// progress that the flash tool publishes in the registry.
//
// The reply handlers run on the command engine's result thread: what they
// show reaches the controls through the page's asynchronous "pageshow"
// notifications, which carry a task for the UI thread. The carrier-mode
// table is guarded by the page lock; the current mode is atomic.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <mutex>

#include "app/AtRequestItem.h"
#include "fwswitch/CFwSwitchServiceFunction.h"
#include "fwswitch/CarrierModeInfo.h"
#include "fwswitch/CarrierPackage.h"
#include "orvessa/PageObject.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

// Set once the first enabled carrier mode of a query round has been taken as
// the current mode.
extern std::atomic<bool> g_bCurrentModeFound;
// Flashes of the running series that reached 100 %.
extern std::atomic<int> g_nSucceedCount;

// The payload of the page's "pageshow": work for the UI thread.
struct FwSwitchUiTask {
  std::function<void()> run;
};

class CFwSwitchMain : public CPageObject {
 public:
  static constexpr UINT kTimerOneTime = 10077;
  static constexpr UINT kTimerAllList = 10088;
  static constexpr UINT kTimerRepeat = 10099;
  // The switch's pause between its cancel commands and its flash.
  static constexpr UINT kTimerSwitchPause = 10066;

  static CFwSwitchMain* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void OnATResponse(CAtRequestItem item);
  // The page's "pageshow": runs the task on the UI thread and frees it.
  void ShowOnUi(void* payload);

  // The entry reset (page entered, or the module connected while it is
  // shown): no mode found, no current mode, an empty table, the progress at
  // 0; a version query that got no reply after a flash is sent once more.
  void ResetOnEnter();

  // --- Carrier modes ---
  void SetMode(int set);
  void OnChoiceTypeSelect();
  void SetMode_Response(const CStringW& reply);
  void GetMode_Response(int index, const CStringW& reply);
  void SetCarrierModeInfo(int index, const CStringW& status, const CStringW& carrierId);
  void updateCarrierModeList();
  // A copy of a table entry under the page lock; empty texts when absent.
  CarrierModeInfo CarrierMode(int index) const;
  int CurrentMode() const { return m_nCurrentMode.load(); }

  // --- Packages ---
  void OnOpenFile();
  // Reads the folder's packages and shows the list, as a chosen folder does.
  void OpenPackageFolder(const CStringW& folder);
  int PackageCount() const { return m_nPackageCount; }

  // --- Update flows ---
  void UpdateRepeat();
  void UpdateOneTime();
  void UpdateRepeatStep();
  void UpdateAllListStep();
  void SwitchMode();
  void CancelUpdate();
  void OnTimerOneTime();
  void OnTimerRepeat();
  void OnTimerAllList();
  void GetFirmwareVersion_Response(const CStringW& reply);

  CFwSwitchServiceFunction& Service() { return m_service; }

 private:
  enum class Series { kNone, kOneTime, kSwitch, kRepeat, kAllList };

  CFwSwitchMain();

  // UI-thread helpers.
  void RunOnUi(std::function<void()> task);
  bool OnUiThread() const;
  void AppendStateLine(const CStringW& text);
  void ShowLine(int level, const CStringW& text);  // program log and state log, from any thread
  void ScrollStateLogToEnd();
  void EnableControl(DuiLib::CControlUI* control, bool enable);
  void EnableNamed(const wchar_t* name, bool enable);
  void EnableUpdateButtons(bool enable);
  void LockTabs(bool lock);
  void StartPageTimer(UINT id, UINT ms);
  void StopPageTimer(UINT id);
  void ShowBox(const CStringW& text);
  void ShowSucceedCount();
  CStringW ComboText() const;
  CStringW CurrentCarrierId() const;
  void CheckedImages(CStringArray& fw, CStringArray& cust) const;
  // The folder of the last package whose image names are these.
  CStringW FolderOfImages(const CStringW& fw, const CStringW& cust) const;

  // Flash progress.
  bool StartFlash(Series series, int times, const FwSwitchRequest& request, CStringW& error);
  // One tick of the one-time, switch or N-times timer.
  void SingleTick(UINT timer);
  // The progress value of this tick: false when none can be used.
  bool ReadProgress(DWORD& value);
  void ShowProgress(DWORD value);
  // True when a 100 belongs to the flash in hand.
  bool HundredCounts() const;
  // True when the flash in hand's worker has ended without a counted 100.
  bool FlashEndedWithout100(DWORD value, bool readable) const;
  CStringW WorkerResultText() const;
  void SucceededFlash();
  void FinishSeries(bool unlock, bool openButton);
  void SwitchAfterPause();
  void AllListFinished();

  CStringW m_strPackageFolder;
  mutable std::mutex m_pageLock;  // guards m_mapCarrierModes
  std::map<int, CarrierModeInfo> m_mapCarrierModes;
  std::atomic<int> m_nCurrentMode{-1};
  CStringW m_strModeFilePath;
  CStringW m_strCustFilePath;
  int m_nTargetCount = 0;
  CFwSwitchServiceFunction m_service;
  std::list<CarrierPackage> m_packages;
  int m_nPackageCount = 0;
  std::list<CarrierPackage>::iterator m_cursor;

  // UI thread only.
  Series m_series = Series::kNone;
  bool m_bTabsLocked = false;
  bool m_bSawBelow100 = false;  // the flash in hand has shown a value below 100
  int m_nSwitchTarget = 101;
  CStringW m_strFlashCust;  // CustPack of the flash in hand, for its failure line
  std::atomic<bool> m_bVersionPending{false};
  std::atomic<DWORD> m_uiThread{0};

  DuiLib::CControlUI* m_pMenu = nullptr;
  DuiLib::CControlUI* m_pOpenFileEdit = nullptr;
  DuiLib::CControlUI* m_pOpenFileButton = nullptr;
  DuiLib::CControlUI* m_pUpdateCountEdit = nullptr;
  DuiLib::CControlUI* m_pUpdateAllOption = nullptr;
  DuiLib::CControlUI* m_pUpdateButton = nullptr;
  DuiLib::CControlUI* m_pCurTimesLabel = nullptr;
  DuiLib::CControlUI* m_pProgress = nullptr;
  DuiLib::CControlUI* m_pStateLog = nullptr;
  DuiLib::CControlUI* m_pFirmwareLabel = nullptr;
  DuiLib::CControlUI* m_pChoiceTypeCombo = nullptr;
  DuiLib::CControlUI* m_pSwitchModeButton = nullptr;
};
