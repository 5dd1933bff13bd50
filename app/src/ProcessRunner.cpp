/*
 * Runs one child process with a hidden window on a worker thread, collecting its standard output
 * and error through a single pipe. Start keeps the texts and creates the thread; Run launches the
 * child, reads until it has ended and stores the exit code last. Callers learn of the end by
 * looking for an exit code other than STILL_ACTIVE, at which point every chunk that was read is
 * already in the output. One lock guards the exit code and the failure flag, another the output.
 */
#include "app/ProcessRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "WorkerWait.h"
#include "app/AppLog.h"
#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/sync.h"
#include "win32/text.h"
#include "win32/threads.h"
#include "win32/window.h"

namespace {

constexpr DWORD kPipeSize = 2048;
constexpr std::size_t kReadBufferSize = 204800;
constexpr DWORD kCreationFlags = CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT;
// Passes that still read after the child has ended, for what it wrote last.
constexpr int kPassesAfterExit = 3;
// While the child runs and nothing waits in the pipe, the reader waits this
// long on the child before it looks again.
constexpr DWORD kIdleReadWait = 10;
constexpr DWORD kExitPollWait = 200;

// Unlocks on every way out of a scope. Copying is barred because a second holder would unlock the
// same lock again.
class LockHolder {
 public:
  explicit LockHolder(IMyLock& lock) : lock_(lock) { lock_.Lock(); }
  ~LockHolder() { lock_.Unlock(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

 private:
  IMyLock& lock_;
};

void ClosePipe(HANDLE& readEnd, HANDLE& writeEnd) {
  if (readEnd) CloseHandle(readEnd);
  if (writeEnd) CloseHandle(writeEnd);
  readEnd = writeEnd = nullptr;
}

}  // namespace

CProcessRunner::CProcessRunner() = default;

// The worker uses this object until it returns, so destruction blocks for as long as the child
// runs.
CProcessRunner::~CProcessRunner() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
}

// The result is true even when no thread could be created; that failure shows through StartFailed
// and the exit code kNotStarted. The texts are set before the thread exists, so the worker can
// read them without a lock.
bool CProcessRunner::Start(const std::string& applicationName, const std::string& commandLine,
                           const std::string& workingFolder) {
  if (thread_) return true;  // one runner runs one child
  applicationName_ = applicationName;
  commandLine_ = commandLine;
  workingFolder_ = workingFolder;
  thread_ = CreateThread(nullptr, 0, &CProcessRunner::Worker, this, 0, &threadId_);
  if (!thread_) StoreExitCode(kNotStarted, true);
  return true;
}

// Without a thread there is nothing to wait for, so it answers at once whether an exit code has
// been stored.
bool CProcessRunner::WaitForExit() {
  if (!thread_) {
    LockHolder hold(exitLock_);
    return exitCode_ != STILL_ACTIVE;
  }
  for (;;) {
    {
      LockHolder hold(exitLock_);
      if (exitCode_ != STILL_ACTIVE) return true;
    }
    // The worker's end wakes this early; the lock is free during the wait, so the worker can store
    // its code.
    WaitForSingleObject(thread_, kExitPollWait);
  }
}

bool CProcessRunner::WaitForExit(DWORD milliseconds) {
  worker_wait::TickSpan span;
  for (;;) {
    {
      LockHolder hold(exitLock_);
      if (exitCode_ != STILL_ACTIVE || !thread_) return exitCode_ != STILL_ACTIVE;
    }
    const DWORD spent = span.Elapsed();
    if (spent >= milliseconds) return false;
    // With 450 ms allowed and nothing happening, the waits are about 200, 200 and 50 ms. The check
    // above returns before the subtraction could wrap below zero.
    WaitForSingleObject(thread_, std::min(kExitPollWait, milliseconds - spent));
  }
}

DWORD CProcessRunner::GetExitCode() {
  LockHolder hold(exitLock_);
  return exitCode_;
}

bool CProcessRunner::StartFailed() {
  LockHolder hold(exitLock_);
  return startFailed_;
}

// Returns a copy, so the caller can walk through it while the worker goes on appending.
std::vector<std::string> CProcessRunner::CopyOutput() {
  LockHolder hold(outputLock_);
  return output_;
}

DWORD WINAPI CProcessRunner::Worker(LPVOID self) { return static_cast<CProcessRunner*>(self)->Run(); }

void CProcessRunner::StoreExitCode(DWORD code, bool failed) {
  // Both values change under one hold, so whoever sees the new exit code also finds the matching
  // failure flag.
  LockHolder hold(exitLock_);
  exitCode_ = code;
  startFailed_ = failed;
}

void CProcessRunner::AppendOutput(const char* text) {
  LockHolder hold(outputLock_);
  // An entry is what one read brought, up to its first zero byte. It may hold several lines or
  // break off inside one.
  output_.emplace_back(text);
}

DWORD CProcessRunner::Run() {
  {
    LockHolder hold(exitLock_);
    if (exitCode_ != STILL_ACTIVE) return static_cast<DWORD>(-1);
  }

  const std::wstring application = win32::Utf8ToWide(applicationName_);
  // Not const, because CreateProcessW may write into the command line buffer.
  std::wstring commandLine = win32::Utf8ToWide(commandLine_);
  const std::wstring folder = win32::Utf8ToWide(workingFolder_);
  // The texts must fit the buffers the child's start is described with.
  if (application.size() > kMaxApplicationName || commandLine.size() > kMaxCommandLine ||
      folder.size() > kMaxWorkingFolder) {
    CAppLog::GetInstance()->WriteA(1, "Process information is error.");
    StoreExitCode(kNotStarted, true);
    return 0;
  }

  // TRUE makes the pipe handles inheritable; the child could not write to the pipe otherwise.
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, kPipeSize)) {
    CAppLog::GetInstance()->WriteA(1, "Process information is error.");
    StoreExitCode(kNotStarted, true);
    return 0;
  }

  STARTUPINFOW si{};
  GetStartupInfoW(&si);
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;

  PROCESS_INFORMATION pi{};
  const BOOL created = CreateProcessW(application.empty() ? nullptr : application.c_str(),
                                      commandLine.empty() ? nullptr : commandLine.data(), nullptr, nullptr, TRUE,
                                      kCreationFlags, nullptr, folder.empty() ? nullptr : folder.c_str(), &si, &pi);
  if (!created) {
    // A child that cannot be started is a failed run; the program goes on.
    ClosePipe(readEnd, writeEnd);
    std::fputs("Process information is error.\n", stdout);
    std::fflush(stdout);
    CAppLog::GetInstance()->WriteA(1, "Process information is error.");
    StoreExitCode(kNotStarted, true);
    return 0;
  }
  processInfo_ = pi;

  std::vector<char> buffer(kReadBufferSize);
  int passesLeft = -1;  // counts down once the child has ended
  for (;;) {
    bool readSome = false;
    DWORD waiting = 0;
    // Peeking comes first because this process keeps its own write end open: a read on the empty
    // pipe would block, with no end of file even after the child has gone.
    if (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
      std::memset(buffer.data(), 0, buffer.size());
      DWORD got = 0;
      // One byte stays zero, so the text always ends inside the buffer.
      if (!ReadFile(readEnd, buffer.data(), static_cast<DWORD>(buffer.size() - 1), &got, nullptr)) break;
      AppendOutput(buffer.data());
      readSome = true;
    }
    if (passesLeft >= 0) {
      // Once the exit is noticed the count is 2, so three more passes look at the pipe, with 2, 1
      // and 0, and the last one leaves the loop.
      if (passesLeft-- == 0) break;
      continue;
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    if (code != STILL_ACTIVE)
      passesLeft = kPassesAfterExit - 1;
    else if (!readSome)
      WaitForSingleObject(pi.hProcess, kIdleReadWait);
  }

  // A failed read also leads here, possibly while the child still runs; waiting makes sure the
  // code fetched next is its final one.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  ClosePipe(readEnd, writeEnd);
  StoreExitCode(code, false);
  return 0;
}
