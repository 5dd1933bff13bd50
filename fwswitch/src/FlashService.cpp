// The flash service of page 301: the start and cancel of a flash, the worker
// that runs the download tool, and the reader of the flash progress.
#include <string>

#include "app/AppLog.h"
#include "app/ProgramFolder.h"
#include "fwswitch/CFwSwitchServiceFunction.h"
#include "fwswitch/FlashPaths.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/sync.h"
#include "win32/threads.h"

// Longest time in milliseconds that Work waits for the tool. It is read once, as the wait begins,
// so a later change does not affect a tool already running.
std::atomic<DWORD> CFwSwitchServiceFunction::kToolWaitMs{CFwSwitchServiceFunction::kDefaultToolWaitMs};

namespace {

// Every one of these must be present in the program folder, or PrepareWorkFolder refuses the
// start. Work runs the last one from the work folder.
constexpr const wchar_t* kToolFiles[] = {L"Quillarde.dll", L"Ebrolan.dll", L"EbrolanConfig.ini", L"Tarnwick.exe"};

void Log(int level, const CStringW& text) { CAppLog::GetInstance()->WriteW(level, text.GetString()); }

void LogStatus(const wchar_t* name, bool ok) {
  CStringW line;
  line.Format(L"[CFwSwitchServiceFunction::StartFwSwitch] - %s status:%d", name, ok ? 1 : 0);
  Log(3, line);
}

// False for a folder as well as for a path that does not exist.
bool IsFile(const CStringW& path) {
  const DWORD a = GetFileAttributesW(path.GetString());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

CStringW ProgramFolder() { return CStringW(GetProgramFolderA().c_str()); }

}  // namespace

CFwSwitchServiceFunction::~CFwSwitchServiceFunction() {
  if (m_hThread) CloseHandle(m_hThread);
}

// Refuses a start before anything on disk is touched. The carrier id is compared only under Locked
// (101) and Manual (102) and only when a CustPack is given; Auto and Factory take any CustPack.
bool CFwSwitchServiceFunction::CheckRequest(const FwSwitchRequest& r, CStringW& error) const {
  if (r.modeIndex == -1) {
    error = L"Carrier mode is not set, can not update.";
    Log(1, error);
    return false;
  }
  if (!r.custFile.IsEmpty() && (r.modeIndex == 101 || r.modeIndex == 102) &&
      !fwswitch::CustPackHoldsCarrierId(r.custFile, r.carrierID)) {
    error = r.modeIndex == 101
                ? L"CarrierID is not match with the Locked carrierID, can not download this custpack."
                : L"CarrierID is not match with the Manual carrierID, can not download this custpack.";
    Log(1, error);
    return false;
  }
  return true;
}

// Fills the work folder in a fixed order: folder, removal of old images, tool files, then the new
// images. A missing tool file ends it at once, whereas a failed copy is remembered in ok and
// reported after the remaining files have been tried and logged.
bool CFwSwitchServiceFunction::PrepareWorkFolder(const FwSwitchRequest& r, CStringW& error) {
  const CStringW work = kWorkFolder;
  const DWORD a = GetFileAttributesW(work.GetString());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    // CreateDirectoryW makes only the last level of a path, so the parent must come first. Its
    // result is not checked because the parent may already exist.
    CreateDirectoryW(L"C:\\Windows\\Firmware\\", nullptr);
    const BOOL made = CreateDirectoryW(work.GetString(), nullptr);
    CStringW line;
    line.Format(L"[CFwSwitchServiceFunction::StartFwSwitch] - strDest[%s] is not Exist,Create new floder result:%d",
                work.GetString(), made ? 1 : 0);
    Log(3, line);
  }
  const CStringW program = ProgramFolder();
  Log(3, L"[CFwSwitchServiceFunction::StartFwSwitch] - strPath:" + program);

  // The images of an earlier start never stay for this one.
  DeleteFileW((work + L"module_sw.fwx").GetString());
  DeleteFileW((work + L"nvm.fwx").GetString());

