/*
 * Starts a command line with its three standard streams on pipes, writes the input, then collects
 * output and error on two threads while waiting for the process to end or time out. Both threads
 * append straight into the result, so they are joined before it is returned.
 */
#include "support/tool_run.h"

#include <fstream>
#include <iterator>
#include <thread>

#include "win32/file_io.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/text.h"

namespace testing_support {

namespace {

void Drain(HANDLE h, std::string* into) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) into->append(buffer, n);
}

}  // namespace

ToolRun RunTool(const std::string& commandLine, const std::string& input, DWORD timeoutMs) {
  ToolRun run;
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, nullptr, 0) || !CreatePipe(&outRead, &outWrite, nullptr, 0) ||
      !CreatePipe(&errRead, &errWrite, nullptr, 0))
    return run;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = inRead;
  si.hStdOutput = outWrite;
  si.hStdError = errWrite;
  PROCESS_INFORMATION pi{};
  std::wstring line = win32::Utf8ToWide(commandLine);
  run.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The child holds its own copies of these ends. An output write end left open here would keep
  // Drain waiting for an end of data that never comes.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (run.started) {
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  }
  // Closing this end is what tells the program that its input is over, even when none was written.
  CloseHandle(inWrite);
  if (run.started) {
    std::thread outReader(Drain, outRead, &run.out);
    std::thread errReader(Drain, errRead, &run.err);
    if (WaitForSingleObject(pi.hProcess, timeoutMs) != WAIT_OBJECT_0) {
      TerminateProcess(pi.hProcess, 1);
      // Termination may not be complete when the call returns; waiting makes the exit code read
      // below final.
      WaitForSingleObject(pi.hProcess, INFINITE);
    }
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    outReader.join();
    errReader.join();
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}

std::string ReadFileText(const std::string& nativePath) {
  std::ifstream in(nativePath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
