/*
 * Runs a command through cmd.exe, waits for it without a time limit and returns its exit code; a
 * null command only asks whether cmd.exe can be found.
 */
#include <cerrno>
#include <string>

#include "program_search.h"
#include "win32/errors.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"

int _wsystem(const wchar_t* command) {
  if (!command) {
    std::string path;
    return win32::detail::FindProgram(L"cmd.exe", &path) == ERROR_SUCCESS ? 1 : 0;
  }
  std::wstring line = L"cmd.exe /c ";
  line += command;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW takes a writable command line, hence data() on a local string.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    errno = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EINVAL;
    return -1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}