  bool ok = true;
  for (const wchar_t* name : kToolFiles) {
    const CStringW source = program + name;
    if (!IsFile(source)) {
      error.Format(L"%s is missing in the program folder, can not update.", name);
      Log(1, error);
      return false;
    }
    if (!CopyFileW(source.GetString(), (work + name).GetString(), FALSE)) ok = false;
    // ok is cumulative: after one failed copy the status lines that follow show 0 as well, so the
    // first 0 in the log marks the file that failed.
    LogStatus(name, ok);
  }
  // An empty path is no error, which allows a start with a CustPack alone.
  if (!r.modeFile.IsEmpty() && IsFile(r.modeFile)) {
    if (!CopyFileW(r.modeFile.GetString(), (work + L"module_sw.fwx").GetString(), FALSE)) ok = false;
  }
  LogStatus(L"module_sw.fwx", ok);
  if (!r.custFile.IsEmpty()) {
    if (IsFile(r.custFile) && !CopyFileW(r.custFile.GetString(), (work + L"nvm.fwx").GetString(), FALSE)) ok = false;
    LogStatus(L"nvm.fwx", ok);
  }
  if (!ok) {
    error = L"Copying the flash files to the work folder failed, can not update.";
    Log(1, error);
  }
  return ok;
}

// Handles both directions of a request. A start runs through check, busy test, folder preparation
// and thread creation, and returns as soon as the worker exists; the outcome is read later through
// WorkerEnded and GetUpdateState. On false, error holds the text to show.
bool CFwSwitchServiceFunction::StartFwSwitch(int Times, FwSwitchRequest request, CStringW& error) {
  CStringW line;
  line.Format(L"[CFwSwitchServiceFunction::StartFwSwitch] Status(0:cancel update, 1:update):%d, Times:%d, "
              L"modeIndex:%d, carrierID:%s, modeFile:%s, custFile:%s",
              static_cast<int>(request.Status), Times, request.modeIndex, request.carrierID.GetString(),
              request.modeFile.GetString(), request.custFile.GetString());
  Log(3, line);

  // Cancel comes before the checks, so it needs neither a mode nor files. It does not end the
  // tool: it clears the run flag and blocks until the worker is through, which can last as long as
  // the tool's wait bound. BeginCancel is the way to cancel without blocking.
  if (request.Status == 0) {
    m_nRunFlag.store(0);
    if (m_hThread) WaitForSingleObject(m_hThread, INFINITE);
    return true;
  }
  if (!CheckRequest(request, error)) return false;
  // Must precede PrepareWorkFolder, which would delete and overwrite files that the running tool
  // is using.
  if (m_workerRunning.load()) {
    error = L"A flash is still running, can not update.";
    Log(1, error);
    return false;
  }
  if (!PrepareWorkFolder(request, error)) return false;

  Log(3, L"[CFwSwitchServiceFunction::StartFwSwitch] - start update, Create thread");
  // Both flags are set before the thread exists. A worker that ended quickly would otherwise clear
  // m_workerRunning before it was set here, and every later start would be refused as still
  // running.
  m_nRunFlag.store(1);
  m_workerRunning.store(true);
  HANDLE thread = CreateThread(nullptr, 0, &CFwSwitchServiceFunction::WorkThreadProc, this, 0, nullptr);
  if (!thread) {
    // No worker will ever clear the flags in this case, so they are taken back here.
    m_workerRunning.store(false);
    m_nRunFlag.store(0);
    error = L"The flash worker could not be started, can not update.";
    Log(1, error);
    return false;
  }
  // The previous handle is given up only once a new thread exists. Its worker has already cleared
  // m_workerRunning, so nothing needs that handle any more.
  if (m_hThread) CloseHandle(m_hThread);
  m_hThread = thread;
  return true;
}

// Passes from the thread entry to the object. The thread's exit code is constant; the tool's
// result travels through m_lastResult and m_strLastResult.
DWORD WINAPI CFwSwitchServiceFunction::WorkThreadProc(LPVOID service) {
  static_cast<CFwSwitchServiceFunction*>(service)->Work();
  return 1;
}

