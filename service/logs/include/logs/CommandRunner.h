// Runs Windows command lines through the command interpreter ("cmd /c") and
// programs as processes of their own, waiting for them.
#pragma once

#include <atomic>
#include <string>

#include "win32/types.h"

inline constexpr DWORD kCommandNotStarted = 0xFFFFFFFF;

// Runs `cmd /c line` and waits for it; the interpreter's exit code, or
// kCommandNotStarted when it could not be started. While it runs, `pid`
// (when given) holds the interpreter's process id, and 0 again afterwards.
DWORD RunCommand(const std::wstring& line, std::atomic<DWORD>* pid = nullptr);

// A program run as a process of its own, waited for at most `timeoutMs`.
struct ProgramRun {
  bool started = false;
  bool timedOut = false;  // then the process was ended
  DWORD exitCode = kCommandNotStarted;
  DWORD error = 0;        // the system error when it did not start
};
ProgramRun RunProgram(const std::wstring& commandLine, DWORD timeoutMs);
