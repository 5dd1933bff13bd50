// CFwSwitchServiceFunction: the firmware switch page's flash service (one
// inside the page) and the subsystem's static helpers: the carrier-mode and
// version requests, the reply parsers, the package reader and the reader of
// the flash progress.
//
// A start checks the request against the carrier mode, clears the work
// folder's two image names, copies the download tool with its libraries and
// configuration and the chosen images into the work folder, and runs the
// tool on a worker thread. The worker waits for the tool within
// kToolWaitMs; a tool still running then is ended with the processes it
// started and recorded as 259.
#pragma once

#include <atomic>
#include <list>
#include <mutex>

#include "fwswitch/CarrierPackage.h"
#include "fwswitch/FwSwitchRequest.h"
#include "mfc/cstring.h"
#include "win32/types.h"

class CFwSwitchServiceFunction {
 public:
  // The worker's bound on the tool; a test may shorten it.
  static constexpr DWORD kDefaultToolWaitMs = 602000;
  static std::atomic<DWORD> kToolWaitMs;
  // The worker's results of its own: the tool could not start, or was still
  // running when the bound ran out.
  static constexpr DWORD kResultNotStarted = 7;
  static constexpr DWORD kResultStillActive = 259;

  static constexpr const wchar_t* kWorkFolder = L"C:\\Windows\\Firmware\\FwTool\\";
  static constexpr const wchar_t* kProgressKey = L"SOFTWARE\\WOW6432Node\\Arven\\Vostrel";

  CFwSwitchServiceFunction() = default;
  ~CFwSwitchServiceFunction();
  CFwSwitchServiceFunction(const CFwSwitchServiceFunction&) = delete;
  CFwSwitchServiceFunction& operator=(const CFwSwitchServiceFunction&) = delete;

  // --- Carrier modes and version ---
  // Queues the carrier-mode command of the index (1 to 4 set or cancel,
  // 101 to 104 query) for page 301 at the back of the main AT queue.
  static void SendCarrierModeCommand(int index, int set, int carrierId);
  // The page's entry: the Locked query that starts a round.
  static void SendCarrierModeCommand(int index) { SendCarrierModeCommand(index, 0, 0); }
  // The command text of an index, without "\r\n"; empty for an unknown one.
  static CStringW CarrierModeCommandText(int index, int set, int carrierId);
  static bool ParseCarrierMode(const CStringW& reply, int& mode, int& status, int& carrierId);
  static int GetNumberBetween(const CStringW& text, const CStringW& prefix, const CStringW& suffix);
  static void QueryFirmwareVersion();

  // --- Packages ---
  // Appends the folder's packages; false only when its description is
  // missing.
  static bool ParseFilePath(const CStringW& folder, std::list<CarrierPackage>& packages);

  // --- Flashing ---
  bool StartFwSwitch(int Times, FwSwitchRequest request, CStringW& error);
  static DWORD WINAPI WorkThreadProc(LPVOID service);
  void Work();
  static bool GetRegisterValue(const wchar_t* valueName, DWORD& value);
  void GetUpdateState(int& runFlag, CStringW& result) const;

  // Clears the run flag at once; true when a worker may still run. Its
  // handle, duplicated, is put in `worker` for the caller to wait on (and
  // close); null when none runs.
  bool BeginCancel(HANDLE& worker);
  // The result of the worker that ended last (-1 before the first), and
  // whether the worker of the last start has ended.
  long LastResult() const { return m_lastResult.load(); }
  bool WorkerEnded() const;

 private:
  bool CheckRequest(const FwSwitchRequest& request, CStringW& error) const;
  bool PrepareWorkFolder(const FwSwitchRequest& request, CStringW& error);

  std::atomic<int> m_nRunFlag{0};
  HANDLE m_hThread = nullptr;  // UI thread only
  mutable std::mutex m_resultLock;
  CStringW m_strLastResult;
  std::atomic<long> m_lastResult{-1};
  std::atomic<bool> m_workerRunning{false};
};