// Runs on the worker thread: starts the tool hidden, waits for it within kToolWaitMs and publishes
// the result. Each path, a failed launch included, reaches the end, where m_workerRunning is
// cleared.
void CFwSwitchServiceFunction::Work() {
  // A local, writable string, because CreateProcessW may modify the command line it is given.
  CStringW commandLine = CStringW(kWorkFolder) + L"Tarnwick.exe";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = 0;  // hidden
  PROCESS_INFORMATION pi{};
  // Stays the result when the tool could not be launched.
  DWORD result = kResultNotStarted;
  // A group of its own, so that a tool that outstays its bound is ended with
  // the processes it started.
  if (!CreateProcessW(nullptr, commandLine.GetBuffer(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr,
                      nullptr, &si, &pi)) {
    // Ends the direct access to the buffer before the string is used again for the log line.
    commandLine.ReleaseBuffer();
    Log(1, L"[CFwSwitchServiceFunction::Work] CreateProcess failed! cmdLine is " + commandLine);
  } else {
    commandLine.ReleaseBuffer();
    if (WaitForSingleObject(pi.hProcess, kToolWaitMs.load()) == WAIT_TIMEOUT) {
      // After ending the tool and its children, the second wait makes sure the process is really
      // gone before the worker reports its end and a new start may overwrite the work folder. The
      // result is set by hand, as the exit code would only repeat the value passed here.
      TerminateProcessTree(pi.hProcess, kResultStillActive);
      WaitForSingleObject(pi.hProcess, INFINITE);
      result = kResultStillActive;
      Log(1, L"[CFwSwitchServiceFunction::Work] the tool outstayed its time and was ended");
    } else if (!GetExitCodeProcess(pi.hProcess, &result)) {
      // Result reported when the tool ended but its exit code could not be read.
      result = 999;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CStringW text;
  // The cast shows the code as signed: 0xFFFFFFFF appears as "Result = -1".
  text.Format(L"Flash complete, Result = %d", static_cast<int>(result));
  {
    std::lock_guard<std::mutex> guard(m_resultLock);
    m_strLastResult = text;
  }
  m_lastResult.store(static_cast<long>(result));
  Log(3, text);
  // Must remain the last step: whoever sees the worker ended can then rely on both forms of the
  // result being stored.
  m_workerRunning.store(false);
}

bool CFwSwitchServiceFunction::WorkerEnded() const { return !m_workerRunning.load(); }

// The lock guards the text against Work replacing it during the copy. The run flag is read apart
// from it, and Work does not clear that flag, so 1 does not mean that a flash is still going on;
// ask WorkerEnded for that.
void CFwSwitchServiceFunction::GetUpdateState(int& runFlag, CStringW& result) const {
  runFlag = m_nRunFlag.load();
  std::lock_guard<std::mutex> guard(m_resultLock);
  result = m_strLastResult;
}

// Clears the run flag without waiting. On true the caller gets a duplicate of the thread handle to
// wait on and must close it; being a duplicate, it stays valid when a later start closes
// m_hThread. False with a null handle means that no worker is running.
bool CFwSwitchServiceFunction::BeginCancel(HANDLE& worker) {
  worker = nullptr;
  m_nRunFlag.store(0);
  if (!m_hThread || !m_workerRunning.load()) return false;
  return DuplicateHandle(GetCurrentProcess(), m_hThread, GetCurrentProcess(), &worker, 0, FALSE,
                         DUPLICATE_SAME_ACCESS) != FALSE;
}

// Writes value only on success; after any failure the caller's old number stands.
bool CFwSwitchServiceFunction::GetRegisterValue(const wchar_t* valueName, DWORD& value) {
  CAppLog* log = CAppLog::GetInstance();
  HKEY key = nullptr;
  bool ok = false;
  const LSTATUS opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProgressKey, 0, KEY_READ, &key);
  log->WriteA(3, "[CFwSwitchServiceFunction::GetRegisterValue] SOFTWARE\\WOW6432Node\\Arven\\Vostrel");
  if (opened != ERROR_SUCCESS) {
    log->WriteA(1, "[CFwSwitchServiceFunction::GetRegisterValue] OpenKey fail!");
  } else {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LSTATUS q = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    // ERROR_MORE_DATA is let through to the next branch: a value longer than four bytes cannot be
    // a DWORD, so it is reported as a wrong type rather than a failed query.
    if (q != ERROR_SUCCESS && q != ERROR_MORE_DATA) {
      Log(1, CStringW(L"[CFwSwitchServiceFunction::GetRegisterValue] QueryValue fail: ") + valueName);
    } else if (type != REG_DWORD || q != ERROR_SUCCESS) {
      CStringA line;
      line.Format("[CFwSwitchServiceFunction::GetRegisterValue] Value is not DWORD: %d", static_cast<int>(type));
      log->WriteA(1, line.GetString());
    } else {
      value = data;
      log->WriteA(3, "[CFwSwitchServiceFunction::GetRegisterValue] end the while");
      ok = true;
    }
    log->WriteA(3, "[CFwSwitchServiceFunction::GetRegisterValue] closeKey");
    RegCloseKey(key);
  }
  log->WriteA(1, "[CFwSwitchServiceFunction::GetRegisterValue] end the interface");
  return ok;
}
