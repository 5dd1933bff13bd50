/*
 * Runs command lines as child processes and waits for them to end. RunCommand goes through the
 * command interpreter without a time limit and can publish the process id meanwhile; RunProgram
 * starts the program directly and ends it when its time is up.
 */
#include "logs/CommandRunner.h"

#include <vector>

#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"

namespace {

bool Start(const std::wstring& commandLine, PROCESS_INFORMATION* pi, DWORD* error) {
  // CreateProcessW may write into the command line, so it gets its own writable, null-terminated
  // copy.
  std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back(0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, pi)) {
    if (error) *error = GetLastError();
    return false;
  }
  return true;
}

}  // namespace

DWORD RunCommand(const std::wstring& line, std::atomic<DWORD>* pid) {
  PROCESS_INFORMATION pi{};
  if (!Start(L"cmd /c " + line, &pi, nullptr)) return kCommandNotStarted;
  if (pid) *pid = pi.dwProcessId;
  WaitForSingleObject(pi.hProcess, INFINITE);
  // Back to 0 while the process handle is still open, so the published id cannot yet belong to
  // another process.
  if (pid) *pid = 0;
  DWORD code = kCommandNotStarted;
  if (!GetExitCodeProcess(pi.hProcess, &code)) code = kCommandNotStarted;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

ProgramRun RunProgram(const std::wstring& commandLine, DWORD timeoutMs) {
  ProgramRun run;
  PROCESS_INFORMATION pi{};
  if (!Start(commandLine, &pi, &run.error)) return run;
  run.started = true;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_TIMEOUT) {
    // The tool is the service's own process: it must not write on behind
    // the caller.
    run.timedOut = true;
    TerminateProcess(pi.hProcess, 1);
    // TerminateProcess does not wait for the end, so this does.
    WaitForSingleObject(pi.hProcess, INFINITE);
  } else if (!GetExitCodeProcess(pi.hProcess, &run.exitCode)) {
    run.exitCode = kCommandNotStarted;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return run;
}
